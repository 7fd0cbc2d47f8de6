#pragma once

#include "runtime/core/Log.h"

#include <exception>
#include <string>
#include <string_view>

namespace rt {

// Runs `work` and turns anything it throws into a diagnostic line naming
// `what`, so that one faulty callback cannot end the process from the loop or a
// worker thread. Returns false when it threw; `message` then says why.
template <class Work>
bool runGuarded(std::string_view what, Work&& work, std::string* message = nullptr) noexcept
{
    std::string why;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "an exception that is not a std::exception";
    }
    try {
        Log::write(std::string(what) + " threw: " + why);
        if (message)
            *message = std::move(why);
    } catch (...) {
        // Out of memory while reporting: nothing more can be done.
    }
    return false;
}

}  // namespace rt

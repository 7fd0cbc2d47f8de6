#pragma once

#include "runtime/core/Event.h"

#include <cstdint>
#include <string>

namespace rt {

// "progress" of a download: bytes so far and in all (0 while unknown). A queue of
// downloads reports its overall percent as loaded, with 100 as total.
class ProgressEvent : public Event {
public:
    static inline const std::string PROGRESS = "progress";

    ProgressEvent(std::uint64_t loaded, std::uint64_t total) : Event(PROGRESS), loaded_(loaded), total_(total) {}
    std::uint64_t bytesLoaded() const { return loaded_; }
    std::uint64_t bytesTotal() const { return total_; }

private:
    std::uint64_t loaded_;
    std::uint64_t total_;
};

}  // namespace rt

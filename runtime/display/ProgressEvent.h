#pragma once

#include "runtime/core/Event.h"

#include <cstdint>

namespace rt {

// "progress" of a download: bytes so far and in all (0 while unknown).
class ProgressEvent : public Event {
public:
    ProgressEvent(std::uint64_t loaded, std::uint64_t total) : Event("progress"), loaded_(loaded), total_(total) {}
    std::uint64_t bytesLoaded() const { return loaded_; }
    std::uint64_t bytesTotal() const { return total_; }

private:
    std::uint64_t loaded_;
    std::uint64_t total_;
};

}  // namespace rt

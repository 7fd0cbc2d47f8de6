#pragma once

#include "runtime/core/Event.h"

#include <cstdint>
#include <string>

namespace tovira {

// A download's progress: bytes loaded and bytes total (0 while unknown), or a
// queue's overall percent with a total of 100.
class ProgressEvent : public rt::Event {
public:
    static inline const std::string PROGRESS = "progress";

    ProgressEvent(std::int32_t bytesLoaded, std::int32_t bytesTotal)
        : rt::Event(PROGRESS), bytesLoaded_(bytesLoaded), bytesTotal_(bytesTotal)
    {
    }

    std::int32_t bytesLoaded() const { return bytesLoaded_; }
    std::int32_t bytesTotal() const { return bytesTotal_; }

private:
    std::int32_t bytesLoaded_;
    std::int32_t bytesTotal_;
};

}  // namespace tovira

#pragma once

#include "runtime/core/Event.h"

#include <string>

namespace tovira {

// Progress of the avatar load: LOAD_PROGRESS with 0 to 100, then LOAD_COMPLETE
// with 100.
class LoadEvent : public rt::Event {
public:
    static inline const std::string LOAD_PROGRESS = "load progress";
    static inline const std::string LOAD_COMPLETE = "load complete";

    // The percent is stored as an integer: a fraction is cut (99.9 gives 99).
    LoadEvent(std::string type, double percent);

    int percent() const { return percent_; }

private:
    int percent_;
};

}  // namespace tovira

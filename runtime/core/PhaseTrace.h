#pragma once

#include <string_view>

namespace rt {

// Where the time of a start goes, for the start-up benchmark: when the
// environment variable TOVIRA_PHASE_TRACE names a file, mark() appends a line
// "<steady clock ms> <phase>" to it (the steady clock is the system's monotonic
// one, so another process can lay the marks on its own timeline); otherwise it
// does nothing. Threads: any.
class PhaseTrace {
public:
    static void mark(std::string_view phase);
};

}  // namespace rt

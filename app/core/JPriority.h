#pragma once

namespace tovira {

// The priority bits of the debug log; a mask of them selects what is written.
struct JPriority {
    static constexpr unsigned NONE = 0;
    static constexpr unsigned TRACE = 1;
    static constexpr unsigned DEBUG = 2;
    static constexpr unsigned WARNING = 4;
    static constexpr unsigned ERROR = 8;
    static constexpr unsigned ALL = 15;
};

}  // namespace tovira

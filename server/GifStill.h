#pragma once
#include <string>
#include <string_view>

#include "Result.h"

namespace tovira::server {

// Reads a whole GIF file and makes its still: the first frame composited on white
// at the logical screen size, as a baseline JPEG. Every record up to the trailer is
// walked, so a truncated file fails even when its first frame is whole. Screens
// larger than kMaxSide on a side are refused. Safe to call from several threads.
class GifStill {
public:
    static constexpr int kMaxSide = 4096;
    static constexpr int kJpegQuality = 85;

    struct Still {
        int width = 0;
        int height = 0;
        int frames = 0;
        int delayCs = 0;     // of the first frame, in hundredths of a second
        int loopCount = -1;  // from the looping extension; -1 when there is none
        std::string jpeg;
    };

    static Result<Still> tryMake(std::string_view gif);
};

}  // namespace tovira::server

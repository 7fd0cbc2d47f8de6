#pragma once

#include "runtime/media/Image.h"

#include <cstdint>
#include <span>

namespace rt {

// The EXIF Orientation (tag 0x0112 of IFD0) of JPEG bytes: 1 to 8, and 1 when
// the picture has no EXIF block, no such tag or a value outside 1..8.
int exifOrientation(std::span<const std::uint8_t> jpeg);

// The upright picture of one stored with EXIF orientation `orientation`
// (2 mirrored, 3 turned 180°, 4 flipped, 5 transposed, 6 needing a turn of 90°
// clockwise, 7 transversed, 8 needing a turn of 90° counter-clockwise); other
// values give the picture unchanged. Exact: every pixel is moved, none mixed.
Image orient(const Image& image, int orientation);

// The picture turned 90° counter-clockwise.
Image turnCounterClockwise(const Image& image);

}  // namespace rt

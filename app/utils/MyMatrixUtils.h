#pragma once

#include <nlohmann/json.hpp>

#include <memory>

namespace rt {
class BitmapData;
}

namespace tovira {

// Picture and copy operations.
class MyMatrixUtils {
public:
    MyMatrixUtils() = delete;

    // A side in whole pixels: the fraction dropped towards zero, but a product
    // that is whole up to floating-point noise stays whole ((640 / 1077) x 1077
    // gives 640, not 639): floor(v + 1e-9 x max(1, |v|)).
    static int wholePixels(double v);
    // A new opaque bitmap of wholePixels(sx x width) by wholePixels(sy x height) pixels,
    // white, with the source drawn on it scaled and smoothed (transparent source
    // pixels come out white). Null when a side would be below one pixel.
    static std::shared_ptr<rt::BitmapData> scaleBitmapData(const rt::BitmapData& bitmap, double sx, double sy);
    // A new transparent bitmap of width x height (truncated) holding the
    // rectangle (x, y, width, height) of the source unchanged, alpha included.
    static std::shared_ptr<rt::BitmapData> cutBitmapData(const rt::BitmapData& source, double width, double height,
                                                         double x = 0, double y = 0);
    // A deep copy through serialisation: plain fields and values only.
    static nlohmann::json clone(const nlohmann::json& value);
};

}  // namespace tovira

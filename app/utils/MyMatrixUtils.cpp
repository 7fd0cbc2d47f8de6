/*
 * Stateless helpers that scale or cut a bitmap into a new one and copy JSON by way of its text
 * form; a result side outside 1 to 16384 pixels gives null instead of a bitmap.
 */
#include "app/utils/MyMatrixUtils.h"

#include "runtime/display/BitmapData.h"

#include <algorithm>
#include <cmath>

namespace tovira {

int MyMatrixUtils::wholePixels(double v)
{
    if (!std::isfinite(v) || std::abs(v) > 1e9)
        return 0;
    // The small addition rescues products that land just under a whole number: 0.29 * 100 comes
    // out slightly below 29 and still gives 29.
    return static_cast<int>(std::floor(v + 1e-9 * std::max(1.0, std::abs(v))));
}

std::shared_ptr<rt::BitmapData> MyMatrixUtils::scaleBitmapData(const rt::BitmapData& bitmap, double sx, double sy)
{
    const double w = wholePixels(sx * bitmap.width());
    const double h = wholePixels(sy * bitmap.height());
    if (!(w >= 1 && h >= 1 && w <= 16384 && h <= 16384))
        return nullptr;
    auto out = std::make_shared<rt::BitmapData>(static_cast<int>(w), static_cast<int>(h), false, 0xFFFFFFFF);
    out->draw(bitmap, rt::Matrix::scaling(sx, sy), rt::Smoothing::Yes);
    return out;
}

std::shared_ptr<rt::BitmapData> MyMatrixUtils::cutBitmapData(const rt::BitmapData& source, double width, double height,
                                                             double x, double y)
{
    const double w = std::trunc(width);
    const double h = std::trunc(height);
    // Negating the whole test also turns NaN away, since comparisons with it are false.
    if (!(w >= 1 && h >= 1 && w <= 16384 && h <= 16384))
        return nullptr;
    auto out = std::make_shared<rt::BitmapData>(static_cast<int>(w), static_cast<int>(h), true, 0x00000000);
    out->copyPixels(source, rt::Rect{x, y, w, h}, rt::Point{0, 0});
    return out;
}

nlohmann::json MyMatrixUtils::clone(const nlohmann::json& value)
{
    return nlohmann::json::parse(value.dump());
}

}  // namespace tovira

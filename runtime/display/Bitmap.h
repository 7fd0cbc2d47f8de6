#pragma once

#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObject.h"

#include <memory>

namespace rt {

// Shows a BitmapData (shared: several bitmaps may show one picture) at one
// design unit per pixel. Hit by its box; never a pointer target itself.
// Changes to the pixels show at the next render.
class Bitmap : public DisplayObject {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr, Smoothing smoothing = Smoothing::No);

    const std::shared_ptr<BitmapData>& bitmapData() const { return data_; }
    void setBitmapData(std::shared_ptr<BitmapData> data);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool on);

    void paintContent(cairo_t* cr, double alpha) const override;
    bool contentChangedSinceRender() const override;
    void markRendered() const override;

protected:
    bool hitContent(Point local) const override;
    Rect contentBounds() const override;

private:
    std::shared_ptr<BitmapData> data_;
    bool smoothing_;
    mutable std::uint64_t renderedVersion_ = 0;
};

}  // namespace rt

/*
 * Paints a shared pixel buffer as a leaf of the display tree and notices when its pixels change:
 * each paint stores the buffer's version, and a later mismatch reports a change.
 */
#include "runtime/display/Bitmap.h"

#include <cairo.h>

namespace rt {

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, Smoothing smoothing)
    : data_(std::move(data)), smoothing_(smoothing == Smoothing::Yes)
{
}

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> data)
{
    data_ = std::move(data);
    // The new picture may happen to have the version rendered last, so the version check could
    // miss the swap.
    invalidate();
}

void Bitmap::setSmoothing(bool on)
{
    if (on != smoothing_) {
        smoothing_ = on;
        invalidate();
    }
}

void Bitmap::paintContent(cairo_t* cr, double alpha) const
{
    if (!data_ || data_->width() == 0 || data_->height() == 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, data_->surface(), 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    // Smoothing at the border then mixes edge pixels instead of transparent ones; the clip keeps
    // the repeated edge from spreading.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, smoothing_ ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    renderedVersion_ = data_->version();
}

// A BitmapData has version 1 or more once built, so the initial 0 counts as not yet rendered.
bool Bitmap::contentChangedSinceRender() const { return data_ && data_->version() != renderedVersion_; }

void Bitmap::markRendered() const
{
    if (data_)
        renderedVersion_ = data_->version();
}

bool Bitmap::hitContent(Point local) const
{
    return data_ && local.x >= 0 && local.y >= 0 && local.x < data_->width() && local.y < data_->height();
}

Rect Bitmap::contentBounds() const
{
    if (!data_)
        return {};
    return {0, 0, double(data_->width()), double(data_->height())};
}

}  // namespace rt

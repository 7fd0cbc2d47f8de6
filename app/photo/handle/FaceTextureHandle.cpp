/*
 * Builds a head texture from the user's photo by tinting a built-in base towards the skin colour
 * found at both sides of the face. The shared flow images carry the intermediate pictures from
 * step to step. createFaceTexture() samples, tints and composes them, and has to run before
 * adjust(), which reuses its tinted base. adjust() then recolours the result and puts it on the
 * avatar.
 */
#include "app/photo/handle/FaceTextureHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/main/Textures.h"
#include "app/utils/AvatarUtils.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/ColorMatrixFilter.h"
#include "runtime/display/ColorTransform.h"
#include "runtime/display/DisplayObject.h"

#include <cmath>

namespace tovira {

namespace {

std::shared_ptr<rt::BitmapData> builtIn(const std::string& member)
{
    auto picture = App::mc_tex ? App::mc_tex->get(member) : nullptr;
    if (!picture)
        JDebuger::error("FaceTextureHandle: no built-in picture " + member);
    return picture;
}

// Lays `top` over `bottom` by its own alpha (with the alpha of `alpha` too, when given).
void lay(rt::BitmapData& bottom, const rt::BitmapData& top, const rt::BitmapData* alpha = nullptr)
{
    bottom.copyPixels(top, top.rect(), rt::Point{0, 0}, alpha, rt::Point{0, 0}, rt::MergeAlpha::Yes);
}

}  // namespace

FaceTextureHandle::FaceTextureHandle(Flow& flow) : flow_(flow)
{
    const std::string s = App::sex.value_or("w");
    maskBmdL_ = builtIn("face_mask_left");
    maskBmdR_ = builtIn("face_mask_right");
    neckBmd_ = builtIn("face_ear_" + s);
    flow_.baseBmd = builtIn(s + "face_base");
    if (flow_.baseBmd) {
        // One pixel of the base serves as the reference tone for both sides. A value of 0xFFE0C0A0
        // would give 224, 192 and 160.
        const std::uint32_t reference = flow_.baseBmd->getPixel32(100, 100);
        orig_r = static_cast<int>((reference >> 16) & 0xFF);
        orig_g = static_cast<int>((reference >> 8) & 0xFF);
        orig_b = static_cast<int>(reference & 0xFF);
    }
}

FaceTextureHandle::~FaceTextureHandle() = default;

// Needs a non-null baseBmd, which both callers check. Without a photo or a mask the layer stays
// fully transparent, so laying it over the base changes nothing.
void FaceTextureHandle::makeFaceLayer()
{
    const auto& base = flow_.baseBmd;
    flow_.faceBmdWithMask = std::make_shared<rt::BitmapData>(base->width(), base->height(), true, 0x00FFFFFF);
    if (!flow_.faceBmdWithSmooth || !flow_.maskBmd)
        return;
    const double fx = std::trunc(flow_.frameLayer ? flow_.frameLayer->x() : 0.0);
    const double fy = std::trunc(flow_.frameLayer ? flow_.frameLayer->y() : 0.0);
    // With a BMD_OFFSET of -20, reading starts 20 columns into the frame, the width shrinks by 20
    // and the mask is read from column 20 too. Shifting all three together keeps photo and mask
    // aligned.
    const double skipped = -App::BMD_OFFSET;
    // The frame rectangle lands at (BMD_OFFSET, 0): its first columns fall off the left edge.
    flow_.faceBmdWithMask->copyPixels(*flow_.faceBmdWithSmooth,
                                      rt::Rect{fx + skipped, fy, App::LINE_FRAME_WIDTH - skipped, App::LINE_FRAME_HEIGHT},
                                      rt::Point{0, 0}, flow_.maskBmd.get(), rt::Point{skipped, 0});
}

// Scans each row from one column towards the other and takes the first opaque pixel, then averages
// these over the rows that had one. Rows without a hit do not pull the mean down.
std::optional<FaceTextureHandle::Colour> FaceTextureHandle::sample(int from, int to) const
{
    const rt::BitmapData& layer = *flow_.faceBmdWithMask;
    // Both ends are included and the direction follows the arguments: from 5 to 3 visits columns
    // 5, 4 and 3.
    const int step = from <= to ? 1 : -1;
    Colour sum;
    int count = 0;
    for (int y = kFirstRow; y <= kLastRow && y < layer.height(); ++y) {
        for (int x = from; x != to + step; x += step) {
            if (x < 0 || x >= layer.width())
                continue;
            const std::uint32_t p = layer.getPixel32(x, y);
            // Partly transparent pixels are passed over, even at alpha 0xFE, so the soft rim of
            // the mask does not enter the mean.
            if ((p >> 24) != 0xFF)
                continue;
            sum.r += (p >> 16) & 0xFF;
            sum.g += (p >> 8) & 0xFF;
            sum.b += p & 0xFF;
            ++count;
            break;
        }
    }
    if (count == 0)
        return std::nullopt;
    return Colour{sum.r / count, sum.g / count, sum.b / count};
}

// Divides the sampled mean by the reference, channel by channel: a mean of 180 against 200 gives
// 0.9 and darkens, while a quotient above 1 brightens. A missing sample or a zero reference leaves
// the factor at 1, which also avoids dividing by zero.
FaceTextureHandle::Colour FaceTextureHandle::multipliers(const std::optional<Colour>& mean, const char* side) const
{
    if (!mean)
        JDebuger::trace(std::string("FaceTextureHandle: no skin sample on the ") + side + " side; its tint stays 1");
    auto one = [&](int reference, double value, const char* channel) {
        double m = 1;
        if (mean && reference > 0)
            m = value / reference;
        else if (mean)
            JDebuger::trace(std::string("FaceTextureHandle: reference ") + channel + " is 0; its tint stays 1");
        JDebuger::trace(side, channel, reference, mean ? value : 0.0, m);
        return m;
    };
    const Colour c = mean.value_or(Colour{});
    return Colour{one(orig_r, c.r, "r"), one(orig_g, c.g, "g"), one(orig_b, c.b, "b")};
}

void FaceTextureHandle::createFaceTexture()
{
    if (!flow_.baseBmd || !flow_.faceBmdWithoutMask)
        return;
    // A separate copy, which adjust() reads again through makeFaceLayer().
    flow_.faceBmdWithSmooth = flow_.faceBmdWithoutMask->clone();
    makeFaceLayer();

    const auto left = sample(kLeftFrom, kLeftTo);
    const auto right = sample(kRightFrom, kRightTo);
    colorObjectL_ = left.value_or(Colour{});
    colorObjectR_ = right.value_or(Colour{});
    multiplierL_ = multipliers(left, "left");
    multiplierR_ = multipliers(right, "right");

    const rt::BitmapData& base = *flow_.baseBmd;
    // Starts from a fresh copy of the base on each call, so the right tint is not applied on top
    // of the left one.
    auto tinted = [&](const Colour& m) {
        auto copy = base.clone();
        rt::ColorTransform t;
        t.redMultiplier = m.r;
        t.greenMultiplier = m.g;
        t.blueMultiplier = m.b;
        copy->colorTransform(copy->rect(), t);
        return copy;
    };
    flow_.nowBaseBmd = base.clone();
    if (maskBmdL_)
        lay(*flow_.nowBaseBmd, *tinted(multiplierL_), maskBmdL_.get());
    if (maskBmdR_)
        lay(*flow_.nowBaseBmd, *tinted(multiplierR_), maskBmdR_.get());
    // The neck picture goes on after both tints, so its opaque pixels keep their own colour.
    if (neckBmd_)
        lay(*flow_.nowBaseBmd, *neckBmd_);

    // Composed on a copy so that nowBaseBmd stays free of the photo and adjust() can start from it
    // again.
    flow_.finalFaceBmd = flow_.nowBaseBmd->clone();
    lay(*flow_.finalFaceBmd, *flow_.faceBmdWithMask);
    origCompleteBmd_ = flow_.finalFaceBmd->clone();
}

// Rebuilds the picture from nowBaseBmd on each call, so slider values are absolute: brightness 10
// followed by 20 gives 20, not 30. The tints are not sampled again.
void FaceTextureHandle::adjust(int smooth, int brightness, int hue)
{
    (void)smooth;
    if (!flow_.nowBaseBmd || !flow_.baseBmd)
        return;
    makeFaceLayer();
    flow_.finalFaceBmd = flow_.nowBaseBmd->clone();
    lay(*flow_.finalFaceBmd, *flow_.faceBmdWithMask);
    // The filter reads from this copy while writing to finalFaceBmd, so source and destination are
    // separate pictures.
    origCompleteBmd_ = flow_.finalFaceBmd->clone();
    flow_.finalFaceBmd->applyFilter(*origCompleteBmd_, origCompleteBmd_->rect(), rt::Point{0, 0},
                                    rt::ColorMatrixFilter::brightnessHue(brightness, hue));
    // Laid once more after the filter, because the neck already in the picture was recoloured with
    // the rest.
    if (neckBmd_)
        lay(*flow_.finalFaceBmd, *neckBmd_);
    AvatarUtils::setFaceTexture(*flow_.finalFaceBmd);
}

}  // namespace tovira

/*
 * Adapts GifEncoder to the extension interface, holding the delay that each added frame is given.
 * An encoder serves one animation and is replaced when that is finished.
 */
#include "runtime/device/GifEncoderExtension.h"

#include "runtime/display/BitmapData.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

class OwnGifEncoder final : public GifEncoderExtension {
public:
    explicit OwnGifEncoder(GifEncoder::Options options) : options_(options) { create(); }

    void create() override
    {
        encoder_ = std::make_unique<GifEncoder>(options_);
        delayCs_ = 0;
        encoder_->setRepeat(-1);
    }

    void setDelay(int milliseconds) override
    {
        // Converts to the hundredths of a second GIF counts in, rounding halves up: 125 ms gives
        // 13. Negative delays become 0, and 65535 is the most the format's 16-bit field holds.
        delayCs_ = int(std::clamp(std::lround(milliseconds / 10.0), 0L, 65535L));
    }

    void setRepeat(int repeat) override { encoder_->setRepeat(repeat); }

    void addFrame(const BitmapData& frame) override
    {
        encoder_->addFrame(reinterpret_cast<const std::uint32_t*>(frame.data()), frame.width(), frame.height(),
                           std::size_t(frame.stride()), delayCs_);
    }

    std::vector<std::uint8_t> finish() override
    {
        std::vector<std::uint8_t> bytes = encoder_->finish();
        // Starts the next animation afresh; delay and repeat are back at their defaults and must
        // be set again.
        create();
        return bytes;
    }

private:
    GifEncoder::Options options_;
    std::unique_ptr<GifEncoder> encoder_;
    int delayCs_ = 0;
};

}  // namespace

std::shared_ptr<GifEncoderExtension> makeGifEncoderExtension(GifEncoder::Options options)
{
    return std::make_shared<OwnGifEncoder>(options);
}

}  // namespace rt

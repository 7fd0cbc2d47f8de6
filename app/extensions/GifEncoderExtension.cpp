/*
 * Wraps the runtime's GIF encoder so that callers need not check whether it exists. The
 * constructor tries to open it by identifier; if that fails, the error is traced once and the
 * later calls do nothing. A GIF is made by start, the settings, the frames and then finish.
 */
#include "app/extensions/GifEncoderExtension.h"

#include "app/App.h"
#include "runtime/device/Extensions.h"
#include "runtime/device/GifEncoderExtension.h"

namespace tovira {

GifEncoderExtension::GifEncoderExtension() : GifEncoderExtension(App::settings.gifEncoderId) {}

GifEncoderExtension::GifEncoderExtension(const std::string& id)
{
    auto opened = rt::Extensions::open<rt::GifEncoderExtension>(id);
    extension_ = std::move(opened.extension);
    if (!extension_)
        App::trace("e:" + opened.error);
}

GifEncoderExtension::~GifEncoderExtension() = default;

void GifEncoderExtension::start()
{
    if (extension_)
        extension_->create();
}

void GifEncoderExtension::setRepeat(int value)
{
    if (extension_)
        extension_->setRepeat(value);
}

void GifEncoderExtension::setDelay(int milliseconds)
{
    if (extension_)
        extension_->setDelay(milliseconds);
}

void GifEncoderExtension::addFrame(const rt::BitmapData& bitmap)
{
    if (extension_)
        extension_->addFrame(bitmap);
}

std::vector<std::uint8_t> GifEncoderExtension::finish()
{
    // An empty result is how a caller learns that there is no encoder; RenderToGif::encode then
    // writes and sends nothing.
    if (!extension_)
        return {};
    return extension_->finish();
}

}  // namespace tovira

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
class GifEncoderExtension;
}  // namespace rt

namespace tovira {

// The app's handle on the native animated-GIF encoder, opened by the
// deployment's identifier. Arguments and results pass through unchanged. When
// the extension cannot be opened the reason is traced ("e:" + reason) and every
// call does nothing; finish() then gives no bytes.
// Threads: the loop thread only.
class GifEncoderExtension {
public:
    // Opens the extension named by the `gifEncoderId` setting of App.
    GifEncoderExtension();
    explicit GifEncoderExtension(const std::string& id);
    ~GifEncoderExtension();

    void start();
    void setRepeat(int value);
    void setDelay(int milliseconds);
    void addFrame(const rt::BitmapData& bitmap);
    std::vector<std::uint8_t> finish();

    bool available() const { return static_cast<bool>(extension_); }

private:
    std::shared_ptr<rt::GifEncoderExtension> extension_;
};

}  // namespace tovira

#pragma once

#include "app/extensions/GifEncoderExtension.h"
#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
class DisplayObject;
struct Image;
}  // namespace rt

namespace tovira {

class PHPComm;

// Turns one pass of the avatar's current motion, with the caption and the
// logo on every frame, into an animated GIF: uploaded to the account when
// somebody is signed in ("onSaveMake", a copy kept as "Qelu<N>.gif"), else
// written to "share.gif" and sent to WeChat. Frames are captured after each
// drawing of the 3D scene until the motion wraps; encoding, writing and sending
// run inside that drawing's notification, with the scene stopped.
// Made once; serves every GIF. Threads: the loop thread only.
class RenderToGif {
public:
    static constexpr int kFrameDelayMs = 140;
    static constexpr double kReplyTimeoutMs = 60000;

    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };
    // The size of a GIF frame for a viewport of vw x vh device pixels and a
    // design width gw: scaled by gw / vw, then by half, whole pixels each time.
    static Size frameSize(int vw, int vh, int gw);

    // When a pass ends: at the first clock frame below the last one seen
    // (not captured), or once as many frames were captured as the label is
    // long, whichever comes first. Only whole clock frames are captured.
    class CaptureClock {
    public:
        enum class Step { Capture, Skip, End };
        void start(int labelLength);
        // The step for clock frame f after a drawing. After Capture the
        // caller captures, then asks full().
        Step next(double f);
        bool full() const { return captured_ >= length_; }
        int captured() const { return captured_; }

    private:
        int length_ = 1;
        int lastSeen_ = 0;
        int captured_ = 0;
    };

    RenderToGif();
    // With the encoder of that identifier (tests).
    explicit RenderToGif(const std::string& encoderId);
    ~RenderToGif();
    RenderToGif(const RenderToGif&) = delete;
    RenderToGif& operator=(const RenderToGif&) = delete;

    // Starts a capture; returns at once. The GIF overlay is shown already.
    void startRender();
    // Capturing, encoding or waiting for the upload's reply.
    bool busy() const { return busy_; }

    // One GIF frame from the 3D read-back: scaled onto white, then the caption
    // (already drawn at F's scale, may be null) and the logo over it.
    std::shared_ptr<rt::BitmapData> composeFrame(const rt::Image& readBack, const rt::BitmapData* caption) const;
    // The caption layer drawn once at F's scale into a transparent bitmap of F's size.
    static std::shared_ptr<rt::BitmapData> drawCaption(const rt::DisplayObject& layer, Size frame);

private:
    void onDrawn();
    void encode();
    void finishGif(bool restartMotion);
    void upload(std::vector<std::uint8_t> gif);
    void onReply();

    GifEncoderExtension encoder_;
    std::shared_ptr<rt::BitmapData> logo_;
    std::vector<std::shared_ptr<rt::BitmapData>> frames_;
    std::shared_ptr<rt::BitmapData> caption_;
    CaptureClock clock_;
    rt::Connection drawn_;
    std::shared_ptr<PHPComm> comm_;
    rt::Connection replied_;
    rt::TimerHandle watchdog_;
    bool busy_ = false;
    bool motionRestarted_ = false;
};

}  // namespace tovira

#pragma once

#include "runtime/device/Viewfinder.h"
#include "runtime/media/Image.h"

#include <cstdint>
#include <memory>
#include <optional>

union SDL_Event;

namespace rt {

// The window an event belongs to, or 0 for events of no window.
std::uint32_t eventWindowId(const SDL_Event& event);

// What the camera screen decides from its window's events and frames, apart
// from drawing: the newest frame only, and take or cancel.
class CameraPreview {
public:
    enum class Outcome { None, Take, Cancel };

    explicit CameraPreview(std::uint32_t windowId) : windowId_(windowId) {}

    bool owns(const SDL_Event& event) const;
    // Space, Return or a left click take the still once there is a frame;
    // Escape, back or closing the window cancel.
    Outcome handle(const SDL_Event& event) const;

    void offer(Image frame);
    bool hasFrame() const { return frame_.has_value(); }
    // The newest frame when it came after the last call, else null.
    const Image* fresh();
    // The newest frame, at full resolution.
    std::optional<Image> take() { return std::move(frame_); }

private:
    std::uint32_t windowId_;
    std::optional<Image> frame_;
    bool fresh_ = false;
};

// The camera screen of the window host: a second window, "Tovira camera",
// drawing the preview through SDL's software renderer (so the main window's
// GL context stays current) into a streaming texture.
// Threads: the loop thread only.
class CameraWindow final : public Viewfinder {
public:
    CameraWindow();
    ~CameraWindow() override;

    void open(Done done) override;
    void show(Image frame) override;
    void close() override;

    bool isOpen() const;
    // Takes the event when it belongs to the camera window; an answer ends it.
    bool route(const SDL_Event& event);
    // Draws the newest frame when there is one to draw.
    void frame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt

#pragma once

#include "runtime/core/Signal.h"
#include "runtime/host/Host.h"
#include "runtime/host/ScreenSize.h"

#include <memory>
#include <string>

union SDL_Event;

namespace rt {

class CameraWindow;
class SdlGlContext;
class Viewfinder;

// The window host: a window of the device size, real time, input from SDL.
// Mouse and touch drive the pointer (the first finger down is the pointer);
// two-finger gestures become zoom and rotate; Escape or the Android back key is
// back (0x01000016), F1 or the menu key is menu (0x01000012), F3 or the search
// key is search (0x0100001F); text input and the IME run while the stage wants
// text; focus and background changes are deactivate/activate. A back key that
// no listener prevents ends the run with code 0, as on a device. The camera
// screen is a second window; its events go to it, and the main window's frames
// go on while it is up.
class SdlHost final : public Host {
public:
    struct Options {
        ScreenSize screen;
        std::string title = "Tovira";
        bool vsync = true;
    };

    static constexpr int kKeyBack = 0x01000016;
    static constexpr int kKeyMenu = 0x01000012;
    static constexpr int kKeySearch = 0x0100001F;

    static std::unique_ptr<SdlHost> create(const Options& options, std::string* error = nullptr);
    ~SdlHost() override;

    // Runs display frames at 60 a second until the application asks to exit or
    // the window is closed; returns the exit code.
    int run();
    // Handles pending window events and runs one display frame, presenting it.
    // False once an exit was asked for.
    bool runFrame();

    // The camera screen, for the device's photo sources.
    std::shared_ptr<Viewfinder> viewfinder() const;

    // The stage's key code of an SDL key code; other keys pass unchanged.
    static int stageKeyCode(int sdlKeycode);

private:
    struct InputState;

    SdlHost(std::unique_ptr<SdlGlContext> gl, SdlGlContext& window, int widthPx, int heightPx);
    void handleEvent(const SDL_Event& event);
    double toPixelsX(double windowX) const;
    double toPixelsY(double windowY) const;

    SdlGlContext& window_;
    std::unique_ptr<InputState> input_;
    ScopedConnection textInput_;
    std::shared_ptr<CameraWindow> camera_;
};

}  // namespace rt

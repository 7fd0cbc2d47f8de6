#pragma once

#include "runtime/gpu/GlContext.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace rt {

// A window with an OpenGL ES 3.0 context on it, made through SDL. Owns both.
// It holds SDL's video and event subsystems while alive (SDL counts the holders).
class SdlGlContext final : public GlContext {
public:
    struct Options {
        int width = 480;
        int height = 720;
        std::string title = "Tovira";
        bool vsync = true;
    };

    static std::unique_ptr<SdlGlContext> create(const Options& options, std::string* error = nullptr);
    ~SdlGlContext() override;

    void swapBuffers() override;
    bool headless() const override { return false; }

    SDL_Window* window() const { return window_; }
    // The drawable size in device pixels (larger than the window's on high-density screens).
    int drawableWidth() const;
    int drawableHeight() const;

private:
    SdlGlContext(SDL_Window* window, void* context) : window_(window), context_(context) {}
    void activate() override;

    SDL_Window* window_;
    void* context_;
};

}  // namespace rt

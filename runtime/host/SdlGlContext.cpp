/*
 * Opens an SDL window, puts an OpenGL ES context on it and hands both out as one object only when
 * every required step has worked. A failed step undoes the earlier ones in reverse order and
 * yields null with SDL's error text, so a caller has nothing to release. The destructor does the
 * same teardown for the finished object.
 */
#include "runtime/host/SdlGlContext.h"

#include <SDL.h>

namespace rt {

std::unique_ptr<SdlGlContext> SdlGlContext::create(const Options& options, std::string* error)
{
    // Callers below run this before their cleanup, because the text comes from SDL_GetError() and
    // a later SDL call may replace it.
    auto fail = [&](const char* step) -> std::unique_ptr<SdlGlContext> {
        if (error)
            *error = std::string("SdlGlContext::create(): ") + step + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail("SDL_InitSubSystem");
    // SDL chooses the window's pixel format from these attributes, so they have to be set before
    // the window is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!window) {
        auto result = fail("SDL_CreateWindow");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return result;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        auto result = fail("SDL_GL_CreateContext");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return result;
    }
    std::unique_ptr<SdlGlContext> result(new SdlGlContext(window, context));
    // SDL applies the swap interval to the current context, so this precedes the calls below.
    result->makeCurrent();
    // Adaptive vsync where offered, else plain vsync; the host paces to 60 frames either way.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    if (!options.vsync)
        SDL_GL_SetSwapInterval(0);
    return result;
}

SdlGlContext::~SdlGlContext()
{
    // The context goes before the window it draws to, and the subsystem hold goes last because
    // both calls above need it.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlGlContext::activate() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void SdlGlContext::swapBuffers() { SDL_GL_SwapWindow(window_); }

int SdlGlContext::drawableWidth() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlGlContext::drawableHeight() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

}  // namespace rt

#include "runtime/gpu/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <stdexcept>

namespace rt {

namespace {

class HeadlessEglContext final : public GlContext {
public:
    HeadlessEglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~HeadlessEglContext() override
    {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

    void makeCurrent() override
    {
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            throw std::runtime_error("GlContext::makeCurrent(): eglMakeCurrent failed");
    }
    void swapBuffers() override {}
    bool headless() const override { return true; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::string eglErrorText(const char* step) { return std::string(step) + " failed (EGL error " + std::to_string(eglGetError()) + ")"; }

}  // namespace

std::unique_ptr<GlContext> GlContext::createHeadless(std::string* error)
{
    auto fail = [&](std::string why) -> std::unique_ptr<GlContext> {
        if (error)
            *error = "GlContext::createHeadless(): " + why;
        return nullptr;
    };

    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("eglGetPlatformDisplayEXT is missing");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail(eglErrorText("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return fail(eglErrorText("eglInitialize"));
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        eglTerminate(display);
        return fail(eglErrorText("eglBindAPI"));
    }

    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Surfaceless contexts need no config on Mesa; ask for one anyway where offered.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0)
        config = EGL_NO_CONFIG_KHR;

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        return fail(eglErrorText("eglCreateContext"));
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        eglTerminate(display);
        return fail(eglErrorText("eglMakeCurrent"));
    }
    return std::make_unique<HeadlessEglContext>(display, context);
}

}  // namespace rt

/*
 * Creates OpenGL ES contexts that have no window and sees that GL objects are deleted in the
 * context that made them. A GlDeleter taken while a context is current refers to that context's
 * graveyard. Its release() deletes at once if that context is current, queues the name if another
 * or none is, and does nothing once the context is gone. makeCurrent() empties the queue, and
 * DisplayUsers counts the contexts sharing an EGL display so that the last one shuts it down.
 */
#include "runtime/gpu/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace rt {

namespace {

// One per thread, as EGL's own current context is. It follows makeCurrent() only; direct calls to
// eglMakeCurrent do not update it.
thread_local GlContext* currentContext = nullptr;

// The owning context must be current: GL looks the name up in whichever context is.
void deleteNow(GlObject kind, unsigned name)
{
    switch (kind) {
    case GlObject::Texture: glDeleteTextures(1, &name); break;
    case GlObject::Buffer: glDeleteBuffers(1, &name); break;
    case GlObject::VertexArray: glDeleteVertexArrays(1, &name); break;
    case GlObject::Framebuffer: glDeleteFramebuffers(1, &name); break;
    case GlObject::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
    case GlObject::Program: glDeleteProgram(name); break;
    }
}

// eglGetPlatformDisplay hands every caller the same display, and eglTerminate
// ends every context on it: only the last context may terminate it.
class DisplayUsers {
public:
    static DisplayUsers& instance()
    {
        static DisplayUsers users;
        return users;
    }
    void add(EGLDisplay display)
    {
        std::lock_guard lock(mutex_);
        ++counts_[display];
    }
    // With two contexts on a display, the first removal takes the count from 2 to 1 and returns;
    // the second reaches 0, forgets the display and terminates it. Each add() needs exactly one
    // remove().
    void remove(EGLDisplay display)
    {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(display);
        if (it == counts_.end() || --it->second > 0)
            return;
        counts_.erase(it);
        eglTerminate(display);
    }

private:
    std::mutex mutex_;
    std::map<EGLDisplay, int> counts_;
};

class HeadlessEglContext final : public GlContext {
public:
    HeadlessEglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~HeadlessEglContext() override
    {
        // EGL puts off destroying a context that is still current, so it is let go first.
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        DisplayUsers::instance().remove(display_);
    }

    void swapBuffers() override {}
    bool headless() const override { return true; }

private:
    // With no surface there is no default framebuffer to draw into; rendering has to go to a
    // framebuffer object, as the compositor's offscreen target does.
    void activate() override
    {
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            throw std::runtime_error("GlContext::makeCurrent(): eglMakeCurrent failed");
    }

    EGLDisplay display_;
    EGLContext context_;
};

std::string eglErrorText(const char* step) { return std::string(step) + " failed (EGL error " + std::to_string(eglGetError()) + ")"; }

}  // namespace

GlDeleter GlDeleter::current()
{
    // With no context current the deleter stays empty and its release() does nothing.
    GlDeleter deleter;
    if (currentContext)
        deleter.graveyard_ = currentContext->graveyard_;
    return deleter;
}

void GlDeleter::release(GlObject kind, unsigned name) const
{
    if (name == 0)
        return;
    // The lock fails once the context has been destroyed, and its objects went with it.
    auto graveyard = graveyard_.lock();
    if (!graveyard)
        return;
    // Names are numbers that contexts hand out independently: texture 5 here may be a different
    // texture 5 elsewhere, so deleting under the wrong context could hit an unrelated object.
    if (graveyard->owner == currentContext)
        deleteNow(kind, name);
    else
        graveyard->pending.emplace_back(kind, name);
}

GlContext::GlContext() : graveyard_(std::make_shared<detail::GlGraveyard>())
{
    graveyard_->owner = this;
}

GlContext::~GlContext()
{
    if (currentContext == this)
        currentContext = nullptr;
}

GlContext* GlContext::current() { return currentContext; }

void GlContext::makeCurrent()
{
    // Throws on failure, before the current pointer or the queue is touched, so names still
    // waiting are kept for the next attempt.
    activate();
    currentContext = this;
    // Deleting may release more (nothing does today); take the list first.
    auto pending = std::move(graveyard_->pending);
    // A moved-from vector is valid but not guaranteed empty.
    graveyard_->pending.clear();
    for (const auto& [kind, name] : pending)
        deleteNow(kind, name);
}

// On success the new context is already current on the calling thread. On failure the result is
// null and the reason goes to error, which may itself be null.
std::unique_ptr<GlContext> GlContext::createHeadless(std::string* error)
{
    auto fail = [&](std::string why) -> std::unique_ptr<GlContext> {
        if (error)
            *error = "GlContext::createHeadless(): " + why;
        return nullptr;
    };

    // Asking without a display lists the client extensions; the answer is null where EGL does not
    // support that query.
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
    auto& users = DisplayUsers::instance();
    // From here on each early return has to give this use back, until the context object exists
    // and its destructor does so.
    users.add(display);
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        users.remove(display);
        return fail(eglErrorText("eglBindAPI"));
    }

    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_NONE};
    // eglChooseConfig can succeed and still match nothing, so the count is tested as well as the
    // result.
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Surfaceless contexts need no config on Mesa; ask for one anyway where offered.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0)
        config = EGL_NO_CONFIG_KHR;

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        users.remove(display);
        return fail(eglErrorText("eglCreateContext"));
    }
    auto result = std::make_unique<HeadlessEglContext>(display, context);
    try {
        result->makeCurrent();
    } catch (const std::exception&) {
        // The message is built before result goes out of scope, so the EGL error is read before
        // the destructor makes further EGL calls.
        return fail(eglErrorText("eglMakeCurrent"));
    }
    return result;
}

}  // namespace rt

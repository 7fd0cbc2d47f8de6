#pragma once

#include <memory>
#include <string>

namespace rt {

// An OpenGL ES 3.0 context. The headless one has no default framebuffer:
// everything draws into framebuffer objects. The window host derives its own
// context from this class. A context is used by the loop thread only.
class GlContext {
public:
    virtual ~GlContext() = default;

    // EGL on the surfaceless platform (Mesa's llvmpipe on machines without a GPU).
    // Returns null and says why when no context can be made.
    static std::unique_ptr<GlContext> createHeadless(std::string* error = nullptr);

    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    virtual bool headless() const = 0;
};

}  // namespace rt

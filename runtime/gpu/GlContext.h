#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {

class GlContext;

enum class GlObject { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer, Program };

namespace detail {
// The names a context still has to delete once it is current again.
struct GlGraveyard {
    GlContext* owner = nullptr;
    std::vector<std::pair<GlObject, unsigned>> pending;
};
}  // namespace detail

// Deletes GL objects in the context that made them. Objects such as textures
// and meshes are shared and can die at any moment: while another context is
// current (the name would delete that context's object), or after their own
// context is gone (the name is already dead, and there may be no context at all).
class GlDeleter {
public:
    GlDeleter() = default;

    // For the context current on this thread; an empty deleter when there is none.
    static GlDeleter current();

    // Deletes now when the maker is current, on its next makeCurrent() when it is
    // not, and never once it is gone (its names went with it).
    void release(GlObject kind, unsigned name) const;

private:
    std::weak_ptr<detail::GlGraveyard> graveyard_;
};

// An OpenGL ES 3.0 context. The headless one has no default framebuffer:
// everything draws into framebuffer objects. The window host derives its own
// context from this class. A context is used by the loop thread only.
class GlContext {
public:
    virtual ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // EGL on the surfaceless platform (Mesa's llvmpipe on machines without a GPU).
    // Returns null and says why when no context can be made. Contexts share one
    // EGL display, which lives until the last of them is destroyed.
    static std::unique_ptr<GlContext> createHeadless(std::string* error = nullptr);

    // The context current on this thread, or null.
    static GlContext* current();

    // Makes this context current and deletes what was released while it was not.
    void makeCurrent();
    virtual void swapBuffers() = 0;
    virtual bool headless() const = 0;

protected:
    GlContext();
    virtual void activate() = 0;

private:
    friend class GlDeleter;
    std::shared_ptr<detail::GlGraveyard> graveyard_;
};

}  // namespace rt

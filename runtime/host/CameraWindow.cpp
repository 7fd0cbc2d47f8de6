/*
 * Shows camera frames in a second SDL window and turns the user's answer into a call of the Done
 * callback. open() builds the window, the renderer and a CameraPreview; show() stores incoming
 * frames there, route() passes it the window's events, and frame() uploads and draws what is new.
 * The preview exists exactly while the screen is open, so the other calls test it before doing
 * anything. A take or a cancel ends in finish(), which removes the window before it answers, while
 * close() removes it without an answer.
 */
#include "runtime/host/CameraWindow.h"

#include "runtime/core/Log.h"

#include <SDL.h>

#include <utility>

namespace rt {

std::uint32_t eventWindowId(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_TEXTEDITING:
        return e.edit.windowID;
    default:
        return 0;
    }
}

bool CameraPreview::owns(const SDL_Event& event) const
{
    const std::uint32_t id = eventWindowId(event);
    // 0 means an event of no window, so it is refused before the comparison and can never match.
    return id != 0 && id == windowId_;
}

CameraPreview::Outcome CameraPreview::handle(const SDL_Event& e) const
{
    // Until a frame has arrived, the keys and the click that take a picture do nothing, so a Take
    // outcome means there is an image to take.
    const Outcome take = hasFrame() ? Outcome::Take : Outcome::None;
    switch (e.type) {
    case SDL_KEYDOWN:
        // Only the first press counts; the repeats sent while a key is held down answer nothing.
        if (e.key.repeat)
            return Outcome::None;
        switch (e.key.keysym.sym) {
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return take;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Outcome::Cancel;
        default:
            return Outcome::None;
        }
    case SDL_MOUSEBUTTONDOWN:
        return e.button.button == SDL_BUTTON_LEFT ? take : Outcome::None;
    case SDL_WINDOWEVENT:
        return e.window.event == SDL_WINDOWEVENT_CLOSE ? Outcome::Cancel : Outcome::None;
    default:
        return Outcome::None;
    }
}

void CameraPreview::offer(Image frame)
{
    // A frame not yet drawn is replaced: if three arrive between two draws, the third alone is
    // uploaded.
    frame_ = std::move(frame);
    fresh_ = true;
}

const Image* CameraPreview::fresh()
{
    if (!fresh_ || !frame_)
        return nullptr;
    // The image itself stays in frame_, so take() can still return it after it was drawn. The
    // pointer is good until the next offer() or take().
    fresh_ = false;
    return &*frame_;
}

namespace {

// SDL may draw a window's surface through a GL context of its own; the main
// window's context must be current again afterwards.
class KeepGlCurrent {
public:
    KeepGlCurrent() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
    ~KeepGlCurrent()
    {
        // Switching contexts is costly, so it happens only when something changed it. If none was
        // current before, the saved nulls leave none current again.
        if (SDL_GL_GetCurrentContext() != context_)
            SDL_GL_MakeCurrent(window_, context_);
    }
    KeepGlCurrent(const KeepGlCurrent&) = delete;
    KeepGlCurrent& operator=(const KeepGlCurrent&) = delete;

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

struct CameraWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    std::optional<CameraPreview> preview;
    Done done;
    bool redraw = false;

    void teardown()
    {
        // The texture must go before its renderer, which would free it too and leave a dangling
        // pointer, and the renderer goes before its window. With all members empty afterwards, a
        // second call destroys nothing.
        KeepGlCurrent keep;
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        textureWidth = textureHeight = 0;
        preview.reset();
    }

    void finish(std::optional<Image> frame)
    {
        teardown();
        // The callback is moved out before it runs and the window is already gone, so it may call
        // open() again without losing the new callback, and a repeated finish() has nothing left
        // to call.
        if (auto d = std::exchange(done, {}))
            d(std::move(frame));
    }
};

CameraWindow::CameraWindow() : impl_(std::make_unique<Impl>()) {}

CameraWindow::~CameraWindow() { impl_->teardown(); }

void CameraWindow::open(Done done)
{
    impl_->teardown();
    impl_->done = std::move(done);
    KeepGlCurrent keep;
    impl_->window = SDL_CreateWindow("Tovira camera", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                     SDL_WINDOW_RESIZABLE);
    if (impl_->window)
        impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    // This covers both failures, since without a window no renderer is tried. If only the renderer
    // failed, finish() also removes the window.
    if (!impl_->renderer) {
        // Without a window to show the preview in, the user cannot take a picture.
        Log::write(std::string("camera: no preview window: ") + SDL_GetError());
        impl_->finish(std::nullopt);
        return;
    }
    impl_->preview.emplace(SDL_GetWindowID(impl_->window));
}

void CameraWindow::show(Image frame)
{
    // Frames that arrive after the screen has closed are dropped here. Empty ones are too, so they
    // never enable taking a picture.
    if (impl_->preview && !frame.empty())
        impl_->preview->offer(std::move(frame));
}

void CameraWindow::close()
{
    // Dropping the callback first makes this an ending without an answer, unlike a cancel by the
    // user.
    impl_->done = {};
    impl_->teardown();
}

bool CameraWindow::isOpen() const { return impl_->preview.has_value(); }

bool CameraWindow::route(const SDL_Event& event)
{
    if (!impl_->preview || !impl_->preview->owns(event))
        return false;
    switch (impl_->preview->handle(event)) {
    case CameraPreview::Outcome::Take:
        // The image is moved into the argument before finish() runs, because the teardown inside
        // it destroys the preview.
        impl_->finish(impl_->preview->take());
        break;
    case CameraPreview::Outcome::Cancel:
        impl_->finish(std::nullopt);
        break;
    case CameraPreview::Outcome::None:
        if (event.type == SDL_WINDOWEVENT)
            impl_->redraw = true;  // exposed or resized
        break;
    }
    return true;
}

void CameraWindow::frame()
{
    Impl& in = *impl_;
    if (!in.preview)
        return;
    KeepGlCurrent keep;
    if (const Image* f = in.preview->fresh()) {
        // The texture is reused while the frame size stays the same; a change from 640x480 to
        // 1280x720 makes a new one. If creation fails, the null texture makes the next new frame
        // try again.
        if (!in.texture || in.textureWidth != f->width || in.textureHeight != f->height) {
            if (in.texture)
                SDL_DestroyTexture(in.texture);
            in.texture = SDL_CreateTexture(in.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, f->width,
                                           f->height);
            in.textureWidth = in.texture ? f->width : 0;
            in.textureHeight = in.texture ? f->height : 0;
            // The picture keeps its proportions in whatever size the window has.
            SDL_RenderSetLogicalSize(in.renderer, f->width, f->height);
        }
        // Rows are tightly packed at 4 bytes a pixel, so a frame 640 pixels wide has a pitch of
        // 2560 bytes.
        if (in.texture)
            SDL_UpdateTexture(in.texture, nullptr, f->rgba.data(), f->width * 4);
        in.redraw = true;
    }
    if (!in.redraw)
        return;
    in.redraw = false;
    SDL_SetRenderDrawColor(in.renderer, 0, 0, 0, 255);
    // The clear also blackens the bars that the logical size leaves where the window's proportions
    // differ from the picture's.
    SDL_RenderClear(in.renderer);
    if (in.texture)
        SDL_RenderCopy(in.renderer, in.texture, nullptr, nullptr);
    SDL_RenderPresent(in.renderer);
}

}  // namespace rt

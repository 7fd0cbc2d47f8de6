/*
 * Feeds SDL's events to the stage and drives the frames. run() keeps the pace and calls
 * runFrame(), which empties the event queue, draws and swaps; the camera window gets first pick of
 * the events and its own turn after the swap. Positions are converted to drawable pixels before
 * the stage sees them. The input state carried between events lets one pointer, mouse or finger,
 * be pressed at a time and gives the zoom its previous measurement.
 */
#include "runtime/host/SdlHost.h"

#include "runtime/core/Guarded.h"

#include "runtime/core/Log.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/host/CameraWindow.h"
#include "runtime/host/SdlGlContext.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <thread>

namespace rt {

// At most one of mouseDown and fingerDown is true: each press is accepted only while the other is
// false. primaryFinger has a meaning only while fingerDown is true.
struct SdlHost::InputState {
    bool mouseDown = false;
    bool fingerDown = false;
    SDL_FingerID primaryFinger = 0;
    // Every finger on the screen, in pixels: the zoom is measured from these.
    std::map<SDL_FingerID, Point> fingers;
    // The fingers' mean distance from their centre at the last gesture event, in pixels; 0 means
    // there is nothing to compare with yet.
    double gestureDistance = 0;
    // What the stage was last told, so that two events reporting the same change cause one call.
    bool active = true;
};

std::unique_ptr<SdlHost> SdlHost::create(const Options& options, std::string* error)
{
    // The first finger is our pointer; SDL's own touch-to-mouse copies would double it.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Makes Android deliver the back button as a key event, which stageKeyCode() then maps,
    // instead of letting the system act on it.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SdlGlContext::Options windowOptions;
    windowOptions.width = options.screen.width;
    windowOptions.height = options.screen.height;
    windowOptions.title = options.title;
    windowOptions.vsync = options.vsync;
    auto gl = SdlGlContext::create(windowOptions, error);
    if (!gl)
        return nullptr;
    SdlGlContext& window = *gl;
    // The host works in drawable pixels, which on a high-density screen exceed the size asked for
    // in the options, so the size is read back from the window.
    const int w = window.drawableWidth();
    const int h = window.drawableHeight();
    return std::unique_ptr<SdlHost>(new SdlHost(std::move(gl), window, w, h));
}

// `window` refers to the object `gl` points to. Moving the pointer into the base does not move
// that object, so the reference stays good for as long as the context lives.
SdlHost::SdlHost(std::unique_ptr<SdlGlContext> gl, SdlGlContext& window, int widthPx, int heightPx)
    : Host(std::make_unique<SteadyClock>(), std::move(gl), CompositeTarget::Window, widthPx, heightPx),
      window_(window),
      input_(std::make_unique<InputState>()),
      camera_(std::make_shared<CameraWindow>())
{
    // SDL may begin with text input switched on; it should run only while the stage wants it.
    SDL_StopTextInput();
    textInput_ = stage().textInputWanted.connect([this](bool wanted) {
        if (!wanted) {
            SDL_StopTextInput();
            return;
        }
        // The input method's candidates go next to the field, not wherever the platform guesses.
        if (const auto r = stage().focusScreenRect()) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_.window(), &ww, &wh);
            // The reverse of toPixelsX(): SDL expects the rectangle in window units, while the
            // stage gives pixels. With a window 480 wide and 960 pixels across, fx is 0.5 and a
            // field at x = 200 is reported at 100. A zero size falls back to a factor of 1.
            const double fx = screenWidth() > 0 && ww > 0 ? double(ww) / screenWidth() : 1;
            const double fy = screenHeight() > 0 && wh > 0 ? double(wh) / screenHeight() : 1;
            SDL_Rect rect{int(r->x * fx), int(r->y * fy), int(r->width * fx), int(r->height * fy)};
            SDL_SetTextInputRect(&rect);
        }
        SDL_StartTextInput();
    });
}

SdlHost::~SdlHost() = default;

std::shared_ptr<Viewfinder> SdlHost::viewfinder() const { return camera_; }

// Gives the stage one code for keys that mean the same, so Escape and F1 on a keyboard act as a
// phone's back and menu keys. The arrows, Home and End need mapping since SDL's codes for them lie
// outside the character range; a key not listed passes through unchanged.
int SdlHost::stageKeyCode(int sdlKeycode)
{
    switch (sdlKeycode) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return kKeyBack;
    case SDLK_F1:
    case SDLK_MENU:
        return kKeyMenu;
    case SDLK_F3:
    case SDLK_AC_SEARCH:
        return kKeySearch;
    case SDLK_KP_ENTER:
        return keys::Enter;
    case SDLK_LEFT:
        return keys::Left;
    case SDLK_RIGHT:
        return keys::Right;
    case SDLK_HOME:
        return keys::Home;
    case SDLK_END:
        return keys::End;
    case SDLK_DELETE:
        return keys::Delete;
    default:
        return sdlKeycode;
    }
}

// Mouse events come in window units. In a window 480 wide with 960 pixels across, 100 becomes 200.
// The window's size is asked for on each call, so a resize needs no extra bookkeeping; a zero
// width returns the input as it is.
double SdlHost::toPixelsX(double windowX) const
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.window(), &ww, &wh);
    return ww > 0 ? windowX * screenWidth() / ww : windowX;
}

double SdlHost::toPixelsY(double windowY) const
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.window(), &ww, &wh);
    return wh > 0 ? windowY * screenHeight() / wh : windowY;
}

void SdlHost::handleEvent(const SDL_Event& e)
{
    InputState& in = *input_;
    Stage& s = stage();
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        loop().requestExit(0);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !in.fingerDown) {
            in.mouseDown = true;
            s.handlePointerDown(toPixelsX(e.button.x), toPixelsY(e.button.y));
        }
        break;
    case SDL_MOUSEMOTION:
        // Sent with or without a button held, so the stage can follow a hovering mouse.
        if (e.motion.which != SDL_TOUCH_MOUSEID && !in.fingerDown)
            s.handlePointerMove(toPixelsX(e.motion.x), toPixelsY(e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        // A release is passed on only if its press was, so a press ignored during a touch does not
        // leave the stage with an unmatched release.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && in.mouseDown) {
            in.mouseDown = false;
            s.handlePointerUp(toPixelsX(e.button.x), toPixelsY(e.button.y));
        }
        break;
    case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window, so 0.5 on a screen 960 pixels
        // wide is 480.
        in.fingers[e.tfinger.fingerId] = {e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight()};
        // A finger more or less changes the mean distance at once. Without this reset the next
        // gesture event would read that jump as a zoom.
        in.gestureDistance = 0;
        // Later fingers count for gestures only. When the first one lifts, those still down do not
        // take over as the pointer; the next finger to land does.
        if (!in.fingerDown && !in.mouseDown) {
            in.fingerDown = true;
            in.primaryFinger = e.tfinger.fingerId;
            s.handlePointerDown(e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight());
        }
        break;
    case SDL_FINGERMOTION:
        in.fingers[e.tfinger.fingerId] = {e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight()};
        if (in.fingerDown && e.tfinger.fingerId == in.primaryFinger)
            s.handlePointerMove(e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight());
        break;
    case SDL_FINGERUP:
        in.fingers.erase(e.tfinger.fingerId);
        in.gestureDistance = 0;
        if (in.fingerDown && e.tfinger.fingerId == in.primaryFinger) {
            in.fingerDown = false;
            s.handlePointerUp(e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight());
        }
        break;
    case SDL_MULTIGESTURE: {
        if (e.mgesture.numFingers < 2)
            break;
        const double cx = e.mgesture.x * screenWidth();
        const double cy = e.mgesture.y * screenHeight();
        // The zoom is the ratio of the fingers' mean distance from their centre
        // between two gesture events, measured in pixels.
        double mx = 0, my = 0;
        for (const auto& [id, p] : in.fingers) {
            mx += p.x;
            my += p.y;
        }
        const auto counted = static_cast<double>(in.fingers.size());
        double distance = 0;
        // With fewer than two known fingers the distance stays 0, which sends no zoom and makes
        // the next event start a new measurement.
        if (counted >= 2) {
            mx /= counted;
            my /= counted;
            for (const auto& [id, p] : in.fingers)
                distance += std::hypot(p.x - mx, p.y - my) / counted;
        }
        // The first event after a reset only records its distance. Fingers at x = 100 and 300 on
        // one row lie 100 from their centre; spread to 50 and 350 they lie 150 from it, and the
        // scale sent is 1.5.
        if (in.gestureDistance > 0 && distance > 0) {
            const double scale = distance / in.gestureDistance;
            if (scale != 1.0)
                s.handleGestureZoom(scale, scale, cx, cy);
        }
        in.gestureDistance = distance;
        // SDL reports the turn in radians and the stage is given degrees: 0.1 becomes about 5.7.
        if (e.mgesture.dTheta != 0)
            s.handleGestureRotate(e.mgesture.dTheta * 180.0 / std::numbers::pi, cx, cy);
        break;
    }
    case SDL_KEYDOWN: {
        const int code = stageKeyCode(e.key.keysym.sym);
        // A held key repeats, but the device keys are single presses: a long press
        // of back must not count as the second press that ends the application.
        if (e.key.repeat && (code == kKeyBack || code == kKeyMenu || code == kKeySearch))
            break;
        // The back key leaves the application unless a listener prevents it.
        if (s.handleKeyDown(code) && code == kKeyBack)
            loop().requestExit(0);
        break;
    }
    case SDL_KEYUP:
        // Uses the same mapping as the key press, so both carry the same code.
        s.handleKeyUp(stageKeyCode(e.key.keysym.sym));
        break;
    case SDL_TEXTINPUT:
        s.handleTextInput(e.text.text);
        break;
    case SDL_TEXTEDITING:
        // An input method's text still being composed (pinyin, say), shown at the caret.
        s.handleTextComposition(e.edit.text);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // Going to the background can also bring a focus loss; whichever comes first is reported
        // and the other finds `active` already false.
        if (in.active) {
            in.active = false;
            s.handleDeactivate();
        }
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        if (!in.active) {
            in.active = true;
            s.handleActivate();
        }
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (in.active) {
                in.active = false;
                s.handleDeactivate();
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!in.active) {
                in.active = true;
                s.handleActivate();
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // With the camera window up, closing the main window sends no quit of its own.
            loop().requestExit(0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The new size also becomes the basis of the position conversions above, so it must be
            // in drawable pixels, not window units.
            setScreenSize(window_.drawableWidth(), window_.drawableHeight());
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool SdlHost::runFrame()
{
    SDL_Event event;
    const std::uint32_t mainWindow = SDL_GetWindowID(window_.window());
    while (SDL_PollEvent(&event))
        runGuarded("frame: an input listener", [&] {
            // Returning here ends the handling of this one event; the loop goes on with the next.
            if (camera_->route(event))
                return;
            // Late events of a camera window that is gone are nobody's.
            const std::uint32_t id = eventWindowId(event);
            // SDL numbers its windows from 1, so 0 stands for no window, and such events still
            // have to reach the main handler.
            if (id == 0 || id == mainWindow)
                handleEvent(event);
        });
    // An exit asked for by an event skips the drawing. The check at the end catches one asked for
    // during the frame itself.
    if (loop().exitRequested())
        return false;
    runFrameAfterInput(true);
    gl().swapBuffers();
    camera_->frame();
    return !loop().exitRequested();
}

int SdlHost::run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double, std::milli>(kFrameMs));
    auto next = clock::now();
    while (runFrame()) {
        // The target advances by whole periods instead of being set from the current time, so a
        // slightly late frame is made up by a shorter sleep. With a period of 16.7 ms, a frame
        // taking 20 ms is followed at once by the next, which then has 13.4 ms left. Beyond four
        // periods, about 67 ms, the lost time is dropped.
        next += period;
        const auto now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > 4 * period)
            next = now;  // far behind (a stall): start counting afresh instead of racing
    }
    return loop().exitCode();
}

}  // namespace rt

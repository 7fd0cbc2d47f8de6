/*
 * Drives a real host through SDL's event queue: a test pushes made-up events, runs a frame, and
 * then looks at the stage, at what listeners collected, or at whether the host wants to go on.
 * Events have no effect until runFrame or run takes them from the queue. The later tests add the
 * separate camera window, where the window id in an event decides who receives it.
 */
#include "runtime/host/SdlHost.h"

#include "runtime/device/DesktopPhotoSources.h"
#include "runtime/device/Viewfinder.h"

#include "runtime/display/GestureEvent.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

// SDL's offscreen video driver gives a real window host without a display.
class SdlHostTest : public ::testing::Test {
protected:
    // SDL reads the driver name when its video part starts, so the variable has to be set before
    // the host is created. A failed ASSERT here keeps the test body from running with a null host.
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        rt::SdlHost::Options options;
        options.screen = {320, 480};
        options.vsync = false;
        std::string error;
        host_ = rt::SdlHost::create(options, &error);
        ASSERT_TRUE(host_) << error;
    }

    // SDL_PushEvent copies the event into the queue, so a local event is enough. It returns 1 on
    // success, and 0 when a filter dropped the event.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event mouseButton(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // Mouse 0 differs from SDL_TOUCH_MOUSEID, the id SDL gives to mouse events it makes out of
        // touches.
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event keyDown(SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    }

    std::unique_ptr<rt::SdlHost> host_;
};

TEST_F(SdlHostTest, OpensAWindowOfTheChosenSizeWithTheStageFittedToIt)
{
    EXPECT_EQ(host_->screenWidth(), 320);
    EXPECT_EQ(host_->screenHeight(), 480);
    // At scale 0.5 the 320 pixels of width show 640 design units.
    EXPECT_DOUBLE_EQ(host_->stage().scale(), 0.5);
}

TEST_F(SdlHostTest, TheMouseDrivesThePointerInDesignUnits)
{
    // Pixels are divided by the scale: 100, 50 at 0.5 becomes 200, 100 on the stage.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_TRUE(host_->stage().pointerDown());
    EXPECT_DOUBLE_EQ(host_->stage().mouseX(), 200);
    EXPECT_DOUBLE_EQ(host_->stage().mouseY(), 100);
    push(mouseButton(SDL_MOUSEBUTTONUP, 100, 50));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_FALSE(host_->stage().pointerDown());
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The turn since the last gesture event is in radians, while the stage reports degrees.
SDL_Event gesture(float dTheta)
{
    SDL_Event e{};
    e.type = SDL_MULTIGESTURE;
    e.mgesture.touchId = 1;
    e.mgesture.numFingers = 2;
    e.mgesture.dTheta = dTheta;
    e.mgesture.x = 0.5f;
    e.mgesture.y = 0.5f;
    return e;
}

TEST_F(SdlHostTest, TheFirstFingerIsThePointerAndTwoFingersZoomAndRotate)
{
    std::vector<double> zooms, turns;
    rt::ScopedConnection zoom = host_->stage().on<rt::GestureEvent>(
        "gestureZoom", [&](rt::GestureEvent& e) { zooms.push_back(e.scaleX()); });
    rt::ScopedConnection turn = host_->stage().on<rt::GestureEvent>(
        "gestureRotate", [&](rt::GestureEvent& e) { turns.push_back(e.rotation()); });

    // Down the window, 0.25 of 480 is 120 px, which is 240 design units.
    push(finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_TRUE(host_->stage().pointerDown());
    EXPECT_NEAR(host_->stage().mouseX(), 160, 1e-3);  // 80 px at half scale
    EXPECT_NEAR(host_->stage().mouseY(), 240, 1e-3);

    // The first gesture event sets the starting spread and reports neither zoom nor turn, which is
    // why one entry of each is expected below. On each axis the spread then goes from 0.5 to
    // 0.625, a ratio of 1.25.
    push(finger(SDL_FINGERDOWN, 2, 0.75f, 0.75f));
    push(gesture(0));
    // The second finger moves away: the fingers' spread grows by a quarter.
    push(finger(SDL_FINGERMOTION, 2, 0.875f, 0.875f));
    // Pi / 18 radians are the 10 degrees expected below.
    push(gesture(static_cast<float>(std::numbers::pi / 18)));
    EXPECT_TRUE(host_->runFrame());
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_NEAR(zooms[0], 1.25, 1e-4);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_NEAR(turns[0], 10, 1e-4);
    EXPECT_NEAR(host_->stage().mouseX(), 160, 1e-3) << "only the first finger moves the pointer";

    push(finger(SDL_FINGERUP, 2, 0.875f, 0.875f));
    push(finger(SDL_FINGERUP, 1, 0.25f, 0.25f));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_FALSE(host_->stage().pointerDown());
}

TEST_F(SdlHostTest, LosingAndRegainingFocusDeactivatesAndActivatesOnce)
{
    std::vector<std::string> seen;
    rt::ScopedConnection a = host_->stage().on("activate", [&](rt::Event&) { seen.push_back("activate"); });
    rt::ScopedConnection d = host_->stage().on("deactivate", [&](rt::Event&) { seen.push_back("deactivate"); });
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    // Going to the background often follows a loss of focus. The second event finds the stage
    // already inactive, so the three events must give one deactivate and one activate.
    push(window(SDL_WINDOWEVENT_FOCUS_LOST));
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    push(background);
    push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_EQ(seen, (std::vector<std::string>{"deactivate", "activate"}));
}

TEST_F(SdlHostTest, TextInputRunsWhileAnInputFieldHasTheFocus)
{
    auto field = std::make_shared<rt::TextField>();
    field->setType(rt::TextFieldType::Input);
    host_->stage().addChild(field);
    // Being on the stage is not enough: text input starts with the focus.
    EXPECT_FALSE(SDL_IsTextInputActive());

    // Setting the focus switches SDL's text input at once, with no frame in between; the typed
    // text itself arrives with the next frame.
    host_->stage().setFocus(field.get());
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // SDL's text buffer is a fixed array inside the event, so the copy is bounded by its size and
    // ends with a zero.
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "你好");
    push(typed);
    EXPECT_TRUE(host_->runFrame());
    EXPECT_EQ(field->text(), "你好");

    host_->stage().setFocus(nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// A back key that no listener prevents makes runFrame return false, with exit code 0. The same
// listener stays connected for both presses, so hearing the key alone does not keep the
// application running.
TEST_F(SdlHostTest, EscapeIsTheBackKeyWhichLeavesUnlessAListenerPreventsIt)
{
    std::vector<int> keys;
    bool prevent = true;
    rt::ScopedConnection listening = host_->stage().on<rt::KeyboardEvent>("keyDown", [&](rt::KeyboardEvent& e) {
        keys.push_back(e.keyCode());
        if (prevent)
            e.preventDefault();
    });
    push(keyDown(SDLK_ESCAPE));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_EQ(keys, std::vector<int>{0x01000016});

    prevent = false;
    push(keyDown(SDLK_ESCAPE));
    EXPECT_FALSE(host_->runFrame());
    EXPECT_EQ(host_->loop().exitCode(), 0);
}

TEST_F(SdlHostTest, HoldingTheBackKeyDownIsOnePress)
{
    int presses = 0;
    rt::ScopedConnection listening = host_->stage().on<rt::KeyboardEvent>("keyDown", [&](rt::KeyboardEvent& e) {
        ++presses;
        e.preventDefault();
    });
    // One real press and two repeats are handled in a single frame, and the listener must count 1.
    push(keyDown(SDLK_ESCAPE));
    SDL_Event repeated = keyDown(SDLK_ESCAPE);
    repeated.key.repeat = 1;
    push(repeated);
    push(repeated);
    EXPECT_TRUE(host_->runFrame());
    EXPECT_EQ(presses, 1);

    // With the listener gone nothing prevents the key, so a fresh press would end the run here. A
    // repeat must not.
    listening.disconnect();
    push(repeated);
    EXPECT_TRUE(host_->runFrame()) << "a repeat of an unprevented back key does not leave";
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheRunWithCodeZero)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The event is queued before run starts, so run finds it and returns instead of blocking the
    // test.
    push(quit);
    EXPECT_EQ(host_->run(), 0);
}

TEST_F(SdlHostTest, RunReturnsTheCodeTheApplicationExitsWith)
{
    // The timer belongs to the host's own loop, so it fires while run is busy and stops it from
    // inside.
    host_->loop().setTimeout(50, [this] { host_->loop().requestExit(7); });
    EXPECT_EQ(host_->run(), 7);
}

// SDL has no lookup by title, so this tries the window ids, which SDL hands out counting up from
// 1. The title must match in full, which keeps the main window and the camera window apart. SDL
// keeps ownership of the result, and a pointer is useless once its window closes, so callers look
// it up afresh.
SDL_Window* windowTitled(const std::string& title)
{
    for (Uint32 id = 1; id < 10000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowTitle(w) == title)
            return w;
    return nullptr;
}

// Goes through three openings of the same viewfinder, ended by Escape, by Space and by the
// window's close button. Each adds one answer: an empty one for a cancel, the frame for a capture.
TEST_F(SdlHostTest, TheCameraWindowShowsTheNewestFrameAndTakesOrCancelsWhileTheMainWindowRuns)
{
    std::vector<std::optional<rt::Image>> answers;
    const std::shared_ptr<rt::Viewfinder> viewfinder = host_->viewfinder();
    // Returns the camera window's id for use in events, or 0 if no window came up.
    auto open = [&] {
        viewfinder->open([&](std::optional<rt::Image> frame) { answers.push_back(std::move(frame)); });
        SDL_Window* camera = windowTitled("Tovira camera");
        EXPECT_TRUE(camera);
        return camera ? SDL_GetWindowID(camera) : 0;
    };
    // The two frames differ in size and colour. The newest has its red and alpha bytes set to 255,
    // so red on screen shows that it replaced the old one.
    rt::Image old(32, 24), newest(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            newest.pixel(x, y)[0] = 255;
            newest.pixel(x, y)[3] = 255;
        }

    // Escape in the camera window cancels it; the application goes on.
    Uint32 id = open();
    viewfinder->show(old);
    viewfinder->show(newest);
    EXPECT_TRUE(host_->runFrame());
    SDL_Surface* drawn = SDL_GetWindowSurface(windowTitled("Tovira camera"));
    ASSERT_TRUE(drawn);
    Uint8 r = 0, g = 0, b = 0;
    // Reads the middle pixel. Rows are pitch bytes apart, which can be more than the width needs,
    // and the step of 4 counts on four bytes per pixel.
    SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(drawn->pixels) + drawn->h / 2 * drawn->pitch +
                                                drawn->w / 2 * 4),
               drawn->format, &r, &g, &b);
    EXPECT_EQ(r, 255) << "the newest frame fills the window";
    EXPECT_EQ(g, 0);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), windowTitled("Tovira")) << "the main window's GL context stays current";
    // With two windows open an event has to name its window. This press goes to the main window in
    // the same frame as the Escape for the camera window, and each must reach its own target.
    SDL_Event press = mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10);
    press.button.windowID = SDL_GetWindowID(windowTitled("Tovira"));
    push(press);
    SDL_Event escape = keyDown(SDLK_ESCAPE);
    escape.key.windowID = id;
    push(escape);
    EXPECT_TRUE(host_->runFrame());
    EXPECT_TRUE(host_->stage().pointerDown()) << "the main window's events still reach the stage";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(windowTitled("Tovira camera"));
    // Taken for the main window's back key, this Escape would end the run, since no listener
    // prevents it.
    push(escape);
    EXPECT_TRUE(host_->runFrame()) << "a late key of the closed camera window is nobody's";

    // Space takes the newest frame whole.
    id = open();
    viewfinder->show(newest);
    SDL_Event space = keyDown(SDLK_SPACE);
    space.key.windowID = id;
    push(space);
    EXPECT_TRUE(host_->runFrame());
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->width, 64);
    // The answer is the frame as it was shown, not the picture scaled to the window.
    EXPECT_EQ(answers[1]->rgba, newest.rgba);
    EXPECT_FALSE(windowTitled("Tovira camera"));

    // Closing the camera window cancels.
    id = open();
    // This closes one window and is not SDL_QUIT, so the host keeps running.
    SDL_Event closing{};
    closing.type = SDL_WINDOWEVENT;
    closing.window.event = SDL_WINDOWEVENT_CLOSE;
    closing.window.windowID = id;
    push(closing);
    EXPECT_TRUE(host_->runFrame());
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2]);
}

// Dropping a capture works in two ways, cancelling the request and destroying it, and both must
// take the window down without an answer. The list of answers is shared by both rounds and stays
// empty throughout.
TEST_F(SdlHostTest, ACaptureTheAppDropsClosesTheCameraWindowAtOnce)
{
    rt::DesktopPhotoSources sources(host_->loop(), {rt::CameraSetting::Kind::Pattern, {}},
                                    {rt::AlbumSetting::Kind::Cancel, {}}, true, {}, host_->viewfinder());
    std::vector<rt::PhotoAnswer> answers;
    for (const bool destroyed : {false, true}) {
        // The optional lets the loop body destroy the request at a chosen moment.
        auto request = std::make_optional(sources.capture([&](rt::PhotoAnswer a) { answers.push_back(std::move(a)); }));
        EXPECT_TRUE(host_->runFrame());
        SDL_Window* camera = windowTitled("Tovira camera");
        ASSERT_TRUE(camera) << destroyed;
        // The id has to be read now, because the window no longer exists when the late key is
        // built.
        const Uint32 id = SDL_GetWindowID(camera);
        if (destroyed)
            request.reset();
        else
            request->cancel();
        // No frame runs between the drop and this check, so the window has to close inside cancel
        // or the destructor.
        EXPECT_FALSE(windowTitled("Tovira camera")) << "down without waiting for the user: " << destroyed;
        // The user's late answer to the window that went is nobody's.
        SDL_Event space = keyDown(SDLK_SPACE);
        space.key.windowID = id;
        push(space);
        EXPECT_TRUE(host_->runFrame());
        EXPECT_TRUE(answers.empty()) << destroyed;
    }
}

}  // namespace

/*
 * Tests the camera preview's decisions without a window or a camera, using hand-built SDL events
 * and blank images as frames. One part sorts events: whether they belong to the preview's window,
 * and whether they take the still, cancel or do nothing. The other passes frames along, with the
 * newest offered one drawn once and then taken at full size.
 */
#include "runtime/host/CameraWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using Outcome = rt::CameraPreview::Outcome;

// Any id but 0 would do, as 0 stands for no window.
constexpr std::uint32_t kCamera = 7;

SDL_Event key(SDL_Keycode sym, std::uint32_t window = kCamera, bool repeat = false)
{
    // SDL_Event is a union, so it is zeroed first and only the member that matches the type is
    // filled in.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event click(Uint8 button, std::uint32_t window = kCamera)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window;
    e.button.button = button;
    return e;
}

SDL_Event windowEvent(Uint8 what, std::uint32_t window = kCamera)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = what;
    return e;
}

TEST(CameraPreviewTest, EventsTakeTheStillOnceThereIsAFrameOrCancel)
{
    struct Case {
        const char* what;
        SDL_Event event;
        Outcome withFrame, withoutFrame;
    };
    const Case cases[] = {
        {"space", key(SDLK_SPACE), Outcome::Take, Outcome::None},
        {"return", key(SDLK_RETURN), Outcome::Take, Outcome::None},
        {"keypad enter", key(SDLK_KP_ENTER), Outcome::Take, Outcome::None},
        {"left click", click(SDL_BUTTON_LEFT), Outcome::Take, Outcome::None},
        {"right click", click(SDL_BUTTON_RIGHT), Outcome::None, Outcome::None},
        {"held space", key(SDLK_SPACE, kCamera, true), Outcome::None, Outcome::None},
        {"escape", key(SDLK_ESCAPE), Outcome::Cancel, Outcome::Cancel},
        {"back", key(SDLK_AC_BACK), Outcome::Cancel, Outcome::Cancel},
        {"closed", windowEvent(SDL_WINDOWEVENT_CLOSE), Outcome::Cancel, Outcome::Cancel},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), Outcome::None, Outcome::None},
        {"other key", key(SDLK_a), Outcome::None, Outcome::None},
    };
    // Each event goes to two new previews, one without a frame and one with, so no outcome depends
    // on an earlier event. Cancelling works in both; taking needs the frame.
    for (const Case& c : cases) {
        rt::CameraPreview empty(kCamera);
        EXPECT_EQ(empty.handle(c.event), c.withoutFrame) << c.what;
        rt::CameraPreview shown(kCamera);
        shown.offer(rt::Image(4, 3));
        EXPECT_EQ(shown.handle(c.event), c.withFrame) << c.what;
    }
}

TEST(CameraPreviewTest, OnlyItsOwnWindowsEventsAreItsOwn)
{
    rt::CameraPreview preview(kCamera);
    EXPECT_TRUE(preview.owns(key(SDLK_SPACE)));
    EXPECT_TRUE(preview.owns(click(SDL_BUTTON_LEFT)));
    EXPECT_TRUE(preview.owns(windowEvent(SDL_WINDOWEVENT_CLOSE)));
    EXPECT_FALSE(preview.owns(key(SDLK_SPACE, 1)));
    EXPECT_FALSE(preview.owns(windowEvent(SDL_WINDOWEVENT_CLOSE, 1)));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(preview.owns(quit)) << "events of no window stay the main window's";
    // A preview with id 0 owns nothing, not even an event whose window id is also 0.
    EXPECT_FALSE(rt::CameraPreview(0).owns(key(SDLK_SPACE, 0)));
}

TEST(CameraPreviewTest, TheNewestFrameIsDrawnOnceAndTakenWhole)
{
    rt::CameraPreview preview(kCamera);
    EXPECT_EQ(preview.fresh(), nullptr);
    preview.offer(rt::Image(4, 3));
    rt::Image newest(1280, 960);
    // Marks the last pixel of the last row, so a cropped or shrunken still would be noticed.
    newest.pixel(1279, 959)[0] = 9;
    // Replaces the smaller frame, which was never drawn.
    preview.offer(newest);
    const rt::Image* drawn = preview.fresh();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->width, 1280);
    EXPECT_EQ(preview.fresh(), nullptr) << "nothing new to draw";
    // fresh() only marks the frame as drawn; it can still be taken afterwards.
    const auto taken = preview.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->width, 1280);
    EXPECT_EQ(taken->height, 960);
    EXPECT_EQ(taken->pixel(1279, 959)[0], 9);
}

}  // namespace

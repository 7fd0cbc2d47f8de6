#include "runtime/host/SdlHost.h"

#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// SDL's offscreen video driver gives a real window host without a display.
class SdlHostTest : public ::testing::Test {
protected:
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

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event mouseButton(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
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
    EXPECT_DOUBLE_EQ(host_->stage().scale(), 0.5);
}

TEST_F(SdlHostTest, TheMouseDrivesThePointerInDesignUnits)
{
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_TRUE(host_->stage().pointerDown());
    EXPECT_DOUBLE_EQ(host_->stage().mouseX(), 200);
    EXPECT_DOUBLE_EQ(host_->stage().mouseY(), 100);
    push(mouseButton(SDL_MOUSEBUTTONUP, 100, 50));
    EXPECT_TRUE(host_->runFrame());
    EXPECT_FALSE(host_->stage().pointerDown());
}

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

TEST_F(SdlHostTest, ClosingTheWindowEndsTheRunWithCodeZero)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_EQ(host_->run(), 0);
}

TEST_F(SdlHostTest, RunReturnsTheCodeTheApplicationExitsWith)
{
    host_->loop().setTimeout(50, [this] { host_->loop().requestExit(7); });
    EXPECT_EQ(host_->run(), 7);
}

}  // namespace

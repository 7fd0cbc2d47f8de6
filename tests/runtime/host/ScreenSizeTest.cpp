/*
 * Checks two conversions that need no window: size text into a ScreenSize, and SDL key codes into
 * the codes the stage uses. Each test walks a table and prints the input of a failing row.
 */
#include "runtime/host/ScreenSize.h"
#include "runtime/host/SdlHost.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace {

TEST(ScreenSizeTest, ParsesWidthByHeightAndRefusesAnythingElse)
{
    struct Case {
        const char* text;
        std::optional<rt::ScreenSize> size;
    };
    // Either case of the x is accepted, but the whole text has to match: "480x720px" gives
    // nullopt, not 480 by 720. A zero, a minus sign and the width 99999 are refused too.
    const Case cases[] = {
        {"480x720", rt::ScreenSize{480, 720}}, {"720X1600", rt::ScreenSize{720, 1600}},
        {"480", std::nullopt},                 {"0x720", std::nullopt},
        {"480x", std::nullopt},                {"x720", std::nullopt},
        {"-480x720", std::nullopt},            {"480x720px", std::nullopt},
        {"99999x720", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::ScreenSize::parse(c.text), c.size) << c.text;
}

TEST(SdlHostKeysTest, MapsDeviceKeysToTheStageKeyCodes)
{
    struct Case {
        int sdl;
        int stage;
    };
    // Several SDL keys share one stage code, for example Escape and AC_BACK, or the two Enter keys
    // with 13.
    const Case cases[] = {
        {SDLK_ESCAPE, 0x01000016}, {SDLK_AC_BACK, 0x01000016}, {SDLK_F1, 0x01000012}, {SDLK_MENU, 0x01000012},
        {SDLK_F3, 0x0100001F},     {SDLK_AC_SEARCH, 0x0100001F}, {SDLK_RETURN, 13},    {SDLK_BACKSPACE, 8},
        {SDLK_KP_ENTER, 13},       {SDLK_LEFT, 37},              {SDLK_RIGHT, 39},     {SDLK_DELETE, 46},
        {SDLK_a, 'a'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::SdlHost::stageKeyCode(c.sdl), c.stage) << c.sdl;
}

}  // namespace

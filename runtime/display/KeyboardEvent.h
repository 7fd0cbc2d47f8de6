#pragma once

#include "runtime/core/Event.h"

namespace rt {

// keyDown / keyUp, dispatched at the focused text field (else the stage) and
// bubbling to the stage. A listener may prevent the platform's default action
// (the back key leaving the app).
class KeyboardEvent : public Event {
public:
    KeyboardEvent(std::string type, int keyCode) : Event(std::move(type), Bubbles::Yes), keyCode_(keyCode) {}

    int keyCode() const { return keyCode_; }
    void preventDefault() { prevented_ = true; }
    bool defaultPrevented() const { return prevented_; }

private:
    int keyCode_;
    bool prevented_ = false;
};

// Key codes the stage understands.
namespace keys {
inline constexpr int Backspace = 8;
inline constexpr int Enter = 13;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Right = 39;
inline constexpr int Delete = 46;
inline constexpr int Menu = 0x01000012;
inline constexpr int Back = 0x01000016;
inline constexpr int Search = 0x0100001F;
}  // namespace keys

}  // namespace rt

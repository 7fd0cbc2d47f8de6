#pragma once

#include "runtime/display/Sprite.h"

namespace tovira {

// The splash: the picture `StartPage` at the centre of the design area, the
// title `StartTitle` centred at the top and the banner `StartUrl` centred 50
// units above the bottom edge. It takes no pointer input.
// Threads: the loop thread only.
class UIStartPage : public rt::Sprite {
public:
    UIStartPage();
};

}  // namespace tovira

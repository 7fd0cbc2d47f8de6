#pragma once

#include "runtime/device/DesktopPhotoSources.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class DisplayObject;
class Loop;
}  // namespace rt

namespace tovira {

// Makes the root view; called once the host and the services exist.
using RootMaker = std::function<std::shared_ptr<rt::DisplayObject>()>;
// Makes the window's picture chooser on the window host's loop (empty: none).
using ChooserMaker = std::function<rt::DesktopPhotoSources::Chooser(rt::Loop&)>;
// The symbols the root shows first: their pictures decode while the host starts.
using FirstSymbols = std::vector<std::string>;

// The executable's whole run: the settings from the command line and the
// environment, the host they ask for (a window, or the headless host walking a
// script), the root from `makeRoot` on its stage, and the teardown in the same
// order on both paths. Returns the process's exit code.
int runApp(int argc, const char* const* argv, const RootMaker& makeRoot, const ChooserMaker& makeChooser = {},
           const FirstSymbols& firstSymbols = {});

}  // namespace tovira

#pragma once

#include <memory>

namespace tovira {

class PrograssLoading;
class UIMain;
class UIStartPage;

// The screen manager through which the avatar scene, the start-up and the
// photo screens reach the main screen: it puts the splash, the guide, the two
// progress overlays and the main screen directly on the stage (App::stage).
//
// The shared progress overlay is one flag, not a count: the first
// removeProgressBar() takes it away for every caller that asked for it. The
// one exception is an avatar load: its owner holds the overlay
// (holdProgressBar(true)) and, while it is held, removeProgressBar() leaves it
// in place, so a list answer that arrives during the load cannot uncover a
// half-built avatar. The owner releases the hold and then removes it.
//
// Static state only. Threads: the loop thread only.
class MainView {
public:
    MainView() = delete;

    // The splash, at the bottom of the stage (index 0), beneath every screen.
    static void doStartPage();
    // Takes the splash off the stage if it is there, and forgets it.
    static void removeStartPage();

    // The first-run guide on top of the stage (raised when it is already
    // there), on that page; nothing once the guide has ended. Callers raise a
    // page only while the record's isGuide is set.
    static void showGuide(int page = 1);
    // Takes the guide off the stage, if it is there.
    static void removeGudie();

    // Shows the shared overlay: a new one on top of the stage when none is
    // shown; otherwise nothing (it keeps its place).
    static void addProgressBar();
    // The shown shared overlay's percent; ignored while none is shown.
    static void progressValue(int value);
    // Takes the shared overlay off the stage and forgets it, unless it is held.
    static void removeProgressBar();
    // true: shows the shared overlay (as addProgressBar) and holds it;
    // false: lets go of the hold (the overlay stays until removeProgressBar()).
    static void holdProgressBar(bool hold);
    static bool progressBarHeld();

    // A GIF overlay on top of the stage (none while one is shown already). It
    // never receives a percent.
    static void addGIFProgressBar();
    static void removeGIFProgressBar();

    // Makes the main screen and puts it on top of the stage (once; a second
    // call raises the one there is).
    static void addMainUI();
    // The main screen's init(), when it exists.
    static void initMainUI();
    // The main screen, or null before addMainUI().
    static std::shared_ptr<UIMain> uiMain();
    // Shows or hides the main screen, when it exists.
    static void mainUIShow(bool visible);
    // The main screen's changeToDefaultMotion(), when it exists.
    static void changeToDefaultMotion();

    // What is shown now, for probes and tests (null when not shown).
    static std::shared_ptr<PrograssLoading> progressBar();
    static std::shared_ptr<PrograssLoading> gifProgressBar();
    static std::shared_ptr<UIStartPage> startPage();

    // Takes everything off the stage and forgets it (a new launch in tests).
    static void reset();
};

}  // namespace tovira

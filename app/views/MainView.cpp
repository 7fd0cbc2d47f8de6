/*
 * Keeps the top-level screens in one static State and moves them on and off the stage. Calls that
 * add something need App::stage and throw without it, while calls that remove, update or query do
 * nothing or return null when the object is absent. A non-null pointer in State means the object
 * has been made, so the add functions test it before building another overlay or main screen.
 */
#include "app/views/MainView.h"

#include "app/App.h"
#include "app/views/UIMain.h"
#include "app/views/UIStartPage.h"
#include "app/views/comp/PrograssLoading.h"
#include "app/views/caption/UITextEditor.h"
#include "app/views/guide/UIGuidePage.h"

#include "runtime/display/Stage.h"

#include <stdexcept>
#include <string>

namespace tovira {

namespace {

struct State {
    std::shared_ptr<PrograssLoading> progressBar;
    bool progressHeld = false;
    std::shared_ptr<PrograssLoading> gifProgressBar;
    std::shared_ptr<UIMain> uiMain;
    std::shared_ptr<UIStartPage> startPage;
};

State& state()
{
    static State s;
    return s;
}

// Stops a call made before the stage exists with a std::logic_error that names the MainView
// function, so the start-up order at fault can be read from the message.
rt::Stage& theStage(const char* call)
{
    if (!App::stage)
        throw std::logic_error(std::string("MainView::") + call + "(): no stage (App::stage is not set)");
    return *App::stage;
}

// Accepts null and objects without a parent, so callers need no check of their own. It leaves the
// pointer in State alone; forgetting the object is a separate step.
void takeOff(const std::shared_ptr<rt::DisplayObject>& object)
{
    if (object && object->parent())
        object->parent()->removeChild(object.get());
}

}  // namespace

void MainView::doStartPage()
{
    rt::Stage& stage = theStage("doStartPage");
    // An earlier splash has to leave the stage before its pointer is overwritten, or
    // removeStartPage() could no longer reach it.
    takeOff(state().startPage);
    state().startPage = std::make_shared<UIStartPage>();
    stage.addChildAt(state().startPage, 0);
}

void MainView::removeStartPage()
{
    takeOff(state().startPage);
    state().startPage.reset();
}

void MainView::showGuide(int page)
{
    rt::Stage& stage = theStage("showGuide");
    auto guide = UIGuidePage::getInstance();
    if (guide->ended())
        return;
    stage.addChild(guide);
    guide->setPage(page);
}

void MainView::removeGudie()
{
    takeOff(UIGuidePage::built());
}

void MainView::addProgressBar()
{
    rt::Stage& stage = theStage("addProgressBar");
    if (state().progressBar)
        return;
    auto bar = std::make_shared<PrograssLoading>();
    bar->setName("progressBar");
    stage.addChild(bar);
    state().progressBar = std::move(bar);
}

void MainView::progressValue(int value)
{
    if (state().progressBar)
        state().progressBar->setProgress(value);
}

void MainView::removeProgressBar()
{
    if (state().progressHeld)
        return;
    takeOff(state().progressBar);
    state().progressBar.reset();
}

void MainView::holdProgressBar(bool hold)
{
    // The overlay comes first: if there is no stage, addProgressBar() throws and the hold stays as
    // it was.
    if (hold)
        addProgressBar();
    state().progressHeld = hold;
}

bool MainView::progressBarHeld()
{
    return state().progressHeld;
}

void MainView::addGIFProgressBar()
{
    rt::Stage& stage = theStage("addGIFProgressBar");
    // One at a time: a second overlay would lie where removeGIFProgressBar() no longer reaches it.
    if (state().gifProgressBar)
        return;
    auto bar = std::make_shared<PrograssLoading>();
    bar->setName("gifProgressBar");
    stage.addChild(bar);
    state().gifProgressBar = std::move(bar);
}

void MainView::removeGIFProgressBar()
{
    takeOff(state().gifProgressBar);
    state().gifProgressBar.reset();
}

void MainView::addMainUI()
{
    rt::Stage& stage = theStage("addMainUI");
    if (!state().uiMain)
        state().uiMain = std::make_shared<UIMain>();
    stage.addChild(state().uiMain);
}

void MainView::initMainUI()
{
    if (state().uiMain)
        state().uiMain->init();
}

std::shared_ptr<UIMain> MainView::uiMain()
{
    return state().uiMain;
}

void MainView::mainUIShow(bool visible)
{
    if (state().uiMain)
        state().uiMain->setVisible(visible);
}

void MainView::changeToDefaultMotion()
{
    if (state().uiMain)
        state().uiMain->changeToDefaultMotion();
}

std::shared_ptr<PrograssLoading> MainView::progressBar()
{
    return state().progressBar;
}

std::shared_ptr<PrograssLoading> MainView::gifProgressBar()
{
    return state().gifProgressBar;
}

std::shared_ptr<UIStartPage> MainView::startPage()
{
    return state().startPage;
}

void MainView::reset()
{
    State& s = state();
    takeOff(s.progressBar);
    takeOff(s.gifProgressBar);
    takeOff(s.uiMain);
    takeOff(s.startPage);
    UIGuidePage::reset();
    UITextEditor::reset();
    // Clears the progress hold too. It must follow the takeOff() calls, which need the pointers
    // that are dropped here.
    s = State{};
}

}  // namespace tovira

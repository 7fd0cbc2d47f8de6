/*
 * Keeps the current photo screen in one static pointer and decides which of its three pages is
 * visible. The step methods do nothing while no screen is held. The steps that hide the fitting
 * page also end its hold, because a hidden page would otherwise go on raising its event on each
 * frame.
 */
#include "app/views/photo/PhotoView.h"

#include "app/App.h"
#include "app/views/photo/UIPhoto.h"
#include "app/views/photo/UIPhotoColorAdjustPage.h"
#include "app/views/photo/UIPhotoSizeAdjustPage.h"
#include "app/views/photo/UIPhotoStartPage.h"

#include "runtime/display/Stage.h"

namespace tovira {

namespace {
std::shared_ptr<UIPhoto>& current()
{
    static std::shared_ptr<UIPhoto> screen;
    return screen;
}
}  // namespace

void PhotoView::addPhotoUI()
{
    current() = std::make_shared<UIPhoto>();
    if (App::stage)
        App::stage->addChild(current());
}

void PhotoView::removePhotoUI()
{
    // The holder is emptied first, so uiPhoto() already gives null during the teardown, while the
    // local pointer keeps the screen alive to the end of the block.
    if (auto screen = std::exchange(current(), nullptr)) {
        screen->sizePage->releaseHold();
        screen->colorPage->cancelCreate();
        if (auto* parent = screen->parent())
            parent->removeChild(screen.get());
    }
    App::bodyRotationEnabled = true;
}

std::shared_ptr<UIPhoto> PhotoView::uiPhoto() { return current(); }

void PhotoView::stepPhotoMode()
{
    if (auto ui = current()) {
        ui->startPage->setVisible(true);
        ui->sizePage->setVisible(false);
        ui->sizePage->releaseHold();
        ui->colorPage->show(false);
    }
}

void PhotoView::stepShape()
{
    if (auto ui = current()) {
        ui->startPage->setVisible(false);
        ui->sizePage->setVisible(true);
        ui->colorPage->show(false);
    }
}

void PhotoView::stepColor()
{
    auto ui = current();
    if (!ui)
        return;
    ui->startPage->setVisible(false);
    ui->sizePage->setVisible(false);
    ui->sizePage->releaseHold();
    // createFace() also cancels a create still waiting on the page's timer.
    if (App::faceMode == 2) {
        ui->colorPage->show(false);
        ui->colorPage->createFace();
        return;
    }
    ui->colorPage->show(true);
}

}  // namespace tovira

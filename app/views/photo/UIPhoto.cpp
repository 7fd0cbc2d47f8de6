/*
 * Assembles the photo screen: backdrop, home button and three pages, added in the order they
 * stack. It does not switch pages itself; PhotoView does that through the public page pointers.
 * The constructor ends by storing the face index in a static, so the value outlives the screen
 * until the next one is built.
 */
#include "app/views/photo/UIPhoto.h"

#include "app/App.h"
#include "app/views/UIMain.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/photo/UIPhotoColorAdjustPage.h"
#include "app/views/photo/UIPhotoSizeAdjustPage.h"
#include "app/views/photo/UIPhotoStartPage.h"
#include "app/vo/RoleVO.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIPhoto::UIPhoto()
{
    setName("UIPhoto");
    back = Theme::backdrop("PersonalBack", "back");
    back->gotoAndStop(Theme::frame());
    back->setMouseEnabled(false);
    back->setMouseChildren(false);
    addChild(back);

    home_ = std::make_shared<UIOptionBtn>(UIOptionBtn::HOME);
    home_->setName("homeBtn");
    home_->setX(60);
    home_->setY(60);
    home_->setVisible(!UIMain::recordFlag("isGuide"));
    addChild(home_);
    homeClicked_ = home_->on("clicked", [this](rt::Event&) {
        // A listener of "back" may drop the last other reference, for example through
        // PhotoView::removePhotoUI(), so the screen holds itself until the dispatch returns.
        auto keep = shared_from_this();
        rt::Event e("back");
        dispatchEvent(e);
    });

    startPage = std::make_shared<UIPhotoStartPage>();
    startPage->setName("startPage");
    sizePage = std::make_shared<UIPhotoSizeAdjustPage>();
    sizePage->setName("sizePage");
    colorPage = std::make_shared<UIPhotoColorAdjustPage>();
    colorPage->setName("colorPage");
    addChild(startPage);
    addChild(sizePage);
    addChild(colorPage);

    // Points into the user record without copying; null when there is no record or it has no face
    // code.
    const std::string* face = App::me_info && App::me_info->face ? &*App::me_info->face : nullptr;
    faceIndex = faceIndexOf(face);
}

UIPhoto::~UIPhoto() = default;

std::int32_t UIPhoto::faceIndexOf(const std::string* faceCode)
{
    // Reset at every build: a code without a digit at its end keeps no earlier screen's value.
    if (!faceCode || faceCode->empty())
        return 1;
    // Only the last character counts: "face12" gives 2, "face0" gives 0 and "face" gives 1.
    const char last = faceCode->back();
    return last >= '0' && last <= '9' ? last - '0' : 1;
}

}  // namespace tovira

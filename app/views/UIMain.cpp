/*
 * Builds the main screen and routes its input: buttons, body zones, shop tabs and guide taps
 * arrive as events and leave as changes to the shop, to App's shared state or as events raised for
 * outside listeners. The shop's current tab decides which buttons show. The caption lives in its
 * own sprite, is edited through the shop's text tab and is drawn again onto shared snapshots. A
 * share request waits for the next drawn 3D frame before it is sent. Methods that call
 * shared_from_this() need the screen to be owned by a shared_ptr, so they cannot run from the
 * constructor.
 */
#include "app/views/UIMain.h"

#include "app/share/ShareWeChat.h"

#include "app/views/account/UIPersonalMain.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/views/MainView.h"
#include "app/views/caption/MyTextField.h"
#include "app/views/caption/UITextColorGrids.h"
#include "app/views/caption/UITextEditor.h"
#include "app/views/caption/UITextEnterPanel.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UISexChange.h"
#include "app/views/comp/UITouchArea.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShopLabelContainer.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/GestureEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/media/Image.h"
#include "runtime/scene3d/Scene.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace tovira {

namespace {

constexpr std::uint32_t kFemalePage = 0xFAD8E9;
constexpr std::uint32_t kMalePage = 0xABECED;

std::shared_ptr<UIOptionBtn> makeButton(int type, const char* name, double x, double y, bool visible)
{
    auto b = std::make_shared<UIOptionBtn>(type);
    b->setName(name);
    b->setX(x);
    b->setY(y);
    b->setVisible(visible);
    return b;
}

// An absent value becomes JSON null, so the key stays in the saved dress instead of vanishing.
nlohmann::json text(const std::optional<std::string>& v)
{
    return v ? nlohmann::json(*v) : nlohmann::json();
}

// With the prefix "w" and the code "mocy_000" this gives "wmocy_000"; without a prefix it gives
// null, not a bare code.
nlohmann::json joined(const std::optional<std::string>& prefix, const char* code)
{
    return prefix ? nlohmann::json(*prefix + code) : nlohmann::json();
}

}  // namespace

// Children are added from back to front: the touch zones lie lowest, then the caption, the buttons
// and the shop. Moving an addChild() call changes what covers what and which object gets a touch
// first.
UIMain::UIMain()
{
    setName("UIMain");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    const bool guide = recordFlag("isGuide");

    touchArea_ = std::make_shared<UITouchArea>();
    touchArea_->setName("touchArea");
    touchArea_->setControlEnabeld(true);
    touchArea_->repostion(gh / 12, 0.7);
    addChild(touchArea_);

    // sendSnapshot() passes this sprite alone to the drawing, so a shared picture carries the
    // caption but none of the buttons around it.
    textSp = std::make_shared<rt::Sprite>();
    textSp->setName("textSp");
    addChild(textSp);
    mtf = std::make_shared<MyTextField>("Font3", 0x000000, 0xFFFFFF, kCaptionSize);
    textSp->addChild(mtf);

    sexToggle_ = std::make_shared<UISexChange>();
    sexToggle_->setName("sexToggle");
    sexToggle_->setX(kToggleInset);
    sexToggle_->setY(kToggleInset);
    sexToggle_->setVisible(!guide);
    addChild(sexToggle_);

    optionBtn_ = makeButton(UIOptionBtn::HEAD, "optionBtn", gw - kHeadInset, kHeadInset, !guide);
    saveToviraBtn_ = makeButton(UIOptionBtn::TOVIRA, "saveToviraBtn", kButtonInset, kLowerButtonY, false);
    photoBtn_ = makeButton(UIOptionBtn::PHOTO, "photoBtn", kButtonInset, kLowerButtonY, false);
    deleteBtn_ = makeButton(UIOptionBtn::DELETE, "deleteBtn", gw - kButtonInset, kLowerButtonY, false);
    addChild(optionBtn_);
    addChild(saveToviraBtn_);
    addChild(photoBtn_);
    addChild(deleteBtn_);

    // The panel's height places the shop, whatever its content or its tab row add to its bounds.
    shop_ = std::make_shared<UIShop>();
    shop_->setY(gh - UIShop::kPanelHeight + 20);
    addChild(shop_);

    const std::pair<const char*, int> zones[] = {{"head", UIShopLabelContainer::PHOTO},
                                                 {"body", UIShopLabelContainer::SUIT},
                                                 {"leg", UIShopLabelContainer::PANTS},
                                                 {"foot", UIShopLabelContainer::SHOES}};
    // The tab code is copied into each listener, since the loop variable is gone by the time a
    // zone is touched.
    for (const auto& [zone, code] : zones)
        listening_.emplace_back(touchArea_->on(zone, [this, c = code](rt::Event&) { onZone(c); }));
    listening_.emplace_back(sexToggle_->on("sexChange", [this](rt::Event&) { onSexChanged(); }));

    listening_.emplace_back(photoBtn_->on("clicked", [this](rt::Event&) {
        auto keep = shared_from_this();
        raise("Show");
        // Only once the photo-mode switch has run inside "Show".
        App::bodyRotationEnabled = false;
    }));
    listening_.emplace_back(saveToviraBtn_->on("clicked", [this](rt::Event&) { raise("Generate"); }));
    listening_.emplace_back(optionBtn_->on("clicked", [this](rt::Event&) { openPersonalCentre(); }));
    // The tap itself, before the button's 400 ms: which opening of a tab it was made on.
    listening_.emplace_back(deleteBtn_->on("click", [this](rt::Event&) {
        // Only the first tap of a series is noted; later ones leave it alone until
        // onDeleteClicked() has used it up.
        if (!deleteTapOpening_)
            deleteTapOpening_ = shop_->openings();
    }));
    listening_.emplace_back(deleteBtn_->on("clicked", [this](rt::Event&) { onDeleteClicked(); }));
    listenToShop();

    // Either flag: they change together, and a stuck overlay must still hear its taps.
    if (guide || recordFlag("firstUse")) {
        auto page = UIGuidePage::getInstance();
        listening_.emplace_back(page->on("iconClick", [this](rt::Event&) { onGuideTap(); }));
        listening_.emplace_back(page->on("skipGuide", [this](rt::Event&) { onGuideSkip(); }));
    }
}

// Does what the tapped page points at, then takes the guide off. The record's flags stay set, so a
// later step can raise the next page, as addTxt() does with page 6. A page without a case only
// closes the overlay.
void UIMain::onGuideTap()
{
    // Listeners run inside raise() and may let go of this screen; the extra reference keeps the
    // members used afterwards alive.
    auto keep = shared_from_this();
    const int page = UIGuidePage::getInstance()->page();
    switch (page) {
    case 2:
        raise("Show");
        App::bodyRotationEnabled = false;
        showGuideControls(false);
        break;
    case 3:
        shop_->showShop(UIShopLabelContainer::SUIT);
        showGuideControls(false);
        break;
    case 4:
        shop_->showShop(UIShopLabelContainer::MOTION);
        showGuideControls(false);
        break;
    case 5:
        shop_->showShop(UIShopLabelContainer::TEXT);
        showGuideControls(false);
        break;
    case UIGuidePage::kLastPage:
        // The last page ends the guide for good; onGuideSkip() removes the overlay itself, hence
        // the return.
        onGuideSkip();
        return;
    default:
        break;
    }
    MainView::removeGudie();
}

// Ends the guide from the skip button and from the last page alike. The flags are cleared in the
// record in memory before "guideEnd" is raised, so its listeners already find the guide over.
void UIMain::onGuideSkip()
{
    auto keep = shared_from_this();
    showGuideControls(true);
    UIGuidePage::getInstance()->end();
    if (nlohmann::json* row = DataBaseOperator::row0()) {
        (*row)["firstUse"] = false;
        (*row)["isGuide"] = false;
    }
    guideEnd();
    MainView::removeGudie();
}

void UIMain::showGuideControls(bool visible)
{
    sexToggle_->setVisible(visible);
    optionBtn_->setVisible(visible);
}

UIMain::~UIMain() = default;

void UIMain::listenToShop()
{
    listening_.emplace_back(shop_->on("shopTypeChanged", [this](rt::Event&) { onShopTypeChanged(); }));
    listening_.emplace_back(shop_->on("getPhoto", [this](rt::Event&) { photoBtn_->setVisible(true); }));
    listening_.emplace_back(shop_->on("motionMode", [this](rt::Event&) { touchArea_->setControlEnabeld(false); }));
    listening_.emplace_back(shop_->on("normalMode", [this](rt::Event&) { touchArea_->setControlEnabeld(true); }));
    listening_.emplace_back(shop_->on("login", [this](rt::Event&) { raise("showLogin"); }));
    listening_.emplace_back(shop_->on("Share", [this](rt::Event& e) {
        const nlohmann::json& param = static_cast<ParamEvent&>(e).param();
        const auto it = param.find("type");
        // A missing or non-integer type becomes -1, a target for which sendSnapshot() sends
        // nothing.
        requestShare(it != param.end() && it->is_number_integer() ? it->get<int>() : -1);
    }));
    // "motionMode" and "normalMode" are the shop's only switches of the zones: after the text tab
    // they stay off until the share or the GIF tab has been opened.
}

// The event lives on this stack frame and is dispatched within the call, so code after raise() can
// rely on what the listeners have done, and listeners must not keep a reference to it.
void UIMain::raise(const char* type)
{
    rt::Event e(type);
    dispatchEvent(e);
}

// Reads a flag from the first record row, stored either as a boolean or as a number: true and 1
// count as set, 0 does not. No rows, a missing column, null or text such as "1" all read as false.
bool UIMain::recordFlag(const char* column)
{
    const auto& rows = DataBaseOperator::recordDatas;
    if (!rows || rows->empty() || !(*rows)[0].is_object())
        return false;
    const auto it = (*rows)[0].find(column);
    if (it == (*rows)[0].end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0;
    return false;
}

// Signed out, all three buttons stay hidden. Signed in, the photo tab shows delete and photo, the
// TOVIRA tab shows delete and save, and other tabs show none of them.
void UIMain::onShopTypeChanged()
{
    const int t = shop_->labelType();
    const bool signedIn = App::isLogin;
    saveToviraBtn_->setVisible(signedIn && t == UIShopLabelContainer::TOVIRA);
    deleteBtn_->setVisible(signedIn && (t == UIShopLabelContainer::PHOTO || t == UIShopLabelContainer::TOVIRA));
    photoBtn_->setVisible(signedIn && t == UIShopLabelContainer::PHOTO);
}

void UIMain::onDeleteClicked()
{
    // The exchange empties the note for the next series. A tap noted on opening 4 is dropped if
    // opening 5 is current by now, and with no note at all the comparison fails as well, so
    // nothing is deleted.
    const std::optional<std::uint64_t> tappedOn = std::exchange(deleteTapOpening_, std::nullopt);
    // A tab opened during the 400 ms is not the tab the user meant to delete from.
    if (tappedOn != shop_->openings())
        return;
    deleteBtn_->setVisible(false);
    if (shop_->labelType() == UIShopLabelContainer::PHOTO)
        shop_->openPhotoShowDeleteMode();
    else if (shop_->labelType() == UIShopLabelContainer::TOVIRA)
        shop_->openToviraDeleteMode();
}

void UIMain::onZone(int code)
{
    // While the guide runs, the shop is opened by the guide's own steps, and a stray touch on the
    // body must not open another tab.
    if (recordFlag("isGuide"))
        return;
    shop_->showShop(code);
}

// Puts the controls back to their normal state, lets the listeners carry out the change and only
// then saves. Saving before raise() would store the previous avatar's dress under the record.
void UIMain::onSexChanged()
{
    auto keep = shared_from_this();
    optionBtn_->setVisible(true);
    saveToviraBtn_->setVisible(false);
    App::bodyRotationEnabled = true;
    shop_->shopType = "";
    // The sex change runs inside this event: sex and dress are the new ones when it returns.
    raise("sexChange");
    saveDressHandler();
}

void UIMain::init()
{
    shop_->doDefaultType();
}

// Collects the worn items from App::me_info; without one, the fields read from it become null. The
// glasses prefix comes from App::sex and the motion prefix from the role itself, so the two agree
// only once both have been updated.
nlohmann::json UIMain::savedDress()
{
    static const RoleVO none;
    const RoleVO& me = App::me_info ? *App::me_info : none;
    return nlohmann::json{
        {"body", text(me.body)},
        {"face", text(me.face)},
        {"hair", text(me.hair)},
        // Always the code of no glasses, whatever is worn.
        {"glasses", joined(App::sex, "glasses_0000")},
        {"yifu", text(me.yifu)},
        {"kuzi", text(me.kuzi)},
        {"shoe", text(me.shoe)},
        {"suit", text(me.suit)},
        {"realFace", text(me.realFace)},
        {"sex", text(me.sex)},
        // Not the idle code: the restore puts the idle motion on whatever this holds.
        {"motion", joined(me.sex, "mocy_000")},
    };
}

// Writes the dress into the first record row in memory and then raises "dressChange", so listeners
// find the new value there. Signed out, or with no row to write to, nothing is stored and no event
// is raised.
void UIMain::saveDressHandler()
{
    if (!App::isLogin)
        return;
    auto& rows = DataBaseOperator::recordDatas;
    if (!rows || rows->empty()) {
        App::trace("UIMain.saveDressHandler: no record row in memory; the dress is not saved");
        return;
    }
    (*rows)[0]["saveDress"] = savedDress();
    raise("dressChange");
}

void UIMain::setSexToggle()
{
    sexToggle_->setBtn();
}

std::uint32_t UIMain::pageColor()
{
    return App::sex == "w" ? kFemalePage : kMalePage;
}

// Applies the look for the current App::sex to everything on this screen, so App::sex must be set
// before the call. It also empties the caption and returns the shop to its default tab type.
void UIMain::changeUI()
{
    auto keep = shared_from_this();
    for (UIOptionBtn* b : {optionBtn_.get(), saveToviraBtn_.get(), photoBtn_.get(), deleteBtn_.get()})
        b->changeUI();
    shop_->changeUI();
    shop_->doDefaultType();
    deleteTxt();
    const std::uint32_t fill = Theme::textColor();
    mtf->setFillColor(fill);
    mtf->setLineColor(0xFFFFFF);
    // The editor's static colours are set along with the field's, so that both start from the same
    // pair.
    UITextEditor::fillColor = fill;
    UITextEditor::lineColor = 0xFFFFFF;
    const std::uint32_t page = pageColor();
    if (App::stage)
        App::stage->setColor(page);
    if (App::scene)
        App::scene->setClearColor(glm::vec3(static_cast<float>((page >> 16) & 0xFF) / 255.0f,
                                            static_cast<float>((page >> 8) & 0xFF) / 255.0f,
                                            static_cast<float>(page & 0xFF) / 255.0f));
}

void UIMain::changeToDefaultMotion()
{
    shop_->changeToDefaultMotion();
}

void UIMain::refrushPhotos()
{
    shop_->showShop(UIShopLabelContainer::PHOTO);
}

void UIMain::refrushGiFBase()
{
    shop_->showShop(UIShopLabelContainer::TOVIRA);
}

void UIMain::exitLoginHandler()
{
    closePersonalCentre();
    App::isLogin = false;
}

// Replaces the caption and places it afresh. The text is set before the position because the
// vertical place depends on the field's height. The zoom is read back from the field, so the next
// pinch continues from the scale it really has.
void UIMain::addTxt(const std::string& text)
{
    auto keep = shared_from_this();
    deleteTxt();
    mtf->setText(text);
    zoomValue_ = mtf->scaleX();
    mtf->setX(GameView::game_width / 2);
    mtf->setY(kCaptionTop + mtf->height());
    // The field is reused for each caption, so its listeners are attached once; attaching them
    // again would apply each gesture twice.
    if (captionInput_.empty()) {
        captionInput_.emplace_back(mtf->on("mouseDown", [this](rt::Event&) { onCaptionPress(); }));
        captionInput_.emplace_back(mtf->on("gestureZoom", [this](rt::Event& e) {
            onCaptionZoom(static_cast<rt::GestureEvent&>(e).scaleX());
        }));
        captionInput_.emplace_back(mtf->on("gestureRotate", [this](rt::Event& e) {
            mtf->setRotation(mtf->rotation() + static_cast<rt::GestureEvent&>(e).rotation());
        }));
    }
    // The hint appears once in the life of this screen, and an empty caption does not use that up.
    // It ignores the mouse so that presses reach the caption beneath it.
    if (isFirstMtfAdded_ && !text.empty()) {
        isFirstMtfAdded_ = false;
        auto hint = Theme::symbol("TextGuide");
        hint->setName("txtGuide");
        // Read now: a user new to the app gets the other pair of frames.
        const bool firstUse = recordFlag("firstUse");
        hint->gotoAndStop(Theme::frame() + (firstUse ? 0 : 2));
        hint->setMouseEnabled(false);
        hint->setMouseChildren(false);
        hint->setX(mtf->x());
        hint->setY(mtf->y());
        addChild(hint);
    }
    if (recordFlag("isGuide"))
        MainView::showGuide(6);
}

// The field stays in place with empty text, ready for the next addTxt(); its position, zoom and
// rotation are not reset here.
void UIMain::deleteTxt()
{
    mtf->setText("");
    removeTextGuide();
}

void UIMain::removeTextGuide()
{
    if (DisplayObject* hint = getChildByName("txtGuide"))
        removeChild(hint);
}

void UIMain::changeTxtDirect()
{
    mtf->changeDirect();
}

// Type 1 sets the fill and type 2 the outline, each on the caption and in the shop's editor so
// that the two stay in step; another type changes nothing.
void UIMain::changeTxtColor(int type)
{
    auto picker = std::make_shared<UITextColorGrids>();
    addChild(picker);
    std::weak_ptr<UIMain> weak = std::static_pointer_cast<UIMain>(shared_from_this());
    // The listener lives as long as the picker, which goes away after its one choice.
    picker->on("ColorSelected", [weak, type, raw = picker.get()](rt::Event&) {
        auto self = weak.lock();
        if (!self)
            return;
        const std::uint32_t rgb = raw->colorSelected();
        if (type == 1) {
            self->mtf->setFillColor(rgb);
            self->shop_->setTextFillColor(rgb);
        } else if (type == 2) {
            self->mtf->setLineColor(rgb);
            self->shop_->setTextLineColor(rgb);
        }
    });
}

// Opens the entry panel with the shop's current words. Confirming passes the text to the shop, not
// straight to the caption; cancelling only closes the panel.
void UIMain::showTxtEnter()
{
    auto panel = std::make_shared<UITextEnterPanel>(shop_->myWords);
    std::weak_ptr<UIMain> weak = std::static_pointer_cast<UIMain>(shared_from_this());
    // The parent check makes a second close harmless once the panel has been taken off. The
    // listeners hold a raw panel pointer because a shared one, stored in the panel's own listener,
    // would keep it alive for good.
    const auto close = [weak](UITextEnterPanel* p) {
        if (auto self = weak.lock(); self && p->parent() == self.get())
            self->removeChild(p);
    };
    panel->on("txtOk", [weak, close, raw = panel.get()](rt::Event& e) {
        const nlohmann::json& param = static_cast<ParamEvent&>(e).param();
        // The event's parameter must be a JSON object; a missing "str" counts as empty text.
        const std::string text = param.value("str", "");
        if (auto self = weak.lock())
            self->shop_->setTextEditorText(text);
        close(raw);
    });
    panel->on("txtCancel", [close, raw = panel.get()](rt::Event&) { close(raw); });
    addChild(panel);
}

void UIMain::onCaptionPress()
{
    auto keep = shared_from_this();
    removeTextGuide();
    rt::Stage* stage = mtf->stage();
    if (!stage)
        return;
    mtf->startDrag();
    // The release is awaited on the stage, not on the caption, so a finger lifted beside the text
    // still ends the drag. The listener removes itself and is attached anew at the next press.
    captionRelease_ = stage->on("mouseUp", [this](rt::Event&) {
        captionRelease_.disconnect();
        mtf->stopDrag();
    });
    shop_->showShop(UIShopLabelContainer::TEXT);
}

// Each event brings a factor relative to the last one: from 1.0, the steps 1.2 and 1.1 give 1.32.
// The clamped value is what is kept, so after hitting a limit the opposite gesture takes effect at
// once.
void UIMain::onCaptionZoom(double scaleChange)
{
    zoomValue_ = std::clamp(zoomValue_ * scaleChange, kMinZoom, kMaxZoom);
    mtf->setScaleX(zoomValue_);
    mtf->setScaleY(zoomValue_);
}

void UIMain::openPersonalCentre()
{
    closePersonalCentre();
    // Built anew each time, so its items follow the account state of this moment.
    personal_ = std::make_shared<UIPersonalMain>();
    personalBack_ = personal_->on("back", [this](rt::Event&) { closePersonalCentre(); });
    addChild(personal_);
}

void UIMain::closePersonalCentre()
{
    if (!personal_)
        return;
    // The member is emptied before the removal, so a nested call finds nothing left to close,
    // while the local pointer keeps the panel alive until this function ends.
    auto gone = std::move(personal_);
    personalBack_.disconnect();
    if (gone->parent() == this)
        removeChild(gone.get());
}

void UIMain::guideEnd()
{
    raise("guideEnd");
}

// The post-render connection itself marks a waiting request, so there is no separate flag to keep
// in step.
std::optional<int> UIMain::pendingShare() const
{
    if (!shareDrawn_.connected())
        return std::nullopt;
    return shareTarget_;
}

// Remembers the target and waits for the next drawn frame. A request for 0 followed by one for 1
// before that frame gives a single picture, sent to 1.
void UIMain::requestShare(int target)
{
    shareTarget_ = target;
    if (shareDrawn_.connected())
        return;  // the request that waits now goes to the new target
    if (!App::scene) {
        App::trace("UIMain: no 3D scene to share a snapshot of");
        return;
    }
    // The scene may outlive this screen, so its listener holds only a weak reference and does
    // nothing once the screen is gone.
    std::weak_ptr<UIMain> weak = std::static_pointer_cast<UIMain>(shared_from_this());
    shareDrawn_ = App::scene->onPostRender([weak] {
        if (auto self = weak.lock())
            self->sendSnapshot();
    });
}

// Scales the frame to the design width and draws the caption over it. With a design width of 640,
// a 1080 x 1440 frame becomes 640 x 853. Returns null for an empty frame, which also keeps the
// division by its width from meeting zero, or when scaling leaves a side below one pixel.
std::shared_ptr<rt::BitmapData> UIMain::snapshot(const rt::Image& frame, const rt::DisplayObject& caption)
{
    if (frame.empty())
        return nullptr;
    const double gw = GameView::game_width;
    const double s = gw / frame.width;
    auto drawn = rt::BitmapData::fromImage(frame, true);
    auto picture = MyMatrixUtils::scaleBitmapData(*drawn, s, s);
    if (!picture)
        return nullptr;
    // One design unit of the caption is f pixels of the picture: the viewport spans the margins too.
    const double f = gw / (gw + 2 * App::OFFSETX);
    // With a design width of 640 and an OFFSETX of 40, f is 640 / 720, about 0.889: design x -40
    // lands on pixel 0 and 680 on pixel 640, so the caption sits over the avatar as it does on the
    // screen.
    picture->draw(caption, rt::Matrix{f, 0, 0, f, App::OFFSETX * f, App::OFFSETY * f}, rt::Smoothing::Yes);
    return picture;
}

void UIMain::sendSnapshot()
{
    // One picture per request, whatever follows.
    shareDrawn_.disconnect();
    // Targets other than 0 and 1 end here, before the frame is read back and scaled for nothing.
    if (shareTarget_ != 0 && shareTarget_ != 1)
        return;
    auto picture = snapshot(App::scene->readFrame(), *textSp);
    if (!picture) {
        App::trace("UIMain: the 3D scene gave no frame to share");
        return;
    }
    if (!App::shareWechat) {
        App::trace("UIMain: no share facade; the snapshot is not sent");
        return;
    }
    App::shareWechat->sendImageMessage(*picture, App::settings.siteRoot, kShareTitle, kShareDescription, shareTarget_);
}

}  // namespace tovira

/*
 * Runs the shop: a row of tabs and one content area that is emptied and refilled for each opening.
 * A tab event goes through setLabelType, which counts the opening, clears the old strip and lets
 * open build the new one. Photo and GIF lists come from the server, so send checks that their
 * opening is still current before the answer may fill content_. Catalogue taps go to figure_ as a
 * model change, other taps become requests, events or the GIF pop-up. The motion flags in App are
 * shared state, and myWords carries the caption between motion taps and the text editor.
 */
#include "app/views/shop/UIShop.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/main/figure/FigureHandle.h"
#include "app/net/PHPComm.h"
#include "app/views/MainView.h"
#include "app/views/comp/Theme.h"
#include "app/data/ShopData.h"
#include "app/vo/RoleVO.h"
#include "app/vo/MotionVO.h"
#include "app/views/UIMain.h"
#include "app/views/caption/UITextEditor.h"
#include "app/ambrook/ui/Toast.h"
#include "app/main/figure/RealfaceHandle.h"
#include "app/views/shop/UIGifGrid.h"
#include "app/views/shop/UIPhotoShowContainer.h"
#include "app/views/shop/UIShareIconContainer.h"
#include "app/views/shop/UIToviraContainer.h"
#include "app/views/shop/UIShopGridContainer.h"
#include "app/views/shop/UIShopLabelContainer.h"
#include "app/main/figure/BackgroundHandle.h"
#include "app/main/figure/GlassesHandle.h"

#include "runtime/display/MovieClip.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Scene.h"

#include <string>

namespace tovira {

// A list request in flight and the opening it belongs to.
UIShop::UIShop() : figure_(std::make_unique<FigureHandle>())
{
    figure_->init();
    setName("shop");
    // Everything the shop covers is the shop's, also where its panel draws nothing that takes taps.
    graphics().beginFill(0xFFFFFF, 0);
    graphics().drawRect(0, 0, GameView::game_width, kPanelHeight);
    graphics().endFill();

    panel_ = Theme::symbol("UIShopPanel");
    panel_->setName("UIShopPanel");
    panel_->setMouseEnabled(false);
    panel_->setMouseChildren(false);
    panel_->gotoAndStop(Theme::frame());
    addChild(panel_);

    content_ = std::make_shared<rt::Sprite>();
    content_->setName("content");
    content_->setY(kContentY);
    addChild(content_);

    shadow_ = Theme::symbol("UIShopShadow");
    shadow_->setName("UIShopShadow");
    shadow_->setY(kShadowY);
    shadow_->setMouseEnabled(false);
    shadow_->setMouseChildren(false);
    addChild(shadow_);

    labels_ = std::make_shared<UIShopLabelContainer>();
    labels_->setY(kTabsY);
    addChild(labels_);
    // The constructor opens no tab: content_ stays empty until a tab event, showShop or
    // doDefaultType asks for one.
    tabTap_ = labels_->on("gridSelected", [this](rt::Event& e) {
        setLabelType(static_cast<ParamEvent&>(e).param().value("type", 0));
    });
}

UIShop::~UIShop() = default;

// The word is the catalogue key for a tab. An empty result is how open recognises a code that has
// no catalogue, so a new catalogue tab needs a case here.
std::string UIShop::catalogueWord(int code)
{
    switch (code) {
    case UIShopLabelContainer::BODY: return "body";
    case UIShopLabelContainer::HAIR: return "hair";
    case UIShopLabelContainer::FACE: return "face";
    case UIShopLabelContainer::GLASSES: return "glasses";
    case UIShopLabelContainer::SUIT: return "suit";
    case UIShopLabelContainer::COAT: return "yifu";
    case UIShopLabelContainer::PANTS: return "kuzi";
    case UIShopLabelContainer::SHOES: return "shoe";
    case UIShopLabelContainer::BG: return "shinei";
    case UIShopLabelContainer::MOTION: return "mocy";
    default: return "";
    }
}

// The second argument showShop hands to autoSelected along with the code, for example -400 for
// code 9; codes not listed give 0.
double UIShop::rowX(int code)
{
    switch (code) {
    case 6: return -250;
    case 8: return -350;
    case 9: return -400;
    case 10: return -580;
    case 11: return -700;
    case 12: return -870;
    case 13: return -970;
    case 14: return -1000;
    default: return 0;
    }
}

void UIShop::raise(const char* type)
{
    rt::Event e(type);
    dispatchEvent(e);
}

void UIShop::clearGrids()
{
    // The connections go before the strips they listen to. The GIF pop-up is left alone, since it
    // hangs on the main screen and not in content_, and myWords survives so that the caption
    // outlives its editor.
    loginTap_.disconnect();
    gridTap_.disconnect();
    shareTap_.disconnect();
    faceTap_.disconnect();
    gifTap_.disconnect();
    grid_.reset();
    share_.reset();
    editorEvents_.clear();
    editor_.reset();
    photoShow_.reset();
    tovira_.reset();
    // Counting down keeps the remaining indexes valid while children are removed.
    for (int i = content_->numChildren() - 1; i >= 0; --i)
        content_->removeChildAt(i);
}

void UIShop::setLabelType(int code)
{
    auto keep = shared_from_this();
    labelType_ = code;
    // Raised even when the same tab is opened again, and before open runs, because send stamps its
    // request with this number. Listeners of "shopTypeChanged" run while content_ is still empty.
    ++openings_;
    clearGrids();
    raise("shopTypeChanged");
    open(code);
}

void UIShop::open(int code)
{
    switch (code) {
    case UIShopLabelContainer::PHOTO:
        openPhotoTab();
        break;
    case UIShopLabelContainer::TEXT:
        openTextEditor();
        App::bodyRotationEnabled = false;
        raise("motionMode");
        break;
    case UIShopLabelContainer::SHARE:
        share_ = std::make_shared<UIShareIconContainer>();
        content_->addChild(share_);
        // The strip's event does not bubble, so the shop raises its own "Share" with the same
        // type: 0 for a chat, 1 for the timeline.
        shareTap_ = share_->on("gridSelected", [this](rt::Event& e) {
            auto keep = shared_from_this();
            ParamEvent share("Share", nlohmann::json{{"type", static_cast<ParamEvent&>(e).param().value("type", 0)}});
            dispatchEvent(share);
        });
        raise("normalMode");
        App::bodyRotationEnabled = !App::isInMotion;
        break;
    case UIShopLabelContainer::TOVIRA:
        openGifTab();
        break;
    default:
        if (!catalogueWord(code).empty())
            openCatalogue(code);
        else
            App::trace("UIShop: no tab has the code " + std::to_string(code));
        break;
    }
}

void UIShop::openCatalogue(int code)
{
    shopType = catalogueWord(code);
    App::bodyRotationEnabled = !App::isInMotion;
    // Shown and, as the strip's first step, removed again: an overlay other work showed goes too.
    MainView::addProgressBar();
    MainView::removeProgressBar();
    const nlohmann::json* list = ShopData::getDataObj(shopType, App::sex.value_or(""));
    // No catalogue line for the word and sex: the strip shows its coming-soon cell alone.
    nlohmann::json items = list && list->is_array() ? *list : nlohmann::json::array();
    if (!list)
        App::trace("UIShop: the catalogue has no \"" + shopType + "\" line for this sex");
    bool wornMotion = false;
    // Must come before the next line, which moves items away. The index refers to the catalogue's
    // own order.
    const int selected = preSelected(items, &wornMotion);
    grid_ = std::make_shared<UIShopGridContainer>(std::move(items), selected, wornMotion);
    content_->addChild(grid_);
    gridTap_ = grid_->on("gridSelected",
                         [this](rt::Event& e) { onCatalogueTap(static_cast<ParamEvent&>(e).param()); });
}

// Finds the item the user already wears by comparing the type and name of the entries with
// App::me_info. The loop does not stop at a match, so the last one wins; -1 means nothing worn is
// in the list or there is no me_info. wornMotion may be null, and otherwise becomes true once a
// matching item is a motion.
int UIShop::preSelected(const nlohmann::json& items, bool* wornMotion)
{
    if (wornMotion)
        *wornMotion = false;
    if (!items.is_array() || !App::me_info)
        return -1;
    const RoleVO& worn = *App::me_info;
    // Maps an item type to the worn slot it competes for: "mhair" and "whair" lose their first
    // letter and both give worn.hair, while "shinei" has no such letter and gives worn.bg. A null
    // pointer means the type has no slot, an empty optional that the slot holds nothing; the loop
    // below skips both.
    const auto field = [&worn](const std::string& type) -> const std::optional<std::string>* {
        if (type == "shinei")
            return &worn.bg;
        if (type.size() < 2 || (type[0] != 'm' && type[0] != 'w'))
            return nullptr;
        const std::string kind = type.substr(1);
        if (kind == "hair") return &worn.hair;
        if (kind == "face") return &worn.face;
        if (kind == "glasses") return &worn.glasses;
        if (kind == "suit") return &worn.suit;
        if (kind == "yifu") return &worn.yifu;
        if (kind == "kuzi") return &worn.kuzi;
        if (kind == "shoe") return &worn.shoe;
        if (kind == "mocy") return &worn.motion;
        if (kind == "body") return &worn.body;
        return nullptr;
    };
    int selected = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& item = items[i];
        if (!item.is_object())
            continue;
        const std::string type = item.value("type", "");
        const auto* slot = field(type);
        const auto name = item.find("name");
        if (!slot || !*slot || name == item.end() || !name->is_string() || **slot != name->get<std::string>())
            continue;
        selected = static_cast<int>(i);
        if (type.ends_with("mocy") && wornMotion)
            *wornMotion = true;
    }
    return selected;
}

// Handles a tap on a catalogue item, where tapping the worn item again takes it off. The
// comparisons read me_info by reference, so they are made before replaceModel is told of the
// choice. Caption, flags and strip marking are brought up to date here, the figure itself by
// figure_.
void UIShop::onCatalogueTap(const nlohmann::json& param)
{
    auto keep = shared_from_this();
    const std::string bigtype = param.value("bigtype", "");
    const std::string code = param.value("code", "");
    const std::string word = param.value("word", "");
    // An avatar load or sex change is rebuilding the figure the choice would change.
    if (!App::motionSynchroEnabled) {
        App::trace("UIShop: \"" + code + "\" chosen while the avatar is being loaded; ignored");
        return;
    }
    // Without me_info the empty role makes each comparison fail, so the tap counts as a new
    // choice.
    const RoleVO empty;
    const RoleVO& worn = App::me_info ? *App::me_info : empty;
    const auto is = [&code](const std::optional<std::string>& slot) { return slot && *slot == code; };
    if (bigtype == "motion") {
        // A motion that is not the current one locks body rotation and brings its words as the
        // caption. Tapping the current motion undoes that: rotation is free again and the caption
        // and myWords are emptied.
        if (!is(worn.motion)) {
            App::bodyRotationEnabled = false;
            App::isInMotion = true;
            // With "isGuide" set the motion still starts, but the caption and myWords stay as they
            // were.
            if (!UIMain::recordFlag("isGuide")) {
                myWords = word;
                if (auto main = MainView::uiMain())
                    main->addTxt(word);
            }
        } else {
            App::bodyRotationEnabled = true;
            App::isInMotion = false;
            myWords.clear();
            if (auto main = MainView::uiMain())
                main->deleteTxt();
            if (grid_)
                grid_->unSelectAll();
        }
    }
    // A worn item counts only while it is shown (after photo mode it is hidden and chosen again shows it).
    const bool takenOff = (bigtype == "model" && (is(worn.suit) || is(worn.yifu) || is(worn.kuzi) || is(worn.shoe))) ||
                          (bigtype == "background" && is(worn.bg) && BackgroundHandle::backgroundShown()) ||
                          (bigtype == "glasses" && is(worn.glasses) && GlassesHandle::glassesShown());
    // Only the strip's marking is cleared here. replaceModel gets the same text for putting on and
    // taking off, for example "glasses," plus the code, so telling the two apart is left to it.
    if (takenOff && grid_)
        grid_->unSelectAll();
    figure_->replaceModel(bigtype + "," + code);
    cameraToMotion();
}

// After every choice the camera stands in the current motion's own pose, undoing a touch rotation.
void UIShop::cameraToMotion()
{
    if (!App::scene || !App::scene->camera() || !App::motionNow)
        return;
    // The pose comes from the "cam_1" node of the motion's entry in Array_char, stored under its
    // id plus "_v": an id of "x1" is looked up as "x1_v". If the entry or the node is missing, the
    // camera stays where it is.
    const auto it = App::Array_char.find(App::motionNow->id + "_v");
    if (it == App::Array_char.end() || !it->second)
        return;
    if (rt::Node* cam = it->second->find("cam_1"))
        App::scene->camera()->copyTransformFrom(*cam, rt::Space::World);
}

void UIShop::openTextEditor()
{
    // Starts from myWords, so a caption typed earlier or brought by a motion is there again,
    // although clearGrids destroyed the previous editor.
    editor_ = std::make_shared<UITextEditor>(myWords);
    editor_->setX((GameView::game_width - editor_->width()) / 2);
    content_->addChild(editor_);
    editorEvents_.emplace_back(editor_->on("txtChange", [this](rt::Event& e) {
        auto keep = shared_from_this();
        myWords = static_cast<ParamEvent&>(e).param().value("text", "");
        if (auto main = MainView::uiMain())
            main->addTxt(myWords);
    }));
    editorEvents_.emplace_back(editor_->on("txtDelete", [this](rt::Event&) {
        if (auto main = MainView::uiMain())
            main->deleteTxt();
        // Without this the deleted caption would come back when the tab is next opened.
        myWords.clear();
    }));
    editorEvents_.emplace_back(editor_->on("txtDirectChanged", [](rt::Event&) {
        if (auto main = MainView::uiMain())
            main->changeTxtDirect();
    }));
}

void UIShop::setTextEditorText(const std::string& text)
{
    // editor_ is set only while the text tab is open; at other times this and the two colour
    // setters below do nothing.
    if (editor_)
        editor_->setTxt(text);
}

void UIShop::setTextFillColor(std::uint32_t rgb)
{
    if (editor_)
        editor_->setFillColor(rgb);
}

void UIShop::setTextLineColor(std::uint32_t rgb)
{
    if (editor_)
        editor_->setLineColor(rgb);
}

void UIShop::openPhotoTab()
{
    if (App::isLogin) {
        auto comm = std::make_shared<PHPComm>("onSelectPhotoShow");
        comm->setVar("uid", DataBaseOperator::uidText());
        comm->setVar("limit", "10");
        comm->setVar("p", "1");
        comm->setVar("type", std::to_string(App::faceMode));
        send(std::move(comm), UIShopLabelContainer::PHOTO, &UIShop::onPhotoList);
        // While this opening stays current, the overlay is taken down by onPhotoList or, when no
        // answer comes, by the second handler in send.
        MainView::addProgressBar();
    } else {
        photoShow_ = std::make_shared<UIPhotoShowContainer>();
        content_->addChild(photoShow_);
        // Signed out there is no face to apply, so a tap on a placeholder asks for a login
        // instead.
        faceTap_ = photoShow_->on("faceChanged", [this](rt::Event&) { raise("login"); });
    }
    raise("getPhoto");
}

void UIShop::openGifTab()
{
    if (App::isLogin) {
        auto comm = std::make_shared<PHPComm>("onSelectMakes");
        comm->setVar("uid", DataBaseOperator::uidText());
        comm->setVar("limit", "12");
        comm->setVar("p", "1");
        // Unlike the photo tab, no overlay is shown here, which is why the no-answer handler in
        // send removes one for PHOTO alone.
        send(std::move(comm), UIShopLabelContainer::TOVIRA, &UIShop::onGifList);
    } else {
        auto prompt = Theme::symbol("BtnShopLogins");
        prompt->setName("BtnShopLogins");
        prompt->gotoAndStop(Theme::frame());
        prompt->setMouseChildren(false);
        prompt->setX((GameView::game_width - prompt->width()) / 2);
        // Centred in the part of the panel below kContentY: with a panel of 300, content at 60 and
        // a prompt 40 high, y is (300 - 60 - 40) / 2 = 100.
        prompt->setY((kPanelHeight - kContentY - prompt->height()) / 2);
        content_->addChild(prompt);
        loginTap_ = prompt->on("click", [this](rt::Event&) { raise("login"); });
    }
    App::bodyRotationEnabled = !App::isInMotion;
    raise("normalMode");
}

// Sends a list request and passes its data to the given member function if the tab opening that
// asked for it is still the current one. The opening number is copied at sending time, so it can
// be compared with openings_ when the answer arrives.
void UIShop::send(std::shared_ptr<PHPComm> comm, int code, void (UIShop::*answer)(const nlohmann::json& data))
{
    const std::uint64_t opening = openings_;
    calls_.send(
        std::move(comm),
        [this, opening, code, answer](PHPComm& c) {
            // Comparing the tab code alone would not do: a request sent in opening 7 whose user
            // leaves (8) and comes back (9) finds the same code again, and its late answer would
            // add a second strip to content_.
            if (opening != openings_ || labelType_ != code) {
                App::trace("UIShop: the answer to \"" + c.command() + "\" of an earlier opening is dropped");
                return;
            }
            (this->*answer)(c.dataObj);
        },
        // No answer at all: the photo tab's overlay must not lock the screen for good.
        [this, opening, code](PHPComm& c) {
            App::trace("UIShop: \"" + c.command() + "\" got no answer; its list is not shown");
            if (code == UIShopLabelContainer::PHOTO && opening == openings_ && labelType_ == code)
                MainView::removeProgressBar();
        });
}

void UIShop::onPhotoList(const nlohmann::json& data)
{
    if (data.is_array()) {
        photoShow_ = std::make_shared<UIPhotoShowContainer>(data);
        content_->addChild(photoShow_);
        faceTap_ = photoShow_->on("faceChanged",
                                  [this](rt::Event& e) { onFaceTap(static_cast<ParamEvent&>(e).param()); });
    }
    // Stands outside the test, so the overlay also goes when the data is no list and no strip is
    // shown.
    MainView::removeProgressBar();
}

void UIShop::onGifList(const nlohmann::json& data)
{
    if (!data.is_array())
        return;
    tovira_ = std::make_shared<UIToviraContainer>(data);
    content_->addChild(tovira_);
    gifTap_ = tovira_->on("gridSelected", [this](rt::Event& e) { onGifTap(static_cast<ParamEvent&>(e).param()); });
}

void UIShop::onFaceTap(const nlohmann::json& param)
{
    auto keep = shared_from_this();
    if (photoShow_ && photoShow_->deleteMode()) {
        // The JSON default makes value() hand the id over as it is, whatever its type; sendDelete
        // does the type check.
        sendDelete("doDeleteRealshow", param.value("id", nlohmann::json(0)), UIShopLabelContainer::PHOTO);
        return;
    }
    // The handler keeps itself alive while its picture downloads.
    RealfaceHandle().setRealFace(param.value("texture", ""), param.value("face", ""));
}

void UIShop::onGifTap(const nlohmann::json& param)
{
    auto keep = shared_from_this();
    if (tovira_ && tovira_->deleteMode()) {
        sendDelete("doDelteMotion", param.value("id", nlohmann::json(0)), UIShopLabelContainer::TOVIRA);
        return;
    }
    openGifPopup(param.value("imgUrl", ""));
}

void UIShop::openGifPopup(const std::string& imgUrl)
{
    auto main = MainView::uiMain();
    if (!main) {
        App::trace("UIShop: no main screen to open the GIF pop-up on");
        return;
    }
    // Closing first keeps it to one pop-up at a time, as sheet_ and popup_ can track just one
    // pair.
    closeGifPopup();
    auto sheet = std::make_shared<rt::Sprite>();
    sheet->setName("gifSheet");
    sheet->graphics().beginFill(0x000000, 0.5);
    sheet->graphics().drawRect(0, 0, GameView::game_width, GameView::game_height);
    sheet->graphics().endFill();
    // Added before the pop-up, so the dimming sheet lies beneath it and a tap on the sheet beside
    // the pop-up closes both.
    main->addChild(sheet);
    auto popup = std::make_shared<UIGifGrid>(imgUrl);
    popup->setX(GameView::game_width / 2.0);
    popup->setY(GameView::game_height / 2.0 - 100);
    main->addChild(popup);
    // The shop does not own the pair: the main screen keeps them alive as its children, and these
    // references go stale once they are removed.
    sheet_ = sheet;
    popup_ = popup;
    sheetTap_ = sheet->on("click", [this](rt::Event&) { closeGifPopup(); });
}

// Also works with nothing open: the locks then give null, and the parent tests cover a sheet or
// pop-up already taken off the screen.
void UIShop::closeGifPopup()
{
    auto keep = shared_from_this();
    sheetTap_.disconnect();
    if (auto sheet = sheet_.lock(); sheet && sheet->parent())
        sheet->parent()->removeChild(sheet.get());
    if (auto popup = popup_.lock(); popup && popup->parent())
        popup->parent()->removeChild(popup.get());
    sheet_.reset();
    popup_.reset();
}

void UIShop::sendDelete(const char* command, const nlohmann::json& id, int reopen)
{
    auto comm = std::make_shared<PHPComm>(command);
    comm->setVar("uid", DataBaseOperator::uidText());
    // A whole number such as 42 is sent as "42"; any other JSON type, a quoted "42" included, is
    // sent as "0".
    comm->setVar("id", id.is_number_integer() ? std::to_string(id.get<long long>()) : "0");
    calls_.send(
        std::move(comm),
        [this, reopen](PHPComm& c) {
            auto keep = shared_from_this();
            const std::string info = c.info.value_or("");
            if (!info.empty())
                Toast::show(info, c.status == "y" ? 2000 : 1000);
            // Reopens the tab whatever the status says. That requests the list anew and builds a
            // new strip, so the shown cells come from the server and not from a local removal.
            showShop(reopen);
        },
        // No answer: the strip stays as it is, still in delete mode.
        [](PHPComm& c) { App::trace("UIShop: \"" + c.command() + "\" got no answer; nothing was deleted here"); });
}

// For changes that do not start with a tap on the tab row: it opens the content first and then
// brings the row in line, code 10 with an offset of -580, for example.
void UIShop::showShop(int code)
{
    setLabelType(code);
    labels_->autoSelected(code, rowX(code));
}

// Opens the photo tab with the same steps as setLabelType but in another order: here "getPhoto" is
// raised before "shopTypeChanged", and the tab is already open when listeners hear of the change.
void UIShop::doDefaultType()
{
    auto keep = shared_from_this();
    clearGrids();
    labels_->autoSelected(UIShopLabelContainer::PHOTO, 0);
    labelType_ = UIShopLabelContainer::PHOTO;
    ++openings_;
    openPhotoTab();
    raise("shopTypeChanged");
}

// Redraws the panel and the tab row for the current theme frame and resets the motion flags. The
// open strip stays as it was built; a catalogue for another sex appears only with a new opening.
void UIShop::changeUI()
{
    panel_->gotoAndStop(Theme::frame());
    labels_->changeUI();
    App::bodyRotationEnabled = true;
    App::isInMotion = false;
}

void UIShop::changeToDefaultMotion()
{
    // With a sex of "m" this gives "motion,mmocy_a000". It goes straight to replaceModel and not
    // through onCatalogueTap, so the caption, myWords and the strip's marking are not changed
    // here.
    std::string idle = "motion,";
    idle += App::sex.value_or("");
    idle += "mocy_a000";
    figure_->replaceModel(idle);
    App::bodyRotationEnabled = true;
    App::isInMotion = false;
}

void UIShop::openPhotoShowDeleteMode()
{
    // Has no effect until a strip is shown, for instance while the list is still on its way. The
    // mode belongs to the strip object, so the next opening starts with it off.
    if (photoShow_ && photoShow_->parent() == content_.get())
        photoShow_->setDeleteMode(true);
}

void UIShop::openToviraDeleteMode()
{
    if (tovira_ && tovira_->parent() == content_.get())
        tovira_->setDeleteMode(true);
}

}  // namespace tovira

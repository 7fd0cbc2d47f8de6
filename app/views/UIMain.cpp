#include "app/views/UIMain.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/Stage.h"
#include "runtime/scene3d/Scene.h"

#include <glm/vec3.hpp>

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

nlohmann::json text(const std::optional<std::string>& v)
{
    return v ? nlohmann::json(*v) : nlohmann::json();
}

nlohmann::json joined(const std::optional<std::string>& prefix, const char* code)
{
    return prefix ? nlohmann::json(*prefix + code) : nlohmann::json();
}

}  // namespace

UIMain::UIMain()
{
    setName("UIMain");
    const double gw = GameView::game_width;

    textSp = std::make_shared<rt::Sprite>();
    textSp->setName("textSp");
    addChild(textSp);

    const bool guide = recordFlag("isGuide");
    optionBtn_ = makeButton(UIOptionBtn::HEAD, "optionBtn", gw - kButtonInset, kButtonInset, !guide);
    saveToviraBtn_ = makeButton(UIOptionBtn::TOVIRA, "saveToviraBtn", kButtonInset, kLowerButtonY, false);
    photoBtn_ = makeButton(UIOptionBtn::PHOTO, "photoBtn", kButtonInset, kLowerButtonY, false);
    deleteBtn_ = makeButton(UIOptionBtn::DELETE, "deleteBtn", gw - kButtonInset, kLowerButtonY, false);
    addChild(optionBtn_);
    addChild(saveToviraBtn_);
    addChild(photoBtn_);
    addChild(deleteBtn_);

    photoClicked_ = photoBtn_->on("clicked", [this](rt::Event&) {
        auto keep = shared_from_this();
        raise("Show");
        // After the photo-mode switch has run inside "Show".
        App::bodyRotationEnabled = false;
    });
    generateClicked_ = saveToviraBtn_->on("clicked", [this](rt::Event&) { raise("Generate"); });
    optionClicked_ = optionBtn_->on("clicked", [](rt::Event&) {
        App::trace("UIMain: the personal centre is not built yet; its button does nothing");
    });
}

UIMain::~UIMain() = default;

void UIMain::raise(const char* type)
{
    rt::Event e(type);
    dispatchEvent(e);
}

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

void UIMain::init()
{
    App::trace("UIMain.init: the shop is not built yet; no tab opened");
}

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
    App::trace("UIMain.setSexToggle: the sex toggle is not built yet");
}

std::uint32_t UIMain::pageColor()
{
    return App::sex == "w" ? kFemalePage : kMalePage;
}

void UIMain::changeUI()
{
    optionBtn_->changeUI();
    saveToviraBtn_->changeUI();
    photoBtn_->changeUI();
    deleteBtn_->changeUI();
    deleteTxt();
    const std::uint32_t page = pageColor();
    if (App::stage)
        App::stage->setColor(page);
    if (App::scene)
        App::scene->setClearColor(glm::vec3(((page >> 16) & 0xFF) / 255.0f, ((page >> 8) & 0xFF) / 255.0f,
                                            (page & 0xFF) / 255.0f));
}

void UIMain::changeToDefaultMotion()
{
    App::trace("UIMain.changeToDefaultMotion: the shop is not built yet");
}

void UIMain::refrushPhotos()
{
    App::trace("UIMain.refrushPhotos: the shop is not built yet");
}

void UIMain::refrushGiFBase()
{
    App::trace("UIMain.refrushGiFBase: the shop is not built yet");
}

void UIMain::exitLoginHandler()
{
    // No personal centre can be open yet: it is not part of this build.
    App::isLogin = false;
}

void UIMain::deleteTxt()
{
    App::trace("UIMain.deleteTxt: the caption is not built yet");
}

}  // namespace tovira

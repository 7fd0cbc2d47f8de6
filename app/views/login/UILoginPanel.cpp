/*
 * Lays two input fields over a themed drawing and copies each field's text into a string whenever
 * the field reports "change". A tap on the drawn button tests those strings, not the fields, and
 * then raises "login" without any data. The listener therefore reads username() and password()
 * from the panel and does the sending itself.
 */
#include "app/views/login/UILoginPanel.h"

#include "app/ambrook/ui/Toast.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

namespace {

constexpr double kFieldX = 121;
constexpr double kAccountY = 105;
constexpr double kPasswordY = 190;
constexpr double kFieldWidth = 414;
constexpr double kFieldHeight = 44;

std::shared_ptr<rt::TextField> inputField(const char* name, double y)
{
    auto field = std::make_shared<rt::TextField>();
    field->setName(name);
    field->setType(rt::TextFieldType::Input);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 40;
    format.color = 0x000000;
    field->setDefaultTextFormat(format);
    field->setSelectable(true);
    field->setX(kFieldX);
    field->setY(y);
    field->setWidth(kFieldWidth);
    field->setHeight(kFieldHeight);
    return field;
}

}  // namespace

UILoginPanel::UILoginPanel()
    : art_(Theme::symbol("LoginPanel")), account_(inputField("account", kAccountY)), secret_(inputField("password", kPasswordY))
{
    setName("UILoginPanel");
    art_->setName("LoginPanel");
    art_->gotoAndStop(Theme::frame());
    addChild(art_);
    secret_->setDisplayAsPassword(true);
    addChild(account_);
    addChild(secret_);

    accountChanged_ = account_->on("change", [this](rt::Event&) { username_ = account_->text(); });
    secretChanged_ = secret_->on("change", [this](rt::Event&) {
        password_ = secret_->text();
        secret_->setDisplayAsPassword(true);
    });
    // If the drawing has no "loginBtn", no tap handler is made and the form can still be typed
    // into.
    if (auto* button = art_->getChildByName("loginBtn"))
        loginTap_ = button->on("click", [this](rt::Event&) { onLoginTap(); });
}

UILoginPanel::~UILoginPanel() = default;

void UILoginPanel::onLoginTap()
{
    // The account is tested first, so two empty fields give only the account toast. Only emptiness
    // counts: a single space passes.
    if (username_.empty()) {
        Toast::show("请输入邮箱", kToastMs);
        return;
    }
    if (password_.empty()) {
        Toast::show("请输入密码", kToastMs);
        return;
    }
    rt::Event login("login");
    dispatchEvent(login);
}

}  // namespace tovira

/*
 * Builds the registration form from a table of lines and copies every edit straight into
 * `fields_`, so submitting never reads the inputs. A tap runs `submit`, which either toasts the
 * first refusal or sends the request through `calls_`. The reply lands in `answered`, which
 * updates the record in memory before it announces success. The form must be owned by a shared
 * pointer by then, because `answered` takes a reference to itself.
 */
#include "app/views/account/UIRegisterView.h"

#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Toast.h"
#include "app/data/PersonalData.h"
#include "app/net/PHPComm.h"
#include "app/views/account/UILoginButton.h"
#include "app/views/account/UIMenuBack.h"
#include "app/views/comp/TitleText.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UITextInput.h"
#include "app/views/comp/UIToggleSwitch.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

namespace {

constexpr double kFirstLineY = 160;
constexpr double kLineGap = 20;
constexpr double kSwitchGap = 50;
constexpr double kButtonBottom = 150;

}  // namespace

// Without a stored sex the form starts from "w", and `sex_` is what gets sent even if the switch
// is never touched.
UIRegisterView::UIRegisterView() : sex_(PersonalData::sex.value_or("w"))
{
    setName("UIRegisterView");
    const double w = GameView::game_width;
    const double h = GameView::game_height;
    addChild(std::make_shared<UIMenuBack>("升级注册账户"));

    struct Line {
        const char* name;
        const char* title;
        const char* hint;
        bool masked;
        int maxChars;
        std::string RegisterFields::*value;
    };
    // Each row ties an input to the `RegisterFields` member it fills, so a new text line needs
    // only a new row here.
    const Line lines[] = {
        {"mailUrl", "邮箱或手机号:", "请输入有效的邮箱或手机号", false, 100, &RegisterFields::mailUrl},
        {"password1", "密码:", "密码至少6位不包含空格", true, 100, &RegisterFields::password1},
        {"password2", "重复密码:", "请再次输入密码", true, 100, &RegisterFields::password2},
        {"nickName", "昵称:", "昵称必须是1-16个字符", false, 16, &RegisterFields::nickName},
    };
    double y = kFirstLineY;
    for (const auto& line : lines) {
        auto input = std::make_shared<UITextInput>(std::make_shared<TitleText>(line.title), line.hint, line.masked,
                                                   line.maxChars);
        input->setName(line.name);
        // Centred on the drawn line, which the title sits inside.
        input->setX((w - input->background().width()) / 2);
        input->setY(y);
        y += input->height() + kLineGap;
        UITextInput* raw = input.get();
        // Copied out of the row because the table is gone once the constructor returns, while the
        // handler lives on.
        auto member = line.value;
        connections_.emplace_back(input->on("change", [this, raw, member](rt::Event&) { fields_.*member = raw->content(); }));
        addChild(input);
    }

    sexSwitch_ = UIToggleSwitch::makeRegistrationSex([this](const std::string& sex) { sex_ = sex; });
    sexSwitch_->setName("sex");
    sexSwitch_->setX((w - sexSwitch_->width()) / 2);
    // The loop leaves one `kLineGap` too many in `y`, so it is taken back first: a last line
    // ending at 700 leaves `y` at 720 and puts the switch at 750.
    sexSwitch_->setY(y - kLineGap + kSwitchGap);
    addChild(sexSwitch_);

    registerBtn_ = std::make_shared<UILoginButton>("立刻注册");
    registerBtn_->setName("registerBtn");
    registerBtn_->setX((w - registerBtn_->width()) / 2);
    registerBtn_->setY(h - registerBtn_->height() - kButtonBottom);
    connections_.emplace_back(registerBtn_->on("click", [this](rt::Event&) { submit(); }));
    addChild(registerBtn_);

    // Added last, so it lies above the title bar and the inputs.
    addChild(back_.button);
}

UIRegisterView::~UIRegisterView() = default;

void UIRegisterView::submit()
{
    if (const auto refusal = firstRegisterRefusal(fields_)) {
        Toast::show(refusal->text, 2000, refusal->size);
        return;
    }
    auto comm = std::make_shared<PHPComm>("register");
    // The repeated password is not sent; it only serves the checks above.
    comm->setVar("email", fields_.mailUrl);
    comm->setVar("username", fields_.nickName);
    comm->setVar("passwd", fields_.password1);
    comm->setVar("sex", sex_);
    comm->setVar("uid", DataBaseOperator::uidText());
    // No answer: the form stays as it is and the next tap sends again.
    calls_.send(std::move(comm), [this](PHPComm& answer) { answered(answer); });
}

void UIRegisterView::answered(PHPComm& comm)
{
    const std::string info = comm.info.value_or("");
    // Any status other than "y", a missing one included, counts as a refusal.
    if (comm.status != "y") {
        Toast::show(info, 1000, 40);
        return;
    }
    Toast::show(info, 2000, 40);
    // Without a record nothing is stored, yet the success event still goes out. The record's
    // username is the address, not the nickname sent as "username".
    if (auto* row = DataBaseOperator::row0()) {
        (*row)["username"] = fields_.mailUrl;
        (*row)["password"] = fields_.password1;
    }
    // A listener may take the form off its parent, so this reference keeps it alive until the
    // dispatch returns.
    auto self = shared_from_this();
    rt::Event ok("registerOK", rt::Bubbles::Yes);
    dispatchEvent(ok);
}

}  // namespace tovira

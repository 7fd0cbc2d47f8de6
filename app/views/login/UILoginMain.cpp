/*
 * Runs the login screen and the login call, both typed and automatic. A typed login first puts the
 * form's values into the local record, and doLogin() reads the credentials from that record in
 * either case. An answer goes to onAnswer(), which fills the session data and raises success, or
 * shows a toast and raises a failure event; only an automatic login that got no answer is sent
 * again by timer.
 */
#include "app/views/login/UILoginMain.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/ui/Toast.h"
#include "app/data/AnalyticsManager.h"
#include "app/data/PersonalData.h"
#include "app/ambrook/display/GameView.h"
#include "app/net/PHPComm.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/login/UILoginPanel.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

namespace {

// Gives an empty string when there is no record, no such column or a value that is not a string,
// so callers need no checks of their own.
std::string recordText(const char* column)
{
    const nlohmann::json* row = DataBaseOperator::row0();
    if (!row)
        return {};
    const auto it = row->find(column);
    return it != row->end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace


UILoginMain::UILoginMain()
{
    setName("UILoginMain");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    backdrop_ = Theme::backdrop("PersonalBack", "backdrop");
    addChild(backdrop_);

    panel_ = std::make_shared<UILoginPanel>();
    // The panel is placed by its art's size, 100 units above the centre: a game height of 960 and
    // art 400 high give y 180.
    const double panelWidth = panel_->art().width();
    const double panelHeight = panel_->art().height();
    panel_->setX((gw - panelWidth) / 2);
    panel_->setY((gh - panelHeight) / 2 - 100);
    addChild(panel_);
    panelLogin_ = panel_->on("login", [this](rt::Event&) {
        // In memory only: the root view's next write stores them, verified or not.
        if (nlohmann::json* row = DataBaseOperator::row0()) {
            (*row)["username"] = panel_->username();
            (*row)["password"] = panel_->password();
        }
        // This has to follow the writes above, because doLogin() takes the credentials from the
        // record and not from the panel.
        doLogin(false);
    });

    backBtn_ = std::make_shared<UIOptionBtn>(UIOptionBtn::PREV);
    backBtn_->setName("backBtn");
    backBtn_->setX(60);
    backBtn_->setY(gh - 60);
    addChild(backBtn_);
    backTap_ = backBtn_->on("click", [this](rt::Event&) { raise("back"); });
}

UILoginMain::~UILoginMain()
{
    // The timer's callback holds a bare `this`, so it must not outlive the screen.
    retry_.cancel();
}

void UILoginMain::doLogin(bool isAuto)
{
    // A new attempt replaces a waiting retry, so a typed login is not followed by the automatic
    // one that was still scheduled.
    retry_.cancel();
    auto request = std::make_shared<PHPComm>("login");
    request->setVar("email", recordText("username"));
    request->setVar("passwd", recordText("password"));
    calls_.send(
        std::move(request), [this, isAuto](PHPComm& answer) { onAnswer(answer, isAuto); },
        [this, isAuto](PHPComm&) {
            // Nobody waits at a form for an automatic login: keep asking until the server answers.
            // A typed one reports nothing; the next tap sends again.
            if (isAuto) {
                App::trace("UILoginMain: the automatic login got no answer; again in 5000 ms");
                // The retry passes true again, so it goes on every `kRetryMs` for as long as no
                // answer comes. Without a loop there is no retry.
                if (App::loop)
                    retry_ = App::loop->setTimeout(kRetryMs, [this] { doLogin(true); });
            }
        });
}

// Any status other than "y" counts as a refusal, and a refused automatic login is not repeated.
void UILoginMain::onAnswer(PHPComm& answer, bool isAuto)
{
    if (answer.status == "y") {
        const nlohmann::json& data = answer.dataObj;
        // Gives a JSON null when the answer is no object or lacks the key, so the type tests below
        // cover missing fields too.
        const auto field = [&](const char* key) {
            return data.is_object() && data.contains(key) ? data.at(key) : nlohmann::json();
        };
        const nlohmann::json sex = field("sex");
        PersonalData::sex = sex.is_string() ? std::optional<std::string>(sex.get<std::string>()) : std::nullopt;
        PersonalData::initDress = field("dress");
        const nlohmann::json id = field("id");
        // The id may come as a number or as text: 42 and "42" both give 42. Any other type, or
        // text without leading digits, gives 0.
        int uid = 0;
        if (id.is_number_integer())
            uid = id.get<int>();
        else if (id.is_string())
            uid = std::atoi(id.get<std::string>().c_str());
        if (nlohmann::json* row = DataBaseOperator::row0())
            (*row)["uid"] = uid;
        App::isLogin = true;
        AnalyticsManager::getOne().loginSet(std::to_string(uid), "RegistUser");
        // Raised last, so listeners find the sex, the dress, the uid and `isLogin` already set.
        raise("loginSucssess");
        return;
    }
    Toast::show("账户名或密码错误！", kToastMs);
    // The toast is the same for both kinds of login; only the event tells the owner which one was
    // refused.
    raise(isAuto ? "autoLoginField" : "loginField");
}

void UILoginMain::raise(const char* type)
{
    rt::Event event(type);
    dispatchEvent(event);
}

}  // namespace tovira

#include "app/views/login/UILoginMain.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/ui/Toast.h"
#include "app/data/AnalyticsManager.h"
#include "app/data/PersonalData.h"
#include "app/net/PHPComm.h"

namespace tovira {

namespace {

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
}

UILoginMain::~UILoginMain()
{
    retry_.cancel();
}

void UILoginMain::doLogin(bool isAuto)
{
    retry_.cancel();
    answered_.disconnect();
    failed_.disconnect();
    request_ = std::make_shared<PHPComm>("login");
    request_->setVar("email", recordText("username"));
    request_->setVar("passwd", recordText("password"));
    answered_ = request_->on(PHPComm::DATA_COMPLETE, [this, isAuto](rt::Event&) { onAnswer(isAuto); });
    if (isAuto) {
        // Nobody waits at a form for an automatic login: keep asking until the server answers.
        failed_ = request_->on(PHPComm::DATA_FAILED, [this](rt::Event&) {
            App::trace("UILoginMain: the automatic login got no answer; again in 5000 ms");
            if (App::loop)
                retry_ = App::loop->setTimeout(kRetryMs, [this] { doLogin(true); });
        });
    }
    request_->phpLoad();
}

void UILoginMain::onAnswer(bool isAuto)
{
    // The request stays alive until this dispatch ends (PHPComm retains itself).
    std::shared_ptr<PHPComm> answer = std::move(request_);
    answered_.disconnect();
    failed_.disconnect();
    if (answer->status == "y") {
        const nlohmann::json& data = answer->dataObj;
        const auto field = [&](const char* key) {
            return data.is_object() && data.contains(key) ? data.at(key) : nlohmann::json();
        };
        const nlohmann::json sex = field("sex");
        PersonalData::sex = sex.is_string() ? std::optional<std::string>(sex.get<std::string>()) : std::nullopt;
        PersonalData::initDress = field("dress");
        const nlohmann::json id = field("id");
        int uid = 0;
        if (id.is_number_integer())
            uid = id.get<int>();
        else if (id.is_string())
            uid = std::atoi(id.get<std::string>().c_str());
        if (nlohmann::json* row = DataBaseOperator::row0())
            (*row)["uid"] = uid;
        App::isLogin = true;
        AnalyticsManager::getOne().loginSet(std::to_string(uid), "RegistUser");
        raise("loginSucssess");
        return;
    }
    Toast::show("账户名或密码错误！", kToastMs);
    raise(isAuto ? "autoLoginField" : "loginField");
}

void UILoginMain::raise(const char* type)
{
    rt::Event event(type);
    dispatchEvent(event);
}

}  // namespace tovira

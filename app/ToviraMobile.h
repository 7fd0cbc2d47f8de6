#pragma once

#include "app/ambrook/display/GameView.h"
#include "app/vo/RoleVO.h"

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace rt {
class KeyboardEvent;
}

namespace tovira {

class MainScene;
class RenderToGif;
class MyAlertWindow;
class PHPComm;
class UILoginMain;

// The application's root view. Once on the stage it runs the start-up (screen
// fit, splash, catalogue download and cache, local record), signs the user in
// on the application server as a guest or a member, builds the 3D scene and
// the main screen at the first sign-in, and from then on handles the login
// screen's results, the guide's sex choice, the sign-out and GIF
// confirmations, the writes of the local record and the device's keys.
//
// The local record is written only here, always whole (dbUpdata).
// Requests that get no answer (the catalogue with no cached copy, "getUid",
// the automatic "login") are sent again every kRetryMs.
// Threads: the loop thread only. Lifetime: one for the run, on the stage.
class ToviraMobile : public GameView {
public:
    static constexpr double kRetryMs = 5000;
    static constexpr double kExitArmMs = 3000;
    static constexpr double kExitToastMs = 2000;
    static inline const std::string kCatalogueFile = "shop/shop_data.txt";

    ToviraMobile();
    ~ToviraMobile() override;

    // Dresses the avatar and builds the main screen and the main scene; once,
    // at the first sign-in.
    void enterMainScene(const std::string& sex, const nlohmann::json& dress, int uid);

    // The dress restored from a saved dress at the first sign-in, given the
    // sign-in's dress; unset when the saved dress names no sex "w" or "m".
    // The biggest art of the screens built before the avatar loads: the start page,
    // the login screen and the main screen's shop panel and progress clip.
    static std::vector<std::string> firstSymbols()
    {
        return {"StartPage", "StartTitle", "StartUrl", "PersonalBack", "LoginPanel", "UIShopPanel", "LoadingMc"};
    }
    static std::optional<RoleVO> restoredDress(const nlohmann::json& saved, const nlohmann::json& initDress);

    bool exitArmed() const { return exitAble; }
    const std::shared_ptr<UILoginMain>& loginScreen() const { return uiLogin; }

protected:
    void dataReady() override;

private:
    void startUp();
    void requestCatalogue();
    void catalogueArrived(std::vector<std::uint8_t> text);
    void catalogueFailed(const std::string& why);
    void readCatalogue(std::vector<std::uint8_t> downloaded);
    void openRecord();

    void start();
    void requestGuestId();
    void guestIdArrived(const std::shared_ptr<PHPComm>& answer);
    void guestSignIn();
    void loginSuccess();
    void sexChosen(const std::string& sex);

    void onLoginSucssess();
    void onLoginField();
    void onAutoLoginField();
    void onLoginBack();
    void showLogin();
    void listenOnMainScreen();
    void writeRecord();
    void exitLogin();
    void generate();
    void onKeyDown(rt::KeyboardEvent& event);

    std::shared_ptr<UILoginMain> uiLogin;
    std::shared_ptr<MainScene> mainScene;
    std::shared_ptr<MyAlertWindow> alert;
    std::shared_ptr<RenderToGif> renderToGif;
    bool exitAble = false;
    rt::TimerHandle exitIntervalId;

    bool started_ = false;
    bool recordReady_ = false;
    bool waitingForSex_ = false;
    // A member login was accepted after the pending guest ID was asked for.
    bool memberSinceGuestRequest_ = false;
    std::shared_ptr<PHPComm> guestRequest_;
    rt::TimerHandle retry_;
    rt::ScopedConnection addedToStage_;
    rt::ScopedConnection keyDown_;
    rt::ScopedConnection faceModeChanged_;
    rt::ScopedConnection guideSex_;
    std::vector<rt::ScopedConnection> loginEvents_;
    std::vector<rt::ScopedConnection> mainEvents_;
    rt::ScopedConnection alertOk_;
    rt::ScopedConnection guestAnswered_;
    rt::ScopedConnection guestFailed_;
};

}  // namespace tovira

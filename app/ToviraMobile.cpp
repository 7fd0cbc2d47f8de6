/*
 * Takes the app from being put on the stage to a signed-in main screen, then handles that screen's
 * events, the login results and the device keys. Start-up is a chain of callbacks: the catalogue
 * is downloaded or read from its cached copy, the user record is opened, a first-time user may be
 * asked for a sex, and start() picks the sign-in. Both guest and member sign-in end in
 * loginSuccess(), which builds the 3D scene and main screen the first time and afterwards just
 * refreshes the main UI. The steps share the record row, which is changed in memory and then saved
 * through writeRecord(), and the App statics for sex, avatar, scene and login state. One timer
 * handle, retry_, serves both the catalogue and the guest ID requests, so whoever signs in must
 * cancel it first.
 */
#include "app/ToviraMobile.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/ambrook/ui/Toast.h"
#include "app/convert/RenderToGif.h"
#include "app/data/AnalyticsManager.h"
#include "app/data/PersonalData.h"
#include "app/data/ShopData.h"
#include "app/main/MainScene.h"
#include "app/main/Textures.h"
#include "app/net/PHPComm.h"
#include "app/photo/handle/FaceHandle.h"
#include "app/share/ShareWeChat.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/comp/MyAlertWindow.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/login/UILoginMain.h"

#include "runtime/device/DeviceInfo.h"
#include "runtime/display/FontSetup.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/core/PhaseTrace.h"

#include <cmath>
#include <cstdlib>

namespace tovira {

namespace {

// Asks whether the user really wants to sign out.
constexpr const char* kSignOutQuestion = "确定要注销账户吗？";
// Warns that making the GIF takes a while and the app may seem to hang, in which case the user
// should choose to wait, then asks whether to go on.
constexpr const char* kGifQuestion = "处理表情GIF图片会耗费一些时间，程序如果出现未响应，请选择等待，是否处理？";
// Tells the user to press once more to exit.
constexpr const char* kExitPrompt = "再按一次退出";

// Returns a reference, so an assignment such as row()["uid"] = 0 changes the row itself. It
// reaches the database with the writeRecord() that follows.
nlohmann::json& row()
{
    return *DataBaseOperator::row0();
}

// Gives an empty string for a non-object, a missing key and a value that is not a string, so
// callers can test with empty() alone.
std::string text(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing column, null or text counts as false, so the string "1" is false while the number 1 is
// true.
bool flag(const char* column)
{
    const auto it = row().find(column);
    if (it == row().end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    return it->is_number() && it->get<double>() != 0;
}

// Accepts a number stored as text, since a uid may arrive either way: "57" gives 57, 3.9 gives 3,
// "abc" gives 0. Null and booleans give 0 as well.
int integer(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_number())
        return static_cast<int>(value.get<double>());
    if (value.is_string())
        return std::atoi(value.get<std::string>().c_str());
    return 0;
}

int recordUid()
{
    return integer(row().value("uid", nlohmann::json(0)));
}

// Keeps "no value" apart from "empty text": a missing key or null gives nullopt, "" stays "". A
// value that is not a string is turned into its JSON text, so 12 becomes "12".
std::optional<std::string> present(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

bool empty(const std::optional<std::string>& value)
{
    return !value || value->empty();
}

// Reads the digits after the last underscore: "a_b_0012" gives 12. No code, no underscore or no
// digits there gives 0.
int codeNumber(const std::optional<std::string>& code)
{
    if (!code)
        return 0;
    const auto bar = code->rfind('_');
    return bar == std::string::npos ? 0 : std::atoi(code->c_str() + bar + 1);
}

}  // namespace

// Rebuilds the avatar's dress from the record's saveDress. Returns nullopt when `saved` is no
// object or names no usable sex, and the caller then falls back to the default dress. `initDress`
// decides just one thing here, whether saved glasses may be worn.
std::optional<RoleVO> ToviraMobile::restoredDress(const nlohmann::json& saved, const nlohmann::json& initDress)
{
    if (!saved.is_object())
        return std::nullopt;
    const std::string s = text(saved, "sex");
    // A dress of no known sex would name items that exist nowhere.
    if (s != "w" && s != "m")
        return std::nullopt;
    const RoleVO fallback = AvatarUtils::defaultDress(s);
    RoleVO dress;
    dress.sex = s;
    dress.body = present(saved, "body");
    dress.hair = present(saved, "hair");
    dress.yifu = present(saved, "yifu");
    dress.kuzi = present(saved, "kuzi");
    dress.suit = present(saved, "suit");
    dress.shoe = present(saved, "shoe");
    dress.realFace = present(saved, "realFace");
    const std::optional<std::string> face = present(saved, "face");
    // The first character of a face code is replaced by the saved sex, so with sex "m" a code
    // "w123" becomes "m123". The empty() test also protects substr(1), which throws on an empty
    // string.
    dress.face = empty(face) ? fallback.face : std::optional<std::string>(s + face->substr(1));
    dress.motion = s + "mocy_a000";
    const std::optional<std::string> glasses = present(initDress, "glasses");
    // Saved glasses are kept only if the sign-in's dress has glasses too; otherwise the default
    // applies.
    dress.glasses = !empty(glasses) && !empty(present(saved, "glasses")) ? present(saved, "glasses") : fallback.glasses;
    dress.bg = "bg_0000";
    dress.defaultfaceTexture = s + "face_jm1";

    // An older or damaged record: every part the avatar needs gets the default.
    if (empty(dress.hair))
        dress.hair = fallback.hair;
    // A suit stands in for top and trousers together. The default suit is put on when there is no
    // suit and at least one of the two is missing; a lone yifu without kuzi is therefore covered
    // by it.
    if (AvatarUtils::isNull(dress.suit) && (empty(dress.yifu) || empty(dress.kuzi)))
        dress.suit = fallback.suit;
    // A suit numbered above 5000 may go without shoes: with "x_5001" an empty shoe stays empty,
    // with "x_5000" the default shoe is added. No suit counts as 0 and gets the default too.
    if (empty(dress.shoe) && codeNumber(dress.suit) <= 5000)
        dress.shoe = fallback.shoe;
    return dress;
}

ToviraMobile::ToviraMobile()
{
    setName("ToviraMobile");
    // Start-up needs stage(), so it waits for this event. The handler disconnects itself first, so
    // being added to a stage again does not start everything twice.
    addedToStage_ = on("addedToStage", [this](rt::Event&) {
        addedToStage_.disconnect();
        startUp();
    });
    GameView::isAndroid = true;
    AnalyticsManager::getOne().init();
}

// Both timers' callbacks capture a bare `this` with no weak check, so they must be cancelled
// before the object goes away.
ToviraMobile::~ToviraMobile()
{
    retry_.cancel();
    exitIntervalId.cancel();
}

// --- start-up ---------------------------------------------------------------

void ToviraMobile::startUp()
{
    // Set first, because the key listener below and later the alerts and the faceModeChanged
    // listener all go through App::stage.
    App::stage = stage();
    keyDown_ = App::stage->on<rt::KeyboardEvent>("keyDown", [this](rt::KeyboardEvent& e) { onKeyDown(e); });
    App::sex = "w";
    App::shareWechat = std::make_shared<ShareWeChat>();
    // On its way while the start page is built; its answer comes from the loop.
    requestCatalogue();
    MainView::doStartPage();
    if (App::paths)
        rt::FontSetup::registerFont("Font3", App::paths->package() / "res/fonts/Font3.ttc");
}

void ToviraMobile::requestCatalogue()
{
    rt::HttpCallbacks callbacks;
    // The answer may come after this object is gone. The callbacks hold a weak pointer and touch
    // `this` only once it locks.
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    callbacks.onComplete = [this, weak](const rt::HttpResponse& response) {
        if (!weak.lock())
            return;
        // An error page is no catalogue: it must not replace the cached one.
        if (!response.successful())
            catalogueFailed("HTTP status " + std::to_string(response.status));
        else
            catalogueArrived(response.body);
    };
    callbacks.onError = [this, weak](const rt::HttpError& error) {
        if (weak.lock())
            catalogueFailed(error.message);
    };
    // siteRoot ends with "/", so the file name is appended directly.
    App::http->send(rt::HttpRequest::get(App::settings.siteRoot + "material.json"), std::move(callbacks));
}

// A failed cache write is traced and nothing more, since this run goes on with the bytes in
// memory. `body` is moved away last, after the write call has used it.
void ToviraMobile::catalogueArrived(std::vector<std::uint8_t> body)
{
    App::files->writeFile(App::paths->documents() / kCatalogueFile, body, [](rt::Status written) {
        if (!written.ok())
            App::trace("the catalogue could not be cached: " + written.error().message);
    });
    readCatalogue(std::move(body));
}

void ToviraMobile::catalogueFailed(const std::string& why)
{
    App::trace("the catalogue download failed: " + why);
    const auto cached = App::paths->documents() / kCatalogueFile;
    // The error_code form does not throw; a missing or unreadable path simply counts as no cached
    // file and leads to the retry.
    std::error_code ec;
    if (std::filesystem::is_regular_file(cached, ec)) {
        App::trace("going on with the cached catalogue");
        // The empty list tells readCatalogue() to take the catalogue from disk.
        readCatalogue({});
        return;
    }
    App::trace("no cached catalogue; asking again in 5000 ms");
    retry_ = App::loop->setTimeout(kRetryMs, [this] { requestCatalogue(); });
}

// Parses the catalogue and moves on to the user record, from the given bytes or, if they are
// empty, from the cached file. It also makes the login screen, whose events carry the result of
// every member sign-in.
void ToviraMobile::readCatalogue(std::vector<std::uint8_t> downloaded)
{
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    // Shared by both branches and copied into the file callback, which can run after this method
    // has returned; hence its own weak check.
    auto use = [this, weak](const rt::Bytes& bytes) {
        if (!weak.lock())
            return;
        ShopData::jsonDatas =
            ShopData::parseCatalogue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        rt::PhaseTrace::mark("catalogue");
        openRecord();
    };
    if (!downloaded.empty()) {
        // What was just downloaded is what the cache now holds: no read-back.
        use(downloaded);
    } else {
        App::files->readFile(App::paths->documents() / kCatalogueFile, [use](rt::Result<rt::Bytes> read) {
            if (!read.ok())
                App::trace("the cached catalogue could not be read: " + read.error().message);
            // A failed read still goes on, with empty bytes, so that the record is opened and
            // sign-in can happen without a catalogue.
            use(read.ok() ? read.value() : rt::Bytes{});
        });
    }
    // Built while the record (or the cached catalogue) is read: it reads neither, and the
    // record's answer, which comes from the loop, signs in through it.
    uiLogin = std::make_shared<UILoginMain>();
    loginEvents_.clear();
    loginEvents_.emplace_back(uiLogin->on("loginSucssess", [this](rt::Event&) { onLoginSucssess(); }));
    loginEvents_.emplace_back(uiLogin->on("loginField", [this](rt::Event&) { onLoginField(); }));
    loginEvents_.emplace_back(uiLogin->on("autoLoginField", [this](rt::Event&) { onAutoLoginField(); }));
    loginEvents_.emplace_back(uiLogin->on("back", [this](rt::Event&) { onLoginBack(); }));
}

// The three lists run in parallel: column, type and default at the same position belong together,
// as in "saveDress", "OBJECT", nullptr. A new column needs an entry in all three.
void ToviraMobile::openRecord()
{
    userdataConfig("AppQelu", {"uid", "username", "password", "sex", "firstUse", "saveDress", "isGuide", "facemode"},
                   {"INTEGER", "TEXT", "TEXT", "TEXT", "BOOLEAN", "OBJECT", "BOOLEAN", "INTEGER"},
                   {0, "", "", "", true, nullptr, true, 1});
}

void ToviraMobile::dataReady()
{
    rt::PhaseTrace::mark("record");
    recordReady_ = true;
    App::faceMode = integer(row().value("facemode", nlohmann::json(1)));
    App::deviceID = App::deviceInfo ? App::deviceInfo->deviceId() : std::nullopt;

    // The guide's first page is shown while the guide is still due and no sex is recorded.
    const bool page1 = flag("isGuide") && text(row(), "sex").empty();
    if (page1) {
        MainView::showGuide(1);
        guideSex_ = UIGuidePage::getInstance()->on<ParamEvent>(
            "sexChange", [this](ParamEvent& e) { sexChosen(text(e.param(), "sex")); });
    }
    // Sign-in is held back for the choice only on a first use without a user ID. With the default
    // row (firstUse true, uid 0) it waits for sexChosen(); with uid 57 the guide is shown but
    // start() runs at once.
    waitingForSex_ = page1 && flag("firstUse") && recordUid() == 0;
    if (!waitingForSex_)
        start();
}

void ToviraMobile::sexChosen(const std::string& sex)
{
    row()["sex"] = sex;
    writeRecord();
    guideSex_.disconnect();
    MainView::removeGudie();
    // A choice made while the sign-in already runs only records the sex.
    if (waitingForSex_) {
        waitingForSex_ = false;
        start();
    }
}

// --- sign-in ----------------------------------------------------------------

void ToviraMobile::start()
{
    App::isLogin = false;
    // A getUid retry still pending would otherwise run beside the sign-in chosen below.
    retry_.cancel();
    // Credentials first, whatever the uid: a registration made while no
    // guest ID was known must still sign the new member in.
    if (!text(row(), "username").empty() && !text(row(), "password").empty()) {
        uiLogin->doLogin(true);
        return;
    }
    // Without credentials, uid 0 means that no guest ID has been given yet: one is requested and
    // guestIdArrived() goes on to guestSignIn(). Any other uid signs in as guest straight away.
    if (recordUid() == 0) {
        requestGuestId();
        return;
    }
    guestSignIn();
}

// Asks the server for a guest ID and repeats every kRetryMs until one comes. Listeners of an
// earlier request are dropped first, and the new ones are connected before phpLoad() so that no
// answer is missed.
void ToviraMobile::requestGuestId()
{
    guestAnswered_.disconnect();
    guestFailed_.disconnect();
    // The flag concerns this request alone; onLoginSucssess() sets it if a member signs in before
    // the answer.
    memberSinceGuestRequest_ = false;
    guestRequest_ = std::make_shared<PHPComm>("getUid");
    guestRequest_->setVar("mid", App::deviceID.value_or(""));
    guestAnswered_ = guestRequest_->on(PHPComm::DATA_COMPLETE, [this](rt::Event&) {
        guestIdArrived(std::move(guestRequest_));
    });
    guestFailed_ = guestRequest_->on(PHPComm::DATA_FAILED, [this](rt::Event&) {
        App::trace("getUid got no answer; asking again in 5000 ms");
        retry_ = App::loop->setTimeout(kRetryMs, [this] { requestGuestId(); });
    });
    guestRequest_->phpLoad();
}

void ToviraMobile::guestIdArrived(const std::shared_ptr<PHPComm>& answer)
{
    guestAnswered_.disconnect();
    guestFailed_.disconnect();
    // Going on would write the guest's uid over the member's and sign the guest in.
    if (memberSinceGuestRequest_) {
        App::trace("getUid answered after a member signed in; the guest ID is dropped");
        return;
    }
    const auto uid = answer->jsonObj.find("uid");
    // The ID may be a number or text: "57" gives 57. A missing or non-numeric one gives 0 and is
    // treated below as no answer.
    const int value = uid != answer->jsonObj.end() ? integer(*uid) : 0;
    if (value < 1) {
        App::trace("getUid answered without a user ID; asking again in 5000 ms");
        retry_ = App::loop->setTimeout(kRetryMs, [this] { requestGuestId(); });
        return;
    }
    row()["uid"] = value;
    writeRecord();
    guestSignIn();
}

void ToviraMobile::guestSignIn()
{
    PersonalData::sex = "w";
    // Before the scene exists, the recorded sex is used if it is "w" or "m"; otherwise App::sex
    // keeps its value, "w" from startUp().
    if (!App::scene) {
        const std::string s = text(row(), "sex");
        if (s == "w" || s == "m")
            App::sex = s;
    } else if (App::me_info && App::me_info->sex) {
        // The avatar on the screen keeps its sex; the shop must dress that one.
        App::sex = App::me_info->sex;
    }
    PersonalData::initDress = nlohmann::json::object();
    const RoleVO dress = AvatarUtils::defaultDress(App::sex.value_or("w"));
    // A part without a code is stored as null, so each key exists and present() reads it back as
    // nullopt.
    const auto put = [&](const char* key, const std::optional<std::string>& value) {
        PersonalData::initDress[key] = value ? nlohmann::json(*value) : nlohmann::json();
    };
    put("sex", dress.sex);
    put("face", dress.face);
    put("hair", dress.hair);
    put("motion", dress.motion);
    put("yifu", dress.yifu);
    put("kuzi", dress.kuzi);
    put("shoe", dress.shoe);
    put("suit", dress.suit);
    put("glasses", dress.glasses);
    put("bg", dress.bg);
    put("realFace", dress.realFace);
    put("defaultfaceTexture", dress.defaultfaceTexture);
    put("body", dress.body);
    App::isLogin = true;
    App::loginState = App::TEMP_ACCOUNT;
    rt::PhaseTrace::mark("guest sign-in");
    loginSuccess();
    AnalyticsManager::getOne().loginSet(std::to_string(recordUid()), "Default");
}

void ToviraMobile::loginSuccess()
{
    // The scene is already there when a guest becomes a member or a user signs out and in again,
    // so it and the avatar are kept and just the main UI is set up anew.
    if (App::scene) {
        if (auto ui = MainView::uiMain())
            ui->init();
        return;
    }
    App::w = game_width;
    App::h = game_height;
    rt::Scene::Config config;
    config.updatesPerSecond = 30;
    config.antialias = 8;
    config.ambient = {0.4f, 0.4f, 0.4f};
    config.clearColor = {250.0f / 255.0f, 216.0f / 255.0f, 233.0f / 255.0f};
    auto scene = std::make_shared<rt::Scene>(config);
    // The top three quarters of the screen, from its top-left corner, in pixels.
    scene->setViewport({0, 0, App::SCENE_WIDTH, static_cast<int>(App::SCENE_HEIGHT * 0.75)});
    scene->registerReader(std::make_shared<rt::GlbReader>());
    scene->setCamera(std::make_shared<rt::Camera>("cam", 30.0f, 0.01f, 10000.0f));
    // On screen once the avatar load hands it its parts.
    App::scene = scene;
    App::mc_tex = Textures::fromPackage();
    rt::PhaseTrace::mark("built-in pictures");
    renderToGif = std::make_shared<RenderToGif>();
    enterMainScene(App::sex.value_or("w"), PersonalData::initDress, recordUid());
}

// Chooses the avatar's dress, then makes the main screen. With a valid uid and a dress that names
// a sex, the saved dress is tried first; otherwise the default dress for `sex` is worn.
void ToviraMobile::enterMainScene(const std::string& sex, const nlohmann::json& dress, int uid)
{
    const std::string dressSex = text(dress, "sex");
    if (uid > 0 && dress.is_object() && !dressSex.empty()) {
        App::sex = dressSex;
        const nlohmann::json saved = row().value("saveDress", nlohmann::json());
        std::optional<RoleVO> restored = restoredDress(saved, dress);
        // A null saveDress is the column's default, meaning nothing was saved yet, so it is not
        // worth a trace.
        if (!restored && !saved.is_null())
            App::trace("the saved dress names no sex; the default dress is worn");
        // The saved dress has the last word on the sex: with "w" in `dress` and "m" in the saved
        // one, App::sex ends as "m".
        if (restored)
            App::sex = restored->sex;
        App::me_info = std::make_shared<RoleVO>(restored ? *restored : AvatarUtils::defaultDress(*App::sex));
    } else {
        App::sex = sex;
        App::me_info = std::make_shared<RoleVO>(AvatarUtils::defaultDress(sex));
    }
    App::bodyRotationEnabled = true;
    // Has to come before listenOnMainScreen(), which asks MainView for the main UI and connects
    // its events only if there is one.
    MainView::addMainUI();
    MainView::mainUIShow(false);
    rt::PhaseTrace::mark("main screen made");
    listenOnMainScreen();
    mainScene = std::make_shared<MainScene>();
}

void ToviraMobile::listenOnMainScreen()
{
    auto ui = MainView::uiMain();
    mainEvents_.clear();
    if (ui) {
        mainEvents_.emplace_back(ui->on("showLogin", [this](rt::Event&) { showLogin(); }));
        mainEvents_.emplace_back(ui->on("Generate", [this](rt::Event&) { generate(); }));
        mainEvents_.emplace_back(ui->on("exitLogin", [this](rt::Event&) { exitLogin(); }));
        mainEvents_.emplace_back(ui->on("guideEnd", [this](rt::Event&) { writeRecord(); }));
        mainEvents_.emplace_back(ui->on("dressChange", [this](rt::Event&) { writeRecord(); }));
        mainEvents_.emplace_back(ui->on("registerOK", [this](rt::Event&) {
            // The server has upgraded the account: keep its credentials even
            // if the login that follows never answers.
            writeRecord();
            start();
        }));
    }
    // The photo screen lies on the stage, not inside the main screen: its switch bubbles to the stage.
    faceModeChanged_ = App::stage->on("faceModeChanged", [this](rt::Event&) { writeRecord(); });
}

// --- the login screen's results ------------------------------------------

void ToviraMobile::onLoginSucssess()
{
    // A guest ID still to come, or still to be asked for again, would sign the member out.
    memberSinceGuestRequest_ = true;
    retry_.cancel();
    // True when the member signed in through the visible login screen. After a sign-in begun by
    // start() the screen is normally not attached, and there is nothing to take down.
    if (uiLogin->parent() == this) {
        removeChild(uiLogin.get());
        MainView::initMainUI();
        MainView::mainUIShow(true);
    }
    App::loginState = App::OFFICIAL_ACCOUNT;
    writeRecord();
    loginSuccess();
}

void ToviraMobile::onLoginField()
{
    // The guest stays signed in for this run and keeps its user ID, so a
    // mistyped password does not cost it its faces and GIFs.
    row()["username"] = "";
    // With both emptied, the next start() skips the credentials and goes by the kept uid: 57 leads
    // straight to guestSignIn().
    row()["password"] = "";
    writeRecord();
}

// Unlike onLoginField(), this also clears the uid and starts over. As credentials and uid are now
// empty, start() requests a guest ID instead of trying the same login again.
void ToviraMobile::onAutoLoginField()
{
    row()["username"] = "";
    row()["password"] = "";
    row()["uid"] = 0;
    writeRecord();
    start();
}

void ToviraMobile::showLogin()
{
    MainView::mainUIShow(false);
    if (uiLogin->parent() != this)
        addChild(uiLogin);
}

// Closes the login screen without touching the record or the login state, so whoever was signed in
// stays so.
void ToviraMobile::onLoginBack()
{
    MainView::mainUIShow(true);
    if (uiLogin->parent() == this)
        removeChild(uiLogin.get());
}

// --- the main screen's requests --------------------------------------------

void ToviraMobile::writeRecord()
{
    // Takes no data, so every change must be in row() before this is called.
    dbUpdata();
}

// Nothing changes until the user confirms. Then the avatar gets the built-in face, the credentials
// and uid are cleared, and start() requests a new guest ID. The recorded sex and saved dress stay.
void ToviraMobile::exitLogin()
{
    alert = std::make_shared<MyAlertWindow>(kSignOutQuestion, MyAlertWindow::OK_CANCEL);
    alertOk_ = alert->on("enterMe", [this](rt::Event&) {
        // One confirmation is enough; `alert` and alertOk_ are shared with generate(), so they
        // hold the latest window's state.
        alertOk_.disconnect();
        if (App::me_info)
            App::me_info->realFace = "0";
        // In the current face mode: in 2D the face plane, not the hidden head, shows the face.
        FaceHandle::getIns().putBuiltInFace();
        if (auto ui = MainView::uiMain())
            ui->exitLoginHandler();
        row()["username"] = "";
        row()["password"] = "";
        row()["uid"] = 0;
        writeRecord();
        start();
    });
    App::stage->addChild(alert);
}

// The render starts only after confirmation, with the progress bar put up before it. renderToGif
// is made in loginSuccess(), hence the check.
void ToviraMobile::generate()
{
    alert = std::make_shared<MyAlertWindow>(kGifQuestion, MyAlertWindow::OK_CANCEL);
    alertOk_ = alert->on("enterMe", [this](rt::Event&) {
        alertOk_.disconnect();
        MainView::addGIFProgressBar();
        if (renderToGif)
            renderToGif->startRender();
    });
    App::stage->addChild(alert);
}

// --- keys --------------------------------------------------------------------

void ToviraMobile::onKeyDown(rt::KeyboardEvent& event)
{
    // Back, Search and Menu have their default action suppressed; other keys pass through
    // untouched.
    switch (event.keyCode()) {
    case rt::keys::Back:
        event.preventDefault();
        if (exitAble) {
            App::loop->requestExit(0);
            return;
        }
        // The first press arms the exit for kExitArmMs and a second press within that time quits.
        // Once the timer has cleared the flag, the next press counts as a first one again.
        exitAble = true;
        exitIntervalId = App::loop->setTimeout(kExitArmMs, [this] { exitAble = false; });
        Toast::show(kExitPrompt, kExitToastMs);
        return;
    case rt::keys::Search:
    case rt::keys::Menu:
        event.preventDefault();
        return;
    default:
        return;
    }
}

}  // namespace tovira

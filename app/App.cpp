/*
 * Keeps the application's process-wide state in step with one run: settings are copied into static
 * fields, services are built on a borrowed loop, and the two kinds of state are let go separately.
 * startServices() has to make the paths before the messenger, device-id and analytics objects,
 * since their files are placed under the storage folder. reset() handles screen, sign-in, avatar
 * and motion state while stopServices() drops the services, so a full teardown calls both.
 */
#include "app/App.h"

#include "runtime/core/Log.h"
#include "runtime/device/AnalyticsLog.h"
#include "runtime/device/DeviceInfoFile.h"
#include "runtime/device/Extensions.h"
#include "runtime/device/GifEncoderExtension.h"
#include "runtime/device/MessengerOutbox.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"
#include "runtime/symbols/SymbolLibrary.h"
#include "runtime/core/PhaseTrace.h"

#include <tovira/BuildConfig.h>

namespace tovira {

void App::trace(std::string_view line)
{
    if (traceSink)
        traceSink(line);
    else
        rt::Log::write(line);
}

void App::configure(const Settings& s)
{
    settings = s;
    WEB_PATH = s.assetBase;
    KEY = s.motionKey;
}

void App::loadSymbols(const Settings& s)
{
    std::string error;
    symbols = rt::SymbolLibrary::fromPackage(s.packageDir, &error);
    if (!symbols)
        trace("interface art not loaded: " + error);
    rt::PhaseTrace::mark("symbol library");
}

void App::startServices(rt::Loop& l, const Settings& s)
{
    configure(s);
    loop = &l;
    http = std::make_shared<rt::HttpClient>(l);
    files = std::make_shared<rt::FileIO>(l);
    paths = std::make_shared<const rt::Paths>(rt::Paths::forHome(s.home, s.packageDir));
    // A library that was loaded earlier is kept, together with any preloads already started on it.
    if (!symbols)
        loadSymbols(s);
    // A configured outbox folder wins; without one the messages go to "outbox" under storage.
    messenger = std::make_shared<rt::MessengerOutbox>(s.messengerOutbox.value_or(paths->storage() / "outbox"), s.messenger);
    deviceInfo = std::make_shared<rt::DeviceInfoFile>(paths->storage() / "device_id");
    analytics = std::make_shared<rt::AnalyticsLog>(paths->storage() / "analytics.jsonl");
    // The desktop's GIF encoder answers to the build's identifier; a deployment
    // that names another one gets that one or none.
    rt::Extensions::add<rt::GifEncoderExtension>(build::kGifEncoderId, [] { return rt::makeGifEncoderExtension(); })
        .release();
}

void App::stopServices()
{
    http.reset();
    files.reset();
    paths.reset();
    symbols.reset();
    messenger.reset();
    deviceInfo.reset();
    analytics.reset();
    // The loop is borrowed, so only the pointer is cleared; its host destroys it later.
    loop = nullptr;
}

void App::reset()
{
    BASE_PATH = "Public/";
    // Taken from the settings kept by configure(), so a custom asset base survives a reset.
    WEB_PATH = settings.assetBase;
    SCALE_VALUE = 0.5;
    LINE_FRAME_WIDTH = 576;
    LINE_FRAME_HEIGHT = 573;
    OY = 50;
    faceTexWidth = 409.6;
    KEY = settings.motionKey;

    stage = nullptr;
    SCENE_WIDTH = 0;
    SCENE_HEIGHT = 0;
    // NaN is unequal even to itself, so testing for this state needs std::isnan, not ==.
    SCENE_SCALE = std::numeric_limits<double>::quiet_NaN();
    OFFSETX = 0;
    OFFSETY = 0;
    w = 0;
    h = 0;

    sex.reset();
    isLogin = false;
    loginState = OFFLINE;
    deviceID.reset();
    shareWechat.reset();

    me_info.reset();
    motionNow.reset();
    scene.reset();
    mesh.reset();
    bodys.clear();
    Array_char.clear();
    Array_glasses.clear();
    loader.reset();
    mc_tex.reset();
    currentfaceBmp.reset();
    faceMode = 0;

    bodyRotationEnabled = false;
    motionSynchroEnabled = false;
    isInMotion = false;
    motionEffectInfos.reset();
}

}  // namespace tovira

#pragma once

#include "app/Settings.h"
#include "app/vo/MotionEffectInfo.h"
#include "app/vo/MotionVO.h"
#include "app/vo/RoleVO.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class Analytics;
class BitmapData;
class DeviceInfo;
class FileIO;
class HttpClient;
class Layer3D;
class Loop;
class Mesh;
class Messenger;
class Node;
class Paths;
class PhotoSources;
class Scene;
class Stage;
class SymbolLibrary;
}  // namespace rt

namespace tovira {

class QueueLoader;
class ShareWeChat;
class Textures;

// What the whole application shares without passing it around. Static fields
// only, never instantiated; every part reads and writes them at the moment of
// use, nothing validates or notifies. Fields start from the values below at
// every launch and nothing of this is stored.
// Threads: the loop thread only.
class App {
public:
    App() = delete;

    // Paths and fixed values.
    static inline std::string BASE_PATH = "Public/";
    static inline std::string WEB_PATH = Settings::defaults().assetBase;  // ends with "/"
    static inline double SCALE_VALUE = 0.5;
    static inline double LINE_FRAME_WIDTH = 576;
    static inline double LINE_FRAME_HEIGHT = 573;
    static inline double OY = 50;
    static inline double faceTexWidth = 409.6;
    static constexpr int BMD_OFFSET = -36;
    static inline Key7 KEY = Settings::defaults().motionKey;  // the motion configuration's additive key
    static constexpr int OFFLINE = 0;
    static constexpr int TEMP_ACCOUNT = 1;
    static constexpr int OFFICIAL_ACCOUNT = 2;

    // Screen. The stage belongs to the host; this is a plain reference to it.
    static inline rt::Stage* stage = nullptr;
    static inline int SCENE_WIDTH = 0;
    static inline int SCENE_HEIGHT = 0;
    static inline double SCENE_SCALE = std::numeric_limits<double>::quiet_NaN();
    static inline double OFFSETX = 0;
    static inline double OFFSETY = 0;
    static inline int w = 0;
    static inline int h = 0;

    // Sign-in.
    static inline std::optional<std::string> sex;
    static inline bool isLogin = false;
    static inline int loginState = OFFLINE;
    static inline std::optional<std::string> deviceID;
    static inline std::shared_ptr<ShareWeChat> shareWechat;

    // The avatar.
    static inline std::shared_ptr<RoleVO> me_info;
    static inline std::shared_ptr<MotionVO> motionNow;
    static inline std::shared_ptr<rt::Scene> scene;
    static inline std::shared_ptr<rt::Mesh> mesh;
    // Parts by key ("facePlane", "face", "hair", "yifu", "kuzi", "suit",
    // "shoe"); a key may hold null.
    static inline std::map<std::string, std::shared_ptr<rt::Node>> bodys;
    // Every parsed model, motion and companion model by file name without
    // extension; only grows.
    static inline std::map<std::string, std::shared_ptr<rt::Node>> Array_char;
    static inline std::map<std::string, std::shared_ptr<rt::BitmapData>> Array_glasses;
    static inline std::shared_ptr<QueueLoader> loader;
    static inline std::shared_ptr<Textures> mc_tex;
    static inline std::shared_ptr<rt::BitmapData> currentfaceBmp;
    static inline int faceMode = 0;

    // Motion and camera.
    static inline bool bodyRotationEnabled = false;
    static inline bool motionSynchroEnabled = false;
    static inline bool isInMotion = false;
    static inline std::optional<MotionEffectTable> motionEffectInfos;

    // The deployment's settings and the platform's services: set once by the
    // start-up code before the first screen is made (configure()); the loop
    // and the services outlive every screen.
    static inline Settings settings = Settings::defaults();
    static inline rt::Loop* loop = nullptr;
    static inline std::shared_ptr<rt::HttpClient> http;
    static inline std::shared_ptr<rt::FileIO> files;
    static inline std::shared_ptr<const rt::Paths> paths;
    // Puts a 3D image under the stage of the host that runs the application
    // (null takes it away). Set by the start-up code for the running host and
    // cleared before that host goes; empty when no host runs (tests).
    static inline std::function<void(std::shared_ptr<rt::Layer3D>)> showScene3D;
    // The interface art of the package, one library for the whole app (null
    // when the package has none; the reason is traced).
    static inline std::shared_ptr<rt::SymbolLibrary> symbols;
    // The native extensions, one each for the process (desktop ones from the settings).
    static inline std::shared_ptr<rt::Messenger> messenger;
    static inline std::shared_ptr<rt::DeviceInfo> deviceInfo;
    static inline std::shared_ptr<rt::Analytics> analytics;
    // The camera and the camera roll of the running host (null when none runs).
    static inline std::shared_ptr<rt::PhotoSources> photoSources;

    // The application's diagnostic output: one line, to traceSink when one is
    // set (the debug log), else to the runtime's log. Never give it a password.
    static void trace(std::string_view line);
    static inline std::function<void(std::string_view)> traceSink;

    // Takes the settings: WEB_PATH from the asset base, KEY from the motion key.
    static void configure(const Settings& settings);
    // The package's symbol library, read before the host starts so that its
    // first pictures can decode while the GL context is made.
    static void loadSymbols(const Settings& settings);
    // configure(), then makes the services on this loop: the HTTP client, the
    // file worker, the folders (home and package from the settings), the
    // package's symbol library (unless loaded already) and the native extensions.
    static void startServices(rt::Loop& loop, const Settings& settings);
    // Lets go of the services; call before the loop is destroyed.
    static void stopServices();
    // Puts every field of the application's state back to its launch value
    // (the settings and services stay); for tests that run several launches.
    static void reset();
};

}  // namespace tovira

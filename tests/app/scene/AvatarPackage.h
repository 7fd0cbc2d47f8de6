#pragma once

#include "app/Settings.h"
#include "tests/app/avatar/AssetServer.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovira::test {

// A tiny avatar package in a temporary folder plus an asset server, with App
// pointed at both (loop on a manual clock, files, HTTP, the built-in pictures,
// a scene with the start-up's camera at 480 x 720). Models are small glTF
// files scrambled with the test's model key:
// - a face with the nodes and materials "face", "xiaya", "shetou", "glasses";
// - a face plane with the mesh and material "facePlane";
// - any other part: a root whose first child is a mesh named by the part
//   with a material of that name;
// - a motion: a track of kMotionFrames frames on the node "hair";
// - a companion (code + "_v"): a node "cam_1" that moves along +X each frame,
//   and a mesh "fx" with the materials fx_show, fx_show2, fx_pic1, fx_pic2
//   (pictures 1x1, 2x2, 3x3, 4x4 px).
class AvatarPackage {
public:
    static constexpr int kMotionFrames = 40;
    static const Key7 kModelKey;

    AvatarPackage();
    ~AvatarPackage();

    // The model file of `name` ("wface_0001", "wmocy_a000_v", ...) under
    // assets/<sex>/<folder>/, in the package or on the server only.
    void putModel(const std::string& sex, const std::string& folder, const std::string& name, bool packaged);
    // Every model of the female or male default dress.
    void putDefaultDress(const std::string& sex, bool packaged);
    // A w x h picture under a relative path.
    void putPicture(const std::string& relative, int w, int h, bool packaged);
    static std::vector<std::uint8_t> modelBytes(const std::string& name);
    // The motion configuration file, from its XML text.
    void putMotionConfig(const std::string& xml);

    AssetServer& server() { return server_; }
    rt::Loop& loop() { return loop_; }
    rt::ManualClock& clock() { return clock_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Runs worker completions and due timers (virtual time stands still)
    // until done() holds; the real-time guard only stops a broken build.
    bool pumpUntil(const std::function<bool()>& done);
    // Moves virtual time on and runs what fell due (and what that posted).
    void advance(double ms);

private:
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes, bool packaged);

    AssetServer server_;
    rt::ManualClock clock_;
    rt::Loop loop_{clock_};
    std::filesystem::path dir_;
};

// The companion models ("..._v") now in App's scene, in scene order.
std::vector<std::string> companionsInScene();
// Whether App's part `key` of bodys is in the scene.
bool inScene(const std::string& key);

}  // namespace tovira::test

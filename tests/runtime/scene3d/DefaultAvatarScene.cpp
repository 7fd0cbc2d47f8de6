/*
 * Builds a scene from the package's model files by unscrambling each one in memory, parsing it and
 * hanging the resulting trees under one scene. The motion file is parsed the same way, but only
 * its camera's transform is kept. A part that cannot be read or parsed is left out, so callers may
 * get a scene with fewer parts.
 */
#include "DefaultAvatarScene.h"

#include "runtime/io/FileIO.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Material.h"

#include <tovira/BuildConfig.h>

#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace rt::test {

namespace {

std::vector<std::uint8_t> modelKey()
{
    std::vector<std::uint8_t> key;
    std::stringstream in(tovira::build::kModelKey);
    // Base 0 lets an entry be decimal or hexadecimal: "10" and "0x0A" both give 10.
    for (std::string part; std::getline(in, part, ',');)
        key.push_back(static_cast<std::uint8_t>(std::stoul(part, nullptr, 0)));
    return key;
}

}  // namespace

fs::path packageAssets(char sex)
{
    return fs::path(tovira::build::kPackageDir) / "Public" / "assets" / std::string(1, sex);
}

std::vector<std::uint8_t> restoredModelFile(const fs::path& file)
{
    auto bytes = FileIO::readNow(file);
    if (!bytes)
        return {};
    std::vector<std::uint8_t> data = bytes.value();
    const auto key = modelKey();
    // Only the first 1024 bytes change, and only with a key of exactly seven bytes; otherwise the
    // data is returned as read. The cast wraps around, so 5 - 10 gives 251.
    for (std::size_t i = 0; i < data.size() && i < 1024 && key.size() == 7; ++i)
        data[i] = static_cast<std::uint8_t>(data[i] - key[i % 7]);
    return data;
}

std::shared_ptr<Scene> defaultAvatarScene(char sex, int width, int height)
{
    const fs::path assets = packageAssets(sex);
    if (!fs::exists(assets / "model"))
        return nullptr;
    auto scene = std::make_shared<Scene>();
    scene->setViewport({0, 0, width, height});
    const std::string s(1, sex);
    GlbReader reader;
    for (const std::string& name : {s + "face_0001", s + "hair_0001", s + "suit_0000", s + "shoe_0000"}) {
        auto root = reader.parse(restoredModelFile(assets / "model" / (name + ".m3d")), name);
        if (!root)
            continue;
        root->visit([](Node& node) {
            for (const auto& material : node.materials())
                if (material)
                    material->setLit(false);
        });
        scene->addChild(root);
    }
    const std::string motion = s + "mocy_a000_v";
    auto companion = reader.parse(restoredModelFile(assets / "motion" / (motion + ".m3d")), motion);
    // Without a readable motion or a node of this name the camera keeps its own transform.
    if (companion)
        if (Node* cam = companion->find("cam_1"))
            scene->camera()->copyTransformFrom(*cam, Space::Local);
    return scene;
}

}  // namespace rt::test

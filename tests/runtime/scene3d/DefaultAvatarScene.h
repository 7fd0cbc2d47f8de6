#pragma once

#include "runtime/scene3d/Scene.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace rt::test {

// The generated package's folder of one sex's public assets ('w' or 'm').
std::filesystem::path packageAssets(char sex);

// A model file of the package with its scrambled head put back; empty when it
// cannot be read.
std::vector<std::uint8_t> restoredModelFile(const std::filesystem::path& file);

// The default avatar of one sex straight from the package, without the app:
// face, hair, bare body and feet in their rest pose, every material unlit,
// seen by the idle motion's camera, on a viewport of the given size. Null
// when the package is not generated.
std::shared_ptr<Scene> defaultAvatarScene(char sex, int width, int height);

}  // namespace rt::test

#pragma once

#include "runtime/scene3d/ModelReader.h"

namespace rt {

// Reads glTF 2.0 binary files: the default scene's node tree with names and
// rest transforms (its one top node, renamed, is the root; several top nodes
// are put under a new root),
// rest transforms, triangle meshes with one material per primitive, embedded
// PNG/JPEG pictures kept under their file names, skins of at most 64 joints
// with four influences per vertex, and node animations sampled to whole frames
// at 30 a second. glTF's right-handed axes become the engine's left-handed ones
// by negating Z (positions, rotations, inverse binds). The mirrored world seen
// by a camera looking along +Z is the image a glTF viewer sees, so triangles
// keep their index order and their counter-clockwise front faces.
//
// Every size and index in the file is checked before use; a file that refers to
// anything outside itself (external buffers or pictures) is refused.
// Thread-safe: a reader holds no state.
class GlbReader final : public ModelReader {
public:
    std::shared_ptr<Node> parse(std::span<const std::uint8_t> bytes, const std::string& rootName,
                                std::string* error = nullptr) const override;
};

}  // namespace rt

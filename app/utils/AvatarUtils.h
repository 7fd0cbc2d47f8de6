#pragma once

#include "app/vo/RoleVO.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class BitmapData;
class Material;
class Mesh;
class Node;
}  // namespace rt

namespace tovira {

// The operations on the assembled avatar (the parts in `bodys` of App), so that
// every part's motion and textures are treated alike. All static; loop thread only.
// They do not check that the face part carries its nodes and materials: a
// missing one is skipped.
class AvatarUtils {
public:
    AvatarUtils() = delete;

    // --- motion on every part ---
    static void stopMotion();
    // The node loses its keyframes; a skinned mesh takes its skeleton's along.
    static void removeAnimations(rt::Node& node);
    static void clearMotion();
    // Appends the current motion (Array_char[motionNow.id]) to every part by
    // node name, labelled with the motion code; the parts stand stopped.
    static void appendMotion();
    // Every part plays the motion's label from its first frame, looping.
    static void playAnimation();

    // --- textures ---
    static void getDefaultFaceBmp();
    // `pictureName` (the picture's file name, when known) names the new texture,
    // so probes can tell which picture a material shows.
    static void setFaceTexture(const rt::BitmapData& bitmap, const std::string& pictureName = {});
    // A copy of `model`'s material of that name, unlit, with `bitmap` as its
    // first layer, replaces it on `model` and below (nothing without it).
    // The file name of the face picture the worn dress names: the stored
    // face's, else the built-in face's.
    static std::string faceName();
    static void replaceTexture(rt::Node& model, std::string_view materialName, const rt::BitmapData& bitmap,
                               const std::string& pictureName = {});
    // A copy of `material` with `picture` as its first layer (plus a 0.5 cut-out
    // unless it already has a second layer or is "glasses") replaces it on
    // `model` and below.
    static void set_tex(const rt::Material& material, const rt::BitmapData& picture, rt::Node& model,
                        const std::string& pictureName = {});
    static void setTongueTextures();
    static void setGlassesTextures();
    static void setBodyTexture(rt::Node& model);

    // --- scene ---
    static void removeAvator();
    static void clearScene();

    // --- codes and paths ---
    // The dress of a sex that nothing was chosen for: the first face and hair,
    // the bare body and feet, no glasses, no background, no stored face, the
    // idle motion and the sex's built-in face picture.
    static RoleVO defaultDress(const std::string& sex);
    // True for nothing, "", "0" and the false-like texts "false" and "null".
    static bool isNull(const std::optional<std::string>& value);
    // Matches of the regular expression in the whole text; 0 for a bad pattern.
    static int getMatchAmount(const std::string& text, const std::string& pattern);
    // The field between the first and the second "_".
    static std::string getDressModel(const std::string& code);
    // The cache key of a model path (file name, version tag dropped, "_v" kept).
    static std::string getName(std::string_view path);
    static std::shared_ptr<rt::Mesh> getMesh3D(rt::Node& node);
    // Where a path that the asset server handed out (a stored face, a saved
    // GIF) is fetched: unchanged when it already is an address ("http..."),
    // else under WEB_PATH.
    static std::string webAddress(const std::string& path);
};

}  // namespace tovira

#pragma once

#include <memory>
#include <string>

namespace rt {
class Bitmap;
class BitmapData;
}  // namespace rt

namespace tovira {

class MaskTextures;

// The one way a face picture goes on the avatar, in the current face mode
// (App::faceMode: 1 the head model, anything else the flat face plane).
//
// The singleton lives from its first use to the end of the run. Loop thread only.
class FaceHandle {
public:
    static FaceHandle& getIns();

    // The mask of the current 2D overlay, drawn in the erase blend mode; null
    // until the first setMaskBmp().
    std::shared_ptr<rt::Bitmap> maskBmp;

    // maskBmp becomes a new picture of the MaskTextures member `code`
    // ("mask_" + a face code).
    void setMaskBmp(const std::string& code);
    // Mode 1: the head is shown with its glasses hidden, the face plane hidden,
    // and `faceBmp` becomes the head's face texture. Mode 2: the head is
    // hidden, the plane shown on drawing layer 1 and cut from currentfaceBmp
    // of App (not `faceBmp`) with the mask of `faceCode`, or of the worn face
    // when it is empty. `pictureName`, the face picture's file name when
    // known, names the head's new texture.
    void setFaceTexture(const rt::BitmapData& faceBmp, const std::string& faceCode = "",
                        const std::string& pictureName = "");
    // The worn face's built-in picture becomes currentfaceBmp of App (scaled
    // 0.8 in 2D face mode) and goes on the avatar in the current mode.
    void putBuiltInFace();
    // Cuts currentfaceBmp with the mask of face `code` onto the face plane;
    // changes neither the worn dress nor currentfaceBmp. A face without a mask
    // of its own is cut with the first face's mask of its sex (with a trace).
    // The plane's texture is named by the mask's file name.
    void setFacePlaneTexture(const std::string& code);

    // The 2D cut: a transparent 409 x 409 picture whose pixel (u, v) has the
    // colour of face pixel (u, v) and the alpha of mask pixel (x0 + u, v), x0
    // being the mask's width / 2 - 204.8 with the fraction dropped.
    static std::shared_ptr<rt::BitmapData> cutFace(const rt::BitmapData& face, const rt::BitmapData& mask);
    // The member holding the mask of face `code` (the fallback for a face without one).
    static std::string maskName(const std::string& code);

    MaskTextures& masks();

private:
    FaceHandle();

    std::shared_ptr<MaskTextures> masks_;
};

}  // namespace tovira

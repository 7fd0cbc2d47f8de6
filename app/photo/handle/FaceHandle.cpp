/*
 * Puts a face picture on the avatar, as the head's texture or as a cut-out on a flat plane,
 * depending on App::faceMode. On the plane path setFaceTexture() goes on to setFacePlaneTexture(),
 * which picks a mask and calls cutFace(). That path reads App::currentfaceBmp, so the caller must
 * have stored the picture there first, as putBuiltInFace() does.
 */
#include "app/photo/handle/FaceHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/photo/handle/MaskTextures.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/MyMatrixUtils.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/Node.h"

#include <cmath>

namespace tovira {

namespace {

std::shared_ptr<rt::Node> part(const char* key)
{
    // Uses find() because operator[] would insert an empty entry for a missing part.
    auto it = App::bodys.find(key);
    return it == App::bodys.end() ? nullptr : it->second;
}

std::filesystem::path packageDir()
{
    return App::paths ? App::paths->package() : App::settings.packageDir;
}

}  // namespace

FaceHandle::FaceHandle() = default;

FaceHandle& FaceHandle::getIns()
{
    static FaceHandle instance;
    return instance;
}

MaskTextures& FaceHandle::masks()
{
    // The package folder is fixed for a run; tests move it between cases.
    static std::filesystem::path madeFor;
    // A changed folder replaces the whole mask set, so do not keep the returned reference across
    // later calls.
    if (!masks_ || madeFor != packageDir()) {
        madeFor = packageDir();
        masks_ = MaskTextures::fromPackage();
    }
    return *masks_;
}

std::string FaceHandle::maskName(const std::string& code)
{
    const std::string name = "mask_" + code;
    if (getIns().masks().has(name))
        return name;
    // If "wface_0007" has no mask, the result is "mask_wface_0001". An empty code does not throw
    // here, because substr(0, 1) of an empty string is empty.
    return "mask_" + code.substr(0, 1) + "face_0001";
}

void FaceHandle::setMaskBmp(const std::string& code)
{
    auto bitmap = std::make_shared<rt::Bitmap>(masks().get(code));
    bitmap->setBlendMode(rt::BlendMode::Erase);
    maskBmp = bitmap;
}

void FaceHandle::setFaceTexture(const rt::BitmapData& faceBmp, const std::string& faceCode,
                                const std::string& pictureName)
{
    auto head = part("face");
    auto plane = part("facePlane");
    if (App::faceMode == 1) {
        if (head) {
            head->setVisible(true);
            if (rt::Node* glasses = head->find("glasses"))
                glasses->setVisible(false);
        }
        if (plane)
            plane->setVisible(false);
        AvatarUtils::setFaceTexture(faceBmp, pictureName);
        return;
    }
    if (head)
        head->setVisible(false);
    if (plane) {
        plane->setVisible(true);
        if (rt::Node* node = plane->find("facePlane"))
            node->setLayer(1);
    }
    // With neither an argument nor a worn face the code is empty, and maskName() settles on a
    // fallback name.
    const std::string code =
        !faceCode.empty() ? faceCode : (App::me_info && App::me_info->face ? *App::me_info->face : std::string());
    setFacePlaneTexture(code);
}

void FaceHandle::putBuiltInFace()
{
    AvatarUtils::getDefaultFaceBmp();
    // cutFace() copies pixels one to one, so the reduction has to happen beforehand. A picture 512
    // wide, for example, comes to 409.6.
    if (App::faceMode != 1 && App::currentfaceBmp)
        App::currentfaceBmp = MyMatrixUtils::scaleBitmapData(*App::currentfaceBmp, 0.8, 0.8);
    if (App::currentfaceBmp)
        setFaceTexture(*App::currentfaceBmp, "", AvatarUtils::faceName());
}

std::shared_ptr<rt::BitmapData> FaceHandle::cutFace(const rt::BitmapData& face, const rt::BitmapData& mask)
{
    const int side = MyMatrixUtils::wholePixels(App::faceTexWidth);
    // Centres the cut on the mask's width. A mask 480 wide gives 240 - 204.8 = 35.2, so column 35;
    // one 400 wide gives -4.8, which truncates to -4.
    const int x0 = static_cast<int>(std::trunc(mask.width() / 2.0 - App::faceTexWidth / 2.0));
    auto cut = std::make_shared<rt::BitmapData>(side, side, true, 0x00FFFFFF);
    cut->copyPixels(face, rt::Rect{0, 0, double(side), double(side)}, rt::Point{0, 0}, &mask,
                    rt::Point{double(x0), 0});
    return cut;
}

void FaceHandle::setFacePlaneTexture(const std::string& code)
{
    const std::string name = maskName(code);
    if (name != "mask_" + code)
        JDebuger::trace("FaceHandle: no mask for " + code + ", cutting with " + name);
    auto mask = masks().get(name);
    auto plane = part("facePlane");
    // If the mask, the plane or the picture is missing, the plane keeps its present texture.
    if (!mask || !plane || !App::currentfaceBmp)
        return;
    AvatarUtils::replaceTexture(*plane, "facePlane", *cutFace(*App::currentfaceBmp, *mask), name + ".png");
}

}  // namespace tovira

/*
 * Checks the user's own face pictures on the avatar, both on the 3D head (faceMode 1) and on the
 * flat face plane (faceMode 2). Most tests call wear(), hand a picture path to RealfaceHandle and
 * settle until a save or the end of the overlay, then read the materials, me_info and the current
 * face bitmap. One test cuts a face with a mask directly, without an avatar, and the last sends
 * face models through the dispatcher. The masks and pictures that SetUp() provides have sizes and
 * names that tell the outcomes apart.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/AppProbes.h"
#include "app/main/figure/CommonHandle.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/figure/ModelHandle.h"
#include "app/main/figure/RealfaceHandle.h"
#include "app/photo/handle/FaceHandle.h"
#include "app/utils/AvatarUtils.h"
#include "runtime/core/Log.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/Node.h"

#include "GlbFixture.h"

using namespace tovira;

namespace {

// A mask 500 wide whose alpha is its column (x mod 256), opaque black.
std::vector<std::uint8_t> columnMask()
{
    rt::Image image;
    image.width = 500;
    image.height = 420;
    image.rgba.assign(static_cast<std::size_t>(image.width * image.height * 4), 0);
    // Writes just the fourth byte of each pixel, the alpha; the colour bytes stay 0 from assign().
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.rgba[static_cast<std::size_t>((y * image.width + x) * 4 + 3)] = static_cast<std::uint8_t>(x % 256);
    return rt::encodePng(image).value();
}

class FaceTest : public tovira::test::DressingFixture {
protected:
    void SetUp() override
    {
        DressingFixture::SetUp();
        // Masks exist for wface_0001 and wface_0003 alone, so a test can choose another face to
        // see what happens without one.
        ASSERT_TRUE(rt::FileIO::writeNow(package_.dir() / "res" / "images" / "mask_wface_0001.png", columnMask()));
        ASSERT_TRUE(rt::FileIO::writeNow(package_.dir() / "res" / "images" / "mask_wface_0003.png", columnMask()));
        // The stored pictures are 20 wide and the built-in face is 16, so the width of
        // currentfaceBmp tells which of them is in use.
        package_.server().put("upload/face/7/1_tex.jpg", rt::test::solidPng(20, 20, 0x336699FF));
        package_.server().put("upload/face/7/2_tex.jpg", rt::test::solidPng(20, 20, 0x336699FF));
    }
    nlohmann::json materials() { return appProbe()["materials"]; }
    bool headShown() { return App::bodys["face"]->visible(); }
    bool planeShown() { return App::bodys["facePlane"]->visible(); }
};

}  // namespace

TEST_F(FaceTest, AStoredFaceGoesOnTheHeadUnderTheOverlayAndTheSameOneAgainBringsTheBuiltInFaceBack)
{
    wear(AvatarUtils::defaultDress("w"));
    App::bodys["face"]->find("glasses")->setVisible(true);
    // The handle is a temporary and is gone at the end of the statement, while the download still
    // runs, so its completion must not depend on the handle.
    RealfaceHandle().setRealFace("upload/face/7/1_tex.jpg", "wface_0001");
    EXPECT_TRUE(overlayShown());
    // The path is recorded as soon as the face is chosen, before the picture has arrived.
    EXPECT_EQ(App::me_info->realFace, "upload/face/7/1_tex.jpg");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(gets().back(), "upload/face/7/1_tex.jpg");
    EXPECT_EQ(materials()["face"]["face"], "1_tex.jpg");
    EXPECT_TRUE(headShown());
    EXPECT_FALSE(App::bodys["face"]->find("glasses")->visible());
    EXPECT_EQ(App::currentfaceBmp->width(), 20);

    // The same path takes the face off even though another face name is passed. That needs no
    // download and no save, and leaves "0" in realFace, not an empty string.
    RealfaceHandle().setRealFace("upload/face/7/1_tex.jpg", "wface_0002");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(App::me_info->realFace, "0");
    EXPECT_EQ(materials()["face"]["face"], "wface_jm1.jpg");
    EXPECT_EQ(App::currentfaceBmp->width(), 16);
    EXPECT_EQ(saves(), 1);
}

TEST_F(FaceTest, AnAddressIsFetchedAsItIsAndAFaceWithoutAPictureIsIgnored)
{
    wear(AvatarUtils::defaultDress("w"));
    // An empty path leaves everything as it was, so realFace keeps its empty value.
    RealfaceHandle().setRealFace("", "wface_0001");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(App::me_info->realFace, "");
    // A full address must not get the asset base put in front of it; the path that the server
    // receives shows that it did not.
    RealfaceHandle().setRealFace(package_.server().base() + "upload/face/7/2_tex.jpg", "wface_0001");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_EQ(gets().back(), "upload/face/7/2_tex.jpg");
    EXPECT_EQ(materials()["face"]["face"], "2_tex.jpg");
}

TEST_F(FaceTest, AStoredFaceThatCannotBeHadRemovesTheOverlayAndKeepsThePreviousFace)
{
    wear(AvatarUtils::defaultDress("w"));
    // Nothing is stored under this path, so the request fails. realFace goes back to its former
    // value, a toast tells the user, and no save follows.
    RealfaceHandle().setRealFace("upload/face/7/missing.jpg", "wface_0001");
    ASSERT_TRUE(settle([this] { return !overlayShown(); }));
    EXPECT_EQ(App::me_info->realFace, "");
    EXPECT_TRUE(toastShows(CommonHandle::kFailedText));
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(materials()["face"]["face"], "wface_jm1.jpg");
}

TEST_F(FaceTest, InTwoDModeAStoredFaceIsCutWithTheWornFacesMaskAndTakingItOffScalesTheBuiltInFace)
{
    wear(AvatarUtils::defaultDress("w"));
    // Set after wear(), so the avatar is loaded as in 3D mode and the plane appears first with the
    // stored face.
    App::faceMode = 2;
    RealfaceHandle().setRealFace("upload/face/7/1_tex.jpg", "wface_0003");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_FALSE(headShown());
    EXPECT_TRUE(planeShown());
    EXPECT_EQ(App::bodys["facePlane"]->find("facePlane")->layer(), 1);
    // The call names wface_0003, yet the mask is that of wface_0001, the face being worn.
    EXPECT_EQ(materials()["facePlane"]["facePlane"], "mask_wface_0001.png");
    RealfaceHandle().setRealFace("upload/face/7/1_tex.jpg", "wface_0003");
    // 16 x 0.8 is 12.8, which becomes 12.
    EXPECT_EQ(App::currentfaceBmp->width(), 12) << "16 x 0.8, the fraction dropped";
    EXPECT_EQ(saves(), 1);
}

TEST_F(FaceTest, TheTwoDCutTakesColourFromTheFaceAndAlphaFromTheMasksMiddleStrip)
{
    rt::BitmapData face(500, 500, false, 0xFF000000);
    face.setPixel32(0, 0, 0xFF102030);
    face.setPixel32(408, 408, 0xFF405060);
    // Just outside the cut, whose columns run from 0 to 408, so this white must not show up in it.
    face.setPixel32(409, 0, 0xFFFFFFFF);
    std::string why;
    auto mask = rt::BitmapData::fromImage(rt::decodeImage(columnMask(), &why).value());
    auto cut = FaceHandle::cutFace(face, *mask);
    // The mask is 500 wide, so centring 409 columns leaves 91 over and the strip begins at column
    // 45. The mask's alpha is the same in every row, so its vertical placement is not tested here.
    ASSERT_EQ(cut->width(), 409);
    ASSERT_EQ(cut->height(), 409);
    struct Case {
        int u, v;
        std::uint32_t argb;
    };
    // Mask column 45 + u: alpha 45 at u = 0, 453 mod 256 = 197 at u = 408.
    for (const Case& c : {Case{0, 0, 0x2D102030u}, Case{408, 408, 0xC5405060u}, Case{10, 5, 0x37000000u}}) {
        const std::uint32_t got = cut->getPixel32(c.u, c.v);
        EXPECT_EQ(got >> 24, c.argb >> 24) << c.u << "," << c.v;
        // Of the three cases only the corner at 408, 408, with alpha 197, passes this limit; its
        // blue may be off by 2.
        if ((c.argb >> 24) > 100) {
            EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(c.argb & 0xFF), 2) << c.u << "," << c.v;
        }
    }
}

TEST_F(FaceTest, AFaceChosenInTwoDModeRecutsTheShownPlaneAndGoesToTheHeadModelWhileThePlaneIsHidden)
{
    package_.putModel("w", "model", "wface_0003", false);
    wear(AvatarUtils::defaultDress("w"));
    App::faceMode = 2;
    // With the plane hidden, the choice below goes to the head model even though the mode is 2D.
    ASSERT_FALSE(planeShown()) << "the avatar load leaves the head shown";
    choose("model,wface_0003");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_EQ(partName("face"), "wface_0003");
    EXPECT_EQ(App::me_info->face, "wface_0003");

    // Putting the current face on the plane shows it, and from here on a chosen face changes the
    // plane's mask.
    FaceHandle::getIns().setFaceTexture(*App::currentfaceBmp);
    ASSERT_TRUE(planeShown());
    EXPECT_EQ(materials()["facePlane"]["facePlane"], "mask_wface_0003.png");
    rt::LogCapture log;
    // SetUp() writes no mask for this face, so the cut falls back to the one of wface_0001 and
    // logs it. Nothing is downloaded for it, hence no settle(), and neither the worn face nor the
    // save count changes.
    choose("model,wface_0007");
    EXPECT_EQ(materials()["facePlane"]["facePlane"], "mask_wface_0001.png") << "a face without a mask of its own";
    EXPECT_TRUE(log.contains("no mask for wface_0007")) << log.text();
    EXPECT_EQ(App::me_info->face, "wface_0003");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(saves(), 1);
}

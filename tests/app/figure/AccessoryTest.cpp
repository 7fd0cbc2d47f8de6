/*
 * Runs choices of glasses, backgrounds and face models through the dressing dispatcher and checks
 * what the user then sees, wears, saves and downloads. A test first calls wear() to load an avatar
 * and zero the save count, then choose() with a "kind,name" string, then settle() until a download
 * has had its effect. Results are read from the app probe, from App::me_info and from the server's
 * request list. Choosing the item that is already on takes it off, which several tests use as a
 * step.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/AppProbes.h"
#include "app/main/figure/BackgroundHandle.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/figure/GlassesHandle.h"
#include "app/main/figure/ModelHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/TextureLayer.h"

#include <algorithm>

using namespace tovira;

namespace {

class AccessoryTest : public tovira::test::DressingFixture {
protected:
    // The pictures and the second face model are put in place before a test loads or chooses
    // anything. The background is 1000 x 500, a ratio of 2:1 that the fitting test relies on.
    void SetUp() override
    {
        DressingFixture::SetUp();
        package_.putPicture("assets/w/glasses/wglasses_0002.png", 6, 3, false);
        package_.putPicture("assets/background/bg_0001.jpg", 1000, 500, false);
        package_.putModel("w", "model", "wface_0002", false);
    }
    std::size_t getsOf(const std::string& path)
    {
        // Counts whole-path matches over the fixture's life, the requests made by wear() included.
        auto all = gets();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }
    // Asks for the probe anew on each call, so a value read before a choice says nothing about the
    // state after it.
    nlohmann::json probe(const char* what) { return appProbe()[what]; }
};

}  // namespace

TEST_F(AccessoryTest, GlassesChosenThreeTimesAreFetchedThenHiddenThenShownFromTheCache)
{
    wear(AvatarUtils::defaultDress("w"));
    const std::string path = "assets/w/glasses/wglasses_0002.png";
    struct Step {
        bool overlay;
        bool shown;
        const char* worn;
        int saves;
        std::size_t fetches;
    };
    // Saves and fetches are running totals. The first choice downloads and saves; the second takes
    // the glasses off with no overlay and no save; the third shows them again with both totals
    // still at 1.
    const Step steps[] = {{true, true, "wglasses_0002", 1, 1}, {false, false, "", 1, 1}, {false, true, "wglasses_0002", 1, 1}};
    for (const Step& s : steps) {
        choose("glasses,wglasses_0002");
        // The overlay has to be read before settle(), which waits for it to go away.
        EXPECT_EQ(overlayShown(), s.overlay);
        ASSERT_TRUE(settle([this] { return !overlayShown(); }));
        EXPECT_EQ(probe("glasses")["shown"], s.shown);
        EXPECT_EQ(App::me_info->glasses, s.worn);
        EXPECT_EQ(saves(), s.saves);
        EXPECT_EQ(getsOf(path), s.fetches);
    }
    EXPECT_EQ(probe("glasses")["picture"], "wglasses_0002.png");
    EXPECT_EQ(App::bodys["face"]->find("glasses")->layer(), 2);
}

TEST_F(AccessoryTest, HiddenWornGlassesChosenAgainAreShownNotTakenOff)
{
    wear(AvatarUtils::defaultDress("w"));
    choose("glasses,wglasses_0002");
    // Waiting for the save makes sure the picture has arrived, so the later choice can be checked
    // at once without settling.
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    App::bodys["face"]->find("glasses")->setVisible(false);  // as the photo mode leaves them
    choose("glasses,wglasses_0002");
    // me_info still names the glasses while their node is hidden, so a toggle that went by the
    // record alone would take them off here.
    EXPECT_EQ(probe("glasses")["shown"], true);
    EXPECT_EQ(App::me_info->glasses, "wglasses_0002");
}

TEST_F(AccessoryTest, ANewFaceWearsTheGlassesThatAreOnOrStaysWithoutThem)
{
    wear(AvatarUtils::defaultDress("w"));
    choose("glasses,wglasses_0002");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    choose("model,wface_0002");
    ASSERT_TRUE(settle([this] { return saves() == 2; }));
    EXPECT_EQ(partName("face"), "wface_0002");
    EXPECT_EQ(probe("glasses")["shown"], true);
    EXPECT_EQ(probe("glasses")["picture"], "wglasses_0002.png");
    // Takes the glasses off, which adds no save: the total stays at 2 until the next face brings
    // it to 3.
    choose("glasses,wglasses_0002");
    choose("model,wface_0001");
    ASSERT_TRUE(settle([this] { return saves() == 3; }));
    EXPECT_EQ(probe("glasses")["shown"], false);
    EXPECT_EQ(probe("materials")["face"]["face"], "wface_jm1.jpg");
}

TEST_F(AccessoryTest, TheWornBackgroundIsHiddenAndChosenAgainFetchedAgainFittedAndSaved)
{
    wear(AvatarUtils::defaultDress("w"));
    const std::string path = "assets/background/bg_0001.jpg";
    choose("background,bg_0001");
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(probe("background")["shown"], true);
    EXPECT_EQ(probe("background")["picture"], "bg_0001.jpg");
    EXPECT_EQ(App::me_info->bg, "bg_0001");

    auto plane = Scene3DUtil::backgroundPlane(*App::scene);
    ASSERT_TRUE(plane);
    // The plane is taller than 2:1 here, so the picture is cut at its sides and centred.
    const rt::TextureLayer* layer = plane->materials().front()->firstTextureLayer();
    ASSERT_TRUE(layer);
    EXPECT_LT(layer->repeat().x, 1.0f);
    // Whatever is cut from the width is shared equally by both sides: a repeat of 0.8 needs an
    // offset of 0.1.
    EXPECT_NEAR(layer->offset().x, (1.0f - layer->repeat().x) / 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(layer->repeat().y, 1.0f);

    // Taking the background off happens at once, clears the record and leaves the save count at 1.
    choose("background,bg_0001");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(probe("background")["shown"], false);
    EXPECT_EQ(App::me_info->bg, "");
    EXPECT_EQ(saves(), 1);

    choose("background,bg_0001");
    ASSERT_TRUE(settle([this] { return saves() == 2; }));
    EXPECT_EQ(probe("background")["shown"], true);
    // Unlike the glasses, a background put on again is requested a second time.
    EXPECT_EQ(getsOf(path), 2u);
}

TEST_F(AccessoryTest, WithoutAPlaneTheBackgroundMakesOneSizedFromTheViewport)
{
    wear(AvatarUtils::defaultDress("w"));
    auto old = Scene3DUtil::backgroundPlane(*App::scene);
    ASSERT_TRUE(old);
    old->removeFromParent();
    // Read before the choice, because making a new plane moves the camera's far plane 100 further
    // out.
    const float far = App::scene->camera()->farPlane();
    choose("background,bg_0001");
    // Looked up again, since the old plane has been taken out of the scene and the choice has put
    // another in its place.
    auto plane = Scene3DUtil::backgroundPlane(*App::scene);
    ASSERT_TRUE(plane);
    EXPECT_FLOAT_EQ(App::scene->camera()->farPlane(), far + 100.0f);
    EXPECT_FALSE(plane->visible()) << "hidden until its picture arrives";
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_TRUE(plane->visible());
}

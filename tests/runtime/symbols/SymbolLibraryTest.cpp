/*
 * Tests a library that builds display objects from a manifest of symbols and their pictures. Most
 * tests write a small package into a temporary directory, load it and inspect the clips made from
 * it: frames, named children, hit targets and shared pictures. The package is declared before the
 * library in each of them, so its files exist for as long as the library may read them. Failures
 * are watched through the returned null, the error text or the captured log lines.
 */
#include "runtime/symbols/SymbolLibrary.h"

#include "runtime/core/Log.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/display/TextField.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace rt {
namespace {

namespace fs = std::filesystem;

// Creates the parent directories first, since opening a stream does not. The stream is a
// temporary, so it is flushed and closed by the end of the statement and the file is ready to be
// read on return.
void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& file, const std::string& s)
{
    writeFile(file, std::vector<std::uint8_t>(s.begin(), s.end()));
}

// Every pixel is opaque and of one colour, so a test can tell which picture it got from a single
// pixel or from the size.
std::vector<std::uint8_t> solidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image img(w, h);
    for (int i = 0; i < w * h; ++i) {
        img.rgba[i * 4] = r;
        img.rgba[i * 4 + 1] = g;
        img.rgba[i * 4 + 2] = b;
        img.rgba[i * 4 + 3] = 255;
    }
    return encodePng(img).value();
}

// A package with a two-frame button (a persistent named icon, a caption, a hit
// circle), an icon symbol of three frames and an animated spinner.
struct FixturePackage {
    // The process id keeps parallel runs apart and the test's name keeps tests apart. The name
    // comes from the running test, so a package can be made only inside a test body.
    fs::path root = fs::temp_directory_path() / ("tovira-symbols-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());

    FixturePackage()
    {
        // Clears what an earlier run with the same process id and test may have left, so that no
        // old picture is found.
        fs::remove_all(root);
        const fs::path sym = root / "res" / "symbols";
        // The button's frames differ in colour, red then blue, and the icon's in size: 10, 20 and
        // 30 pixels. The tests below recognise a frame by these.
        writeFile(sym / "Btn/f1.png", solidPng(120, 120, 255, 0, 0));
        writeFile(sym / "Btn/f2.png", solidPng(120, 120, 0, 0, 255));
        writeFile(sym / "Icon/f1.png", solidPng(10, 10, 1, 1, 1));
        writeFile(sym / "Icon/f2.png", solidPng(20, 20, 2, 2, 2));
        writeFile(sym / "Icon/f3.png", solidPng(30, 30, 3, 3, 3));
        writeFile(root / "res/images/face_mask_w.png", solidPng(4, 2, 9, 8, 7));
        writeFile(root / "res/images/wface_base.jpg", encodeJpeg(Image(8, 8), 90).value());
        // Layer positions count from the symbol's origin and frame numbers from 1. Both frames of
        // the button name an icon, while txt and entry stand on one frame each. Loop holds itself;
        // Twice holds itself and also Other, which holds Twice again. These cycles are there for
        // the nesting test.
        writeText(sym / "symbols.json", R"({"version":1,"symbols":{
          "BtnPersonal":{"origin":[60,60],"play":null,"frames":[
            {"layers":[{"kind":"bitmap","src":"Btn/f1.png","x":-60,"y":-60},
                       {"kind":"symbol","name":"icon","symbol":"Icon","x":-5,"y":-5,"frame":2},
                       {"kind":"text","name":"txt","x":-50,"y":30,"w":100,"h":30,"font":"Arial","size":20,
                        "color":"#FFFFFF","bold":true,"align":"center","text":"OK","input":false,"maxChars":0},
                       {"kind":"hit","shape":"circle","x":-60,"y":-60,"w":120,"h":120}]},
            {"layers":[{"kind":"bitmap","src":"Btn/f2.png","x":-60,"y":-60},
                       {"kind":"symbol","name":"icon","symbol":"Icon","x":-5,"y":-5,"frame":2},
                       {"kind":"rect","x":0,"y":0,"w":10,"h":5,"color":"#000000","alpha":0},
                       {"kind":"text","name":"entry","x":0,"y":0,"w":200,"h":40,"font":"Arial","size":30,
                        "color":"#333333","bold":false,"align":"left","text":"","input":true,"maxChars":15}]}]},
          "Panel":{"origin":[0,0],"play":null,"frames":[
            {"layers":[{"kind":"rect","x":0,"y":0,"w":200,"h":100,"color":"#FFFFFF","alpha":1},
                       {"kind":"text","x":10,"y":10,"w":100,"h":30,"font":"Arial","size":20,"color":"#000000",
                        "bold":false,"align":"left","text":"Title","input":false,"maxChars":0},
                       {"kind":"symbol","name":"okBtn","symbol":"Icon","x":150,"y":50,"frame":1}]}]},
          "Icon":{"origin":[0,0],"play":null,"frames":[
            {"layers":[{"kind":"bitmap","src":"Icon/f1.png","x":0,"y":0}]},
            {"layers":[{"kind":"bitmap","src":"Icon/f2.png","x":0,"y":0}]},
            {"layers":[{"kind":"bitmap","src":"Icon/f3.png","x":0,"y":0}]}]},
          "MiniLoading":{"origin":[0,0],"play":{"fps":30,"loop":true},"frames":[
            {"layers":[]},{"layers":[]}]},
          "Loop":{"origin":[0,0],"play":null,"frames":[
            {"layers":[{"kind":"symbol","name":"me","symbol":"Loop","x":0,"y":0,"frame":1}]}]},
          "Twice":{"origin":[0,0],"play":null,"frames":[
            {"layers":[{"kind":"symbol","name":"a","symbol":"Twice","x":0,"y":0,"frame":1},
                       {"kind":"symbol","name":"b","symbol":"Other","x":0,"y":0,"frame":1}]}]},
          "Other":{"origin":[0,0],"play":null,"frames":[
            {"layers":[{"kind":"symbol","name":"back","symbol":"Twice","x":0,"y":0,"frame":1},
                       {"kind":"symbol","name":"icon","symbol":"Icon","x":0,"y":0,"frame":1}]}]}
        }})");
    }
    ~FixturePackage() { fs::remove_all(root); }
};

TEST(SymbolLibrary, MakesAClipWithItsFramesAndNamedChildren)
{
    FixturePackage pkg;
    std::string error;
    auto lib = SymbolLibrary::fromPackage(pkg.root, &error);
    ASSERT_TRUE(lib) << error;
    auto btn = lib->makeSymbol("BtnPersonal");
    ASSERT_TRUE(btn);
    EXPECT_EQ(btn->totalFrames(), 2);
    // Frame numbers start at 1. With play set to null, the clip stands still on its first frame.
    EXPECT_EQ(btn->currentFrame(), 1);
    EXPECT_FALSE(btn->isPlaying());

    auto* icon = btn->child<MovieClip>("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->currentFrame(), 2) << "the child symbol starts on the frame the layer names";
    EXPECT_EQ(icon->x(), -5);
    auto* txt = btn->child<TextField>("txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(txt->text(), "OK");
    EXPECT_EQ(*txt->defaultTextFormat().color, 0xFFFFFFu);
    EXPECT_EQ(*txt->defaultTextFormat().align, TextAlign::Center);
    EXPECT_TRUE(*txt->defaultTextFormat().bold);
    EXPECT_EQ(txt->boxWidth(), 100);

    // Coordinates are relative to the origin: the art spans -60..60.
    const Rect b = btn->getBounds(btn.get());
    EXPECT_EQ(b.x, -60);
    EXPECT_EQ(b.width, 120);
    ASSERT_TRUE(btn->hitArea());
    EXPECT_EQ(btn->hitArea()->shape, HitArea::Shape::Circle);
}

TEST(SymbolLibrary, NamedChildrenKeepTheirStateAcrossTheParentsFrames)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    ASSERT_TRUE(lib);
    auto btn = lib->makeSymbol("BtnPersonal");
    auto* icon = btn->child<MovieClip>("icon");
    // Moves the icon off frame 2, which both of the button's frames name for it. When the parent
    // changes frame, a child of the same name is kept as the same object and is not set back to
    // the layer's frame, so 3 must survive.
    icon->gotoAndStop(3);
    btn->gotoAndStop(2);
    EXPECT_EQ(btn->child<MovieClip>("icon"), icon);
    EXPECT_EQ(icon->currentFrame(), 3);
    // Frame 2 has no layer named txt, so that child is gone, and entry has come in its place.
    EXPECT_EQ(btn->getChildByName("txt"), nullptr);
    auto* entry = btn->child<TextField>("entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type(), TextFieldType::Input);
    EXPECT_EQ(entry->maxChars(), 15);
    // Children stand in the order of the layers, so index 0 is the frame's bitmap.
    auto* art = dynamic_cast<Bitmap*>(btn->childAt(0));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->bitmapData()->getPixel(0, 0), 0x0000FFu) << "frame 2's own picture";
    btn->gotoAndStop(1);
    EXPECT_EQ(btn->child<MovieClip>("icon"), icon);
}

TEST(SymbolLibrary, PressesOnTheDrawingAndStaticTextTargetTheSymbolAndNamedChildrenThemselves)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    auto panel = lib->makeSymbol("Panel");
    ASSERT_TRUE(panel);
    struct Case {
        Point at;
        std::string target;
    };
    // The points fall on the bare rectangle, on the unnamed caption, on the icon and outside
    // everything. The icon sits at (150, 50) on its 10x10 first frame, so it spans to (160, 60)
    // and takes the press at (155, 55). The rectangle and the caption have no name, so the panel
    // itself is the target.
    const Case cases[] = {{{5, 90}, "Panel"}, {{20, 20}, "Panel"}, {{155, 55}, "okBtn"}, {{300, 300}, ""}};
    for (const Case& c : cases) {
        const DisplayObject::Hit h = panel->findTarget(c.at);
        // A point that hits nothing gives a null target, which is compared as an empty name.
        EXPECT_EQ(h.target ? h.target->name() : "", c.target) << c.at.x << "," << c.at.y;
    }
}

TEST(SymbolLibrary, InstancesShareDecodedPicturesButNotState)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    auto a = lib->makeSymbol("BtnPersonal"), b = lib->makeSymbol("BtnPersonal");
    EXPECT_NE(a->child<MovieClip>("icon"), b->child<MovieClip>("icon"));
    // Compares the bitmap data by pointer: both buttons show one decoded picture, while their icon
    // clips are separate objects that can stand on different frames.
    EXPECT_EQ(dynamic_cast<Bitmap*>(a->childAt(0))->bitmapData(), dynamic_cast<Bitmap*>(b->childAt(0))->bitmapData());
}

TEST(SymbolLibrary, AnimatedSymbolsPlayAtTheirRate)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    auto spinner = lib->makeSymbol("MiniLoading");
    ASSERT_TRUE(spinner);
    // The clip plays without being told to, because its manifest entry has a play object. Rate and
    // looping come from that object too, so the frames can be empty here.
    EXPECT_TRUE(spinner->isPlaying());
    EXPECT_EQ(spinner->frameRate(), 30);
    EXPECT_TRUE(spinner->looping());
}

TEST(SymbolLibrary, UnknownAndSelfNestingSymbolsGiveNothingWithALogLine)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    // Starts capturing before the calls, because the log is the only place where a reason is
    // given: makeSymbol itself just returns null.
    LogCapture log;
    EXPECT_EQ(lib->makeSymbol("NoSuchThing"), nullptr);
    EXPECT_TRUE(log.contains("NoSuchThing"));
    auto loop = lib->makeSymbol("Loop");
    ASSERT_TRUE(loop) << "the outer instances are made; the nesting is cut";
    EXPECT_TRUE(log.contains("nests itself"));
    // The inner copy would be a second Loop inside the one being made, so it is left out and the
    // clip is empty.
    EXPECT_EQ(loop->numChildren(), 0);

    // Held twice, directly and through another symbol: cut at the first repeat,
    // not multiplied level after level.
    auto twice = lib->makeSymbol("Twice");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->getChildByName("a"), nullptr);
    auto* other = twice->child<MovieClip>("b");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getChildByName("back"), nullptr);
    EXPECT_NE(other->getChildByName("icon"), nullptr) << "what does not nest is still made";
}

TEST(SymbolLibrary, PreloadedSymbolsShowTheirOwnPicturesAndAMissingOneIsReportedOnce)
{
    FixturePackage pkg;
    // Removed before the library is loaded: a picture that is missing does not make loading fail,
    // only the frame that uses it comes out empty.
    fs::remove(pkg.root / "res/symbols/Icon/f3.png");
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    ASSERT_TRUE(lib);
    // Capturing begins before the preload, so the count below covers that call and every symbol
    // made after it.
    LogCapture log;
    // Nested symbols, a cycle of nesting and an unknown name in one list.
    const std::vector<std::string> names = {"BtnPersonal", "Other", "NoSuchThing", "BtnPersonal"};
    lib->preload(names);

    auto btn = lib->makeSymbol("BtnPersonal");
    ASSERT_TRUE(btn);
    EXPECT_EQ(dynamic_cast<Bitmap*>(btn->childAt(0))->bitmapData()->getPixel(0, 0), 0xFF0000u);
    btn->gotoAndStop(2);
    EXPECT_EQ(dynamic_cast<Bitmap*>(btn->childAt(0))->bitmapData()->getPixel(0, 0), 0x0000FFu);
    auto* icon = btn->child<MovieClip>("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getBounds(icon).width, 20) << "the nested symbol's frame 2";
    // Two instances both ask for the missing picture, after the preload has met it too through the
    // button's icon. There must still be one log line, so the failure is remembered and not tried
    // and reported anew.
    for (int made = 0; made < 2; ++made) {
        auto again = lib->makeSymbol("Icon");
        again->gotoAndStop(3);
        EXPECT_EQ(again->numChildren(), 0) << "the missing picture gives no bitmap";
    }
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("missing picture Icon/f3.png") != l.npos; }),
              1)
        << log.text();
    auto other = lib->makeSymbol("Other");
    ASSERT_TRUE(other);
    EXPECT_NE(other->getChildByName("icon"), nullptr);
}

TEST(SymbolLibrary, MakeImageReadsBuiltInPicturesByMemberName)
{
    FixturePackage pkg;
    auto lib = SymbolLibrary::fromPackage(pkg.root);
    struct Case {
        const char* member;
        bool found;
        int width;
        bool transparent;
    };
    // Names carry no extension, and both a PNG and a JPEG are found. The last name would lead from
    // the images directory to a picture that does exist, yet it gives nothing: only plain names
    // within the images are looked up.
    const Case cases[] = {
        {"face_mask_w", true, 4, true},
        {"wface_base", true, 8, false},  // a JPEG has no alpha
        {"missing", false, 0, false},
        {"../symbols/Btn/f1", false, 0, false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        auto bmp = lib->makeImage(c.member);
        EXPECT_EQ(bool(bmp), c.found) << c.member;
        if (bmp) {
            EXPECT_EQ(bmp->width(), c.width);
            EXPECT_EQ(bmp->transparent(), c.transparent) << c.member;
        }
    }
    // A copy through a mask onto the opaque base face blends over it: where the
    // mask is clear the base face stays.
    auto base = lib->makeImage("wface_base");
    // Pixel (3, 1) is the last corner of the 4x2 area copied below. If the mask were ignored, it
    // would turn red.
    const std::uint32_t before = base->getPixel32(3, 1);
    BitmapData red(4, 2, true, 0xFFFF0000);
    BitmapData clearMask(4, 2, true, 0);
    base->copyPixels(red, red.rect(), {0, 0}, &clearMask);
    EXPECT_EQ(base->getPixel32(3, 1), before);
    auto mask = lib->makeImage("face_mask_w");
    // Alpha comes first in the number, then 9, 8 and 7 for red, green and blue, as the fixture
    // wrote them.
    EXPECT_EQ(mask->getPixel32(0, 0), 0xFF090807u);
    // Wipes this copy only. A picture asked for again must come back whole, so the pixels may not
    // be shared between calls.
    mask->fillRect(mask->rect(), 0);
    EXPECT_EQ(lib->makeImage("face_mask_w")->getPixel32(0, 0), 0xFF090807u) << "each call gives its own bitmap";
}

TEST(SymbolLibrary, ABrokenManifestIsReportedNotLoaded)
{
    struct Case {
        const char* what;
        std::string manifest;
    };
    // One bad symbol is enough to refuse the whole manifest; no partly filled library is returned.
    // The version has to be the number 1, so the text "1" is refused as well.
    const std::vector<Case> cases = {
        {"not JSON", "{nope"},
        {"wrong version", R"({"version":2,"symbols":{}})"},
        {"a version that is not a number", R"({"version":{"A":1},"symbols":{}})"},
        {"a version that is text", R"({"version":"1","symbols":{}})"},
        {"no frames", R"({"version":1,"symbols":{"A":{"origin":[0,0],"frames":[]}}})"},
        {"a layer that is not an object", R"({"version":1,"symbols":{"A":{"frames":[{"layers":[3]}]}}})"},
    };
    for (const Case& c : cases) {
        // The cases run one after another and each removes its directory at the end, so the
        // process id alone is enough to keep the name apart.
        const fs::path dir = fs::temp_directory_path() / ("tovira-bad-symbols-" + std::to_string(::getpid()));
        writeText(dir / "symbols.json", c.manifest);
        std::string error;
        LogCapture log;
        // Takes the directory that holds symbols.json directly, while fromPackage takes the
        // package root above res/symbols.
        EXPECT_EQ(SymbolLibrary::load(dir, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        fs::remove_all(dir);
    }
    std::string error;
    LogCapture log;
    EXPECT_EQ(SymbolLibrary::load("/nonexistent/tovira", &error), nullptr);
    // A directory that is not there fails at reading, before any parsing, and the error text says
    // so.
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace rt

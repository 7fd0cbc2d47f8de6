// The packaged interface art, opened the way the app opens it: the symbol manifest with its
// pictures, the fonts with their fontconfig file, and the app icon.
#include "runtime/core/Log.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
// Ordered, so the sheet follows the library's own order.
using json = nlohmann::ordered_json;

namespace {

// The package location is fixed when the tests are built, so the tests read the same package
// whatever directory they are run from.
fs::path packageDir()
{
    return fs::path(tovira::build::kPackageDir);
}

fs::path symbolsDir()
{
    return packageDir() / "res" / "symbols";
}

// Parsed once, on first use, and kept until the program ends. The pointers that findSymbol and
// findLayer hand out point into this document, so they stay valid for as long as nothing changes
// it.
const json& manifest()
{
    static const json doc = [] {
        std::ifstream in(symbolsDir() / "symbols.json");
        // With exceptions turned off, broken JSON gives a discarded value, and a file that cannot
        // be opened gives a null one. Neither is an object, so the is_object checks catch both
        // cases.
        return in ? json::parse(in, nullptr, false) : json();
    }();
    return doc;
}

// Returns null for an unknown name, and also when the manifest itself did not load, so callers
// need only one check.
const json* findSymbol(const std::string& name)
{
    const json& m = manifest();
    // The contains checks must come first: on a const json, operator[] may not be used with a key
    // that is absent, and it cannot insert one.
    if (!m.is_object() || !m.contains("symbols") || !m["symbols"].contains(name))
        return nullptr;
    return &m["symbols"][name];
}

// Requires a symbol that has a "frames" entry. Frame numbers elsewhere run from 1 to this count,
// inclusive.
int frameCount(const json& symbol)
{
    return static_cast<int>(symbol["frames"].size());
}

// The frame number is 1-based and is not checked here, so callers must keep it between 1 and
// frameCount. When two layers share a name, the first in the list is returned.
const json* findLayer(const json& symbol, int frame, const std::string& name)
{
    for (const json& layer : symbol["frames"][frame - 1]["layers"])
        if (layer.value("name", "") == name)
            return &layer;
    return nullptr;
}

// The extents start inside out, so the first add replaces all four: adding (10, 20)-(30, 50) to a
// new box leaves exactly that rectangle. Later calls can only widen it.
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    // True until something is added, because x1 starts at -1e9 and x0 at 1e9. Check it before
    // using w() or h(), which give -2e9 for an untouched box.
    bool empty() const { return x1 < x0; }
    void add(double ax, double ay, double bx, double by)
    {
        x0 = std::min(x0, ax);
        y0 = std::min(y0, ay);
        x1 = std::max(x1, bx);
        y1 = std::max(y1, by);
    }
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
};

struct PngSize {
    int w = 0, h = 0;
};

// Decodes the picture to learn its size, so a value also proves that the file is readable. The
// path is taken relative to the symbols directory.
std::optional<PngSize> pngSize(const std::string& src)
{
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer, so the surface has to be destroyed on both paths.
    cairo_surface_t* s = cairo_image_surface_create_from_png((symbolsDir() / src).c_str());
    std::optional<PngSize> size;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        size = PngSize { cairo_image_surface_get_width(s), cairo_image_surface_get_height(s) };
    cairo_surface_destroy(s);
    return size;
}

// The drawn extent of one frame relative to the registration point: pictures and child
// symbols, the way a display list measures it (text fields excluded: they hold no art here).
Box drawnBounds(const json& symbol, int frame, int depth = 0)
{
    Box box;
    // The depth limit ends the recursion if symbols contain each other in a circle. A frame
    // outside the symbol's range gives an empty box instead of reading past the list.
    if (depth > 8 || frame < 1 || frame > frameCount(symbol))
        return box;
    for (const json& layer : symbol["frames"][frame - 1]["layers"]) {
        const std::string kind = layer.value("kind", "");
        const double x = layer.value("x", 0.0), y = layer.value("y", 0.0);
        if (kind == "bitmap") {
            if (auto size = pngSize(layer["src"]))
                box.add(x, y, x + size->w, y + size->h);
        } else if (kind == "symbol") {
            if (const json* child = findSymbol(layer["symbol"])) {
                // An out-of-range child frame is pulled to the nearest real one, as
                // SheetPainter::paint does, so the measured art and the painted art agree.
                const int f = std::clamp(layer.value("frame", 1), 1, frameCount(*child));
                // The child is measured around its own registration point and then shifted by the
                // layer's position: art from -20 to 20 in a child placed at x = 100 adds 80 to
                // 120. An empty child is left out, because its inside-out extents would spoil the
                // box.
                Box c = drawnBounds(*child, f, depth + 1);
                if (!c.empty())
                    box.add(x + c.x0, y + c.y0, x + c.x1, y + c.y1);
            }
        }
    }
    return box;
}

// Where a symbol's registration point lies in relation to its drawn art. HorizontalCentre leaves
// the vertical position unchecked.
enum class Origin { TopLeft, Centre, TopCentre, BottomCentre, HorizontalCentre };

struct ExpectedChild {
    std::string name;
    std::string kind;         // "symbol" or "text"
    int onlyFrame = 0;        // 0: on every frame of the parent
    int minChildFrames = 0;   // for symbols: the child clip needs at least this many frames
};

// One row of the table that both the manifest test and the runtime library test walk through, so a
// new symbol or child needs to be entered just once.
struct ExpectedSymbol {
    std::string name;
    int frames;               // 0: an animated clip (at least two frames and a play rate)
    Origin origin;
    std::vector<ExpectedChild> children;
};

// Every symbol the app instantiates by name, with the frames, origin and named children it reads.
const std::vector<ExpectedSymbol>& symbolsTheAppUses()
{
    // In a child entry the numbers are onlyFrame, then minChildFrames. For example { "toggleBar2",
    // "symbol", 2, 1 } is looked for on frame 2 alone and needs at least one frame, while {
    // "icon", "symbol", 0, 19 } must be on every frame of its parent and have 19 or more of its
    // own.
    static const std::vector<ExpectedSymbol> expected = {
        { "PersonalBack", 1, Origin::Centre, {} },
        { "MiniLoading", 0, Origin::Centre, {} },
        { "LoadingMc", 0, Origin::Centre, { { "txt", "text" } } },
        { "BtnPersonal", 2, Origin::Centre, { { "icon", "symbol", 0, 19 } } },
        { "AlertWindow", 2, Origin::TopLeft,
            { { "okBtn", "symbol" }, { "cancelBtn", "symbol" }, { "enterBtn", "symbol" }, { "txt", "text" } } },
        { "TextInputBlank", 1, Origin::TopLeft, {} },
        { "SliderBar", 2, Origin::TopCentre, { { "slider1", "symbol" }, { "slider2", "symbol" }, { "slider3", "symbol" } } },
        { "SliderBtn", 1, Origin::Centre, {} },
        { "StartPage", 1, Origin::Centre, {} },
        { "StartTitle", 1, Origin::TopCentre, {} },
        { "StartUrl", 1, Origin::TopCentre, {} },
        { "UIShopPanel", 2, Origin::TopLeft, {} },
        { "UIShopShadow", 1, Origin::TopLeft, {} },
        { "UIShopLabel", 4, Origin::TopLeft, { { "icon", "symbol", 0, 14 } } },
        { "BtnShopLogins", 2, Origin::TopLeft, {} },
        { "UIShopNewGrid", 4, Origin::TopLeft, { { "titleTxt", "text" } } },
        { "FontComingSoon", 2, Origin::TopLeft, {} },
        { "ShareIcons", 2, Origin::TopLeft, {} },
        { "TextEditor", 2, Origin::TopLeft,
            { { "colorBtn1", "symbol", 0, 2 }, { "colorBtn2", "symbol", 0, 2 }, { "deleteBtn", "symbol", 0, 2 },
                { "toggleBar1", "symbol", 1, 1 }, { "toggleBtn1", "symbol", 1, 1 }, { "toggleBar2", "symbol", 2, 1 },
                { "toggleBtn2", "symbol", 2, 1 }, { "txtInput", "text" }, { "txtArea", "symbol" } } },
        { "TxtEnterPanel", 2, Origin::TopLeft,
            { { "okBtn1", "symbol", 1 }, { "cancelBtn1", "symbol", 1 }, { "okBtn2", "symbol", 2 },
                { "cancelBtn2", "symbol", 2 }, { "txt", "text" } } },
        { "TextGuide", 4, Origin::Centre, {} },
        { "GuidePage1Txt", 1, Origin::TopCentre, {} },
        { "GuideSexBtns", 1, Origin::TopLeft, { { "wBtn", "symbol" }, { "mBtn", "symbol" } } },
        { "GuideMan", 2, Origin::TopLeft, { { "txt", "text" } } },
        { "LoginPanel", 2, Origin::TopLeft, { { "loginBtn", "symbol" } } },
        { "BigButton", 1, Origin::TopLeft, {} },
        { "BigButton2", 1, Origin::TopLeft, {} },
        { "MenuBack", 2, Origin::Centre, {} },
        { "MenuTop", 2, Origin::HorizontalCentre, {} },
        { "MenuBottom", 2, Origin::BottomCentre, {} },
        { "UIToggle", 1, Origin::TopLeft, { { "toggleBar", "symbol", 0, 2 }, { "toggleBtn", "symbol", 0, 2 } } },
        { "MenuBtn", 2, Origin::TopLeft, { { "back", "symbol", 0, 2 } } },
        { "HelpMc", 8, Origin::Centre, {} },
        { "FeedbackText", 1, Origin::TopLeft, {} },
        { "FontTitle", 1, Origin::TopLeft, {} },
        { "BtnMale", 2, Origin::TopLeft, {} },
        { "BtnFemale", 2, Origin::TopLeft, {} },
        { "GuidePhoto", 2, Origin::TopLeft, {} },
        { "FaceModeToggle", 1, Origin::TopLeft, { { "toggleBar", "symbol", 0, 2 }, { "toggleBtn", "symbol", 0, 2 } } },
        { "Tools", 2, Origin::TopLeft,
            { { "zoomDown", "symbol", 0, 2 }, { "zoomUp", "symbol", 0, 2 }, { "rotateRight", "symbol", 0, 2 },
                { "rotateLeft", "symbol", 0, 2 } } },
        { "ArrowUp", 2, Origin::Centre, {} },
        { "ArrowDown", 2, Origin::Centre, {} },
        { "ArrowLeft", 2, Origin::Centre, {} },
        { "ArrowRight", 2, Origin::Centre, {} },
        { "DefaultHead", 2, Origin::Centre, {} },
        { "DelectMark", 1, Origin::TopLeft, {} },
        { "GifGrid", 2, Origin::Centre, {} },
        { "WeChatBtn", 1, Origin::TopLeft, {} },
        { "WeChatLinkBtn", 1, Origin::TopLeft, {} },
        { "WeChatLinkTimeLineBtncopy", 1, Origin::TopLeft, {} },
    };
    return expected;
}

// The box is measured relative to the registration point, so that point is (0, 0) here, and each
// case compares an edge or a midpoint with zero. Callers must pass a box that is not empty.
void expectOrigin(const Box& b, Origin origin)
{
    // One unit leaves room for art of odd size at whole positions: a picture 101 wide placed at
    // -50 spans -50 to 51, and its middle is at 0.5.
    constexpr double tol = 1.0;
    const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    switch (origin) {
    case Origin::TopLeft:
        EXPECT_NEAR(b.x0, 0, tol);
        EXPECT_NEAR(b.y0, 0, tol);
        break;
    case Origin::Centre:
        EXPECT_NEAR(cx, 0, tol);
        EXPECT_NEAR(cy, 0, tol);
        break;
    case Origin::TopCentre:
        EXPECT_NEAR(cx, 0, tol);
        EXPECT_NEAR(b.y0, 0, tol);
        break;
    case Origin::BottomCentre:
        EXPECT_NEAR(cx, 0, tol);
        EXPECT_NEAR(b.y1, 0, tol);
        break;
    case Origin::HorizontalCentre:
        EXPECT_NEAR(cx, 0, tol);
        break;
    }
}

// Reads the manifest directly, without the runtime, so a failure here points at the packaged data.
// An ASSERT ends the whole test at the first missing symbol or child, while an EXPECT lets the
// remaining rows run.
TEST(Symbols, EverySymbolTheAppUsesHasItsFramesOriginAndNamedChildren)
{
    ASSERT_TRUE(manifest().is_object()) << "symbols.json is missing or not JSON: " << symbolsDir();
    ASSERT_EQ(manifest().value("version", 0), 1);
    for (const ExpectedSymbol& want : symbolsTheAppUses()) {
        SCOPED_TRACE(want.name);
        const json* s = findSymbol(want.name);
        ASSERT_NE(s, nullptr) << "missing symbol";
        // Zero in the table stands for an animated clip whose exact length does not matter, but
        // which must have a rate above zero to play at.
        if (want.frames == 0) {
            EXPECT_GE(frameCount(*s), 2);
            ASSERT_TRUE((*s)["play"].is_object()) << "an animated clip needs a play rate";
            EXPECT_GT((*s)["play"].value("fps", 0.0), 0);
        } else {
            EXPECT_EQ(frameCount(*s), want.frames);
        }
        // The origin is judged by frame 1 alone; the positions of later frames are not compared
        // with it.
        const Box b = drawnBounds(*s, 1);
        ASSERT_FALSE(b.empty()) << "frame 1 draws nothing";
        expectOrigin(b, want.origin);
        for (const ExpectedChild& c : want.children) {
            for (int f = 1; f <= frameCount(*s); ++f) {
                // A child bound to one frame is skipped on the others. Its absence there is not
                // tested, so finding it on more frames does no harm.
                if (c.onlyFrame != 0 && c.onlyFrame != f)
                    continue;
                SCOPED_TRACE(c.name + " on frame " + std::to_string(f));
                const json* layer = findLayer(*s, f, c.name);
                ASSERT_NE(layer, nullptr) << "missing named child";
                EXPECT_EQ(layer->value("kind", ""), c.kind);
                // With a minimum of 0 the child symbol is not looked up here. The test that walks
                // every layer of the manifest checks that it exists.
                if (c.kind == "symbol" && c.minChildFrames > 0) {
                    const json* child = findSymbol(layer->value("symbol", ""));
                    ASSERT_NE(child, nullptr);
                    EXPECT_GE(frameCount(*child), c.minChildFrames);
                }
            }
        }
    }
}

// The same symbols made the way the app makes them: the runtime's library reads the package,
// every frame is shown and each named child is looked up on the made clip.
TEST(Symbols, TheRuntimeLibraryMakesEverySymbolTheAppUsesWithItsNamedChildren)
{
    // Set up before the package is opened, so that the check for an empty log at the end also
    // covers opening it and making the symbols.
    rt::LogCapture log;
    std::string error;
    auto lib = rt::SymbolLibrary::fromPackage(packageDir(), &error);
    ASSERT_TRUE(lib) << error;
    for (const ExpectedSymbol& want : symbolsTheAppUses()) {
        SCOPED_TRACE(want.name);
        auto clip = lib->makeSymbol(want.name);
        ASSERT_TRUE(clip);
        if (want.frames == 0) {
            EXPECT_GE(clip->totalFrames(), 2);
        } else {
            EXPECT_EQ(clip->totalFrames(), want.frames);
        }
        for (int f = 1; f <= clip->totalFrames(); ++f) {
            // The frame has to be shown before the lookup, since a clip can hold different
            // children on different frames, as TextEditor does with its two toggle bars.
            clip->gotoAndStop(f);
            for (const ExpectedChild& c : want.children) {
                if (c.onlyFrame != 0 && c.onlyFrame != f)
                    continue;
                SCOPED_TRACE(c.name + " on frame " + std::to_string(f));
                rt::DisplayObject* child = clip->getChildByName(c.name);
                ASSERT_NE(child, nullptr);
                if (c.kind == "text") {
                    EXPECT_NE(dynamic_cast<rt::TextField*>(child), nullptr);
                } else {
                    auto* childClip = dynamic_cast<rt::MovieClip*>(child);
                    ASSERT_NE(childClip, nullptr);
                    // A minimum of 0 in the table still asks for one frame here, so a child clip
                    // with no frames at all fails.
                    EXPECT_GE(childClip->totalFrames(), std::max(1, c.minChildFrames));
                }
            }
        }
    }
    // Missing or undecodable pictures and unknown layers are reported, not thrown.
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

// Covers the whole manifest, including symbols that are reached only as children or that the table
// of expected symbols does not list.
TEST(Symbols, EveryLayerRefersToAPictureThatDecodesOrASymbolThatExists)
{
    ASSERT_TRUE(manifest().is_object());
    // drawnBounds measures just the first two of these, and SheetPainter also draws "text" and
    // "rect". A "hit" layer is accepted here but neither measured nor drawn. A new kind has to be
    // added here and, if it shows art, in both of those places.
    const std::vector<std::string> kinds = { "bitmap", "symbol", "text", "rect", "hit" };
    for (const auto& [name, symbol] : manifest()["symbols"].items()) {
        SCOPED_TRACE(name);
        // Only the form of the stored origin is checked. drawnBounds works from the layer
        // positions and does not read it.
        ASSERT_TRUE(symbol["origin"].is_array() && symbol["origin"].size() == 2);
        ASSERT_GE(frameCount(symbol), 1);
        for (const json& frame : symbol["frames"]) {
            for (const json& layer : frame["layers"]) {
                const std::string kind = layer.value("kind", "");
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << "unknown layer kind " << kind;
                if (kind == "bitmap") {
                    const std::string src = layer.value("src", "");
                    EXPECT_TRUE(pngSize(src).has_value()) << src << " is missing or does not decode";
                } else if (kind == "symbol") {
                    const json* child = findSymbol(layer.value("symbol", ""));
                    ASSERT_NE(child, nullptr) << "child " << layer.value("name", "") << " names an unknown symbol";
                    const int f = layer.value("frame", 1);
                    // drawnBounds and the sheet clamp the frame number, which would hide a wrong
                    // one, so it is the unclamped value that is tested here.
                    EXPECT_TRUE(f >= 1 && f <= frameCount(*child)) << "child frame out of range";
                } else if (kind == "text") {
                    EXPECT_FALSE(layer.value("name", "").empty()) << "text fields are named so the app can fill them";
                    EXPECT_GT(layer.value("size", 0.0), 0);
                }
            }
        }
    }
}

// Follows two levels of nesting: the bar's named layer leads to a track symbol, and the track's
// "btn" layer must be the shared knob symbol.
TEST(Symbols, SliderKnobsAreSliderButtonsOnEveryTrack)
{
    const json* bar = findSymbol("SliderBar");
    ASSERT_NE(bar, nullptr);
    for (const char* slider : { "slider1", "slider2", "slider3" }) {
        SCOPED_TRACE(slider);
        const json* layer = findLayer(*bar, 1, slider);
        ASSERT_NE(layer, nullptr);
        const json* track = findSymbol(layer->value("symbol", ""));
        ASSERT_NE(track, nullptr);
        const json* knob = findLayer(*track, 1, "btn");
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->value("symbol", ""), "SliderBtn");
        // The knob travels 460 units to the right of x = 0 and must stay on the panel.
        const Box panel = drawnBounds(*bar, 1);
        // Both positions are relative to their parent, so they add up to a place on the bar. With
        // a track at x = 60 and a knob at x = 5, the sum is 60 + 5 + 460 + 20 = 545, and the panel
        // must reach at least 544.
        const double knobRight = layer->value("x", 0.0) + knob->value("x", 0.0) + 460 + 20;
        EXPECT_LE(knobRight, panel.x1 + 1);
    }
}

// A drag switch snaps between two positions one knob width apart, with its drag bounded from
// x = 0 of its container: the bar must start there and hold exactly two knob widths.
TEST(Symbols, DragSwitchBarsStartAtTheLeftEdgeAndHoldTwoKnobWidths)
{
    struct Pair {
        const char* parent;
        int frame;
        const char* bar;
        const char* knob;
    };
    // TextEditor is listed twice because each of its frames carries its own bar and knob.
    const Pair pairs[] = {
        { "UIToggle", 1, "toggleBar", "toggleBtn" },
        { "FaceModeToggle", 1, "toggleBar", "toggleBtn" },
        { "TextEditor", 1, "toggleBar1", "toggleBtn1" },
        { "TextEditor", 2, "toggleBar2", "toggleBtn2" },
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.parent) + "." + p.bar);
        const json* parent = findSymbol(p.parent);
        ASSERT_NE(parent, nullptr);
        const json* bar = findLayer(*parent, p.frame, p.bar);
        const json* knob = findLayer(*parent, p.frame, p.knob);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(knob, nullptr);
        // The default of -1 makes a layer without an x fail, so the zero has to be written in the
        // manifest.
        EXPECT_EQ(bar->value("x", -1.0), 0);
        EXPECT_EQ(knob->value("x", -1.0), 0);
        // The two defaults differ on purpose: if neither layer had a y, equal defaults would
        // compare as a match and the test would pass without any position.
        EXPECT_EQ(knob->value("y", -1.0), bar->value("y", -2.0));
        const json* knobSymbol = findSymbol(knob->value("symbol", ""));
        const json* barSymbol = findSymbol(bar->value("symbol", ""));
        ASSERT_NE(knobSymbol, nullptr);
        ASSERT_NE(barSymbol, nullptr);
        // Bar and knob are measured from their art on frame 1. A knob 80 wide needs a bar between
        // 159.5 and 160.5 wide.
        EXPECT_NEAR(drawnBounds(*barSymbol, 1).w(), 2 * drawnBounds(*knobSymbol, 1).w(), 0.5);
        const json* caption = findLayer(*knobSymbol, 1, "txt");
        ASSERT_NE(caption, nullptr) << "the knob shows the position's caption";
        EXPECT_EQ(caption->value("kind", ""), "text");
    }
}

// These symbols have their registration point at the centre, so the limits ask for art at least
// 1280 wide and 1920 high, reaching far enough on each side separately.
TEST(Symbols, FullScreenBackdropsCoverTheLetterboxMargins)
{
    for (const char* name : { "PersonalBack", "StartPage", "MenuBack" }) {
        SCOPED_TRACE(name);
        const json* s = findSymbol(name);
        ASSERT_NE(s, nullptr);
        const Box b = drawnBounds(*s, 1);
        EXPECT_LE(b.x0, -640);
        EXPECT_GE(b.x1, 640);
        EXPECT_LE(b.y0, -960);
        EXPECT_GE(b.y1, 960);
    }
}

TEST(Symbols, CatalogueCellHoldsTheThumbnailAndTheSpinnerPlaces)
{
    // Thumbnails of 132 x 132 at (18, 10); the spinner centred at (84, 84).
    const json* cell = findSymbol("UIShopNewGrid");
    ASSERT_NE(cell, nullptr);
    const Box b = drawnBounds(*cell, 1);
    // The thumbnail's far corner is at (150, 142), so the cell's art must reach at least that far.
    // The midpoint checks below tie the spinner to the middle: a cell starting at 0 has to be
    // about 168 units in both directions.
    EXPECT_GE(b.x1, 18 + 132);
    EXPECT_GE(b.y1, 10 + 132);
    EXPECT_NEAR((b.x0 + b.x1) / 2, 84, 1);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 84, 1);
}

// ---- fonts ----

struct FcConfigDeleter {
    // Gives up one reference. Fontconfig frees the configuration when the last one goes, so
    // another holder, such as a Pango font map, can outlive this pointer.
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using ConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;

// Starts from an empty configuration instead of the machine's default one, so the fonts found
// depend on what the packaged fonts.conf names. Returns null if the file does not load or the font
// list cannot be built.
ConfigPtr packagedFontConfig()
{
    ConfigPtr config(FcConfigCreate());
    const std::string file = (packageDir() / "res" / "fonts" / "fonts.conf").string();
    // Passing FcTrue makes a missing file count as a failure. Parsing only records the directories
    // and rules, and FcConfigBuildFonts then scans for the fonts, so this order matters.
    if (!FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue)
        || !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

// Returns the family of the best-ranked font for the request or, when mustCover is not 0, of the
// best-ranked one that has that character. The result is empty when no font qualifies.
std::string resolvedFamily(FcConfig* config, const std::string& family, FcChar32 mustCover = 0)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The configuration's aliases are applied first, then the defaults fill in what is still
    // unset. Without these two steps the sort would see the bare requested name and miss the rules
    // being tested.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // Trimming drops fonts that add no characters to those ranked before them. The first font with
    // a given character does add it, so the one sought below is never trimmed away.
    FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    std::string found;
    for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
        FcCharSet* chars = nullptr;
        if (mustCover && (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch
                             || !FcCharSetHasChar(chars, mustCover)))
            continue;
        FcChar8* name = nullptr;
        // The name belongs to the pattern, so it is copied into a string before the set is
        // destroyed. Index 0 takes the first of the names a font may carry.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
            found = reinterpret_cast<const char*>(name);
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return found;
}

TEST(Fonts, TheFamiliesTheAppNamesResolveToThePackagedAndDebianFaces)
{
    ConfigPtr config = packagedFontConfig();
    ASSERT_TRUE(config) << "fonts.conf does not load";
    struct Case {
        const char* asked;
        FcChar32 glyph;
        const char* expected;
    };
    // The rows with 'A' test which face replaces the family asked for. Those with the Chinese
    // character test which face steps in when the replacement lacks it, so Arial and Times New
    // Roman each appear twice with different answers.
    const Case cases[] = {
        { "Arial", 'A', "Liberation Sans" },
        { "Times New Roman", 'A', "Liberation Serif" },
        { "黑体", 0x4E2D, "WenQuanYi Micro Hei" },
        { "Font3", 0x4E2D, "WenQuanYi Micro Hei" },
        { "Arial", 0x4E2D, "WenQuanYi Micro Hei" },            // Chinese in an Arial field
        { "Times New Roman", 0x4E2D, "WenQuanYi Micro Hei" },
        { "SomeUnknownFamily", 0x4E2D, "WenQuanYi Micro Hei" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asked) + " for U+" + std::to_string(c.glyph));
        EXPECT_EQ(resolvedFamily(config.get(), c.asked, c.glyph), c.expected);
    }
}

TEST(Fonts, Font3IsAWholeCopyOfTheCaptionFace)
{
    const fs::path copy = packageDir() / "res" / "fonts" / "Font3.ttc";
    // This font must be installed on the machine that runs the test, because file_size throws for
    // a path that does not exist.
    const fs::path original = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(fs::file_size(copy), fs::file_size(original));
    // Reads the first face straight from the copied file, without any font configuration, so no
    // other installed font can supply the characters. Only the file sizes are compared above,
    // which makes this the check of the contents.
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(copy.c_str()), 0, nullptr, nullptr);
    ASSERT_NE(face, nullptr);
    FcCharSet* chars = nullptr;
    ASSERT_EQ(FcPatternGetCharSet(face, FC_CHARSET, 0, &chars), FcResultMatch);
    for (FcChar32 c : { 0x4F60u, 0x597Du, 0x8868u, 0x60C5u, 0x41u })  // 你 好 表 情 A
        EXPECT_TRUE(FcCharSetHasChar(chars, c)) << "missing U+" << std::hex << c;
    // The character set belongs to this pattern, so the pattern may be released only after the
    // last lookup.
    FcPatternDestroy(face);
}

TEST(AppIcon, IsA144PixelSquarePicture)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png((packageDir() / "icons" / "144.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 144);
    EXPECT_EQ(cairo_image_surface_get_height(s), 144);
    cairo_surface_destroy(s);
}

// ---- the sheet ----

class SheetPainter {
public:
    // Uses the packaged fonts, so the sheet shows text in the faces that the font tests check. If
    // the configuration does not load, the font map keeps its default one and the sheet can still
    // be drawn.
    SheetPainter()
    {
        FcConfig* config = packagedFontConfig().release();
        // The FreeType kind is asked for by name because only a fontconfig-based map can take the
        // configuration set below.
        fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (config) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
            // The font map holds its own reference, so the one released from the smart pointer is
            // given back here.
            FcConfigDestroy(config);
        }
    }
    ~SheetPainter()
    {
        // A picture that failed to load is stored as null, which cairo_surface_destroy accepts and
        // ignores.
        for (auto& [src, surface] : pictures_)
            cairo_surface_destroy(surface);
        g_object_unref(fontMap_);
    }
    // A copy would share the same surfaces and font map, and both destructors would release them.
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    // Draws one frame with its registration point at the current origin.
    void paint(cairo_t* cr, const json& symbol, int frame, int depth = 0)
    {
        // The same depth limit as in drawnBounds, so nothing is painted from a level that was not
        // measured. The frame number is not checked, so callers must pass a valid one; the nested
        // call clamps its own.
        if (depth > 8)
            return;
        for (const json& layer : symbol["frames"][frame - 1]["layers"]) {
            const std::string kind = layer.value("kind", "");
            const double x = layer.value("x", 0.0), y = layer.value("y", 0.0);
            if (kind == "bitmap") {
                if (cairo_surface_t* pic = picture(layer.value("src", ""))) {
                    cairo_set_source_surface(cr, pic, x, y);
                    cairo_paint(cr);
                }
            } else if (kind == "symbol") {
                if (const json* child = findSymbol(layer.value("symbol", ""))) {
                    // The saved state confines the shift to this child, so the next layer is again
                    // placed from the parent's registration point.
                    cairo_save(cr);
                    cairo_translate(cr, x, y);
                    paint(cr, *child, std::clamp(layer.value("frame", 1), 1, frameCount(*child)), depth + 1);
                    cairo_restore(cr);
                }
            } else if (kind == "text") {
                paintText(cr, layer);
            } else if (kind == "rect") {
                // Takes a colour written as # and six hex digits: "#ff8000" becomes 0xff8000,
                // which the shifts below split into 255, 128 and 0. Shifting binds tighter than &,
                // so no parentheses are needed.
                const unsigned rgb = std::stoul(layer.value("color", "#000000").substr(1), nullptr, 16);
                cairo_rectangle(cr, x, y, layer.value("w", 0.0), layer.value("h", 0.0));
                cairo_set_source_rgba(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0,
                    layer.value("alpha", 1.0));
                cairo_fill(cr);
            }
        }
    }

    void label(cairo_t* cr, const std::string& text, double x, double y, double w)
    {
        PangoLayout* layout = layoutFor(cr, "Liberation Sans", 13, false);
        pango_layout_set_text(layout, text.c_str(), -1);
        // Pango counts in units of 1/PANGO_SCALE. Both the ellipsis and the centring work within
        // this width, so without it a long name would run into the next cell.
        pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        cairo_move_to(cr, x, y);
        cairo_set_source_rgb(cr, 0.25, 0.24, 0.3);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }

private:
    // Loads each file at most once, since many frames share pictures. Failures are cached as null
    // too, so a bad file is not tried again. The surface stays owned by the cache, and callers
    // must not destroy it.
    cairo_surface_t* picture(const std::string& src)
    {
        auto it = pictures_.find(src);
        if (it == pictures_.end()) {
            cairo_surface_t* s = cairo_image_surface_create_from_png((symbolsDir() / src).c_str());
            if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(s);
                s = nullptr;
            }
            it = pictures_.emplace(src, s).first;
        }
        return it->second;
    }

    // The caller owns the returned layout and must unref it. The layout keeps its own reference to
    // the context and its own copy of the font description, so both are released here.
    PangoLayout* layoutFor(cairo_t* cr, const std::string& family, double size, bool bold)
    {
        PangoContext* context = pango_font_map_create_context(fontMap_);
        // Passes the drawing's current transformation on to Pango, so text is laid out for the
        // scale at which the frame is painted.
        pango_cairo_update_context(cr, context);
        PangoLayout* layout = pango_layout_new(context);
        g_object_unref(context);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, family.c_str());
        // An absolute size is measured in drawing units instead of points, so the manifest's text
        // sizes match its coordinates whatever the font resolution.
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
        pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        return layout;
    }

    // A text field shows its default text; an empty field is outlined with its name so the
    // sheet shows where the app will write.
    void paintText(cairo_t* cr, const json& layer)
    {
        const double x = layer.value("x", 0.0), y = layer.value("y", 0.0);
        const double w = layer.value("w", 0.0), h = layer.value("h", 0.0);
        std::string text = layer.value("text", "");
        const bool placeholder = text.empty();
        if (placeholder) {
            const double dash[] = { 4, 3 };
            cairo_save(cr);
            cairo_set_dash(cr, dash, 2, 0);
            cairo_set_line_width(cr, 1);
            // A line one unit wide is centred on its path, so the half-unit inset makes it fill
            // whole pixels at full scale. For x = 10 and w = 100 the sides run at 10.5 and 109.5
            // and cover 10-11 and 109-110, within the field.
            cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
            cairo_set_source_rgba(cr, 0.3, 0.3, 0.9, 0.7);
            cairo_stroke(cr);
            cairo_restore(cr);
            text = layer.value("name", "");
        }
        // The placeholder name is drawn at a fixed size of 12, so that it stays readable whatever
        // size the field itself asks for.
        PangoLayout* layout = layoutFor(cr, layer.value("font", "Arial"), placeholder ? 12 : layer.value("size", 12.0),
            layer.value("bold", false));
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
        const std::string align = layer.value("align", "left");
        pango_layout_set_alignment(layout,
            align == "center" ? PANGO_ALIGN_CENTER : align == "right" ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        const unsigned rgb = std::stoul(layer.value("color", "#000000").substr(1), nullptr, 16);
        cairo_move_to(cr, x + 2, y + 2);
        if (placeholder)
            cairo_set_source_rgba(cr, 0.3, 0.3, 0.9, 0.8);
        else
            cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }

    PangoFontMap* fontMap_ = nullptr;
    // Keyed by the source path in the manifest. The destructor releases the surfaces, and a null
    // entry marks a file that did not load.
    std::map<std::string, cairo_surface_t*> pictures_;
};

// The environment variable takes priority over the directory set at build time. A variable that is
// set but empty counts as not set.
fs::path artifactsDir()
{
    const char* env = std::getenv("TOVIRA_TEST_ARTIFACTS");
    return env && *env ? fs::path(env) : fs::path(tovira::build::kTestArtifactsDir);
}

// Leaves a picture for people to look at and also fails when a frame has no visible art. Frames
// are painted with the same layer rules that drawnBounds measures, so the measured box decides
// scale and placement.
TEST(SymbolSheet, LaysOutEveryFrameOfEverySymbolAndEachShowsArt)
{
    ASSERT_TRUE(manifest().is_object());
    struct Cell {
        std::string name;
        int frame;
    };
    std::vector<Cell> cells;
    for (const auto& [name, symbol] : manifest()["symbols"].items())
        for (int f = 1; f <= frameCount(symbol); ++f)
            cells.push_back({ name, f });
    ASSERT_FALSE(cells.empty());

    constexpr int columns = 10, cellW = 200, cellH = 206, art = 176;
    // Rounds up, so a part-filled last row gets its space: 41 cells need (41 + 9) / 10 = 5 rows,
    // and 40 need 4.
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * cellW, rows * cellH);
    cairo_t* cr = cairo_create(sheet);
    // A soft checkerboard shows which parts of the art are transparent.
    for (int y = 0; y < rows * cellH; y += 16)
        for (int x = 0; x < columns * cellW; x += 16) {
            // Neighbouring squares differ by one in the sum: (16, 0) gives 1 and is dark, (16, 16)
            // gives 2 and is light.
            const bool dark = ((x + y) / 16) % 2;
            cairo_rectangle(cr, x, y, 16, 16);
            cairo_set_source_rgb(cr, dark ? 0.74 : 0.8, dark ? 0.74 : 0.8, dark ? 0.78 : 0.84);
            cairo_fill(cr);
        }

    SheetPainter painter;
    std::vector<std::string> blank;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        // The lookup cannot fail, because the cell names were taken from this same manifest.
        const json& s = *findSymbol(c.name);
        const Box b = drawnBounds(s, c.frame);
        // Art is shrunk to fit but never enlarged: a frame 352 wide gets a scale of 0.5, and one
        // 50 wide stays at 1.
        const double scale = b.empty() ? 1 : std::min(1.0, art / std::max(b.w(), b.h()));
        // Cells fill row by row. Cell 23 is in column 3 of row 2, at (600, 412).
        const double cx = (i % columns) * cellW, cy = (i / columns) * cellH;

        // Each frame is drawn alone first so an empty one is caught, then onto the sheet.
        cairo_surface_t* one = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art, art);
        cairo_t* oc = cairo_create(one);
        // Cairo applies the last transformation to the art first, so these calls read from bottom
        // to top: move the art's corner to zero, scale, then centre. For an empty box w() is -2e9,
        // and the shifts come to (176 + 2e9) / 2 - 1e9 = 88, which puts the registration point in
        // the middle.
        cairo_translate(oc, (art - b.w() * scale) / 2, (art - b.h() * scale) / 2);
        cairo_scale(oc, scale, scale);
        cairo_translate(oc, -b.x0, -b.y0);
        painter.paint(oc, s, c.frame);
        cairo_destroy(oc);
        // Pending drawing must be finished before the pixels are read directly from memory.
        cairo_surface_flush(one);
        int visible = 0;
        const unsigned char* px = cairo_image_surface_get_data(one);
        const int stride = cairo_image_surface_get_stride(one);
        for (int y = 0; y < art; ++y)
            for (int x = 0; x < art; ++x)
                visible += px[y * stride + x * 4 + 3] > 24;
        // Fewer than 40 pixels with an alpha above 24 count as blank, so a few stray or very faint
        // pixels do not pass as art.
        if (visible < 40)
            blank.push_back(c.name + " frame " + std::to_string(c.frame));

        // The 200-wide cell leaves 12 units on each side of the 176-wide art. The label starts at
        // 184 and has the remaining 22 of the cell's height.
        cairo_set_source_surface(cr, one, cx + (cellW - art) / 2.0, cy + 4);
        cairo_paint(cr);
        cairo_surface_destroy(one);
        painter.label(cr, c.name + (frameCount(s) > 1 ? " #" + std::to_string(c.frame) : ""), cx + 4, cy + art + 8, cellW - 8);
    }
    cairo_destroy(cr);

    fs::create_directories(artifactsDir());
    const fs::path out = artifactsDir() / "symbols.png";
    EXPECT_EQ(cairo_surface_write_to_png(sheet, out.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(sheet);
    // Checked after the sheet is written, so the picture is there to look at even when some frames
    // are blank.
    EXPECT_TRUE(blank.empty()) << "frames without visible art, first: " << (blank.empty() ? "" : blank.front());
}

}  // namespace

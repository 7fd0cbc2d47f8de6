// Rendering the 2D stage against the same scene drawn straight with cairo in one
// pass, and the cost of a frame where nothing changed. Prints the ratios.
#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/FontSetup.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <numbers>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kBoxes = 240;
constexpr int kBitmaps = 40;
constexpr int kTexts = 40;

// Both benchmarks draw from this list, so the stage and cairo paint the same geometry; color is
// 0xRRGGBB and the opacity travels apart from it.
struct BoxSpec {
    double x, y, w, h;
    std::uint32_t color;
    double alpha;
};

std::vector<BoxSpec> boxes()
{
    std::vector<BoxSpec> v;
    // Remainders scatter the boxes in a repeatable way. For i = 13: x = 689 % 600 = 89, y = 1261 %
    // 920 = 341, size 43 x 33, color 0x102030 * 7 = 0x70E150 and alpha 0.8. The factor stops at 7,
    // which keeps the product within 24 bits.
    for (int i = 0; i < kBoxes; ++i)
        v.push_back({double((i * 53) % 600), double((i * 97) % 920), 30.0 + i % 40, 20.0 + i % 30,
                     0x102030u * static_cast<std::uint32_t>(i % 7 + 1), 0.5 + (i % 5) * 0.1});
    return v;
}

std::shared_ptr<rt::BitmapData> picture()
{
    auto b = std::make_shared<rt::BitmapData>(64, 64, true, 0x80FF8800);
    b->fillRect({16, 16, 32, 32}, 0xFF0088FF);
    return b;
}

// Mixes Chinese and Latin text so layout has to handle two scripts, and the number makes each
// string different.
std::string label(int i) { return "标签 Label " + std::to_string(i); }

// The loop is built from the clock and the stage from the loop, so the members must stay declared
// in this order.
struct StageScene {
    rt::ManualClock clock;
    rt::Loop loop{clock};
    std::shared_ptr<rt::Stage> stage = std::make_shared<rt::Stage>(loop);
    std::shared_ptr<rt::Sprite> mover;

    StageScene()
    {
        for (const BoxSpec& b : boxes()) {
            auto s = std::make_shared<rt::Sprite>();
            s->setX(b.x);
            s->setY(b.y);
            s->graphics().beginFill(b.color, b.alpha);
            s->graphics().drawRoundRect(0, 0, b.w, b.h, 10, 10);
            stage->addChild(s);
            // Overwritten on each pass, so it ends as the last box added, which starts at x = 67.
            mover = s;
        }
        auto pic = picture();
        for (int i = 0; i < kBitmaps; ++i) {
            auto bmp = std::make_shared<rt::Bitmap>(pic, rt::Smoothing::Yes);
            bmp->setX((i * 71) % 580);
            bmp->setY((i * 131) % 900);
            stage->addChild(bmp);
        }
        for (int i = 0; i < kTexts; ++i) {
            auto t = std::make_shared<rt::TextField>();
            t->setDefaultTextFormat({.font = "Arial", .size = 24, .color = 0x222222});
            t->setAutoSize(rt::AutoSize::Left);
            t->setText(label(i));
            t->setX((i * 37) % 500);
            t->setY((i * 23) % 940);
            stage->addChild(t);
        }
        // Paints once before any timing starts. Without it the first iteration of the unchanged
        // benchmark would be a full paint.
        stage->render();
    }
};

void BM_StageRenderBusy(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count;
    // scene and x are local, so each call starts from a freshly rendered stage.
    StageScene scene;
    double x = 0;
    for (auto _ : state) {
        scene.mover->setX(x += 1);  // one change: the stage repaints
        benchmark::DoNotOptimize(scene.stage->render());
    }
}

void BM_StageRenderUnchanged(benchmark::State& state)
{
    StageScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.stage->render());
}

void BM_CairoOnePassBusy(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 960);
    const auto specs = boxes();
    auto pic = picture();
    std::vector<PangoLayout*> layouts;
    for (int i = 0; i < kTexts; ++i) {
        PangoLayout* l = pango_layout_new(rt::FontSetup::context());
        PangoFontDescription* d = pango_font_description_from_string("Liberation Sans");
        // An absolute size is in device units times PANGO_SCALE, so this asks for 24 pixels, the
        // size the stage's text fields use, and not 24 points.
        pango_font_description_set_absolute_size(d, 24 * PANGO_SCALE);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        const std::string s = label(i);
        // The length is in bytes, not characters, which matters for the Chinese part. Pango copies
        // the text, so s may die at the end of the pass.
        pango_layout_set_text(l, s.data(), static_cast<int>(s.size()));
        layouts.push_back(l);
    }
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        // The surface is reused, so the last frame must be wiped or translucent boxes would build
        // up; OVER is then restored for normal blending.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (const BoxSpec& b : specs) {
            cairo_new_path(cr);
            // Half of the 10 passed to drawRoundRect in the stage scene.
            const double r = 5;
            cairo_new_sub_path(cr);
            cairo_arc(cr, b.x + b.w - r, b.y + r, r, -kPi / 2, 0);
            cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, kPi / 2);
            cairo_arc(cr, b.x + r, b.y + b.h - r, r, kPi / 2, kPi);
            cairo_arc(cr, b.x + r, b.y + r, r, kPi, 3 * kPi / 2);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, ((b.color >> 16) & 255) / 255.0, ((b.color >> 8) & 255) / 255.0,
                                  (b.color & 255) / 255.0, b.alpha);
            cairo_fill(cr);
        }
        for (int i = 0; i < kBitmaps; ++i) {
            cairo_set_source_surface(cr, pic->surface(), (i * 71) % 580, (i * 131) % 900);
            cairo_paint(cr);
        }
        cairo_set_source_rgb(cr, 0x22 / 255.0, 0x22 / 255.0, 0x22 / 255.0);
        for (int i = 0; i < kTexts; ++i) {
            cairo_move_to(cr, (i * 37) % 500 + 2, (i * 23) % 940 + 2);
            pango_cairo_show_layout(cr, layouts[static_cast<std::size_t>(i)]);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    for (PangoLayout* l : layouts)
        g_object_unref(l);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_StageRenderBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoOnePassBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRenderUnchanged)->Unit(benchmark::kMicrosecond);

// Console output plus the real time per iteration of each benchmark, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs are stored, not aggregates such as means. The accumulated time is in
    // seconds: 0.5 s over 1000 iterations is stored as 500000 ns.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ns[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations) * 1e9;
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ns = reporter.ns;
    // A benchmark left out by a command line filter gives 0, and the checks below then skip the
    // ratios that need it.
    auto get = [&](const char* n) {
        auto it = ns.find(n);
        return it == ns.end() ? 0.0 : it->second;
    };
    const double stage = get("BM_StageRenderBusy"), cairo = get("BM_CairoOnePassBusy"),
                 idle = get("BM_StageRenderUnchanged");
    if (stage > 0 && cairo > 0)
        std::printf("ratio stage render / straight cairo: %.2f\n", stage / cairo);
    if (idle > 0 && stage > 0)
        std::printf("ratio unchanged frame / full render: %.5f (%.3f us per unchanged frame)\n", idle / stage,
                    idle / 1000);
    benchmark::Shutdown();
    return 0;
}

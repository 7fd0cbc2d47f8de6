// The sticker encoder side by side with ffmpeg and ImageMagick, on the same
// frames: the real avatar rendered headless from the package and captured by
// the app's GIF renderer (scaled into the sticker size, the main screen's
// caption "你好Tovira" and the logo on top) through a recording encoder.
// Reports time, size and quality per frame set in Markdown and JSON.
//
//   build/bench/media/bench_gif [--out DIR] [--runs N] [--check] [--sets S1,S2]
//
// --check exits 1 when a gate fails: time at N threads <= 150 ms and at most
// 1/15 of ffmpeg's default pipeline (40 ms for S2), at one thread <= 120 ms,
// in-house luma SSIM mean >= 0.994 and min >= 0.99, size <= ffmpeg's default
// output, the same bytes at 1, 4 and N threads. A missing peer is reported as
// such.
#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/convert/RenderToGif.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/Textures.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "tests/runtime/io/LoopPump.h"
#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/device/Extensions.h"
#include "runtime/device/GifEncoderExtension.h"
#include "runtime/display/Stage.h"
#include "runtime/symbols/SymbolLibrary.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/FontSetup.h"
#include "runtime/display/TextField.h"
#include "runtime/gpu/GlContext.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/media/GifDecoder.h"
#include "runtime/media/GifEncoder.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"

#include <tovira/BuildConfig.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tovira;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One capture job: the screen to lay the app out for, the sex letter and motion that pick the
// avatar's resources, and the frame count expected. A different count only causes a warning.
struct FrameSet {
    std::string name;
    int screenW, screenH;
    std::string sex, motion;
    int frames;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Returns stdout and stderr together, because ffmpeg logs its SSIM result to stderr. The exit
// status is dropped and a failed popen gives an empty string, so callers can judge only by the
// text or by the files produced.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buf;
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
            out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A file that cannot be opened gives an empty vector, so a peer that wrote nothing shows up as 0
// bytes.
std::vector<std::uint8_t> readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The encoder the capture hands its frames to: it keeps them.
class FrameRecorder final : public rt::GifEncoderExtension {
public:
    // Holds a reference, so the vector must outlive the recorder; Renderer passes its own
    // captured_.
    explicit FrameRecorder(std::vector<std::shared_ptr<rt::BitmapData>>& frames) : frames_(frames) {}
    void create() override { frames_.clear(); }
    void setDelay(int) override {}
    void setRepeat(int) override {}
    // A deep copy keeps this frame's pixels even if the caller draws the next frame into the same
    // bitmap.
    void addFrame(const rt::BitmapData& frame) override { frames_.push_back(frame.clone()); }
    // Nothing is encoded during the capture; the timed encoders work later on the recorded frames.
    std::vector<std::uint8_t> finish() override { return {}; }

private:
    std::vector<std::shared_ptr<rt::BitmapData>>& frames_;
};

// Links the two ends of the capture: Renderer registers its recorder under this id, and
// RenderToGif is given the same id.
constexpr const char* kRecorderId = "bench.frameRecorder";

// Loads the avatar as the app does, puts the caption on the main screen and lets
// the GIF renderer capture one loop of the motion: one drawing per update.
class Renderer {
public:
    // The registered factory captures this and hands each recorder a reference to captured_, so
    // the Renderer must stay at the same address while it is registered. The GL context is made
    // current on the calling thread, where render() must then run too.
    explicit Renderer(const fs::path& package)
        : package_(package),
          recorder_(rt::Extensions::add<rt::GifEncoderExtension>(
              kRecorderId, [this] { return std::make_shared<FrameRecorder>(captured_); }))
    {
        std::string why;
        context_ = rt::GlContext::createHeadless(&why);
        if (!context_)
            throw std::runtime_error("no headless GL context: " + why);
        context_->makeCurrent();
        rt::FontSetup::usePackage(package);
    }

    // Fills the App globals for one set, loads the avatar, captures the motion and clears the
    // globals again, so sets can run one after another in one process. It throws when the art, the
    // avatar or the capture does not complete, and main records that as the set's error.
    std::vector<std::shared_ptr<rt::BitmapData>> render(const FrameSet& set)
    {
        App::reset();
        Settings settings = Settings::defaults();
        settings.packageDir = package_;
        App::configure(settings);
        App::loop = &loop_;
        App::files = std::make_shared<rt::FileIO>(loop_);
        App::paths = std::make_shared<rt::Paths>(package_, package_, package_);
        std::string why;
        App::symbols = rt::SymbolLibrary::fromPackage(package_, &why);
        if (!App::symbols)
            throw std::runtime_error("no interface art: " + why);
        rt::FontSetup::registerFont("Font3", package_ / "res/fonts/Font3.ttc");
        auto stage = std::make_shared<rt::Stage>(loop_);
        stage->setScreenSize(set.screenW, set.screenH);
        App::stage = stage.get();
        // The design size stays 640 x 960 for every set; only the scale and offsets from fitScreen
        // change with the screen.
        GameView::game_width = 640;
        GameView::game_height = 960;
        const GameView::ScreenFit fit = GameView::fitScreen(set.screenW, set.screenH, 640, 960);
        App::SCENE_SCALE = fit.scale;
        App::OFFSETX = fit.offsetX;
        App::OFFSETY = fit.offsetY;
        App::SCENE_WIDTH = set.screenW;
        App::SCENE_HEIGHT = set.screenH;
        // The 3D view takes the full width and three quarters of the height, cut to a whole
        // number: 960 gives 720, 1920 gives 1440 and 2340 gives 1755.
        const int vw = set.screenW, vh = int(set.screenH * 0.75);
        App::scene = std::make_shared<rt::Scene>();
        App::scene->registerReader(std::make_shared<rt::GlbReader>());
        App::scene->setViewport({0, 0, vw, vh});
        App::scene->setClearColor(glm::vec3(250, 216, 233) / 255.0f);
        App::mc_tex = Textures::fromPackage();

        // The sex letter is the prefix of the resource names: "w" gives "wface_0001", and with the
        // motion "mocy_a000" it gives "wmocy_a000".
        const std::string& s = set.sex;
        App::sex = s;
        App::me_info = std::make_shared<RoleVO>();
        RoleVO& d = *App::me_info;
        d.sex = s;
        d.face = s + "face_0001";
        d.hair = s + "hair_0001";
        d.suit = s + "suit_0000";
        d.yifu = d.kuzi = "0";
        d.shoe = s + "shoe_0000";
        d.glasses = s + "glasses_0000";
        d.motion = s + set.motion;
        d.realFace = "";
        d.defaultfaceTexture = s + "face_jm1";
        auto avatar = std::make_shared<AvatarLoad>();
        bool complete = false;
        // Connected before start() so the event cannot be missed. The handler writes to the local
        // flag, and the scoped connection ends with this function.
        rt::ScopedConnection c = avatar->on(LoadEvent::LOAD_COMPLETE, [&](rt::Event&) { complete = true; });
        avatar->start(d);
        // The loader is tested for null first, as it may not exist yet when the condition is first
        // checked. The wait gives up after 120 seconds.
        if (!rt::test::pumpUntil(loop_, [&] { return App::loader && App::loader->totalFiles() == 0; },
                                 std::chrono::seconds(120)))
            throw std::runtime_error("the avatar did not load for " + set.name);
        // The clock moves only by hand here, so the enter delay is stepped over and its timer run
        // at once instead of being waited for. LOAD_COMPLETE must have arrived by the time
        // runDueTimers returns.
        clock_.advance(AvatarLoad::kEnterDelayMs);
        loop_.runDueTimers();
        if (!complete)
            throw std::runtime_error("the avatar did not enter for " + set.name);

        MainView::addMainUI();
        MainView::uiMain()->addTxt("你好Tovira");
        // Gives the capture an empty vector to start from, since an earlier set moved its contents
        // away.
        captured_.clear();
        {
            // The inner block destroys the capture before the views and App objects below are torn
            // down.
            RenderToGif capture(kRecorderId);
            capture.startRender();
            // Each pass advances the scene, draws it if needed and runs the posted work. The guard
            // ends the loop after 1000 passes, far above the 48 frames of the longest set, so a
            // stuck capture becomes an error and not a hang.
            for (int guard = 0; capture.busy() && guard < 1000; ++guard) {
                App::scene->tick();
                App::scene->drawIfNeeded();
                loop_.runPosted();
            }
            if (capture.busy())
                throw std::runtime_error("the capture did not end for " + set.name);
        }
        std::vector<std::shared_ptr<rt::BitmapData>> frames = std::move(captured_);
        if (int(frames.size()) != set.frames)
            std::cerr << "bench_gif: " << set.name << ": " << frames.size() << " frames captured, " << set.frames
                      << " expected\n";
        // The views and the avatar go first, while the loader, files, symbols and loop they may
        // use are still there; only then are those released and the loop pointer cleared.
        MainView::reset();
        avatar.reset();
        App::loader.reset();
        App::files.reset();
        App::paths.reset();
        App::symbols.reset();
        App::loop = nullptr;
        App::reset();
        // A raw pointer to the stage owned by this function, so it has to be cleared before the
        // return destroys the stage.
        App::stage = nullptr;
        return frames;
    }

private:
    fs::path package_;
    std::vector<std::shared_ptr<rt::BitmapData>> captured_;
    // Declared after captured_ and so destroyed before it, which means the factory is gone before
    // the vector it refers to.
    rt::Extensions::Registration recorder_;
    std::unique_ptr<rt::GlContext> context_;
    // Must come before loop_, which is built from it. Both are kept across sets, so the time runs
    // on and does not restart at zero.
    rt::ManualClock clock_;
    rt::Loop loop_{clock_};
};

// In-house luma SSIM: BT.601 Y, 11 x 11 Gaussian (sigma 1.5), valid window.
double ssim(const rt::Image& a, const rt::Image& b)
{
    // The size is taken from a alone, so b must match it; measure() checks that before calling.
    // Both sides need at least 11 pixels for one window to fit.
    const int w = a.width, h = a.height;
    auto luma = [](const rt::Image& im) {
        std::vector<double> y(std::size_t(im.width) * std::size_t(im.height));
        for (int i = 0; i < im.width * im.height; ++i) {
            const std::uint8_t* p = im.rgba.data() + std::size_t(i) * 4;
            y[std::size_t(i)] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
        return y;
    };
    const auto ya = luma(a), yb = luma(b);
    std::array<double, 11> g{};
    double gs = 0;
    for (int i = 0; i < 11; ++i) {
        // The centre weight is 1 and the outermost about 0.004 before scaling. Dividing by the sum
        // makes the weights add up to 1, so a flat area keeps its value after the blur.
        g[std::size_t(i)] = std::exp(-((i - 5) * (i - 5)) / (2 * 1.5 * 1.5));
        gs += g[std::size_t(i)];
    }
    for (double& v : g)
        v /= gs;
    // Separable filtering of the five moments.
    auto blur = [&](const std::vector<double>& src) {
        // Filtering rows and then columns costs 11 + 11 products per pixel instead of 121. Only
        // whole windows count, so each side loses 10 pixels: a 320 x 426 picture gives a 310 x 416
        // map.
        std::vector<double> tmp(std::size_t(w - 10) * std::size_t(h)), out(std::size_t(w - 10) * std::size_t(h - 10));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - 10; ++x) {
                double s = 0;
                for (int k = 0; k < 11; ++k)
                    s += g[std::size_t(k)] * src[std::size_t(y) * std::size_t(w) + std::size_t(x + k)];
                tmp[std::size_t(y) * std::size_t(w - 10) + std::size_t(x)] = s;
            }
        for (int y = 0; y < h - 10; ++y)
            for (int x = 0; x < w - 10; ++x) {
                double s = 0;
                for (int k = 0; k < 11; ++k)
                    s += g[std::size_t(k)] * tmp[std::size_t(y + k) * std::size_t(w - 10) + std::size_t(x)];
                out[std::size_t(y) * std::size_t(w - 10) + std::size_t(x)] = s;
            }
        return out;
    };
    std::vector<double> aa(ya.size()), bb(ya.size()), ab(ya.size());
    for (std::size_t i = 0; i < ya.size(); ++i) {
        aa[i] = ya[i] * ya[i];
        bb[i] = yb[i] * yb[i];
        ab[i] = ya[i] * yb[i];
    }
    const auto ma = blur(ya), mb = blur(yb), saa = blur(aa), sbb = blur(bb), sab = blur(ab);
    // The usual SSIM constants for 8-bit values, 6.5025 and 58.5225. They keep the division below
    // defined where both pictures are flat black.
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) {
        // Variance is the mean of the squares minus the square of the mean, and covariance follows
        // the same pattern. For identical pictures the numerator equals the denominator, so each
        // window scores 1.
        const double va = saa[i] - ma[i] * ma[i], vb = sbb[i] - mb[i] * mb[i], cov = sab[i] - ma[i] * mb[i];
        sum += ((2 * ma[i] * mb[i] + c1) * (2 * cov + c2)) / ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
    }
    return ma.empty() ? 1 : sum / double(ma.size());
}

// Works on R, G and B and skips alpha; b must be as large as a. Identical pictures would divide by
// zero, so they get a fixed 99. If every channel is off by 1, the mean square error is 1 and the
// result about 48.1 dB.
double psnr(const rt::Image& a, const rt::Image& b)
{
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            const double e = double(a.rgba[i + std::size_t(c)]) - double(b.rgba[i + std::size_t(c)]);
            se += e * e;
            ++n;
        }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// The defaults describe a GIF that could not be read: decoded is false, loop is -1 and the scores
// are 0. ffmpegSsim stays empty when ffmpeg is missing or gives no figure, which the reports keep
// apart from a score of 0.
struct Quality {
    bool decoded = false;
    int frames = 0;
    int loop = -1;
    bool delays14 = false;
    double ssimMean = 0, ssimMin = 0, psnrMean = 0;
    std::optional<double> ffmpegSsim;
    std::string error;
};

// Decodes a GIF and compares the picture shown at each source frame's time
// (14 cs apart) with that source frame: a peer may merge or drop frames.
Quality measure(const std::vector<std::uint8_t>& gif, const std::vector<rt::Image>& sources)
{
    Quality q;
    std::vector<rt::Image> shown;
    std::vector<int> delays;
    auto info = rt::decodeGif(gif, [&](const rt::Image& canvas, int delay) {
        // The canvas is const, so it is copied. Fully transparent pixels become black because
        // ssim() and psnr() ignore alpha and would otherwise score whatever colour was left
        // underneath.
        rt::Image opaque = canvas;
        for (std::size_t i = 0; i < opaque.rgba.size(); i += 4)
            if (opaque.rgba[i + 3] == 0)
                opaque.rgba[i] = opaque.rgba[i + 1] = opaque.rgba[i + 2] = 0;
        shown.push_back(std::move(opaque));
        delays.push_back(delay);
    });
    if (!info.ok()) {
        q.error = info.error().message;
        return q;
    }
    q.decoded = true;
    q.frames = info.value().frames;
    q.loop = info.value().loopCount;
    q.delays14 = std::all_of(delays.begin(), delays.end(), [](int d) { return d == 14; });
    // Turns delays into start times in centiseconds: delays of 14, 28 and 14 start at 0, 14 and
    // 42.
    std::vector<int> start(delays.size(), 0);
    for (std::size_t i = 1; i < delays.size(); ++i)
        start[i] = start[i - 1] + delays[i - 1];
    double sum = 0, minimum = 1, ps = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const int t = int(i) * 14;
        // Finds the last frame that has started by time t. With starts 0, 14 and 42, source 2 at t
        // = 28 is compared with frame 1, which is still on screen. After the last start the final
        // frame is used for all remaining sources.
        std::size_t k = 0;
        while (k + 1 < start.size() && start[k + 1] <= t)
            ++k;
        // The empty test must come first, since k is 0 even when no frame was decoded. One
        // mismatch ends the measurement and leaves the means at 0.
        if (shown.empty() || shown[k].width != sources[i].width || shown[k].height != sources[i].height) {
            q.error = "size differs";
            return q;
        }
        const double s = ssim(sources[i], shown[k]);
        sum += s;
        minimum = std::min(minimum, s);
        ps += psnr(sources[i], shown[k]);
    }
    q.ssimMean = sum / double(sources.size());
    q.ssimMin = minimum;
    q.psnrMean = ps / double(sources.size());
    return q;
}

std::optional<double> ffmpegSsim(const fs::path& gif, const fs::path& dir)
{
    // The PNG sequence has no timing of its own, so it is read at 100/14 frames per second, which
    // is 14 cs per picture like the GIF.
    const std::string out = run("ffmpeg -v info -nostats -i '" + gif.string() + "' -framerate 100/14 -i '" +
                                (dir / "f%03d.png").string() + "' -lavfi ssim -f null -");
    // The summary holds the overall score after "All:". The last match is taken, 4 skips the
    // label, and stod stops at the first character after the number. No match means ffmpeg failed,
    // and the score stays empty.
    const auto at = out.rfind("All:");
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(out.substr(at + 4));
}

struct Timing {
    double min = 0, median = 0;
};

// Needs at least one run, or front() would read an empty vector; main raises --runs to 1. For an
// even count the upper middle value is the median: 5 runs use index 2, and so do 4.
template <class F>
Timing timeRuns(int runs, F&& once)
{
    once();  // warm-up, discarded
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        once();
        t.push_back(ms(Clock::now() - t0));
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

// Builds a new encoder on each call, so its setup is part of the measured time. The stride is
// passed because a row may take more bytes than its visible pixels. The delay of 14 and repeat of
// 0 match what the peers are given.
std::vector<std::uint8_t> encodeOurs(const std::vector<std::shared_ptr<rt::BitmapData>>& frames, int threads)
{
    rt::GifEncoder encoder(rt::GifEncoder::Options{threads, 0.5});
    encoder.setRepeat(0);
    for (const auto& f : frames)
        encoder.addFrame(reinterpret_cast<const std::uint32_t*>(f->data()), f->width(), f->height(),
                         std::size_t(f->stride()), 14);
    return encoder.finish();
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path out = fs::path(tovira::build::kPackageDir).parent_path() / "bench-media";
    int runs = 5;
    bool check = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--check")
            check = true;
        else if (a == "--sets" && i + 1 < argc)
            only = argv[++i];
        else {
            std::cerr << "usage: bench_gif [--out DIR] [--runs N] [--check] [--sets S1,S2,...]\n";
            // Exit code 2 marks wrong usage; 1 is for a missing package or, with --check, a failed
            // gate.
            return 2;
        }
    }
    const fs::path package = tovira::build::kPackageDir;
    if (!fs::exists(package / "Public")) {
        std::cerr << "bench_gif: no generated package in " << package << "\n";
        return 1;
    }
    fs::create_directories(out);

    // S1 and S2 differ only in screen size. Against S2, S3 changes the motion, S4 the sex and S5
    // the screen height, so a shift in the results can be traced to one cause.
    const std::vector<FrameSet> sets = {
        {"S1", 640, 960, "w", "mocy_a000", 48},
        {"S2", 1080, 1920, "w", "mocy_a000", 48},
        {"S3", 1080, 1920, "w", "mocy_a001", 40},
        {"S4", 1080, 1920, "m", "mocy_a000", 48},
        {"S5", 1080, 2340, "w", "mocy_a000", 48},
    };
    // Keeps N between 2 and 9: 8 hardware threads give 8, 32 give 9 and a single one gives 2. An
    // unknown count is reported as 0 and also gives 2.
    const int n = int(std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 8)) + 1;
    const bool hasFfmpeg = have("ffmpeg");
    const std::string im = "convert-im6.q16";
    std::string imVersion;
    if (have(im)) {
        imVersion = run(im + " -version");
        imVersion = imVersion.substr(0, imVersion.find('\n'));
        // Finding the command is not enough; its version line must also name ImageMagick, or the
        // peer is treated as missing.
        if (imVersion.find("ImageMagick") == std::string::npos)
            imVersion.clear();
    }

    nlohmann::json report;
    report["machine"] = {{"cpu", run("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2")},
                         {"hardware_threads", std::thread::hardware_concurrency()},
                         {"N", n}};
    report["ffmpeg"] = hasFfmpeg ? run("ffmpeg -version | head -1") : "peer missing";
    report["imagemagick"] = imVersion.empty() ? "peer missing" : imVersion;
    report["giflib"] = run("dpkg-query -W -f='${Version}' libgif7");
    // Turned off by a set that cannot be rendered or by a failed verdict, and never turned on
    // again.
    bool gatesOk = true;
    std::ostringstream md;
    md << "# GIF encoder against its peers\n\n";
    md << "Machine: " << report["machine"]["cpu"].get<std::string>() << " (" << std::thread::hardware_concurrency()
       << " threads; N = " << n << "). ffmpeg: " << report["ffmpeg"].get<std::string>()
       << "ImageMagick: " << report["imagemagick"].get<std::string>() << ". giflib " << report["giflib"].get<std::string>()
       << ".\n\nTimes are min / median of " << runs << " runs after one warm-up, in ms.\n\n";
    md << "| set | contender | time min | time median | bytes | SSIM mean | SSIM min | PSNR | ffmpeg SSIM | frames |\n";
    md << "|---|---|---|---|---|---|---|---|---|---|\n";

    Renderer renderer(package);
    for (const FrameSet& set : sets) {
        // The commas on both sides force a whole-name match: "S1,S3" becomes ",S1,S3,", which
        // contains ",S3," but would not match a set named "S".
        if (!only.empty() && ("," + only + ",").find("," + set.name + ",") == std::string::npos)
            continue;
        std::cerr << "bench_gif: rendering " << set.name << "\n";
        std::vector<std::shared_ptr<rt::BitmapData>> frames;
        try {
            frames = renderer.render(set);
        } catch (const std::exception& e) {
            // A set that fails is recorded in the report and the remaining sets still run.
            std::cerr << "bench_gif: " << set.name << ": " << e.what() << "\n";
            report["sets"][set.name]["error"] = e.what();
            gatesOk = false;
            continue;
        }
        const fs::path dir = out / set.name;
        // Old frames must go, because the peers pick up their input by file pattern. If 48
        // pictures were left from an earlier run and this one wrote 40, they would encode 8 stale
        // ones as well.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<rt::Image> sources;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            rt::Image image = frames[i]->toImage();
            char name[32];
            // Numbers start at 000 and are padded, which suits ffmpeg's f%03d.png pattern and
            // makes the shell's sorted f*.png list the frame order.
            std::snprintf(name, sizeof name, "f%03zu.png", i);
            const auto png = rt::encodePng(image);
            std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
            sources.push_back(std::move(image));
        }
        nlohmann::json js;
        js["frames"] = frames.size();
        js["size"] = {frames[0]->width(), frames[0]->height()};
        // Called after the timing is done, so writing and scoring the GIF do not count. The name
        // serves as file name, JSON key and table label, so it must be unique within a set to keep
        // earlier results.
        auto row = [&](const std::string& who, const Timing& t, const std::vector<std::uint8_t>& gif) {
            const fs::path file = dir / (who + ".gif");
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
            Quality q = measure(gif, sources);
            if (hasFfmpeg)
                q.ffmpegSsim = ffmpegSsim(file, dir);
            js["contenders"][who] = {{"min_ms", t.min},         {"median_ms", t.median},  {"bytes", gif.size()},
                                     {"ssim_mean", q.ssimMean}, {"ssim_min", q.ssimMin},  {"psnr", q.psnrMean},
                                     {"frames", q.frames},      {"loop", q.loop},         {"delays_14", q.delays14},
                                     {"ffmpeg_ssim", q.ffmpegSsim ? nlohmann::json(*q.ffmpegSsim) : nlohmann::json()},
                                     {"error", q.error}};
            char line[512];
            // The temporary string from to_string lives until the snprintf call is over, so the
            // pointer taken from it stays valid.
            std::snprintf(line, sizeof line, "| %s | %s | %.1f | %.1f | %zu | %.4f | %.4f | %.1f | %s | %d |\n", set.name.c_str(),
                          who.c_str(), t.min, t.median, gif.size(), q.ssimMean, q.ssimMin, q.psnrMean,
                          q.ffmpegSsim ? std::to_string(*q.ffmpegSsim).c_str() : "-", q.frames);
            md << line;
            return q;
        };

        // Keyed by thread count. When n is 4 the four-thread case runs twice and the second result
        // replaces the first in both maps, so the comparisons below still work.
        std::map<int, std::vector<std::uint8_t>> bytes;
        std::map<int, Timing> times;
        for (int threads : {1, 4, n}) {
            times[threads] = timeRuns(runs, [&] { bytes[threads] = encodeOurs(frames, threads); });
            row("ours-" + std::to_string(threads) + "t", times[threads], bytes[threads]);
        }
        // Scored again because the loop keeps no Quality; this one feeds the SSIM verdict.
        const Quality ours = measure(bytes[n], sources);
        // From files, like the peers: PNG decode, encode, write.
        {
            std::vector<std::uint8_t> gif;
            // Reading and decoding the PNGs and writing the result are inside the timed part,
            // which makes this row the fair match for the peers' command lines.
            const Timing t = timeRuns(runs, [&] {
                rt::GifEncoder encoder(rt::GifEncoder::Options{n, 0.5});
                encoder.setRepeat(0);
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    char name[32];
                    std::snprintf(name, sizeof name, "f%03zu.png", i);
                    auto image = rt::decodeImage(readAll(dir / name));
                    auto bmp = rt::BitmapData::fromImage(*image, false);
                    encoder.addFrame(reinterpret_cast<const std::uint32_t*>(bmp->data()), bmp->width(), bmp->height(),
                                     std::size_t(bmp->stride()), 14);
                }
                gif = encoder.finish();
                std::ofstream(dir / "ours-files.gif", std::ios::binary)
                    .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
            });
            row("ours-files", t, gif);
        }
        // Both are set together in the ffmpeg branch. If they stay empty, the gates that depend on
        // them become the text "peer missing".
        std::optional<std::size_t> ffmpegBytes;
        std::optional<double> ffmpegMs;
        if (hasFfmpeg) {
            const std::string in = "-framerate 100/14 -i '" + (dir / "f%03d.png").string() + "'";
            const fs::path ff = dir / "ffmpeg-default.gif";
            const Timing t = timeRuns(runs, [&] {
                // The stream is split because palettegen must see every frame before paletteuse
                // can map the first. The time includes starting the process and reading the PNGs,
                // and -y lets each repeat overwrite the last output.
                run("ffmpeg -v error " + in +
                    " -filter_complex \"[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse\" -loop 0 -y '" + ff.string() + "'");
            });
            const auto gif = readAll(ff);
            row("ffmpeg-default", t, gif);
            ffmpegBytes = gif.size();
            ffmpegMs = t.median;
            const fs::path fast = dir / "ffmpeg-fast.gif";
            const Timing tf = timeRuns(runs, [&] {
                // A quicker setup for comparison: one thread, a palette weighted to the moving
                // parts, no dithering and only the changed rectangle processed. The gates use the
                // default pipeline, not this one.
                run("ffmpeg -v error -threads 1 -filter_threads 1 " + in +
                    " -filter_complex \"[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=none:diff_mode=rectangle\" "
                    "-loop 0 -y '" +
                    fast.string() + "'");
            });
            row("ffmpeg-fast", tf, readAll(fast));
            // Decodes the PNGs and throws the result away, showing how much of ffmpeg's time is
            // spent on input alone.
            const Timing td = timeRuns(runs, [&] { run("ffmpeg -v error " + in + " -f null -"); });
            js["decode_baseline_ms"] = {{"min", td.min}, {"median", td.median}};
        } else {
            md << "| " << set.name << " | ffmpeg | peer missing | | | | | | | |\n";
        }
        if (!imVersion.empty()) {
            const fs::path file = dir / "imagemagick.gif";
            const Timing t = timeRuns(runs, [&] {
                // The shell expands f*.png, so it has to be in the set's directory. The GIFs
                // already written there do not match the pattern.
                run("cd '" + dir.string() + "' && " + im + " -delay 14 -loop 0 f*.png -layers Optimize '" + file.string() + "'");
            });
            row("imagemagick", t, readAll(file));
        } else {
            md << "| " << set.name << " | ImageMagick | peer missing | | | | | | | |\n";
        }

        nlohmann::json verdict;
        verdict["time_le_150ms_at_N"] = times[n].median <= 150;
        verdict["time_le_120ms_at_1"] = times[1].median <= 120;
        // The 48-frame idle loop at 320 x 426, the phone's common case.
        if (set.name == "S2")
            verdict["time_le_40ms_at_N"] = times[n].median <= 40;
        // Multiplied out to avoid a division: if ffmpeg takes 300 ms, the encoder must stay at or
        // below 20 ms. Both sides are medians.
        verdict["time_le_ffmpeg_default_over_15_at_N"] =
            ffmpegMs ? nlohmann::json(times[n].median * 15 <= *ffmpegMs) : nlohmann::json("peer missing");
        verdict["ssim_ok"] = ours.ssimMean >= 0.994 && ours.ssimMin >= 0.99;
        verdict["same_bytes_1_4_N"] = bytes[1] == bytes[4] && bytes[1] == bytes[n];
        verdict["size_le_ffmpeg_default"] = ffmpegBytes ? nlohmann::json(bytes[n].size() <= *ffmpegBytes) : nlohmann::json("peer missing");
        if (ffmpegMs)
            js["ratio_time_ours_over_ffmpeg"] = times[n].median / *ffmpegMs;
        if (ffmpegBytes)
            js["ratio_size_ours_over_ffmpeg"] = double(bytes[n].size()) / double(*ffmpegBytes);
        js["verdicts"] = verdict;
        // Verdicts that hold text instead of a boolean are passed over, so a missing peer does not
        // fail the gates.
        for (auto& [k, v] : verdict.items())
            if (v.is_boolean() && !v.get<bool>())
                gatesOk = false;
        report["sets"][set.name] = js;
        md << "\n" << set.name << " verdicts: " << verdict.dump() << "\n\n";
        // One test covers both ratios, since the time and size figures are set in the same branch.
        if (js.contains("ratio_time_ours_over_ffmpeg"))
            md << set.name << " ours/ffmpeg: time " << js["ratio_time_ours_over_ffmpeg"].get<double>() << ", size "
               << js["ratio_size_ours_over_ffmpeg"].get<double>() << "\n\n";
    }
    report["gates_ok"] = gatesOk;
    std::ofstream(out / "report.json") << report.dump(2) << "\n";
    std::ofstream(out / "report.md") << md.str();
    std::cout << md.str();
    std::cout << "report: " << (out / "report.md").string() << "\n";
    // Without --check a failed gate appears only in the reports and the exit code stays 0.
    return check && !gatesOk ? 1 : 0;
}

// Measures the 3D engine on the generated package:
//   parse/<file>      the model reader on one restored model file (CPU only)
//   draw_avatar       one frame of the default avatar at 640 x 720 with read-back
//   clear_readback    a bare frame of the same size and samples: clear, resolve,
//                     read back, in plain GL (the floor)
// and prints draw_avatar next to clear_readback as frames per second and a ratio.
// The two drawing runs are repeated, their repetitions interleaved at random, and
// compared by their medians: on a shared host a single run of each can land in
// different spells of load and move the ratio by a tenth or two.
#include "runtime/gpu/GlContext.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"
#include "tests/runtime/scene3d/DefaultAvatarScene.h"

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 720;
constexpr int kRepetitions = 9;

std::unique_ptr<rt::GlContext>& context()
{
    static std::unique_ptr<rt::GlContext> made = [] {
        std::string why;
        auto c = rt::GlContext::createHeadless(&why);
        if (!c)
            std::fprintf(stderr, "no headless GL context: %s\n", why.c_str());
        return c;
    }();
    return made;
}

// What every frame of that size and samples costs with nothing in it, written
// plainly in GL rather than through the engine, which draws only what it must:
// clear colour and depth, resolve, read back through a pixel-pack buffer and
// copy the rows out top first, as the 3D view's read-back does.
class BareFrame {
public:
    explicit BareFrame(int samples)
    {
        glGenRenderbuffers(2, buffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glGenTextures(1, &resolved_);
        glBindTexture(GL_TEXTURE_2D, resolved_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(2, fbos_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbos_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers_[1]);
        glBindFramebuffer(GL_FRAMEBUFFER, fbos_[1]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved_, 0);
        glGenBuffers(1, &pack_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_);
        glBufferData(GL_PIXEL_PACK_BUFFER, kWidth * kHeight * 4, nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~BareFrame()
    {
        glDeleteBuffers(1, &pack_);
        glDeleteFramebuffers(2, fbos_);
        glDeleteTextures(1, &resolved_);
        glDeleteRenderbuffers(2, buffers_);
    }
    BareFrame(const BareFrame&) = delete;
    BareFrame& operator=(const BareFrame&) = delete;

    rt::Image draw()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbos_[0]);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.9f, 0.8f, 0.85f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos_[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos_[1]);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos_[1]);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const auto* rows = static_cast<const std::uint8_t*>(
            glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, kWidth * kHeight * 4, GL_MAP_READ_BIT));
        rt::Image image(kWidth, kHeight);
        const std::size_t stride = kWidth * 4;
        for (int y = 0; rows != nullptr && y < kHeight; ++y) {
            const std::uint8_t* src = rows + static_cast<std::size_t>(kHeight - 1 - y) * stride;
            std::uint8_t* dst = image.rgba.data() + static_cast<std::size_t>(y) * stride;
            for (std::size_t x = 0; x < stride; x += 4) {  // alpha forced to opaque on the way
                std::uint32_t pixel;
                std::memcpy(&pixel, src + x, 4);
                pixel |= kOpaque;
                std::memcpy(dst + x, &pixel, 4);
            }
        }
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return image;
    }

private:
    static constexpr std::uint32_t kOpaque = 0xFF000000u;  // the alpha byte, little-endian
    unsigned buffers_[2] = {};
    unsigned resolved_ = 0;
    unsigned fbos_[2] = {};
    unsigned pack_ = 0;
};

void drawLoop(benchmark::State& state, bool withAvatar)
{
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    context()->makeCurrent();
    std::shared_ptr<rt::Scene> scene = rt::test::defaultAvatarScene('w', kWidth, kHeight);
    if (!scene) {
        state.SkipWithError("no generated package");
        return;
    }
    scene->tick();
    scene->drawIfNeeded();  // uploads outside the measurement
    // The floor takes the samples the avatar's view was given, and only those.
    std::optional<BareFrame> bare;
    if (!withAvatar) {
        bare.emplace(scene->samples());
        scene.reset();
        bare->draw();
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        rt::Image frame;
        if (bare) {
            frame = bare->draw();
        } else {
            scene->tick();
            scene->drawIfNeeded();
            frame = scene->readFrame();
        }
        bytes = frame.rgba.size();
        benchmark::DoNotOptimize(frame.rgba.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Keeps the median time per iteration of the two drawing runs to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                seconds_[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime() /
                                                 benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto avatar = seconds_.find("draw_avatar");
        auto floor = seconds_.find("clear_readback");
        if (avatar == seconds_.end() || floor == seconds_.end() || avatar->second <= 0 || floor->second <= 0)
            return;
        std::printf("\n%dx%d with read-back, medians of %d interleaved runs: avatar %.1f fps, bare "
                    "clear-and-read-back %.1f fps (floor); avatar frame costs %.2fx the floor\n",
                    kWidth, kHeight, kRepetitions, 1.0 / avatar->second, 1.0 / floor->second,
                    avatar->second / floor->second);
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (char sex : {'w', 'm'}) {
        for (const char* folder : {"model", "motion"}) {
            const fs::path dir = rt::test::packageAssets(sex) / folder;
            if (!fs::exists(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path().extension() != ".m3d")
                    continue;
                const std::string name = entry.path().stem().string();
                auto bytes = std::make_shared<std::vector<std::uint8_t>>(rt::test::restoredModelFile(entry.path()));
                benchmark::RegisterBenchmark(("parse/" + name).c_str(), [bytes, name](benchmark::State& state) {
                    rt::GlbReader reader;
                    for (auto _ : state) {
                        auto root = reader.parse(*bytes, name);
                        benchmark::DoNotOptimize(root.get());
                    }
                    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                            static_cast<std::int64_t>(bytes->size()));
                })->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (auto [name, withAvatar] : {std::pair{"draw_avatar", true}, std::pair{"clear_readback", false}})
        benchmark::RegisterBenchmark(name, [withAvatar = withAvatar](benchmark::State& s) { drawLoop(s, withAvatar); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(kRepetitions);

    // Interleaved unless the command line says otherwise (a later flag wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

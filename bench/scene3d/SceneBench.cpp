// Measures the 3D engine on the generated package:
//   parse/<file>      the model reader on one restored model file (CPU only)
//   draw_avatar       one frame of the default avatar at 640 x 720 with read-back
//   clear_readback    an empty scene of the same size: clear, resolve, read back
// and prints draw_avatar next to clear_readback as frames per second and a ratio.
// The two drawing runs are repeated, their repetitions interleaved at random, and
// compared by their medians: on a shared host a single run of each can land in
// different spells of load and move the ratio by a tenth or two.
#include "runtime/gpu/GlContext.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"
#include "tests/runtime/scene3d/DefaultAvatarScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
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

std::shared_ptr<rt::Scene> avatarScene(bool withAvatar)
{
    if (withAvatar)
        return rt::test::defaultAvatarScene('w', kWidth, kHeight);
    auto scene = std::make_shared<rt::Scene>();
    scene->setViewport({0, 0, kWidth, kHeight});
    return scene;
}

void drawLoop(benchmark::State& state, bool withAvatar)
{
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    context()->makeCurrent();
    auto scene = avatarScene(withAvatar);
    if (!scene) {
        state.SkipWithError("no generated package");
        return;
    }
    scene->tick();
    scene->drawIfNeeded();  // uploads outside the measurement
    std::size_t bytes = 0;
    for (auto _ : state) {
        scene->tick();
        scene->drawIfNeeded();
        rt::Image frame = scene->readFrame();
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

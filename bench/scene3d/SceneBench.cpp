// Measures the 3D engine on the generated package:
//   parse/<file>      the model reader on one restored model file (CPU only)
//   draw_avatar       one frame of the default avatar at 640 x 720 with read-back
//   clear_readback    an empty scene of the same size: clear, resolve, read back
// and prints draw_avatar next to clear_readback as frames per second and a ratio.
#include "runtime/gpu/GlContext.h"
#include "runtime/io/FileIO.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <tovira/BuildConfig.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 720;

std::vector<std::uint8_t> modelKey()
{
    std::vector<std::uint8_t> key;
    std::stringstream in(tovira::build::kModelKey);
    for (std::string part; std::getline(in, part, ',');)
        key.push_back(static_cast<std::uint8_t>(std::stoul(part, nullptr, 0)));
    return key;
}

std::vector<std::uint8_t> restoredFile(const fs::path& file)
{
    auto bytes = rt::FileIO::readNow(file);
    if (!bytes)
        return {};
    std::vector<std::uint8_t> data = bytes.value();
    const auto key = modelKey();
    for (std::size_t i = 0; i < data.size() && i < 1024 && key.size() == 7; ++i)
        data[i] = static_cast<std::uint8_t>(data[i] - key[i % 7]);
    return data;
}

fs::path publicDir(char sex)
{
    return fs::path(tovira::build::kPackageDir) / "Public" / "assets" / std::string(1, sex);
}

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
    auto scene = std::make_shared<rt::Scene>();
    scene->setViewport({0, 0, kWidth, kHeight});
    if (!withAvatar)
        return scene;
    rt::GlbReader reader;
    for (const char* name : {"wface_0001", "whair_0001", "wsuit_0000", "wshoe_0000"}) {
        const auto bytes = restoredFile(publicDir('w') / "model" / (std::string(name) + ".m3d"));
        auto root = reader.parse(bytes, name);
        if (!root)
            continue;
        root->visit([](rt::Node& node) {
            for (const auto& material : node.materials())
                if (material)
                    material->setLit(false);
        });
        scene->addChild(root);
    }
    auto companion = reader.parse(restoredFile(publicDir('w') / "motion" / "wmocy_a000_v.m3d"), "wmocy_a000_v");
    if (companion)
        if (rt::Node* cam = companion->find("cam_1"))
            scene->camera()->copyTransformFrom(*cam, rt::Space::Local);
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

// Keeps the per-iteration time of the two drawing runs to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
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
        std::printf("\n%dx%d with read-back: avatar %.1f fps, bare clear-and-read-back %.1f fps (floor); "
                    "avatar frame costs %.2fx the floor\n",
                    kWidth, kHeight, 1.0 / avatar->second, 1.0 / floor->second, avatar->second / floor->second);
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (char sex : {'w', 'm'}) {
        for (const char* folder : {"model", "motion"}) {
            const fs::path dir = publicDir(sex) / folder;
            if (!fs::exists(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path().extension() != ".m3d")
                    continue;
                const std::string name = entry.path().stem().string();
                auto bytes = std::make_shared<std::vector<std::uint8_t>>(restoredFile(entry.path()));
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
    benchmark::RegisterBenchmark("draw_avatar", [](benchmark::State& s) { drawLoop(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("clear_readback", [](benchmark::State& s) { drawLoop(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

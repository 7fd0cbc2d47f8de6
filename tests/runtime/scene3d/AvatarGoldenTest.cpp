// The default avatar's frame, as the scene benchmark draws it, against a small
// reference made from the same frame: a change meant to speed the renderer up
// must not move the picture. The reference is the frame averaged over 8 x 8
// pixel blocks, so a change of a few edge pixels cannot fail it while a wrong
// texture, a missing surface or a culled face that should show does.
//
// To make the references again after a change that is meant to move pixels:
//   TOVIRA_WRITE_GOLDEN=1 build/tests/runtime/scene3d/scene3d_golden_tests
// writes tests/runtime/scene3d/golden/avatar-<sex>.png from the current renderer.
#include "DefaultAvatarScene.h"
#include "HeadlessGl.h"

#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace rt;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 720;
constexpr int kBlock = 8;
// Per channel over the 80 x 90 reference: the mean difference stays far below
// what one misdrawn surface makes, the largest allows a block whose edge moved
// by a pixel or two.
constexpr double kMeanTolerance = 1.0;
constexpr int kMaxTolerance = 24;

Image downsampled(const Image& frame)
{
    Image small(frame.width / kBlock, frame.height / kBlock);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kBlock; ++dy)
                for (int dx = 0; dx < kBlock; ++dx) {
                    const std::uint8_t* p = frame.pixel(x * kBlock + dx, y * kBlock + dy);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                }
            std::uint8_t* q = small.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<std::uint8_t>((sum[c] + kBlock * kBlock / 2) / (kBlock * kBlock));
            q[3] = 255;
        }
    return small;
}

fs::path artifacts()
{
    const char* dir = std::getenv("TOVIRA_TEST_ARTIFACTS");
    return dir ? fs::path(dir) : fs::path(tovira::build::kTestArtifactsDir);
}

using AvatarGolden = test::HeadlessGl<::testing::TestWithParam<char>>;

}  // namespace

TEST_P(AvatarGolden, TheDefaultAvatarLooksAsItsReferenceSays)
{
    const char sex = GetParam();
    auto scene = test::defaultAvatarScene(sex, kWidth, kHeight);
    if (!scene)
        GTEST_SKIP() << "no generated package in " << tovira::build::kPackageDir;
    scene->tick();
    ASSERT_TRUE(scene->drawIfNeeded());
    const Image got = downsampled(scene->readFrame());
    ASSERT_EQ(got.width, kWidth / kBlock);
    ASSERT_EQ(got.height, kHeight / kBlock);

    const std::string name = std::string("avatar-") + sex + ".png";
    const fs::path reference = fs::path(tovira::build::kSourceDir) / "tests/runtime/scene3d/golden" / name;
    if (std::getenv("TOVIRA_WRITE_GOLDEN")) {
        ASSERT_TRUE(FileIO::writeNow(reference, encodePng(got).value()));
        GTEST_SKIP() << "wrote " << reference;
    }
    auto bytes = FileIO::readNow(reference);
    ASSERT_TRUE(bytes) << "no reference " << reference;
    auto want = decodeImage(bytes.value());
    ASSERT_TRUE(want) << reference;
    ASSERT_EQ(want->width, got.width);
    ASSERT_EQ(want->height, got.height);

    double sum[3] = {0, 0, 0};
    int worst[3] = {0, 0, 0};
    int worstAt[3] = {0, 0, 0};
    for (int i = 0; i < got.width * got.height; ++i)
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(got.rgba[i * 4 + c] - want->rgba[i * 4 + c]);
            sum[c] += d;
            if (d > worst[c]) {
                worst[c] = d;
                worstAt[c] = i;
            }
        }
    bool within = true;
    for (int c = 0; c < 3; ++c) {
        const double mean = sum[c] / (got.width * got.height);
        std::printf("channel %d: mean difference %.3f, largest %d\n", c, mean, worst[c]);
        EXPECT_LE(mean, kMeanTolerance) << "channel " << c << ": mean difference";
        EXPECT_LE(worst[c], kMaxTolerance) << "channel " << c << ": at block (" << worstAt[c] % got.width << ", "
                                           << worstAt[c] / got.width << ")";
        within = within && mean <= kMeanTolerance && worst[c] <= kMaxTolerance;
    }
    if (!within) {
        fs::create_directories(artifacts());
        FileIO::writeNow(artifacts() / ("got-" + name), encodePng(got).value());
        ADD_FAILURE() << "the downsampled frame is in " << artifacts() / ("got-" + name);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSexes, AvatarGolden, ::testing::Values('w', 'm'),
                         [](const ::testing::TestParamInfo<char>& p) { return std::string(1, p.param); });

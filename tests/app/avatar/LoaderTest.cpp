/*
 * Drives the model loader, the load queue and the motion configuration reader against a temporary
 * package folder and a test asset server. Fixture tests put scrambled files in the package, on the
 * server or in neither, build a loader, then pump the event loop by hand until a completion, an
 * event or a log line appears. App's static members carry the loop, the file and HTTP services and
 * the keys to the loaders, so they are set before a loader is built and released before the loop
 * is destroyed. Retries wait on a manual clock, so a test must advance it for them to happen.
 */
#include "GlbFixture.h"
#include "AssetServer.h"

#include "app/App.h"
#include "app/loaders/ModelLoader.h"
#include "runtime/core/ProgressEvent.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/load/MotionEffectConfig.h"
#include "runtime/core/Clock.h"
#include "runtime/core/Log.h"
#include "runtime/core/Loop.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"
#include "runtime/io/Zlib.h"
#include "runtime/scene3d/Node.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace tovira;
namespace fs = std::filesystem;
using tovira::test::AssetServer;

namespace {

// The two keys must differ: the wrong-key tests scramble a file with the other one and expect it
// to be rejected.
const Key7 kModelKey{0x3A, 0x11, 0x7F, 0xC2, 0x05, 0x99, 0x4E};
const Key7 kMotionKey{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};

// Takes the bytes by value because the codec works in place; the caller's plain copy stays intact
// for the later comparison.
std::vector<std::uint8_t> scramble(std::vector<std::uint8_t> bytes, const Key7& key)
{
    rt::KeyCodec::scramble(bytes, key);
    return bytes;
}

// Builds a one-quad GLB and pads it with zeros to at least padTo bytes. The default of 3000 leaves
// a plain tail behind the 1024 bytes that scrambling touches.
std::vector<std::uint8_t> modelBytes(int padTo = 3000)
{
    rt::test::GlbFixture f;
    const int root = f.addNode("root", -1);
    f.attachQuad(f.addNode("face", root), {f.addColorMaterial("face", {1, 0, 0, 1})});
    auto bytes = f.bytes();
    // Pictures and padding make real files longer than the scrambled head.
    if (bytes.size() < static_cast<std::size_t>(padTo)) {
        std::uint32_t length = 0;
        bytes.resize(static_cast<std::size_t>(padTo), 0);
        length = static_cast<std::uint32_t>(bytes.size());
        // Bytes 8 to 11 of a GLB header hold the total file length, so it must be rewritten after
        // the padding to agree with the new size.
        std::memcpy(bytes.data() + 8, &length, 4);
    }
    return bytes;
}

class Loaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the folders of tests running in parallel apart.
        package_ = fs::temp_directory_path() / ("tovira-loaders-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(package_);
        fs::create_directories(package_ / "Public");
        App::reset();
        Settings settings = Settings::defaults();
        settings.modelKey = kModelKey;
        settings.motionKey = kMotionKey;
        settings.assetBase = server_.base();
        settings.packageDir = package_;
        App::configure(settings);
        // App holds only a plain pointer to the fixture's loop, and the services below are built
        // on the same loop; TearDown has to undo both.
        App::loop = &loop_;
        App::files = std::make_shared<rt::FileIO>(loop_);
        App::http = std::make_shared<rt::HttpClient>(loop_);
        App::paths = std::make_shared<rt::Paths>(package_ / "docs", package_ / "storage", package_);
    }
    void TearDown() override
    {
        // App's members are static and outlive the fixture, while loop_ dies with it. Whatever may
        // still use the loop is released first, then the pointer is cleared.
        App::loader.reset();
        App::http.reset();
        App::files.reset();
        App::paths.reset();
        App::loop = nullptr;
        App::reset();
        fs::remove_all(package_);
    }

    // Writes below Public, creating the parent folders. Callers pass the path without that prefix,
    // just as they pass it to a loader.
    void putInPackage(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path file = package_ / "Public" / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // Pumps worker completions (virtual time stands still) until done() or a
    // generous real-time guard runs out.
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The guard uses the real clock because the virtual one may never move; a load that hangs
        // fails the test after 20 seconds instead of blocking the run.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            // Waits at most 20 ms, so done() is checked again even when nothing is posted. That
            // matters to callers whose done() also advances the clock.
            loop_.waitForPosted(std::chrono::milliseconds(20));
            loop_.runPosted();
            loop_.runDueTimers();
        }
        return true;
    }
    // Lets the queue go idle: a moment of real time for workers, then posted work.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            loop_.waitForPosted(std::chrono::milliseconds(20));
            loop_.runPosted();
        }
    }

    AssetServer server_;
    rt::ManualClock clock_;
    // Built from clock_, so it must stay declared after it; members are constructed in declaration
    // order and destroyed in reverse.
    rt::Loop loop_{clock_};
    fs::path package_;
};

}  // namespace

TEST(QueuePercent, IsTheExactWholeNumberOverallPercent)
{
    struct Case {
        int finished, accepted;
        std::vector<std::pair<std::int64_t, std::int64_t>> inProgress;
        int want;
    };
    // A file in progress counts as its loaded share, and the result is cut, not rounded: (1 +
    // 50/100) / 4 is 37.5 and gives 37, and 999/1000 gives 99. A file of unknown size (total 0)
    // adds nothing, and an empty queue gives 0 without dividing by zero.
    const Case cases[] = {
        {1, 4, {{50, 100}}, 37},
        {1, 2, {{0, 0}}, 50},
        {0, 1, {{999, 1000}}, 99},
        {0, 3, {{1, 1}}, 33},
        {0, 0, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueueLoader::overallPercent(c.finished, c.accepted, c.inProgress), c.want)
            << c.finished << "/" << c.accepted;
}

TEST_F(Loaders, AQueueFetchesItsFilesOneAtATimeInOrderAndCompletesAfterTheLast)
{
    const auto plain = modelBytes();
    for (const char* name : {"wface_0001", "whair_0001", "wmocy_a000"})
        server_.put(std::string("assets/w/model/") + name + ".m3d", scramble(plain, kModelKey));
    auto queue = std::make_shared<QueueLoader>();
    queue->add("assets/w/model/wface_0001.m3d", std::string("wface_0001"));
    queue->add("assets/w/model/whair_0001.m3d");
    // The same path again is ignored, which is why four calls to add() give three files.
    queue->add("assets/w/model/whair_0001.m3d");
    queue->add("assets/w/model/wmocy_a000.m3d");
    EXPECT_EQ(queue->totalFiles(), 3);
    int completes = 0;
    std::vector<int> percents;
    std::vector<int> finishedAtProgress;
    rt::ScopedConnection c = queue->on(QueueLoader::COMPLETE, [&](rt::Event&) {
        ++completes;
        EXPECT_EQ(queue->getObjects().size(), 3u);
    });
    rt::ScopedConnection p = queue->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [&](rt::ProgressEvent& e) {
        // Progress events carry a percentage in the byte fields: the total is fixed at 100 and
        // bytesLoaded is the overall percent.
        EXPECT_EQ(e.bytesTotal(), 100);
        percents.push_back(e.bytesLoaded());
        finishedAtProgress.push_back(queue->totalFinished());
    });
    queue->load();
    ASSERT_TRUE(pumpUntil([&] { return completes > 0; }));
    // Pumping on after the first COMPLETE would expose a second one or a late extra request.
    settle();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/assets/w/model/wface_0001.m3d",
                                                            "/assets/w/model/whair_0001.m3d",
                                                            "/assets/w/model/wmocy_a000.m3d"}));
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    for (std::size_t i = 0; i < percents.size(); ++i) {
        // The percent may not lag behind the finished files: with one of three done it is at least
        // 100 / 3 = 33, with two at least 66.
        EXPECT_GE(percents[i], finishedAtProgress[i] * 100 / 3);
        EXPECT_LE(percents[i], 100);
    }
    EXPECT_EQ(queue->bytesLoaded(), 100);

    auto byAlias = queue->getObjectByName("wface_0001");
    ASSERT_TRUE(byAlias);
    // An alias is an additional name, so the full path still finds the same loader object.
    EXPECT_EQ(byAlias, queue->getObjectByName("assets/w/model/wface_0001.m3d"));
    EXPECT_EQ(byAlias->data, plain);
    EXPECT_EQ(queue->getObjectByName("nothing"), nullptr);
    queue->clear();
    EXPECT_TRUE(queue->getObjects().empty());
    EXPECT_EQ(queue->totalFiles(), 0);
}

// The package is tried first and the server is asked only for what the package lacks, so exactly
// one request is expected although two files load.
TEST_F(Loaders, APackagedFileIsReadLocallyAndAMissingOneComesFromTheAssetServer)
{
    const auto plain = modelBytes();
    putInPackage("assets/m/model/mhair_0001.m3d", scramble(plain, kModelKey));
    server_.put("assets/m/model/mface_0009.m3d", scramble(plain, kModelKey));
    auto queue = std::make_shared<QueueLoader>();
    queue->add("assets/m/model/mhair_0001.m3d");
    queue->add("assets/m/model/mface_0009.m3d");
    bool complete = false;
    rt::ScopedConnection c = queue->on(QueueLoader::COMPLETE, [&](rt::Event&) { complete = true; });
    queue->load();
    ASSERT_TRUE(pumpUntil([&] { return complete; }));
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/assets/m/model/mface_0009.m3d"}));
    for (const auto& [path, loader] : queue->getObjects())
        EXPECT_EQ(loader->data, plain) << path;
}

// The package copies are read ahead, yet each file completes in its turn: the
// third (packaged) file waits for the second, which only the server has, and a
// file the queue gives up on leaves the ones after it unfinished and unasked.
TEST_F(Loaders, AQueueReadsThePackageAheadButCompletesInItsOwnOrder)
{
    const auto plain = modelBytes();
    struct Case {
        const char* name;
        bool secondOnServer;
        std::vector<std::string> wantFinished;
        bool wantComplete;
    };
    const Case cases[] = {
        {"second from the server", true, {"a", "b", "c", "d"}, true},
        {"second nowhere", false, {"a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Package and server contents persist between the cases, so each case gets its own folder;
        // otherwise the second would find the b.m3d served in the first.
        const std::string dir = std::string("assets/w/") + (c.secondOnServer ? "model" : "motion") + "/";
        for (const char* name : {"a", "c", "d"})
            putInPackage(dir + name + ".m3d", scramble(plain, kModelKey));
        if (c.secondOnServer)
            server_.put(dir + "b.m3d", scramble(plain, kModelKey));
        // The server's request list also grows across cases; remembering its size lets the checks
        // below look at this case's requests alone.
        const auto asked = server_.requests().size();
        auto queue = std::make_shared<QueueLoader>();
        for (const char* name : {"a", "b", "c", "d"})
            queue->add(dir + name + ".m3d");
        std::vector<std::string> finished;
        // Records each name the first time it shows up among the queue's objects, so the vector
        // keeps the order in which files were seen to finish.
        auto note = [&] {
            for (const auto& [path, loader] : queue->getObjects())
                if (std::find(finished.begin(), finished.end(), loader->getName()) == finished.end())
                    finished.push_back(loader->getName());
        };
        bool complete = false;
        std::string failure;
        rt::ScopedConnection p = queue->on(rt::ProgressEvent::PROGRESS, [&](rt::Event&) { note(); });
        rt::ScopedConnection d = queue->on(QueueLoader::COMPLETE, [&](rt::Event&) {
            note();
            complete = true;
        });
        rt::ScopedConnection e = queue->on<rt::IOErrorEvent>(QueueLoader::IO_ERROR, [&](rt::IOErrorEvent& ev) {
            failure = ev.text();
        });
        queue->load();
        ASSERT_TRUE(pumpUntil([&] {
            // Each pass moves virtual time by one retry delay, making a scheduled retry due when
            // the pump next runs timers. Without this the case with no b.m3d would never reach its
            // failure.
            clock_.advance(ModelLoader::kRetryDelayMs);
            return complete || !failure.empty();
        }));
        settle();
        note();
        EXPECT_EQ(finished, c.wantFinished);
        EXPECT_EQ(complete, c.wantComplete);
        EXPECT_EQ(failure.empty(), c.wantComplete) << failure;
        if (!c.wantComplete) {
            EXPECT_NE(failure.find(dir + "b.m3d"), std::string::npos) << failure;
        }
        const auto requests = server_.requests();
        for (std::size_t i = asked; i < requests.size(); ++i)
            EXPECT_EQ(requests[i], "/" + dir + "b.m3d");
        // A file the server has costs one request; one it lacks costs the first request plus all
        // retries. Files c and d come from the package and must not appear here.
        EXPECT_EQ(requests.size() - asked, c.secondOnServer ? 1u : 1u + ModelLoader::kServerRetries);
        for (const auto& [path, loader] : queue->getObjects())
            EXPECT_EQ(loader->data, plain) << path;
        queue->clear();
    }
}

TEST_F(Loaders, TheAssetServerIsAskedAgainThreeTimesAfterAFailureAndThenGivenUp)
{
    const auto plain = modelBytes();
    // The last argument is how many requests fail before the file is served. Three failures are
    // just within the retries, nine are beyond them.
    server_.put("assets/w/model/a.m3d", scramble(plain, kModelKey), 3);
    server_.put("assets/w/model/b.m3d", scramble(plain, kModelKey), 9);
    rt::LogCapture log;
    auto a = std::make_shared<ModelLoader>("assets/w/model/a.m3d");
    auto b = std::make_shared<ModelLoader>("assets/w/model/b.m3d");
    // Both fail three times; a succeeds on its third retry, b fails it too.
    for (std::size_t asked : {2u, 4u, 6u}) {
        ASSERT_TRUE(pumpUntil([&] { return server_.requests().size() >= asked; }));
        EXPECT_FALSE(log.contains("giving up")) << log.text();
        // The failed answers must be handled before the clock moves, because only then are the
        // retry timers set that the advance is meant to make due.
        settle();
        clock_.advance(ModelLoader::kRetryDelayMs);
        loop_.runDueTimers();
    }
    ASSERT_TRUE(pumpUntil([&] { return a->completed() && log.contains("giving up"); })) << log.text();
    settle();
    // Ten more delays pass to show that no timer is left: the count stays at 8, four requests for
    // each file.
    clock_.advance(10 * ModelLoader::kRetryDelayMs);
    loop_.runDueTimers();
    settle();
    EXPECT_EQ(a->data, plain);
    EXPECT_FALSE(b->completed());
    EXPECT_EQ(server_.requests().size(), 8u);
}

TEST_F(Loaders, TheRestoredModelParsesIntoATreeNamedByTheFileAndAWrongKeyGivesADiagnostic)
{
    const auto plain = modelBytes();
    putInPackage("assets/w/motion/wmocy_a000_v.m3d", scramble(plain, kModelKey));
    putInPackage("assets/w/motion/wrong.m3d", scramble(plain, kMotionKey));
    auto good = std::make_shared<ModelLoader>("assets/w/motion/wmocy_a000_v.m3d");
    auto bad = std::make_shared<ModelLoader>("assets/w/motion/wrong.m3d");
    // Both loaders started reading on construction. A wrong key does not prevent completion, since
    // the bytes did arrive; it only shows when object() parses them.
    ASSERT_TRUE(pumpUntil([&] { return good->completed() && bad->completed(); }));
    EXPECT_EQ(good->getName(), "wmocy_a000_v");
    auto root = good->object();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "wmocy_a000_v");
    EXPECT_NE(good->object(), root);  // every read parses again

    rt::LogCapture log;
    EXPECT_EQ(bad->object(), nullptr);
    EXPECT_TRUE(log.contains("wrong key")) << log.text();
}

TEST_F(Loaders, AnEmptyFileIsReportedAsNullAndNeverCompletes)
{
    putInPackage("assets/w/model/empty.m3d", {});
    rt::LogCapture log;
    auto loader = std::make_shared<ModelLoader>("assets/w/model/empty.m3d");
    // An empty file never completes, so the log line is the only signal the test can wait for.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("is null"); }));
    EXPECT_TRUE(log.contains("error: \"assets/w/model/empty.m3d\" is null")) << log.text();
    EXPECT_FALSE(loader->completed());
}

TEST_F(Loaders, AnAssetPathThatWouldLeaveThePackageIsRefused)
{
    rt::LogCapture log;
    auto loader = std::make_shared<ModelLoader>("../secret.m3d");
    // Nothing is expected to happen, so there is no condition to pump for; settling gives an
    // unwanted read or request time to show up.
    settle();
    EXPECT_TRUE(log.contains("refusing")) << log.text();
    EXPECT_TRUE(server_.requests().empty());
}

TEST(ModelRestore, RestoresOnlyTheFirst1024BytesAndAShortFileAsFarAsItGoes)
{
    std::vector<std::uint8_t> plain(1100);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7);
    auto bytes = scramble(plain, kModelKey);
    // Index 1050 lies past the first 1024 bytes, so scrambling must have left it alone. The
    // comparison after decrypt() then covers both the head and the tail.
    EXPECT_EQ(bytes[1050], plain[1050]);
    ModelLoader::decrypt(bytes, kModelKey);
    EXPECT_EQ(bytes, plain);

    // Five bytes are fewer than the key's seven, so restoring must stop at the end of the data.
    std::vector<std::uint8_t> shortPlain = {1, 2, 3, 250, 251};
    auto shortBytes = scramble(shortPlain, kModelKey);
    ModelLoader::decrypt(shortBytes, kModelKey);
    EXPECT_EQ(shortBytes, shortPlain);
}

namespace {
// Scrambles first and compresses second, so a reader has to inflate the file before it applies the
// key.
std::vector<std::uint8_t> configFile(const std::string& xml, const Key7& key)
{
    std::vector<std::uint8_t> bytes(xml.begin(), xml.end());
    return rt::Zlib::deflate(scramble(bytes, key));
}

// The two src ranges overlap at frame 7 to show which one wins, and wmocy_b002 has no src at all.
const std::string kConfig = R"(<?xml version="1.0" encoding="utf-8"?>
<config>
  <frames><frame index="0">wmocy_a000</frame></frames>
  <motions>
    <motion name="wmocy_a000">
      <src startFrame="5" endFrame="7" picture="eff_a,eff_b" matName="screen,floor"/>
      <src startFrame="7" endFrame="7" picture="eff_c" matName="screen"/>
    </motion>
    <motion name="wmocy_b002"/>
  </motions>
</config>
)";
}  // namespace

TEST_F(Loaders, TheMotionConfigurationGivesOneEntryPerFrameOfEachSrcRange)
{
    putInPackage("material/motion.mx", configFile(kConfig, kMotionKey));
    int calls = 0;
    // The constructor starts the read; the callback runs from the pumped loop once
    // App::motionEffectInfos is filled.
    MotionEffectConfig config([&] { ++calls; });
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    ASSERT_TRUE(App::motionEffectInfos);
    const auto& frames = App::motionEffectInfos->at("wmocy_a000");
    // Both ends of a range count: 5 to 7 gives frames 5, 6 and 7, and the second src reuses frame
    // 7 instead of adding a fourth.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at(5).picture, "eff_a,eff_b");
    EXPECT_EQ(frames.at(6).matName, "screen,floor");
    EXPECT_EQ(frames.at(7).picture, "eff_c");  // a later src replaces the entry
    // A motion without src elements gets no entry, so a lookup must allow for the name being
    // absent.
    EXPECT_FALSE(App::motionEffectInfos->count("wmocy_b002"));
}

TEST_F(Loaders, AMotionConfigurationWithTheWrongKeyNeverCallsBack)
{
    putInPackage("material/motion.mx", configFile(kConfig, kModelKey));
    int calls = 0;
    rt::LogCapture log;
    MotionEffectConfig config([&] { ++calls; });
    // With the wrong key the callback stays silent, so the test waits for the log line and then
    // checks that nothing was stored.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("MotionEffectConfig"); }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(App::motionEffectInfos);
    // The number after the question mark is wrapped to a signed 32-bit value: 2147483648, one past
    // the largest, becomes -2147483648.
    EXPECT_EQ(MotionEffectConfig::requestPath(std::int64_t{1} << 31), "Public/material/motion.mx?-2147483648");
}

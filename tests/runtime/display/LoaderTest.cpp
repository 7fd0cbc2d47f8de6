/*
 * Checks how a load ends: one complete event with a bitmap child, one ioError with no content, or
 * nothing at all after close. The fixture collects outcomes in a shared list, and the tests run
 * the loop by hand until something appears there, since completion comes from the loop. Downloads
 * go through a real HTTP server on its own thread, while the assertions stay on the test thread.
 */
#include "StageFixture.h"

#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace rt {
namespace {

namespace fs = std::filesystem;

struct LoaderFixture : testing::StageFixture {
    FileIO io{loop};
    fs::path dir = fs::temp_directory_path() / ("tovira-loader-" + std::to_string(::getpid()));
    std::vector<std::string> heard;

    LoaderFixture() { fs::create_directories(dir); }
    // Emptying the directory matters between cases: fixtures in one process share the same path,
    // and the missing-file case needs none.png to be absent.
    ~LoaderFixture() { fs::remove_all(dir); }

    std::shared_ptr<Loader> makeLoader()
    {
        auto l = std::make_shared<Loader>(loop);
        l->on("complete", [this](Event&) { heard.push_back("complete"); });
        l->on<IOErrorEvent>("ioError", [this](IOErrorEvent& e) { heard.push_back("ioError " + e.text()); });
        return l;
    }

    // Gives up after 200 rounds, about four seconds if each wait takes its full 20 ms, and returns
    // without an error. Callers therefore assert on heard before they index it or use the content.
    void pumpUntilHeard()
    {
        for (int i = 0; i < 200 && heard.empty(); ++i) {
            loop.waitForPosted(std::chrono::milliseconds(20));
            loop.runPosted();
        }
    }
};

TEST(Loader, ShowsALoadedPictureAsItsBitmapChild)
{
    LoaderFixture f;
    Image img(3, 2);
    img.rgba.assign(img.rgba.size(), 200);
    FileIO::writeNow(f.dir / "pic.png", encodePng(img).value());
    auto loader = f.makeLoader();
    // Set while there is no bitmap yet, so the loader has to carry the flag over to the one it
    // creates.
    loader->setSmoothing(true);
    loader->load(f.dir / "pic.png", f.io);
    EXPECT_TRUE(f.heard.empty()) << "completion comes from the loop";
    f.pumpUntilHeard();
    ASSERT_EQ(f.heard, std::vector<std::string>{"complete"});
    ASSERT_NE(loader->content(), nullptr);
    EXPECT_TRUE(loader->content()->smoothing());
    EXPECT_EQ(loader->bitmapData()->width(), 3);
    EXPECT_EQ(loader->width(), 3);
}

TEST(Loader, ReportsUnreadableAndUndecodableFilesAsIoErrors)
{
    struct Case {
        const char* what;
        std::string file;
        std::string contents;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing", "none.png", "", "cannot read"},
        {"not a picture", "text.png", "hello", "cannot decode"},
    };
    for (const Case& c : cases) {
        LoaderFixture f;
        // Empty contents mean that no file is written at all, which sets up the missing case.
        if (!c.contents.empty())
            FileIO::writeNow(f.dir / c.file, std::vector<std::uint8_t>(c.contents.begin(), c.contents.end()));
        auto loader = f.makeLoader();
        loader->load(f.dir / c.file, f.io);
        f.pumpUntilHeard();
        ASSERT_EQ(f.heard.size(), 1u) << c.what;
        EXPECT_NE(f.heard[0].find(c.says), std::string::npos) << f.heard[0];
        EXPECT_EQ(loader->content(), nullptr);
    }
}

// A loopback server with one picture and nothing else.
struct PictureServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string png;

    PictureServer()
    {
        const auto bytes = encodePng(Image(5, 4)).value();
        png.assign(bytes.begin(), bytes.end());
        // Runs on the server's thread without a lock: png is filled before that thread starts and
        // is not changed afterwards.
        server.Get("/pic.png", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(png, "image/png");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PictureServer()
    {
        // stop() makes the listening call return so that the join can end. The join must finish
        // before the members go, as the thread uses them.
        server.stop();
        thread.join();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST(Loader, DownloadsAPictureWithProgressAndReportsFailedFetches)
{
    PictureServer server;
    struct Case {
        const char* path;
        const char* outcome;
    };
    const Case cases[] = {{"/pic.png", "complete"}, {"/none.png", "ioError cannot fetch"}};
    for (const Case& c : cases) {
        LoaderFixture f;
        HttpClient http(f.loop);
        auto loader = f.makeLoader();
        std::uint64_t lastLoaded = 0;
        loader->on<ProgressEvent>("progress", [&](ProgressEvent& e) { lastLoaded = e.bytesLoaded(); });
        loader->load(server.url(c.path), http);
        f.pumpUntilHeard();
        ASSERT_EQ(f.heard.size(), 1u) << c.path;
        // rfind from position 0 is a starts-with test, needed because the ioError text goes on
        // after this prefix.
        EXPECT_EQ(f.heard[0].rfind(c.outcome, 0), 0u) << f.heard[0];
        if (std::string(c.outcome) == "complete") {
            EXPECT_EQ(loader->bitmapData()->width(), 5);
            EXPECT_EQ(lastLoaded, server.png.size());
        } else {
            EXPECT_NE(f.heard[0].find("404"), std::string::npos);
        }
    }
}

TEST(Loader, CloseDropsTheLoadInFlight)
{
    LoaderFixture f;
    Image img(1, 1);
    auto loader = f.makeLoader();
    loader->loadBytes(encodePng(img).value());
    loader->close();
    // One pass runs what is already posted; pumpUntilHeard would sit out its whole limit here, as
    // success means that nothing is heard.
    f.loop.runPosted();
    EXPECT_TRUE(f.heard.empty());
    EXPECT_EQ(loader->content(), nullptr);
}

}  // namespace
}  // namespace rt

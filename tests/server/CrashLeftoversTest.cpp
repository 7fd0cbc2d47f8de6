// What a killed server leaves behind is cleared at the next start, and what an upload
// acknowledged before the kill stays.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "ServerCore.h"
#include "ServerFixtures.h"

namespace tovira::server {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Drives a ServerCore in process, with no sockets. The data directory is all that two instances
// share, so building a second Store on the same folder plays a restart.
class Store {
public:
    // A failed start is recorded but leaves core_ null, so post() and state() need a start that
    // succeeded.
    explicit Store(const fs::path& dataDir) {
        ServerOptions options;
        options.dataDir = dataDir;
        options.testHooks = true;
        auto core = ServerCore::tryCreate(options, log_);
        EXPECT_TRUE(core.ok()) << core.error();
        if (core.ok()) core_ = std::move(core.value());
    }
    json post(const std::string& command, const std::string& type, const std::string& body) {
        HttpRequest request{"POST", "/App/" + command, "", type, body};
        return json::parse(core_->handleApp(request).body);
    }
    json state() {
        HttpRequest request{"GET", "/__test/state", "", "", ""};
        return json::parse(core_->handleApp(request).body);
    }
    std::string log() const { return log_.str(); }

private:
    // Declared before core_ so that it outlives the core, which was handed this stream to log to.
    std::ostringstream log_;
    std::unique_ptr<ServerCore> core_;
};

// Names come back relative to dir. A folder that doesn't exist gives an empty set, since the
// iterator then starts at its end instead of throwing.
std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> files;
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(dir, ignored))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

TEST(CrashLeftovers, AreSweptAtStartWhileWholeUploadsStay) {
    testing::TempFolder temp;
    const fs::path data = temp.path() / "data";
    std::string uid;
    std::string kept, torn, face;
    {
        Store store(data);
        uid = std::to_string(store.post("getUid", "application/x-www-form-urlencoded", "mid=d")["uid"].get<int>());
        const std::string gif = testing::gifUploadBody(uid, "0", testing::makeGif());
        kept = store.post("onSaveMake", "application/octet-stream", gif)["data"]["filename"];
        torn = store.post("onSaveMake", "application/octet-stream", gif)["data"]["filename"];
        // The face upload stores a picture and a thumbnail. With a .gif and a .jpg for both GIF
        // uploads that makes 2 * 2 + 2 = 6 files.
        face = store.post("onSavePhotoShow", "application/octet-stream",
                          testing::photoUploadBody(uid, "wface_0001", testing::makeJpeg(103, 103),
                                                   testing::makeJpeg(64, 64), "1"))["data"];
        // Uploads never leave anything in the served tree but their own files.
        EXPECT_EQ(filesUnder(data / "upload").size(), 6u);
    }
    // A kill between the two renames, one after a rename from an older layout, the
    // temporaries of uploads in flight.
    fs::remove(data / (torn + ".jpg"));
    // No upload produced this stem, so no row refers to it, though the name looks like a finished
    // file.
    testing::writeFile(data / "upload/gif" / uid / "9_dead.gif", "GIF89a");
    testing::writeFile(data / "upload/gif" / uid / ".part-0123", "half");
    testing::writeFile(data / "tmp/part-4567", "half");

    // The first Store is gone by the end of its block, so the folder is opened by one core at a
    // time. The sweep happens while this one is created, before any request.
    Store store(data);
    const json state = store.state();
    ASSERT_EQ(state["gifs"].size(), 1u) << state["gifs"].dump();
    EXPECT_EQ(state["gifs"][0]["stem"], kept);
    ASSERT_EQ(state["faces"].size(), 1u);
    // Replies name files from the data directory, filesUnder() from the upload folder:
    // "upload/gif/1/x.gif" has to become "gif/1/x.gif" before the two can be compared.
    auto served = [](const std::string& path) { return fs::path(path).lexically_relative("upload").string(); };
    EXPECT_EQ(filesUnder(data / "upload"),
              (std::set<std::string>{served(kept + ".gif"), served(kept + ".jpg"), served(face),
                                     served(state["faces"][0]["thumb_path"])}));
    EXPECT_TRUE(filesUnder(data / "tmp").empty());
    EXPECT_NE(store.log().find("1 uploads without their files, 3 files without a row"), std::string::npos)
        << store.log();

    // The id of the torn upload is not handed out again.
    const json again = store.post("onSaveMake", "application/octet-stream",
                                  testing::gifUploadBody(uid, "0", testing::makeGif()));
    // If kept has id 1, torn had 2, so the next must be above 2. Taking the highest remaining id
    // plus one would give 2 again.
    EXPECT_GT(again["data"]["id"].get<int>(), state["gifs"][0]["id"].get<int>() + 1);
}

}  // namespace
}  // namespace tovira::server

// The real tovira-server over loopback HTTP, as the application and the test clients use it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "ServerFixtures.h"
#include "ServerProcess.h"

namespace tovira::server {
namespace {

using json = nlohmann::json;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

using Form = std::vector<std::pair<std::string, std::string>>;

// Encodes the pairs in their order, duplicates included. {"content", "a b&"} becomes
// content=a+b%26.
std::string encodeForm(const Form& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        if (!out.empty()) out += '&';
        for (const std::string* part : {&name, &value}) {
            // Bytes are taken as unsigned because isalnum() is undefined for negative values, and
            // because a negative one would print as more than two hex digits. UTF-8 text is
            // escaped byte by byte: 一 becomes %E4%B8%80.
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                    out += static_cast<char>(c);
                } else if (c == ' ') {
                    out += '+';
                } else {
                    // A percent sign, two digits and the terminating null fill the four bytes.
                    char escape[4];
                    std::snprintf(escape, sizeof escape, "%%%02X", c);
                    out += escape;
                }
            }
            // Compares addresses, not text, so a field whose value equals its name still gets a
            // single equals sign.
            if (part == &name) out += '=';
        }
    }
    return out;
}

// Two JSON objects separated by a newline, so the whole is not one JSON document. The tests
// compare it as plain bytes.
const std::string kCatalogue =
    "{\"type\":\"hair\",\"sex\":\"m\",\"status\":\"y\",\"total\":\"1\",\"data\":[{\"id\":\"101\",\"name\":"
    "\"mhair_0002\",\"title\":\"短发\"}]}\n{\"type\":\"shinei\",\"sex\":\"w\",\"status\":\"y\",\"total\":\"0\","
    "\"data\":[]}";

// Polls `condition` until it holds or ten seconds have passed.
template <typename Condition>
bool waitFor(Condition condition) {
    // The condition is tried before the clock, so one that already holds costs no sleep. The
    // steady clock keeps the limit right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sends `start`, then one more byte every 200 ms, like a peer that never finishes its
// request, until the server answers or closes the connection. What the server sent,
// or nothing when it did neither within ten seconds.
std::optional<std::string> trickleUntilTheServerEnds(int port, const std::string& start) {
    // A failed connection gives nothing, just as a timeout does. A connection closed without an
    // answer gives an empty string instead, which callers can tell apart.
    const int fd = testing::connectLoopback(port);
    if (fd < 0) return std::nullopt;
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    std::string answer;
    std::optional<std::string> ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The poll timeout also sets the pace: 200 ms without anything to read means that another
        // byte is due.
        if (::poll(&p, 1, 200) == 0) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // SIGPIPE would end the test program. A failed send counts as the server having ended
            // the exchange.
            if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) ended = answer;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
        // Zero means closed and a negative value a broken connection. Otherwise the blank line
        // after the response head is enough, so the returned answer may lack part of its body.
        if (n <= 0 || answer.find("\r\n\r\n") != std::string::npos) ended = answer;
    }
    ::close(fd);
    return ended;
}

// Gives each test its own temporary folder and its own server process. Tests talk to the command
// port through app_ and to the asset port through asset_, and look behind the replies with state()
// and uploadedFiles().
class Loopback : public ::testing::Test {
protected:
    // The same background lies in both folders with different text, so a reply shows which one was
    // read. The link leads from inside the mirror to a file outside it, and the zero-length
    // texture is there for the empty reply.
    void SetUp() override {
        writeFile(root() / "mirror/assets/w/model/wface_0001.m3d", model_);
        writeFile(root() / "mirror/assets/background/bg_0001.jpg", "mirror copy");
        writeFile(root() / "extra/assets/background/bg_0001.jpg", "server-only copy");
        writeFile(root() / "extra/assets/m/model/mhair_0099.m3d", "only on the server");
        writeFile(root() / "extra/assets/m/texture/empty.png", "");
        writeFile(root() / "material.json", kCatalogue);
        writeFile(root() / "secret.txt", "secret");
        fs::create_symlink(root() / "secret.txt", root() / "mirror/assets/leak.txt");
        start({"--test-hooks"});
    }

    // Can be called again within a test to restart with other options. The data folder stays, so
    // the new server sees what the old one stored.
    void start(std::vector<std::string> extra, const fs::path& catalogue = {}) {
        // Port 0 lets the system choose free ports, so test runs side by side don't collide. The
        // real numbers come from the start line.
        std::vector<std::string> args{"--app-port",   "0",
                                      "--asset-port", "0",
                                      "--data-dir",   (root() / "data").string(),
                                      "--mirror-dir", (root() / "mirror").string(),
                                      "--extra-dir",  (root() / "extra").string(),
                                      "--catalogue",  (catalogue.empty() ? root() / "material.json" : catalogue).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The old server must be gone before the new one starts on the same data folder and log.
        // Assigning alone would construct the new process first and destroy the old one after.
        server_.reset();
        server_ = std::make_unique<testing::ServerProcess>(TOVIRA_SERVER_BINARY, args, logFile());
        ASSERT_TRUE(server_->started()) << server_->startLine() << readFile(logFile());
        // Both clients are made anew because a restart changes the ports.
        app_ = std::make_unique<httplib::Client>("127.0.0.1", server_->appPort());
        asset_ = std::make_unique<httplib::Client>("127.0.0.1", server_->assetPort());
    }

    const fs::path& root() const { return temp_.path(); }
    fs::path logFile() const { return root() / "server.log"; }

    // Holds every command to HTTP 200 and a JSON object, so the tests look at status and info
    // alone. Parsing without exceptions turns a malformed body into a recorded failure that shows
    // the body.
    json post(const std::string& command, const std::string& body, const std::string& type) {
        auto res = app_->Post(("/App/" + command).c_str(), body, type.c_str());
        EXPECT_TRUE(res) << command;
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200) << command;
        const json reply = json::parse(res->body, nullptr, false);
        EXPECT_TRUE(reply.is_object()) << command << ": " << res->body;
        return reply;
    }
    json command(const std::string& name, const Form& form) {
        return post(name, encodeForm(form), "application/x-www-form-urlencoded");
    }
    // Uploads go as raw bytes: their parts are joined by separators inside the body, not encoded
    // as a form.
    json raw(const std::string& name, const std::string& body) {
        return post(name, body, "application/octet-stream");
    }
    // Returns 0 when the reply has no uid. Guests start at 1, so callers can tell.
    std::int64_t newGuest(const std::string& device) {
        const json reply = command("getUid", {{"mid", device}});
        return reply.value("uid", std::int64_t{0});
    }
    // Works only while the server runs with --test-hooks; without them the path answers 404.
    json state() {
        auto res = app_->Get("/__test/state");
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    // Status, Content-Length header and body of an asset GET.
    struct Fetched {
        // Stays -1 when no response arrived at all, which no HTTP status can equal.
        int status = -1;
        std::string length;
        std::string body;
    };
    Fetched fetch(const std::string& path) {
        // Takes paths without a leading slash, the form in which replies name stored files, so
        // these can be passed on unchanged.
        auto res = asset_->Get(("/" + path).c_str());
        if (!res) return {};
        return {res->status, res->get_header_value("Content-Length"), res->body};
    }
    // Returns an empty list when the upload folder doesn't exist yet, so a test can expect no
    // files without any upload having been made.
    std::vector<fs::path> uploadedFiles() {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(root() / "data/upload", ignored))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }

    // 3010 bytes with a distinct ending, so that a reply cut short or padded differs from it.
    const std::string model_ = std::string(3000, '\x5A') + "model tail";
    // Comes before the server and the clients so that it is destroyed after them: the folder must
    // still exist while the process is running.
    testing::TempFolder temp_;
    std::unique_ptr<testing::ServerProcess> server_;
    std::unique_ptr<httplib::Client> app_;
    std::unique_ptr<httplib::Client> asset_;
};

TEST_F(Loopback, PrintsOneStartLineWithBothAddressesAndStopsCleanlyOnSigterm) {
    // regex_match needs the whole text to fit, so any further output before or after the line
    // fails here. Both addresses end in a slash, which lets paths be appended directly.
    EXPECT_TRUE(std::regex_match(server_->startLine(),
                                 std::regex(R"(\{"site_root":"http://127\.0\.0\.1:\d+/","asset_base":"http://127\.0\.0\.1:\d+/"\}\n)")))
        << server_->startLine();
    EXPECT_NE(server_->appPort(), server_->assetPort());
    // Zero is the exit status, so a server killed by the signal instead of handling it would fail.
    EXPECT_EQ(server_->stop(), 0);
}

TEST_F(Loopback, GetUidGivesADevicesGuestBackAndANewGuestWithoutADeviceId) {
    const auto a = newGuest("device-A");
    EXPECT_GE(a, 1);
    EXPECT_EQ(newGuest("device-A"), a);
    const auto b = newGuest("device-B");
    EXPECT_NE(b, a);

    std::set<std::int64_t> anonymous;
    // An empty id, "null" and "0" all count as no device. Five such requests and the one below
    // without the field must give six different guests; a guest handed out twice would shrink the
    // set.
    for (const char* none : {"", "null", "0", "", "null"}) anonymous.insert(newGuest(none));
    anonymous.insert(command("getUid", {}).value("uid", std::int64_t{0}));
    EXPECT_EQ(anonymous.size(), 6u);
    EXPECT_FALSE(anonymous.count(a) || anonymous.count(b) || anonymous.count(0));
}

TEST_F(Loopback, RegisterUpgradesTheGuestInPlaceAndLoginReturnsItsIdSexAndDress) {
    const auto guest = newGuest("phone-1");
    const json registered = command("register", {{"email", "a@b.cn"}, {"username", "小明"}, {"passwd", "secret 1"},
                                                 {"sex", "m"}, {"uid", std::to_string(guest)}});
    EXPECT_EQ(registered["status"], "y");
    EXPECT_EQ(registered["info"], "注册成功");

    const json login = command("login", {{"email", "a@b.cn"}, {"passwd", "secret 1"}});
    ASSERT_EQ(login["status"], "y");
    // The account keeps the guest's id, so whatever was stored under that id stays with the user.
    EXPECT_EQ(login["data"]["id"], guest);
    EXPECT_EQ(login["data"]["sex"], "m");
    EXPECT_EQ(login["data"]["username"], "小明");
    ASSERT_TRUE(login["data"]["dress"].is_object());
    EXPECT_EQ(login["data"]["dress"]["sex"], "m");
    EXPECT_FALSE(login["data"]["dress"]["glasses"].get<std::string>().empty());

    // The upgraded guest is no longer the device's guest.
    EXPECT_NE(newGuest("phone-1"), guest);

    struct Case {
        Form form;
        const char* info;
    };
    // An address in other case is another account, and empty fields get the same answer as a wrong
    // password. The last two exceed their limits by one: 65 characters against 64, 257 bytes
    // against 256.
    const Case rejected[] = {
        {{{"email", "a@b.cn"}, {"passwd", "secret 2"}}, "账户名或密码错误"},
        {{{"email", "A@b.cn"}, {"passwd", "secret 1"}}, "账户名或密码错误"},
        {{{"email", ""}, {"passwd", ""}}, "账户名或密码错误"},
        {{{"email", std::string(65, 'a')}, {"passwd", "secret 1"}}, "账号过长，最多64个字符"},
        {{{"email", "a@b.cn"}, {"passwd", std::string(257, 's')}}, "密码过长，最多256个字节"},
    };
    for (const auto& c : rejected) {
        const json reply = command("login", c.form);
        EXPECT_EQ(reply["status"], "n");
        EXPECT_EQ(reply["info"], c.info);
        EXPECT_TRUE(reply.contains("data") && reply["data"].is_null());
    }

    // The address is new here, so the refusal comes from the uid, which already belongs to a
    // member. The next request turns it round: a fresh guest with a taken address.
    EXPECT_EQ(command("register", {{"email", "c@d.cn"}, {"username", "x"}, {"passwd", "secret 1"}, {"sex", "w"},
                                   {"uid", std::to_string(guest)}})["info"],
              "已是正式账户");
    EXPECT_EQ(command("register", {{"email", "a@b.cn"}, {"username", "x"}, {"passwd", "secret 1"}, {"sex", "w"},
                                   {"uid", std::to_string(newGuest("phone-2"))}})["info"],
              "该账号已被注册");

    // Without a guest (uid 0 after a rejected login) registration makes a new member.
    ASSERT_EQ(command("register", {{"email", "13800138000"}, {"username", "w"}, {"passwd", "secret 3"},
                                   {"sex", "w"}, {"uid", "0"}})["status"],
              "y");
    // Also shows that an eleven-digit phone number is accepted as an account name in place of an
    // address.
    const json other = command("login", {{"email", "13800138000"}, {"passwd", "secret 3"}});
    ASSERT_EQ(other["status"], "y");
    EXPECT_NE(other["data"]["id"], guest);
    EXPECT_EQ(other["data"]["dress"]["sex"], "w");
}

TEST_F(Loopback, RegistrationRepeatsTheClientsChecks) {
    struct Case {
        std::string email, nickname, password, sex;
        const char* status;
        const char* info;
    };
    // Accepted and refused values sit on both sides of each limit. An address may have text around
    // it, and ten digits are too few for a phone number. Nicknames may have 16 characters but not
    // 17. 59 letters plus "@b.cn" make 64 characters and pass, 60 make 65 and fail. A password
    // needs six characters, counted as characters, while its upper limit is counted in bytes.
    const Case cases[] = {
        {"", "n", "secret1", "w", "n", "账号格式不正确"},
        {"not-an-address", "n", "secret1", "w", "n", "账号格式不正确"},
        {"1380013800", "n", "secret1", "w", "n", "账号格式不正确"},
        {"x a@b.cc y", "n", "secret1", "w", "y", "注册成功"},
        {"e1@b.cn", "n", "12345", "w", "n", "密码至少6位"},
        {"e2@b.cn", "n", "密码六个字符", "m", "y", "注册成功"},
        {"e3@b.cn", "", "secret1", "w", "n", "昵称不能为空"},
        {"e4@b.cn", "一二三四五六七八九十一二三四五六七", "secret1", "w", "n", "昵称过长"},
        {"e5@b.cn", "一二三四五六七八九十一二三四五六", "secret1", "w", "y", "注册成功"},
        {"e6@b.cn", "n", "secret1", "x", "n", "性别不正确"},
        {std::string(59, 'a') + "@b.cn", "n", "secret1", "w", "y", "注册成功"},
        {std::string(60, 'b') + "@b.cn", "n", "secret1", "w", "n", "账号过长，最多64个字符"},
        // Characters, not bytes: 64 characters in 180 bytes.
        {[] { std::string s; for (int i = 0; i < 58; ++i) s += "一"; return s + "a@b.cn"; }(), "n", "secret1", "w",
         "y", "注册成功"},
        {"e7@b.cn", "n", std::string(256, 'p'), "w", "y", "注册成功"},
        {"e8@b.cn", "n", std::string(257, 'p'), "w", "n", "密码过长，最多256个字节"},
    };
    for (const auto& c : cases) {
        // A new guest for each case, because an accepted registration turns its guest into a
        // member and the next one would be refused for that reason. The accepted addresses differ
        // for the same sort of reason.
        const json reply = command("register", {{"email", c.email}, {"username", c.nickname}, {"passwd", c.password},
                                                {"sex", c.sex}, {"uid", std::to_string(newGuest(""))}});
        EXPECT_EQ(reply["status"], c.status) << c.email;
        EXPECT_EQ(reply["info"], c.info) << c.email;
    }
}

TEST_F(Loopback, FeedbackIsStoredAsSentForKnownUsersOnly) {
    const auto uid = std::to_string(newGuest("d"));
    // The newline, plus, ampersand and percent sign each have a meaning in form encoding, so a
    // decoding mistake would change the stored text.
    const std::string text = "第一行\n second + line & 100%";
    const json stored = command("bug", {{"uid", uid}, {"content", text}});
    EXPECT_EQ(stored["status"], "y");
    EXPECT_EQ(stored["info"], "感谢您的反馈");
    const json s = state();
    ASSERT_EQ(s["feedback"].size(), 1u);
    EXPECT_EQ(s["feedback"][0]["content"], text);

    // Long feedback well above the HTTP library's own 8 KiB form limit, below the server's.
    std::string longText;
    // 2000 times two characters of three bytes is 12000 bytes, or 36000 once escaped.
    for (int i = 0; i < 2000; ++i) longText += "意见";
    EXPECT_EQ(command("bug", {{"uid", uid}, {"content", longText}})["status"], "y");
    EXPECT_EQ(state()["feedback"][1]["content"], longText);

    EXPECT_EQ(command("bug", {{"uid", uid}, {"content", ""}})["info"], "反馈内容为空");
    EXPECT_EQ(command("bug", {{"uid", "0"}, {"content", "x"}})["info"], "请先登录");
    EXPECT_EQ(command("bug", {{"uid", "424242"}, {"content", "x"}})["info"], "请先登录");
    // The three refused messages left no row behind.
    EXPECT_EQ(state()["feedback"].size(), 2u);
}

TEST_F(Loopback, UnknownUsersGetEmptyListsAndTheirWritesAreRefused) {
    // Zero, an unknown number, nothing and text that is no number are all treated alike: reading
    // gives an empty page with status y, writing is refused.
    for (const char* uid : {"0", "424242", "", "abc"}) {
        const json faces = command("onSelectPhotoShow", {{"uid", uid}, {"limit", "10"}, {"p", "1"}, {"type", "1"}});
        EXPECT_EQ(faces["status"], "y");
        EXPECT_EQ(faces["data"], json::array());
        const json gifs = command("onSelectMakes", {{"uid", uid}, {"limit", "12"}, {"p", "1"}});
        EXPECT_EQ(gifs["status"], "y");
        EXPECT_EQ(gifs["data"], json::array());
        EXPECT_EQ(raw("onSaveMake", testing::gifUploadBody(uid, "0", testing::makeGif()))["info"], "请先登录");
        EXPECT_EQ(command("doDeleteRealshow", {{"uid", uid}, {"id", "1"}})["status"], "n");
        EXPECT_EQ(command("doDelteMotion", {{"uid", uid}, {"id", "1"}})["status"], "n");
    }
    // The GIF sent above is valid, so only the unknown user can be the reason that no file was
    // stored.
    EXPECT_TRUE(uploadedFiles().empty());
}

TEST_F(Loopback, EveryCommandAnswerIsHttp200WithAJsonObjectEvenForBadRequests) {
    // Compares the whole object, so the refusal may carry no other keys.
    EXPECT_EQ(command("nope", {{"uid", "1"}}), json({{"status", "n"}, {"info", "未知命令"}}));
    // Command names are case-sensitive.
    EXPECT_EQ(command("GetUid", {})["info"], "未知命令");

    auto get = app_->Get("/App/getUid");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(json::parse(get->body, nullptr, false)["status"], "n");

    // The two body formats are swapped here: a form sent to an upload command, then raw bytes to a
    // form command.
    EXPECT_EQ(command("onSaveMake", {{"uid", "1"}})["info"], "请求格式错误");
    EXPECT_EQ(raw("getUid", "mid=x")["info"], "请求格式错误");
    // The letter x needs no escaping, so the body is just over 70 KiB. Both spellings of the
    // content type below must meet the same limit, which a comparison with the bare type would
    // miss.
    const std::string bigForm = encodeForm({{"uid", "1"}, {"content", std::string(70 * 1024, 'x')}});
    for (const char* type : {"application/x-www-form-urlencoded", "application/x-www-form-urlencoded; charset=UTF-8"})
        EXPECT_EQ(post("bug", bigForm, type)["info"], "请求过大") << type;
    // Above the raw limit the transport refuses to read the body, and still answers JSON.
    EXPECT_EQ(raw("onSaveMake", std::string(64 * 1024 * 1024 + 1, 'G'))["status"], "n");
    // The refused body must not leave the server, or the connection the client goes on to use, out
    // of step.
    EXPECT_EQ(newGuest("after-the-big-one") >= 1, true);
}

TEST_F(Loopback, FaceUploadsAreListedNewestFirstByModeAndServedWithTheirLength) {
    const auto uid = std::to_string(newGuest("faces"));
    // The different qualities and sizes give files with different bytes, so a thumbnail or texture
    // served for the wrong upload is noticed.
    const std::string thumbs[] = {testing::makeJpeg(103, 103, 80), testing::makeJpeg(103, 103, 60),
                                  testing::makeJpeg(103, 103, 90)};
    const std::string textures[] = {testing::makeJpeg(256, 256), testing::makeJpeg(409, 409),
                                    testing::makeJpeg(256, 256, 50)};
    const char* modes[] = {"1", "2", "1"};
    const char* codes[] = {"wface_0001", "wface_0002", "wface_0006"};
    std::string stored[3];
    for (int i = 0; i < 3; ++i) {
        const json reply = raw("onSavePhotoShow", testing::photoUploadBody(uid, codes[i], thumbs[i], textures[i], modes[i]));
        ASSERT_EQ(reply["status"], "y") << reply.dump();
        EXPECT_EQ(reply["info"], "上传成功");
        stored[i] = reply["data"].get<std::string>();
        // The reply holds a path relative to the asset base, not a full address.
        EXPECT_FALSE(stored[i].starts_with("http")) << stored[i];
    }

    const json threeD = command("onSelectPhotoShow", {{"uid", uid}, {"limit", "10"}, {"p", "1"}, {"type", "1"}});
    ASSERT_EQ(threeD["data"].size(), 2u);
    // Uploads 0 and 2 have mode 1, and the newer comes first. Upload 1 has mode 2 and must be
    // missing from this list.
    const int order[] = {2, 0};
    for (std::size_t n = 0; n < 2; ++n) {
        const json& cell = threeD["data"][n];
        const int i = order[n];
        EXPECT_EQ(cell["texture"], stored[i]);
        EXPECT_EQ(cell["face"], codes[i]);
        EXPECT_EQ(cell["uid"], std::stoll(uid));
        EXPECT_TRUE(cell["id"].is_number_integer());
        EXPECT_TRUE(cell["createTime"].is_number_integer());
        const Fetched thumb = fetch(cell["thumb"]);
        EXPECT_EQ(thumb.status, 200);
        EXPECT_EQ(thumb.length, std::to_string(thumbs[i].size()));
        EXPECT_EQ(thumb.body, thumbs[i]);
        const Fetched texture = fetch(cell["texture"]);
        EXPECT_EQ(texture.length, std::to_string(textures[i].size()));
        EXPECT_EQ(texture.body, textures[i]);
    }
    const json twoD = command("onSelectPhotoShow", {{"uid", uid}, {"limit", "10"}, {"p", "1"}, {"type", "2"}});
    ASSERT_EQ(twoD["data"].size(), 1u);
    EXPECT_EQ(twoD["data"][0]["texture"], stored[1]);

    // Only the owner can delete, and then the files go too.
    const auto id = threeD["data"][0]["id"].get<std::int64_t>();
    const json refused = command("doDeleteRealshow", {{"uid", std::to_string(newGuest("other"))}, {"id", std::to_string(id)}});
    EXPECT_EQ(refused["status"], "n");
    EXPECT_EQ(refused["info"], "删除失败");
    EXPECT_EQ(fetch(stored[2]).status, 200);
    const json deleted = command("doDeleteRealshow", {{"uid", uid}, {"id", std::to_string(id)}});
    EXPECT_EQ(deleted["status"], "y");
    EXPECT_EQ(deleted["info"], "删除成功");
    EXPECT_EQ(fetch(stored[2]).status, 404);
    EXPECT_EQ(command("onSelectPhotoShow", {{"uid", uid}, {"limit", "10"}, {"p", "1"}, {"type", "1"}})["data"].size(), 1u);
    // Deleting the same entry twice is refused the second time, not reported as done again.
    EXPECT_EQ(command("doDeleteRealshow", {{"uid", uid}, {"id", std::to_string(id)}})["status"], "n");
}

TEST_F(Loopback, GifUploadsAreListedWithTheGifAndAServerMadeStill) {
    const auto uid = std::to_string(newGuest("gifs"));
    testing::GifSpec spec;
    // Width and height differ, so a still with the two swapped would fail the size check.
    spec.width = 24;
    spec.height = 32;
    const std::string first = testing::makeGif(spec);
    // The same spec with another frame count makes a second GIF that differs from the first.
    spec.frames = 4;
    const std::string second = testing::makeGif(spec);
    for (const auto* gif : {&first, &second}) {
        const json reply = raw("onSaveMake", testing::gifUploadBody(uid, "0", *gif));
        ASSERT_EQ(reply["status"], "y") << reply.dump();
        EXPECT_EQ(reply["info"], "保存成功");
    }

    const json list = command("onSelectMakes", {{"uid", uid}, {"limit", "12"}, {"p", "1"}});
    ASSERT_EQ(list["data"].size(), 2u);
    std::set<std::string> lastSegments;
    for (std::size_t n = 0; n < 2; ++n) {
        const std::string filename = list["data"][n]["filename"];
        // The name has no extension, as .gif or .jpg is appended to it. The narrow set of
        // characters means it needs no escaping in a URL.
        EXPECT_TRUE(std::regex_match(filename, std::regex("[A-Za-z0-9_/-]+"))) << filename;
        lastSegments.insert(filename.substr(filename.rfind('/') + 1));
        // The list is newest first, so cell 0 has to be the GIF that was sent last.
        const std::string& sent = n == 0 ? second : first;
        const Fetched gif = fetch(filename + ".gif");
        EXPECT_EQ(gif.status, 200);
        EXPECT_EQ(gif.length, std::to_string(sent.size()));
        EXPECT_EQ(gif.body, sent);
        const Fetched still = fetch(filename + ".jpg");
        EXPECT_EQ(still.status, 200);
        EXPECT_EQ(still.length, std::to_string(still.body.size()));
        int width = 0, height = 0;
        EXPECT_FALSE(testing::decodeJpeg(still.body, width, height).empty());
        EXPECT_EQ(width, 24);
        EXPECT_EQ(height, 32);
    }
    // The last part of the name alone has to tell uploads apart, without the folders before it.
    EXPECT_EQ(lastSegments.size(), 2u);

    // The messenger page shows the stored GIF by its address under the asset base.
    const std::string address = server_->assetBase() + list["data"][0]["filename"].get<std::string>() + ".gif";
    auto page = app_->Get(("/Micro/index.html?src=" + address).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<img src=\"" + address + "\""), std::string::npos) << page->body;

    const std::string filename = list["data"][0]["filename"];
    const std::string id = std::to_string(list["data"][0]["id"].get<std::int64_t>());
    // Another user's id doesn't delete the GIF. After the owner's request both the GIF and its
    // still must be gone.
    EXPECT_EQ(command("doDelteMotion", {{"uid", std::to_string(newGuest("thief"))}, {"id", id}})["status"], "n");
    EXPECT_EQ(fetch(filename + ".gif").status, 200);
    EXPECT_EQ(command("doDelteMotion", {{"uid", uid}, {"id", id}})["status"], "y");
    EXPECT_EQ(fetch(filename + ".gif").status, 404);
    EXPECT_EQ(fetch(filename + ".jpg").status, 404);
    EXPECT_EQ(command("onSelectMakes", {{"uid", uid}, {"limit", "12"}, {"p", "1"}})["data"].size(), 1u);
}

TEST_F(Loopback, ATruncatedOrMistypedUploadIsRefusedAndStoresNothing) {
    const auto uid = std::to_string(newGuest("bad uploads"));
    const std::string gif = testing::makeGif();
    const std::string thumb = testing::makeJpeg(103, 103);
    const std::string face = testing::makeJpeg(200, 200);
    struct Case {
        const char* what;
        const char* command;
        std::string body;
    };
    // Each body breaks one thing and keeps the rest valid. Two put a foreign signature before
    // whole GIF data, so a check that merely looks for a GIF somewhere, or trusts the first two
    // JPEG bytes, would let them through. The thumbnail has to be 103 by 103, and 100 by 100 is
    // refused.
    const Case cases[] = {
        {"truncated GIF", "onSaveMake", testing::gifUploadBody(uid, "0", gif.substr(0, gif.size() - 5))},
        {"PNG instead of GIF", "onSaveMake", testing::gifUploadBody(uid, "0", "\x89PNG\r\n\x1a\n" + gif)},
        {"no GIF part", "onSaveMake", uid + "|separator|0"},
        {"uid not a number", "onSaveMake", testing::gifUploadBody("1x", "0", gif)},
        {"truncated face", "onSavePhotoShow",
         testing::photoUploadBody(uid, "wface_0001", thumb, face.substr(0, face.size() - 40), "1")},
        {"thumbnail of the wrong size", "onSavePhotoShow",
         testing::photoUploadBody(uid, "wface_0001", testing::makeJpeg(100, 100), face, "1")},
        {"GIF instead of a face", "onSavePhotoShow", testing::photoUploadBody(uid, "wface_0001", thumb, "\xFF\xD8" + gif, "1")},
        {"unknown face mode", "onSavePhotoShow", testing::photoUploadBody(uid, "wface_0001", thumb, face, "3")},
        {"no face mode", "onSavePhotoShow", uid + "|separator|wface_0001|separator|" + thumb + "|separator|" + face},
        {"empty face code", "onSavePhotoShow", testing::photoUploadBody(uid, "", thumb, face, "1")},
    };
    for (const auto& c : cases) {
        const json reply = raw(c.command, c.body);
        EXPECT_EQ(reply["status"], "n") << c.what;
        // A refusal must carry a text, but which one is left open here.
        EXPECT_FALSE(reply.value("info", "").empty()) << c.what;
    }
    const json s = state();
    // Neither a row nor a file may remain, including files written before a later part turned out
    // to be bad.
    EXPECT_TRUE(s["faces"].empty());
    EXPECT_TRUE(s["gifs"].empty());
    EXPECT_TRUE(uploadedFiles().empty());
    // The same parts, whole, are accepted.
    EXPECT_EQ(raw("onSavePhotoShow", testing::photoUploadBody(uid, "wface_0001", thumb, face, "1"))["status"], "y");
    // Without these two accepted uploads, a server that refused everything would pass the checks
    // above.
    EXPECT_EQ(raw("onSaveMake", testing::gifUploadBody(uid, "0", gif))["status"], "y");
}

TEST_F(Loopback, AssetsComeFromTheServerOnlyFolderFirstIgnoringQueriesAndTraversalIsNotFound) {
    // The query takes no part in finding the file.
    const Fetched model = fetch("assets/w/model/wface_0001.m3d?v=12");
    EXPECT_EQ(model.status, 200);
    EXPECT_EQ(model.length, std::to_string(model_.size()));
    EXPECT_EQ(model.body, model_);
    // Both folders hold this picture; the copy from the extra folder wins over the mirror.
    EXPECT_EQ(fetch("assets/background/bg_0001.jpg").body, "server-only copy");
    EXPECT_EQ(fetch("assets/m/model/mhair_0099.m3d").status, 200);
    EXPECT_EQ(fetch("assets/m/model/missing.m3d").status, 404);
    const Fetched empty = fetch("assets/m/texture/empty.png");
    EXPECT_EQ(empty.status, 200);
    // An empty file is a normal reply with a length of zero, not a missing one.
    EXPECT_EQ(empty.length, "0");

    // Parent folders plain and escaped, escaped slashes, absolute paths, an escaped null byte, a
    // link out of the tree and backslashes must all look like missing files.
    for (const char* target : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/%2E%2E/%2e%2e/secret.txt",
                               "/assets/..%2f..%2fsecret.txt", "/upload/../../secret.txt", "//etc/passwd",
                               "/%2fetc/passwd", "/assets/w/model/wface_0001.m3d%00.png", "/assets/leak.txt",
                               "/assets\\..\\..\\secret.txt", "/upload/.part-0000", "/"}) {
        // The request is written by hand because an HTTP client may tidy up the path before
        // sending it.
        EXPECT_EQ(testing::rawHttpStatus(server_->assetPort(),
                                         std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
                  404)
            << target;
    }
    EXPECT_EQ(testing::rawHttpStatus(server_->appPort(), "GET /../secret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
              404);
}

TEST_F(Loopback, TheCatalogueIsServedAsStoredAndAMissingOneAnswers404) {
    auto res = app_->Get("/material.json?x=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, kCatalogue);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(kCatalogue.size()));

    // A missing catalogue doesn't keep the server from starting. It is mentioned in the log, and
    // the commands go on working.
    start({}, root() / "no-such-material.json");
    res = app_->Get("/material.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_NE(readFile(logFile()).find("no-such-material.json not found"), std::string::npos);
    EXPECT_GE(newGuest("still serving"), 1);
}

TEST_F(Loopback, ThePasswordIsInNeitherTheDatabaseNorTheLog) {
    // Distinctive enough that finding it in a file can't be a coincidence.
    const std::string password = "Zq9xUniquePassword";
    const auto uid = std::to_string(newGuest("pw"));
    ASSERT_EQ(command("register", {{"email", "pw@b.cn"}, {"username", "n"}, {"passwd", password}, {"sex", "w"}, {"uid", uid}})["status"], "y");
    ASSERT_EQ(command("login", {{"email", "pw@b.cn"}, {"passwd", password}})["status"], "y");
    // The wrong password contains the right one, so a failed login that logs its input would be
    // caught by the same search.
    ASSERT_EQ(command("login", {{"email", "pw@b.cn"}, {"passwd", password + "x"}})["status"], "n");
    // Stopping first means that the files are read in their final state, with nothing still being
    // written.
    ASSERT_EQ(server_->stop(), 0);

    std::vector<fs::path> files{logFile()};
    for (auto& entry : fs::recursive_directory_iterator(root() / "data"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Finding a verifier proves that the search reached the file where passwords end up. Otherwise
    // the missing plain text would prove nothing.
    bool sawVerifier = false;
    for (const auto& file : files) {
        const std::string bytes = readFile(file);
        EXPECT_EQ(bytes.find(password), std::string::npos) << file;
        sawVerifier = sawVerifier || bytes.find("$argon2id$") != std::string::npos;
    }
    EXPECT_TRUE(sawVerifier);
    // The request is logged with the field name kept and the value masked.
    EXPECT_NE(readFile(logFile()).find("\"passwd\":\"***\""), std::string::npos);
}

TEST_F(Loopback, ParallelUploadsFromSeveralClientsAllLandWithDistinctIds) {
    constexpr int kClients = 6;
    constexpr int kEach = 4;
    const std::string gif = testing::makeGif();
    const std::string thumb = testing::makeJpeg(103, 103);
    const std::string face = testing::makeJpeg(128, 128);
    std::vector<std::string> uids;
    // The guests are made before the threads start, because this goes through the shared app_
    // client.
    for (int c = 0; c < kClients; ++c) uids.push_back(std::to_string(newGuest("parallel-" + std::to_string(c))));

    std::vector<std::thread> clients;
    // Sized in advance, and each thread touches just its own element, so no lock is needed. The
    // counts are read after the threads have been joined.
    std::vector<int> accepted(kClients, 0);
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            // One client for each thread, so the requests travel over separate connections and
            // really overlap.
            httplib::Client client("127.0.0.1", server_->appPort());
            for (int i = 0; i < kEach; ++i) {
                auto a = client.Post("/App/onSaveMake", testing::gifUploadBody(uids[c], "0", gif), "application/octet-stream");
                auto b = client.Post("/App/onSavePhotoShow", testing::photoUploadBody(uids[c], "wface_0001", thumb, face, "1"),
                                     "application/octet-stream");
                for (auto* r : {&a, &b})
                    if (*r && (*r)->status == 200 && json::parse((*r)->body, nullptr, false).value("status", "") == "y")
                        ++accepted[c];
            }
        });
    for (auto& t : clients) t.join();

    const json s = state();
    std::set<std::int64_t> gifIds, faceIds;
    for (const auto& g : s["gifs"]) gifIds.insert(g["id"].get<std::int64_t>());
    for (const auto& f : s["faces"]) faceIds.insert(f["id"].get<std::int64_t>());
    // The ids are collected in a set, so one given out twice would bring the count below 6 * 4 =
    // 24.
    EXPECT_EQ(gifIds.size(), std::size_t{kClients * kEach});
    EXPECT_EQ(faceIds.size(), std::size_t{kClients * kEach});
    for (int c = 0; c < kClients; ++c) {
        EXPECT_EQ(accepted[c], 2 * kEach);
        // The page limit of 12 is above the four uploads of a client, so one page shows them all.
        EXPECT_EQ(command("onSelectMakes", {{"uid", uids[c]}, {"limit", "12"}, {"p", "1"}})["data"].size(), std::size_t{kEach});
    }
    // Two files for each GIF and two for each face make 4 * 6 * 4 = 96. The clients all send the
    // same bytes, so names made from the content alone would collide and leave fewer.
    EXPECT_EQ(uploadedFiles().size(), std::size_t{4 * kClients * kEach});
}

TEST_F(Loopback, ARangeRequestIsAnsweredWithTheWholeFile) {
    // A server may ignore a range and send the whole file with status 200. The length must then be
    // that of the file, and no Content-Range may be present.
    auto res = asset_->Get("/assets/w/model/wface_0001.m3d", {{"Range", "bytes=0-9"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(model_.size()));
    EXPECT_EQ(res->body, model_);
    EXPECT_FALSE(res->has_header("Content-Range"));
}

TEST_F(Loopback, AmbiguousOrUnreadableBodyLengthsAreRefused) {
    const std::string head = "POST /App/getUid HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n";
    struct Case {
        const char* what;
        std::string lengths;
        int status;
    };
    // The body mid=abc is 7 bytes long. Repeating the same length is harmless and accepted, while
    // two different ones leave open where the request ends.
    const Case cases[] = {
        {"one length", "Content-Length: 7\r\n", 200},
        {"the same length twice", "Content-Length: 7\r\nContent-Length: 7\r\n", 200},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 7\r\n", 400},
        {"not a number", "Content-Length: 7x\r\n", 400},
        {"negative", "Content-Length: -7\r\n", 400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::rawHttpStatus(server_->appPort(), head + c.lengths + "\r\nmid=abc"), c.status) << c.what;
}

TEST_F(Loopback, AHugeDeclaredBodyIsRefusedBeforeItArrives) {
    // The peer keeps sending, slowly, so only an answer on the head alone ends this.
    const auto answer = trickleUntilTheServerEnds(
        server_->appPort(), "POST /App/onSaveMake HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/octet-stream\r\nContent-Length: 1000000000000\r\n\r\n1");
    ASSERT_TRUE(answer);
    // The command port reports refusals in its JSON reply, so the status is 200 even here.
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 200")) << *answer;
    auto asset = trickleUntilTheServerEnds(server_->assetPort(),
                                           "PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\n");
    ASSERT_TRUE(asset);
    // The asset port has no such convention and uses the plain HTTP status for a body that is too
    // large.
    EXPECT_TRUE(asset->starts_with("HTTP/1.1 413")) << *asset;
    // A new request still works after both refusals.
    EXPECT_GE(newGuest("still-served"), 1);
}

TEST_F(Loopback, APeerThatNeverFinishesItsRequestIsDropped) {
    // The added bytes just lengthen the unfinished X-Slow header. A limit on silence alone would
    // start again with each of them, so the server has to bound the time for the whole request.
    const auto ended =
        trickleUntilTheServerEnds(server_->appPort(), "POST /App/getUid HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    EXPECT_TRUE(ended);
}

TEST_F(Loopback, ANormalClientIsServedWhileSlowPeersHoldConnections) {
    // These sockets stay open, with an unfinished header on each, until the normal request has
    // been answered.
    std::vector<int> peers;
    for (int i = 0; i < 100; ++i) {
        const int fd = testing::connectLoopback(server_->appPort());
        ASSERT_GE(fd, 0);
        const std::string head = "POST /App/getUid HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        peers.push_back(fd);
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread trickle([&] {
        std::unique_lock lock(mutex);
        // Returns false after 200 ms without the flag, which sends the next byte to all peers, and
        // true once done is set, which ends the thread.
        while (!wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; }))
            for (int fd : peers) ::send(fd, "a", 1, MSG_NOSIGNAL);
    });
    httplib::Client normal("127.0.0.1", server_->appPort());
    // Bounds the wait: being served only after the slow peers were dropped much later would fail.
    normal.set_read_timeout(4, 0);
    auto res = normal.Post("/App/getUid", "mid=normal", "application/x-www-form-urlencoded");
    {
        std::lock_guard lock(mutex);
        // Set under the lock so that the thread can't miss it between checking the flag and going
        // to sleep.
        done = true;
    }
    wake.notify_all();
    // Joined before the sockets are closed, because the thread still writes to them, and before
    // the ASSERT, because returning with a running thread would end the whole program.
    trickle.join();
    for (int fd : peers) ::close(fd);
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["status"], "y");
}

// Each argon2id hash takes 64 MiB; in the server's own memory its mapping stalls every
// worker, so the server must never hold one: its peak stays below that size.
TEST_F(Loopback, PasswordsAreHashedInHelpersOutsideTheServerThatEndWithIt) {
    ASSERT_EQ(command("register", {{"email", "h@b.cn"}, {"username", "h"}, {"passwd", "secret 1"}, {"sex", "w"},
                                   {"uid", "0"}})["status"],
              "y");
    EXPECT_EQ(command("login", {{"email", "h@b.cn"}, {"passwd", "secret 1"}})["info"], "登录成功");
    // An unknown account gets the same text as a wrong password, so the reply doesn't tell which
    // accounts exist.
    EXPECT_EQ(command("login", {{"email", "nobody@b.cn"}, {"passwd", "secret 1"}})["info"], "账户名或密码错误");
    // A high-water mark, so a hash held during the requests above would still show after its
    // memory was released. 64 * 1024 KiB is the 64 MiB of one hash.
    const long peak = testing::peakResidentKiB(server_->pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024);

    // Collected before the kill, as afterwards they are no longer children of the server. The list
    // must not be empty, or the check at the end would hold for no helpers at all.
    const auto helpers = testing::childProcesses(server_->pid());
    ASSERT_FALSE(helpers.empty());
    // SIGKILL leaves the server no chance to stop its helpers, so they have to end by themselves.
    server_->stopWith(SIGKILL);
    EXPECT_TRUE(waitFor([&] { return std::none_of(helpers.begin(), helpers.end(), testing::processLives); }));
}

TEST_F(Loopback, TestHooksInjectFaultsAndResetTheStore) {
    // Arms one fault and returns the reply. A null or discarded value when that fails makes the
    // status checks below fail.
    auto arm = [&](const json& fault) {
        auto res = app_->Post("/__test/fault", fault.dump(), "application/json");
        return res ? json::parse(res->body, nullptr, false) : json();
    };
    // Neither ms nor times is given; the state shows them filled in as 0 and 1. One matching
    // request therefore uses the fault up, and the next is normal again.
    ASSERT_EQ(arm({{"target", "getUid"}, {"mode", "status_n"}, {"info", "故障"}})["status"], "y");
    EXPECT_EQ(state()["faults"]["armed"],
              json::parse(R"([{"target":"getUid","mode":"status_n","ms":0,"info":"故障","times":1}])"));
    EXPECT_EQ(command("getUid", {{"mid", "x"}}), json({{"status", "n"}, {"info", "故障"}}));
    EXPECT_EQ(command("getUid", {{"mid", "x"}})["status"], "y");

    ASSERT_EQ(arm({{"target", "onSelectMakes"}, {"mode", "not_json"}})["status"], "y");
    auto res = app_->Post("/App/onSelectMakes", "uid=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());

    // With times set to 2 the fault covers two requests, and the third is answered normally.
    ASSERT_EQ(arm({{"target", "login"}, {"mode", "http_500"}, {"times", 2}})["status"], "y");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(app_->Post("/App/login", "", "application/x-www-form-urlencoded")->status, 500);
    EXPECT_EQ(app_->Post("/App/login", "", "application/x-www-form-urlencoded")->status, 200);

    ASSERT_EQ(arm({{"target", "asset:assets/w/*"}, {"mode", "404"}})["status"], "y");
    // The background doesn't match the pattern, so it is served and leaves the fault armed for the
    // model.
    EXPECT_EQ(fetch("assets/background/bg_0001.jpg").status, 200);
    EXPECT_EQ(fetch("assets/w/model/wface_0001.m3d").status, 404);
    EXPECT_EQ(fetch("assets/w/model/wface_0001.m3d").status, 200);

    // A delayed command is still carried out.
    ASSERT_EQ(arm({{"target", "getUid"}, {"mode", "delay"}, {"ms", 5}})["status"], "y");
    EXPECT_GE(command("getUid", {{"mid", "late"}}).value("uid", 0), 1);

    // An unknown mode is refused when it is armed, not when a request meets it.
    EXPECT_EQ(arm({{"target", "getUid"}, {"mode", "explode"}})["status"], "n");

    // A release lets a long delay go at once: its command is carried out on the store as it stands.
    ASSERT_EQ(arm({{"target", "getUid"}, {"mode", "delay"}, {"ms", 600000}})["status"], "y");
    // The request blocks, so it runs in a thread with a client of its own while app_ stays free
    // for the state and release calls.
    std::thread delayed([&] {
        httplib::Client client("127.0.0.1", server_->appPort());
        auto r = client.Post("/App/getUid", "mid=released", "application/x-www-form-urlencoded");
        ASSERT_TRUE(r && r->status == 200);
        EXPECT_GE(json::parse(r->body).value("uid", 0), 1);
    });
    // The release must not be sent before the request is held, or it would find nothing to let go
    // and the request would wait out its ten minutes.
    EXPECT_TRUE(waitFor([&] { return state()["faults"]["held"] == 1; })) << state()["faults"].dump();
    // Counted while the request is held. Exactly one user more after the release shows that the
    // command ran then and not before.
    const size_t usersHeld = state()["users"].size();
    ASSERT_TRUE(app_->Post("/__test/release", "", "application/json"));
    delayed.join();
    EXPECT_EQ(state()["users"].size(), usersHeld + 1);

    // A held request is released by the reset.
    ASSERT_EQ(arm({{"target", "bug"}, {"mode", "hang"}})["status"], "y");
    std::thread held([&] {
        httplib::Client client("127.0.0.1", server_->appPort());
        auto r = client.Post("/App/bug", "uid=1", "application/x-www-form-urlencoded");
        // A request let go by the reset gets status 500, unlike the released delay, which is
        // carried out.
        EXPECT_TRUE(r && r->status == 500);
    });
    EXPECT_TRUE(waitFor([&] { return state()["faults"]["held"] == 1; })) << state()["faults"].dump();
    // The fault left the armed list when the request met it, though that request is still being
    // held.
    EXPECT_EQ(state()["faults"]["armed"], json::array());
    ASSERT_TRUE(app_->Post("/__test/reset", "", "application/json"));
    held.join();
    EXPECT_TRUE(state()["users"].empty());

    // Restarted without --test-hooks: the test paths must be unknown, and a fault sent there must
    // have no effect on the command below.
    start({});
    EXPECT_EQ(app_->Get("/__test/state")->status, 404);
    EXPECT_EQ(app_->Post("/__test/fault", json({{"target", "getUid"}, {"mode", "status_n"}}).dump(), "application/json")->status, 404);
    EXPECT_EQ(command("getUid", {{"mid", "x"}})["status"], "y");
}

}  // namespace
}  // namespace tovira::server

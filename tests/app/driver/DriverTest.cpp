// The headless script driver through a real binary: the product's start-up
// with a small test root (DriverTestApp.cpp), scripts written per case.
#include "ServerProcess.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file)
{
    // Binary mode, since PNG files are read through this as well. A file that cannot be opened
    // gives an empty text.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search goes on one character after each match, so overlapping matches count too: \"aa\"
    // is found twice in \"aaa\".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct RunResult {
    // Stays -1 when the program did not exit normally, for example when a signal ended it.
    int code = -1;
    std::string out;
    std::string err;
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test has a folder under its own name, emptied at the start and not at the end, so
        // the files of a failed run can still be looked at.
        dir_ = fs::path(tovira::build::kTestArtifactsDir) / "driver" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
    }

    // Runs `script` (written as s.tvs in the case's folder) with extra flags.
    RunResult run(const std::string& script, const std::vector<std::string>& flags = {})
    {
        writeAll(dir_ / "s.tvs", script);
        // The screen is half the 640x960 design size on each side. Flags are joined to the shell
        // command as they stand, so a value with a space in it would become two arguments.
        std::string command = std::string(TOVIRA_DRIVER_TEST_APP) + " --headless --script " + (dir_ / "s.tvs").string()
                              + " --home " + (dir_ / "home").string() + " --screen 320x480";
        for (const auto& f : flags)
            command += " " + f;
        command += " >" + (dir_ / "stdout.txt").string() + " 2>" + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        RunResult r;
        // std::system returns a wait status, not the exit code, which has to be taken out of it.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readAll(dir_ / "stdout.txt");
        r.err = readAll(dir_ / "stderr.txt");
        return r;
    }

    fs::path dir_;
};

// One case per command or exit path: the script, the exit code, what stdout and
// stderr must contain.
struct Case {
    const char* name;
    const char* script;
    // 0 is a script that ran through, 2 a syntax or usage error, 3 a command or condition that
    // failed. An exit the application makes itself, or a quit, brings its own code, such as 5 or 7
    // below.
    int code;
    const char* out = "";
    const char* err = "";
};

TEST_F(DriverTest, CommandsAndExitCodes)
{
    // Times follow from 60 frames a second: wait 1000 is 60 frames, three more make 63, and 63 /
    // 60 s is 1050.0 ms. okBtn covers x 100 to 300 and y 100 to 180 with its middle at 200,140, so
    // the offset +90,-30 lands inside at 290,110 and +150,0 lands outside at 350,140. Points are
    // given in stage units rather than screen pixels, which is how y 900 can be asked for on a
    // screen 480 high.
    const Case cases[] = {
        {"an empty script ends with 0", "# nothing\n", 0},
        {"wait runs whole frames of virtual time", "wait 1000\nframes 3\nlog \"x\"\n", 0,
         "[t=1050.0 ms f=63] 3 log \"x\"\nx\n"},
        {"until meets a timer on virtual time", "until text \"ready\" within 1000\n", 0},
        {"until fails after its limit", "until text \"never\" within 100\n", 3, "",
         "s.tvs:1: until text \"never\" within 100: not met after 100 ms virtual (6 frames, "},
        {"tap reaches the button and a toast shows", "tap okBtn\nexpect text \"taps 1\"\nexpect text \"tapped\"\n", 0},
        {"tap with an offset inside the button", "tap okBtn +90,-30\nexpect text \"taps 1\"\n", 0},
        {"tap with an offset outside the button fails", "tap okBtn +150,0\n", 3, "", "nothing takes a tap there"},
        {"tap at a point checks nothing", "tap at 200 140\nexpect text \"taps 1\"\n", 0},
        {"a cover stops a tap on a path", "key menu\ntap okBtn\n", 3, "", "s.tvs:2: tap okBtn: covered by progressBar"},
        {"a cover swallows a tap at a point", "key menu\ntap at 200 140\nexpect notext \"taps\"\n", 0},
        {"a hidden object cannot be tapped", "tap hiddenBox\n", 3, "", "hiddenBox is not shown"},
        {"a missing object cannot be tapped", "tap DriverTestRoot/nothing\n", 3, "",
         "no nothing in DriverTestRoot"},
        {"shown and gone follow visibility",
         "expect shown DriverTestRoot/okBtn\nexpect gone hiddenBox\nexpect gone nothing\nkey menu\nexpect shown progressBar\n",
         0},
        {"n-th match", "expect shown DriverTestRoot/status\nexpect gone status[1]\n", 0},
        {"typing into the focused field", "tap nameInput\ntype \"Tovira 你好\"\nexpect text \"Tovira 你好\"\n", 0},
        {"password fields by their mask", "expect text \"******\"\nexpect notext \"secret\"\n", 0},
        {"press, move and release drag a box", "drag dragBox by 100 50 in 5\nexpect text \"dragBox at 500,150\"\n", 0},
        {"press, move and release one frame each",
         "press dragBox\nmove at 460 160\nrelease at 460 160\nexpect text \"dragBox at 420,120\"\nlog \"x\"\n", 0,
         "[t=50.0 ms f=3] 5 log"},
        {"a photo for the next request", "photo s.tvs\n", 0},
        {"pinch and rotate are gestures", "pinch okBtn 1.5\nexpect text \"zoom 1.50\"\nrotate okBtn 30\nexpect text \"rotate 30\"\n",
         0},
        {"focus events", "deactivate\nexpect text \"inactive\"\nactivate\nexpect text \"active\"\n", 0},
        {"probes in conditions", "expect app.stageColor == \"#FAD8E9\"\nexpect app.isLogin == false\n"
                                 "expect app.loginState <= 0\nexpect app.nothing.deeper == null\n", 0},
        {"a failed expect", "expect app.loginState == 2\n", 3, "", "s.tvs:1: expect app.loginState == 2: does not hold"},
        {"pixels through the screen fit", "frames 1\nexpect pixel 150 140 is #FF0000\nexpect pixel 5 900 is #FAD8E9 tol 2\n", 0},
        {"a wrong pixel fails", "frames 1\nexpect pixel 150 140 is #00FF00\n", 3},
        {"quit ends at once with its code", "quit 7\nlog \"never\"\n", 7},
        {"quit without a code is 0", "quit\n", 0},
        {"the back key exits with 0 and exited meets it", "key back\nexpect exited 0\nlog \"after\"\n", 0, "after\n"},
        {"an exit with 0 nobody waited for is a failure", "key back\nwait 100\n", 3, "",
         "the application ended unexpectedly"},
        {"an exit with a code of its own is that code", "key search\nwait 100\n", 5},
        {"until exited with the code", "key search\nuntil exited 5 within 100\n", 5},
        {"a syntax error before the first frame", "wait 10\nfrobnicate\n", 2, "", "s.tvs:2: \"frobnicate\" is not a command"},
        {"an unknown probe is a syntax error", "expect nope.x == 1\n", 2, "", "s.tvs:1: no probe \"nope\""},
        {"an open quote is a syntax error", "log \"open\n", 2, "", "s.tvs:1: a quoted text is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.script);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        // The expected texts are looked for as parts of the output, so a case need only give the
        // fragment that matters.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.code == 2) {
            EXPECT_EQ(r.out, "") << "nothing runs after a syntax error";
        }
    }
}

TEST_F(DriverTest, EchoesEveryCommandWithVirtualTimeAndFrame)
{
    const RunResult r = run("# comment\n\nwait 100   # a comment after\ntap okBtn\nlog \"done\"\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // Each line shows the time before its command runs. wait 100 takes 6 frames and the tap 2
    // more, and 8 / 60 s is 133.3 ms.
    EXPECT_EQ(r.out, "[t=0.0 ms f=0] 3 wait 100\n"
                     "[t=100.0 ms f=6] 4 tap okBtn\n"
                     "[t=133.3 ms f=8] 5 log \"done\"\n"
                     "done\n");
}

TEST_F(DriverTest, AFailureLeavesTheScreenTheTreeAndTheProbes)
{
    const RunResult r = run("tap okBtn\nexpect text \"taps 2\"\n");
    ASSERT_EQ(r.code, 3);
    // Without --out the reports land beside the script.
    ASSERT_TRUE(fs::exists(dir_ / "s.fail-2.png"));
    const auto report = nlohmann::json::parse(readAll(dir_ / "s.fail-2.json"));
    EXPECT_EQ(report["line"], 2);
    EXPECT_EQ(report["command"], "expect text \"taps 2\"");
    EXPECT_EQ(report["probes"]["app"]["stageColor"], "#FAD8E9");
    EXPECT_TRUE(report["probes"].contains("record"));
    EXPECT_EQ(report["tree"]["type"], "Stage");
    EXPECT_EQ(report["tree"]["children"][0]["name"], "DriverTestRoot");
}

TEST_F(DriverTest, OutputsGoToTheOutFolderAndTheLogFile)
{
    // The folder is not created here, nor is shots inside it; the driver has to make both.
    const fs::path out = dir_ / "out";
    const RunResult r = run("screenshot shots/a.png\ndump tree tree.json\ndump tree ok.json DriverTestRoot/okBtn\n"
                      "dump app app.json\ndump record record.json\nphoto face.jpg\n",
                      {"--out", out.string(), "--log", (dir_ / "log.txt").string()});
    // The photo is looked for in --out too, and is not there.
    EXPECT_EQ(r.code, 3);
    // With --log the error text is found in the log file.
    EXPECT_NE(readAll(dir_ / "log.txt").find("s.tvs:6: photo face.jpg: no file " + (out / "face.jpg").string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(out / "shots/a.png"));
    EXPECT_TRUE(fs::exists(out / "s.fail-6.png"));
    const auto ok = nlohmann::json::parse(readAll(out / "ok.json"));
    EXPECT_EQ(ok["name"], "okBtn");
    EXPECT_EQ(ok["type"], "Sprite");
    EXPECT_EQ(ok["shown"], true);
    // Left, top, width and height in stage units.
    EXPECT_EQ(ok["bounds"], nlohmann::json::parse("[100, 100, 200, 80]"));
    EXPECT_EQ(ok["clip"], nullptr);
    const auto tree = nlohmann::json::parse(readAll(out / "tree.json"));
    EXPECT_EQ(tree["children"][0]["children"].size(), 10u);
    EXPECT_EQ(nlohmann::json::parse(readAll(out / "app.json"))["isLogin"], false);
    // With no record present the dump is a plain JSON null.
    EXPECT_EQ(nlohmann::json::parse(readAll(out / "record.json")), nullptr);
}

TEST_F(DriverTest, TheRealTimeLimitEndsARunWith4)
{
    // The script's own limit is 100,000 s of virtual time, about six million frames, so the half
    // second of real time given by --timeout runs out first.
    const RunResult r = run("until text \"never\" within 100000000\n", {"--timeout", "0.5"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("s.tvs:1: timed out after 0.5 s of real time"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "s.fail-1.png"));
}

TEST_F(DriverTest, UsageErrorsAndAMissingPackage)
{
    EXPECT_EQ(run("", {"--io", "sometimes"}).code, 2);
    const RunResult missing = run("", {"--package", (dir_ / "nowhere").string()});
    // A package that is not there has a code of its own, apart from the 2 for wrong flags.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no package"), std::string::npos);
    fs::remove(dir_ / "s.tvs");
    // Put together by hand because run() writes s.tvs every time, and here the script must be
    // absent.
    const std::string command = std::string(TOVIRA_DRIVER_TEST_APP) + " --headless --script "
                                + (dir_ / "absent.tvs").string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Settle and free against a real server whose first download is held back.
class DriverServerTest : public DriverTest {
protected:
    void SetUp() override
    {
        // Makes the empty folder that the server's files go into.
        DriverTest::SetUp();
        writeAll(dir_ / "extra/first.txt", "1");
        writeAll(dir_ / "extra/second.txt", "2");
        fs::create_directories(dir_ / "data");
        // Port 0 lets the system choose free ports, so the tests ask the server object for its
        // addresses instead of assuming them. The --test-hooks flag goes with the fault requests
        // sent by holdFirst.
        server_ = std::make_unique<tovira::server::testing::ServerProcess>(
            TOVIRA_SERVER_BINARY,
            std::vector<std::string>{"--app-port", "0", "--asset-port", "0", "--data-dir", (dir_ / "data").string(),
                                     "--mirror-dir", (fs::path(tovira::build::kPackageDir) / "Public").string(),
                                     "--extra-dir", (dir_ / "extra").string(), "--catalogue",
                                     (fs::path(tovira::build::kServerContentDir) / "material.json").string(),
                                     "--test-hooks"},
            dir_ / "server.log");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs without
        // its server.
        ASSERT_TRUE(server_->started()) << readAll(dir_ / "server.log");
    }

    void holdFirst(const char* mode, int ms)
    {
        // Names first.txt alone, so second.txt is still served at once and overtakes it.
        const std::string body = nlohmann::json{{"target", "asset:first.txt"}, {"mode", mode}, {"ms", ms}}.dump();
        const std::string request = "POST /__test/fault HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but carries on.
        ASSERT_EQ(tovira::server::testing::rawHttpStatus(server_->appPort(), request), 200);
    }

    RunResult runAgainstServer(const std::string& script, std::vector<std::string> flags = {})
    {
        // flags is taken by value, so the caller's list is not changed by the additions.
        flags.insert(flags.end(), {"--site-root", server_->siteRoot(), "--asset-base", server_->assetBase()});
        return run(script, flags);
    }

    std::unique_ptr<tovira::server::testing::ServerProcess> server_;
};

TEST_F(DriverServerTest, SettledCompletionsRunInIssueOrderInTheNextFrame)
{
    // second.txt arrives about half a second earlier, yet the expected text has first.txt in
    // front: the frame waits for both downloads and then completes them in the order they were
    // issued.
    holdFirst("delay", 500);
    const RunResult r = runAgainstServer("tap fetchBtn\nframes 1\nexpect text \"first.txt second.txt\"\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
}

TEST_F(DriverServerTest, FreeCompletionsRunAsTheyArrive)
{
    holdFirst("delay", 500);
    // Nothing holds the frames here, so virtual time may run far ahead of the download; the limit
    // of 60000 ms allows 3600 frames.
    const RunResult r = runAgainstServer("tap fetchBtn\nuntil text \"second.txt first.txt\" within 60000\n", {"--io", "free"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // The script can switch as well.
    holdFirst("delay", 500);
    // The same script goes back to settling, after which a single frame is again enough to see
    // both files in issue order.
    const RunResult switched = runAgainstServer("io free\ntap fetchBtn\nuntil text \"second.txt first.txt\" within 60000\n"
                                          "io settle\ntap fetchBtn\nframes 1\nexpect text \"first.txt second.txt\"\n");
    EXPECT_EQ(switched.code, 0) << switched.out << switched.err;
}

TEST_F(DriverServerTest, TheSameScriptAndAFreshHomeGiveTheSameFrames)
{
    const std::string script = "tap okBtn\nwait 300\ntap fetchBtn\nframes 1\nscreenshot a.png\nwait 400\nscreenshot b.png\n";
    std::vector<std::string> outputs;
    for (int i = 0; i < 2; ++i) {
        // Anything the first run saved must go, or the second would start from a different state.
        fs::remove_all(dir_ / "home");
        const RunResult r = runAgainstServer(script);
        ASSERT_EQ(r.code, 0) << r.err;
        // Joins the echoed times and frame numbers with the bytes of both pictures, so a
        // difference in any of them shows.
        outputs.push_back(r.out + readAll(dir_ / "a.png") + readAll(dir_ / "b.png"));
    }
    // A plain comparison keeps the PNG bytes out of the failure message, which EXPECT_EQ would
    // print.
    EXPECT_TRUE(outputs[0] == outputs[1]) << "two runs differ";
}

TEST_F(DriverServerTest, AStalledOperationIsLoggedOnceAndStopsHoldingFrames)
{
    // first.txt gets no answer at all, so only the settle limit of 300 ms can release the frame.
    holdFirst("hang", 0);
    // wait 200 runs 12 more frames with the download still open; were each of them held again, the
    // stall would be logged more than once.
    const RunResult r = runAgainstServer("tap fetchBtn\nframes 1\nexpect text \"second.txt\"\nwait 200\nexpect notext \"first.txt\"\n",
                                   {"--settle-ms", "300"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string stall = "settle: GET " + server_->assetBase() + "first.txt stalled after 300 ms";
    EXPECT_EQ(count(r.err, stall), 1u) << r.err;
}

}  // namespace

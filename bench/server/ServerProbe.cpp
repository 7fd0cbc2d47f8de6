// A probe of tovira-server under hostile and heavy load, over loopback against the real
// binary: a normal client's answer times while slow or silent peers hold connections and while a
// storm of logins runs, a mixed load of every command from many clients, and kill -9
// restarts during uploads with a check that no acknowledged upload was lost.
//
//   bench_server_probe path/to/tovira-server [--clients 200] [--seconds 60]
//       [--kills 10] [--slow-peers 200] [--idle-peers 1500] [--phase-seconds 10]
//       [--phases slow,idle,storm,mixed,kill]
#include <httplib.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerFixtures.h"
#include "ServerProcess.h"

namespace {

using namespace tovira::server::testing;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Bodies of this type are built by plain joining, so a value must arrive already percent-encoded,
// as with %40 for the @ of an email.
const char* kForm = "application/x-www-form-urlencoded";
const char* kRaw = "application/octet-stream";

// Measured on the steady clock, so a change of the wall clock during a run cannot bend a latency.
double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Latencies of one kind of request, and how many failed.
class Samples {
public:
    // Called from many threads at once; the lock is needed because a growing vector moves its
    // storage.
    void add(double ms) {
        std::lock_guard lock(mutex_);
        values_.push_back(ms);
    }
    // A failure leaves no latency behind, so the quantiles describe only the values passed to
    // add().
    void fail() { ++failures_; }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return values_.size();
    }
    int failures() const { return failures_; }
    // Sorts the values in place, then takes index q * n, capped at the last one. With 10 values, q
    // = 0.5 gives index 5, the sixth smallest, and q = 1 would give 10, capped to 9. No values
    // gives 0.
    double quantile(double q) {
        std::lock_guard lock(mutex_);
        if (values_.empty()) return 0;
        std::sort(values_.begin(), values_.end());
        return values_[std::min(values_.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values_.size())))];
    }
    double max() {
        std::lock_guard lock(mutex_);
        return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
    }

private:
    std::mutex mutex_;
    std::vector<double> values_;
    std::atomic<int> failures_{0};
};

// The server under test and the folder it works in. The folder outlives each process, so a
// restarted server finds the data of the one before.
struct Server {
    fs::path root;
    std::unique_ptr<ServerProcess> process;

    // Both ports are passed as 0 to get free ones, so callers read appPort() and assetPort() again
    // after each start.
    void start(const fs::path& binary) {
        // The old process goes first. Without this line the new one would be built while the old
        // still held the same data folder.
        process.reset();
        process = std::make_unique<ServerProcess>(
            binary,
            std::vector<std::string>{"--app-port", "0", "--asset-port", "0", "--data-dir", (root / "data").string(),
                                     "--mirror-dir", (root / "mirror").string(), "--catalogue",
                                     (root / "material.json").string()},
            root / "server.log");
        // Without a server a phase would measure nothing but failed requests, so the whole probe
        // ends here and shows the server's log.
        if (!process->started()) {
            std::fprintf(stderr, "probe: the server did not start\n%s", readFile(root / "server.log").c_str());
            std::exit(1);
        }
    }
};

// One POST on a fresh connection, as an app opening a request; null on any failure.
json post(int port, const std::string& command, const std::string& body, const char* type, double* ms = nullptr) {
    // The time taken covers connecting, sending and reading the answer, but not parsing it.
    const auto start = Clock::now();
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    auto res = client.Post(("/App/" + command).c_str(), body, type);
    // Set before the answer is judged, so the caller gets a time for a failed request too.
    if (ms) *ms = millisSince(start);
    if (!res || res->status != 200) return nullptr;
    // With exceptions off, a malformed body gives a discarded value, which is no object and so
    // becomes null. A throw here would leave a client thread and end the probe.
    json reply = json::parse(res->body, nullptr, false);
    return reply.is_object() ? reply : json();
}

// Returns the uid as text, ready to be joined into a request body, or an empty string when the
// request failed.
std::string uidOf(int port, const std::string& device) {
    const json reply = post(port, "getUid", "mid=" + device, kForm);
    return reply.is_object() && reply["uid"].is_number() ? std::to_string(reply["uid"].get<long long>()) : "";
}

// A normal client asking for a guest every 20 ms until `stop`.
void measureNormalClient(int port, Samples& samples, const std::atomic<bool>& stop) {
    // The flag is read once per round, so a request already under way is finished and counted
    // before the thread ends.
    while (!stop) {
        double ms = 0;
        const json reply = post(port, "getUid", "mid=normal-client", kForm, &ms);
        if (reply.is_object() && reply["status"] == "y")
            samples.add(ms);
        else
            samples.fail();
        // The pause starts after the answer, so the rate falls as the server slows: answers of 5
        // ms give about 40 requests a second, answers of 80 ms about 10.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The figures are read one by one under separate locks. They agree with each other because the
// phases join the threads that add samples before printing.
void printLatency(const char* what, Samples& s) {
    std::printf("  %-44s %7zu answers %5d failed   p50 %8.2f ms   p99 %8.2f ms   max %8.2f ms\n", what, s.count(),
                s.failures(), s.quantile(0.5), s.quantile(0.99), s.max());
}

// Peers that open a request and send one more byte of its head every half second
// (or, idle, connect and say nothing), reconnecting whenever the server drops them.
void slowPeers(int port, int peers, bool trickle, const std::atomic<bool>& stop, std::atomic<int>& drops) {
    // The text stops inside a header value and has no blank line, so the request is never
    // complete; each later "a" just makes the X-Slow value longer.
    const std::string head = "POST /App/getUid HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    // One thread drives all the peers. A slot of -1 has no connection and gets one on the next
    // pass.
    std::vector<int> fds(static_cast<std::size_t>(peers), -1);
    while (!stop) {
        for (int& fd : fds) {
            if (fd < 0) {
                fd = connectLoopback(port);
                if (fd >= 0 && trickle) ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                continue;
            }
            char sink[512];
            // A result of 0 means the server closed the connection. With nothing to read the call
            // returns -1 at once, so a quiet peer does not hold up the others. Bytes that do
            // arrive are thrown away.
            const bool closed = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0;
            if (closed || (trickle && ::send(fd, "a", 1, MSG_NOSIGNAL) != 1)) {
                ::close(fd);
                // The slot stays empty until the next pass, so a dropped peer waits about half a
                // second before it reconnects. It is counted at each drop, so the total can exceed
                // the number of peers.
                fd = -1;
                ++drops;
            }
        }
        // Half a second in ten short steps, so that a stop is noticed within about 50 ms.
        for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Connections still open at the end are closed here without being counted as drops.
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// Runs both the slow and the idle phase; `trickle` alone tells them apart, so their latencies can
// be compared directly.
void slowlorisPhase(Server& server, const fs::path& binary, int peers, bool trickle, int seconds) {
    server.start(binary);
    const int port = server.process->appPort();
    std::atomic<bool> stop{false};
    std::atomic<int> drops{0};
    std::thread slow([&] { slowPeers(port, peers, trickle, stop, drops); });
    std::this_thread::sleep_for(std::chrono::seconds(1));  // every slow peer connected
    Samples normal;
    std::thread client([&] { measureNormalClient(port, normal, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Must come before the joins, since both threads loop until they see it. The joins in turn
    // must come before the return, as the threads use local variables by reference.
    stop = true;
    client.join();
    slow.join();
    std::printf("%s peers: %d peers %s, %d s\n", trickle ? "slow" : "idle", peers,
                trickle ? "trickling a request head" : "connected and silent", seconds);
    printLatency("normal client getUid (fresh connection)", normal);
    std::printf("  peers dropped by the server: %d\n", drops.load());
}

// All clients log in to one account registered at the start, while a single normal client shows
// what the storm does to other requests.
void loginStormPhase(Server& server, const fs::path& binary, int clients, int seconds) {
    server.start(binary);
    const int port = server.process->appPort();
    const json registered = post(port, "register", "email=storm%40probe.cn&username=s&passwd=secret1&sex=w&uid=0", kForm);
    if (!registered.is_object() || registered["status"] != "y") std::printf("  registration failed: %s\n", registered.dump().c_str());
    std::atomic<bool> stop{false};
    Samples logins;
    // Busy answers are counted apart, so that they do not mix with the times of logins that were
    // really decided.
    std::atomic<int> busy{0};
    std::vector<std::thread> storm;
    for (int i = 0; i < clients; ++i)
        storm.emplace_back([&, i] {
            // Each client waits for its answer before the next login, so at most `clients` logins
            // are open at once.
            while (!stop) {
                double ms = 0;
                // Every fourth client sends the wrong password throughout: of 200 clients, 50 do.
                // A refusal for that reason still counts as an answered login.
                const json reply = post(port, "login", i % 4 == 0 ? "email=storm%40probe.cn&passwd=wrong1"
                                                                   : "email=storm%40probe.cn&passwd=secret1",
                                        kForm, &ms);
                if (!reply.is_object())
                    logins.fail();
                else if (reply["info"] == "服务器繁忙")
                    ++busy;
                else
                    logins.add(ms);
            }
        });
    // Gives the storm a head start, so the normal client's first samples are already taken under
    // load.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Samples normal;
    std::thread client([&] { measureNormalClient(port, normal, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    client.join();
    for (auto& t : storm) t.join();
    std::printf("login storm: %d clients logging in without pause, %d s\n", clients, seconds);
    printLatency("normal client getUid (fresh connection)", normal);
    printLatency("logins answered", logins);
    std::printf("  logins answered \"busy\": %d\n", busy.load());
}

// Pictures made once per phase and then only read, so the client threads can share them without a
// lock.
struct Fixtures {
    std::string gif = makeGif();
    std::string thumb = makeJpeg(103, 103);
    std::string face = makeJpeg(256, 256);
};

// One client of the mixed load: a guest, sometimes a member, doing every command.
void mixedClient(int appPort, int assetPort, int index, const Fixtures& f, const std::atomic<bool>& stop,
                 Samples& all, Samples& hashing, Samples& others, std::map<std::string, int>& errors,
                 std::mutex& errorsMutex, std::atomic<int>& busy) {
    // Seeded by the client's index: clients differ from each other, but each draws the same random
    // numbers in every run.
    std::mt19937 random(static_cast<unsigned>(index));
    const std::string uid = uidOf(appPort, "mixed-" + std::to_string(index));
    const std::string email = "m" + std::to_string(index) + "%40probe.cn";
    // Decides between register and login. It turns true only once a registration is accepted, so
    // one answered "busy" is tried again later.
    bool member = false;
    // `faces` and `gifs` hold ids that can be deleted, `files` holds paths that can be downloaded
    // from the asset port.
    std::vector<std::string> faces, gifs, files;
    // Failures are grouped by their text, so the same failure met by many clients becomes one line
    // with a count.
    auto error = [&](const std::string& what) {
        all.fail();
        std::lock_guard lock(errorsMutex);
        ++errors[what];
    };
    while (!stop) {
        // Values 0 to 9 each stand for one command. The last two are downloads: 10 fetches the
        // catalogue, 11 one of this client's uploads if it has any.
        const int pick = static_cast<int>(random() % 12);
        std::string command, body;
        const char* type = kForm;
        switch (pick) {
        case 0: command = "getUid", body = "mid=mixed-" + std::to_string(index); break;
        case 1:
            if (!member) {
                command = "register", body = "email=" + email + "&username=m&passwd=secret1&sex=m&uid=" + uid;
            } else {
                // Two logins in three carry the right password. The password comes last in the
                // body, which lets the check below recognise a wrong one by its ending.
                command = "login", body = "email=" + email + "&passwd=" + (random() % 3 ? "secret1" : "wrong11");
            }
            break;
        case 2: command = "bug", body = "uid=" + uid + "&content=probe+feedback"; break;
        case 3: command = "onSelectPhotoShow", body = "uid=" + uid + "&limit=10&p=1&type=1"; break;
        case 4: command = "onSelectMakes", body = "uid=" + uid + "&limit=12&p=1"; break;
        case 5: command = "onSavePhotoShow", type = kRaw, body = photoUploadBody(uid, "mface_0001", f.thumb, f.face, "1"); break;
        case 6: command = "onSaveMake", type = kRaw, body = gifUploadBody(uid, "0", f.gif); break;
        case 7:
            // This continues the outer loop, not just the switch: nothing is sent and another
            // command is drawn.
            if (faces.empty()) continue;
            command = "doDeleteRealshow", body = "uid=" + uid + "&id=" + faces.back();
            break;
        case 8:
            if (gifs.empty()) continue;
            command = "doDelteMotion", body = "uid=" + uid + "&id=" + gifs.back();
            break;
        case 9: command = "nope", body = "uid=" + uid; break;
        default: {
            const std::string path = files.empty() || pick == 10 ? "/material.json" : "/" + files[random() % files.size()];
            // The catalogue is served by the app port, uploaded files by the asset port.
            const int port = path == "/material.json" ? appPort : assetPort;
            const auto start = Clock::now();
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30);
            auto res = client.Get(path.c_str());
            if (!res || res->status != 200) {
                error("GET " + std::string(path == "/material.json" ? "material.json" : "asset"));
            } else {
                all.add(millisSince(start));
                others.add(millisSince(start));
            }
            // A download has no JSON answer, so it must skip the checks below.
            continue;
        }
        }
        double ms = 0;
        const json reply = post(appPort, command, body, type, &ms);
        if (!reply.is_object()) {
            error(command + " (no JSON answer)");
            continue;
        }
        // Recorded for every JSON answer, even a refusal, so a request can appear both here and
        // among the failures.
        all.add(ms);
        (command == "login" || command == "register" ? hashing : others).add(ms);
        const bool yes = reply["status"] == "y";
        // Tested first, so that a command turned away under load is neither an error nor a change
        // to this client's lists.
        if (reply["info"] == "服务器繁忙") {
            ++busy;
        } else if (command == "nope" ? yes : !yes && !(command == "login" && body.ends_with("wrong11"))) {
            // Reached when the unknown command "nope" is accepted, or when another command is
            // refused, except for a login sent with the wrong password on purpose.
            error(command + ": " + reply.value("info", std::string("?")));
        } else if (command == "register") {
            member = true;
        } else if (command == "onSavePhotoShow") {
            // The answer holds a path but no id. Emptying `faces` makes the next face deletion
            // wait for a fresh list.
            files.push_back(reply["data"].get<std::string>());
            faces.clear();
        } else if (command == "onSaveMake") {
            gifs.push_back(std::to_string(reply["data"]["id"].get<long long>()));
            files.push_back(reply["data"]["filename"].get<std::string>() + ".gif");
        } else if (command == "onSelectPhotoShow") {
            // Replaced rather than extended, so ids from an older list are not offered for
            // deletion.
            faces.clear();
            for (const json& row : reply["data"]) faces.push_back(std::to_string(row["id"].get<long long>()));
        } else if (command == "doDeleteRealshow" || command == "doDelteMotion") {
            (command == "doDelteMotion" ? gifs : faces).pop_back();
            // A path does not tell which id it belongs to, so the whole list goes, and downloads
            // fall back to the catalogue until the next upload.
            files.clear();  // a deleted upload's files answer 404 from now on
        }
    }
}

void mixedPhase(Server& server, const fs::path& binary, int clients, int seconds) {
    server.start(binary);
    const Fixtures fixtures;
    std::atomic<bool> stop{false};
    Samples all;
    Samples hashing;
    Samples others;
    std::map<std::string, int> errors;
    std::mutex errorsMutex;
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    // Taken after the pictures are made, so making them does not lower the request rate.
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            mixedClient(server.process->appPort(), server.process->assetPort(), i, fixtures, stop, all, hashing,
                        others, errors, errorsMutex, busy);
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    // Includes the time spent finishing the last requests after the stop, because those requests
    // are in the count as well.
    const double elapsed = millisSince(start) / 1000;
    std::printf("mixed load: %d clients, every command, uploads and downloads, %d s\n", clients, seconds);
    printLatency("all requests", all);
    printLatency("of which login and register", hashing);
    printLatency("of which every other request", others);
    std::printf("  %.0f requests/s; answered \"busy\": %d; errors: %d\n", static_cast<double>(all.count()) / elapsed,
                busy.load(), all.failures());
    // Read without the mutex, which is fine only because every client has been joined.
    for (const auto& [what, count] : errors) std::printf("    %6d  %s\n", count, what.c_str());
}

// What a client knows of an upload the server confirmed, kept in the probe's memory so that a
// killed server cannot affect it.
struct Acknowledged {
    std::string uid;
    bool gif = false;
    std::string id;
    std::string file;  // relative to the asset base
    // The picture as sent, for a photo the face and not the thumbnail, to compare with what the
    // server returns at the end.
    std::string bytes;
};

void killPhase(const fs::path& root, const fs::path& binary, int kills) {
    // A data folder of its own, so that every file in it must belong to an upload here.
    Server server{root, nullptr};
    fs::create_directories(root);
    const Fixtures f;
    std::vector<Acknowledged> acknowledged;
    std::mutex mutex;
    // A fixed seed, so the delays before the kills are the same in every run.
    std::mt19937 random(42);
    int attempts = 0;
    // The data folder is kept between rounds, so an early upload has to survive every later kill
    // too.
    for (int round = 0; round < kills; ++round) {
        server.start(binary);
        const int port = server.process->appPort();
        std::atomic<bool> stop{false};
        std::atomic<int> tried{0};
        std::vector<std::thread> uploaders;
        for (int i = 0; i < 16; ++i)
            uploaders.emplace_back([&, i] {
                const std::string uid = uidOf(port, "kill-" + std::to_string(i));
                if (uid.empty()) return;
                // A different picture each time, so that a file mixed up with another shows.
                for (int n = 0; !stop; ++n) {
                    // Alternates between the two kinds, with odd and even uploaders out of step,
                    // so a kill can strike both.
                    const bool gif = (n + i) % 2 == 0;
                    GifSpec spec;
                    // Widths run from 4 to 19 and then repeat: n = 15 gives 19, n = 16 gives 4
                    // again.
                    spec.width = 4 + (n % 16);
                    const std::string gifBytes = makeGif(spec);
                    const std::string faceBytes = makeJpeg(64 + n % 32, 64, 80);
                    // Counted before sending, so an upload cut off by the kill is tried but not
                    // acknowledged.
                    ++tried;
                    const json reply = gif ? post(port, "onSaveMake", gifUploadBody(uid, "0", gifBytes), kRaw)
                                           : post(port, "onSavePhotoShow",
                                                  photoUploadBody(uid, "wface_0001", f.thumb, faceBytes, "1"), kRaw);
                    // Without a "y" the server promised nothing, so such an upload may be there or
                    // not and is never counted as lost.
                    if (!reply.is_object() || reply["status"] != "y") continue;
                    Acknowledged a{uid, gif, "", "", gif ? gifBytes : faceBytes};
                    if (gif) {
                        a.id = std::to_string(reply["data"]["id"].get<long long>());
                        a.file = reply["data"]["filename"].get<std::string>() + ".gif";
                    } else {
                        a.file = reply["data"].get<std::string>();
                    }
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(std::move(a));
                }
            });
        // Waits between 500 and 2499 ms, so that the kills land at different points of the
        // uploads.
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 2000));
        // The kill comes before the stop flag, while the uploaders are still sending. The other
        // way round they could finish first and leave nothing to interrupt.
        server.process->stopWith(SIGKILL);
        stop = true;
        for (auto& t : uploaders) t.join();
        attempts += tried;
    }
    // The last start sweeps what the last kill left.
    server.start(binary);
    const int app = server.process->appPort();
    const int asset = server.process->assetPort();
    int lost = 0, wrongBytes = 0;
    std::set<std::string> listed;
    std::set<std::string> uids;
    for (const auto& a : acknowledged) uids.insert(a.uid);
    int tornRows = 0;
    // Reads both lists page by page until both are empty. With 250 gifs and 80 photos, and 100
    // rows to a page, page 3 still has gifs and page 4 ends the walk.
    for (const std::string& uid : uids) {
        std::vector<std::string> files;
        for (int page = 1;; ++page) {
            const std::string paging = "&limit=100&p=" + std::to_string(page);
            const json gifs = post(app, "onSelectMakes", "uid=" + uid + paging, kForm);
            const json faces = post(app, "onSelectPhotoShow", "uid=" + uid + paging + "&type=1", kForm);
            if (!gifs.is_object() || !faces.is_object() || (gifs["data"].empty() && faces["data"].empty())) break;
            for (const json& g : gifs["data"]) {
                // One gif row stands for two files, the gif and a jpg of the same name, and both
                // must be there.
                files.push_back(g["filename"].get<std::string>() + ".gif");
                files.push_back(g["filename"].get<std::string>() + ".jpg");
            }
            for (const json& row : faces["data"]) {
                files.push_back(row["texture"].get<std::string>());
                files.push_back(row["thumb"].get<std::string>());
            }
        }
        httplib::Client client("127.0.0.1", asset);
        for (const std::string& file : files) {
            listed.insert(file);
            auto res = client.Get(("/" + file).c_str());
            // Counts files, not rows: a row whose two files are both missing adds 2.
            if (!res || res->status != 200) ++tornRows;
        }
    }
    httplib::Client client("127.0.0.1", asset);
    for (const auto& a : acknowledged) {
        // An upload that no row mentions is lost. It skips the comparison below, so it is not
        // counted as wrong bytes as well.
        if (!listed.contains(a.file)) {
            ++lost;
            continue;
        }
        auto res = client.Get(("/" + a.file).c_str());
        // A failed download counts here too, since the confirmed bytes did not come back.
        if (!res || res->body != a.bytes) ++wrongBytes;
    }
    int orphans = 0;
    // Passing this makes a missing upload folder an empty walk instead of an exception.
    std::error_code ignored;
    // Paths are compared relative to the data folder, the form the lists use: data/upload/x.gif is
    // looked up as upload/x.gif.
    for (auto& entry : fs::recursive_directory_iterator(server.root / "data/upload", ignored))
        if (entry.is_regular_file() && !listed.contains(fs::relative(entry.path(), server.root / "data").string()))
            ++orphans;
    std::printf("kill -9 during uploads: %d kills, 16 uploaders, %d uploads tried\n", kills, attempts);
    std::printf("  acknowledged %zu, lost %d, wrong bytes %d, listed files missing %d, files without a row %d\n",
                acknowledged.size(), lost, wrongBytes, tornRows, orphans);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/tovira-server [--clients N] [--seconds S] [--kills K] "
                             "[--slow-peers P] [--idle-peers P] [--phase-seconds S] [--phases slow,idle,storm,mixed,kill]\n", argv[0]);
        return 2;
    }
    const fs::path binary = argv[1];
    int clients = 200, seconds = 60, kills = 10, slow = 200, idle = 1500, phase = 10;
    std::string phases = "slow,idle,storm,mixed,kill";
    // Options are read in pairs. An unknown name is skipped with its value, and a last name
    // without a value is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--clients") clients = value;
        else if (name == "--seconds") seconds = value;
        else if (name == "--kills") kills = value;
        else if (name == "--slow-peers") slow = value;
        else if (name == "--idle-peers") idle = value;
        else if (name == "--phase-seconds") phase = value;
        else if (name == "--phases") phases = argv[i + 1];
    }
    // The server closes connections and is killed while requests are being written; a write to
    // such a socket would otherwise end the probe by signal.
    std::signal(SIGPIPE, SIG_IGN);
    TempFolder temp;
    writeFile(temp.path() / "mirror/assets/background/bg_0001.jpg", makeJpeg(64, 64));
    writeFile(temp.path() / "material.json", R"({"type":"hair","sex":"w","status":"y","total":"0","data":[]})");
    Server server{temp.path(), nullptr};
    // Line buffering shows each result as soon as it is printed, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The phases run in this order, whatever order the option names them in.
    if (phases.find("slow") != std::string::npos) slowlorisPhase(server, binary, slow, true, phase);
    if (phases.find("idle") != std::string::npos) slowlorisPhase(server, binary, idle, false, phase);
    if (phases.find("storm") != std::string::npos) loginStormPhase(server, binary, clients, phase);
    if (phases.find("mixed") != std::string::npos) mixedPhase(server, binary, clients, seconds);
    // The server of an earlier phase may still be running here; the separate folder and the free
    // ports keep the two apart.
    if (phases.find("kill") != std::string::npos) killPhase(temp.path() / "kill", binary, kills);
    return 0;
}

#pragma once

#include "app/Settings.h"
#include "app/loaders/AssetFetch.h"
#include "runtime/core/EventDispatcher.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rt {
class Node;
}

namespace tovira {

// Fetches one model file: from the package (BASE_PATH + url) first and, on an
// I/O error, from the asset server (WEB_PATH + url), which is asked again up
// to kServerRetries times after a failure, kRetryDelayMs apart, before the
// loader writes a diagnostic and gives up. Raises "progress" (rt::ProgressEvent)
// and "complete" once `data` holds the restored bytes. A download that gives no
// bytes writes "error: "<url>" is null" to the debug log; that, a refused path
// and giving up raise "ioError" (rt::IOErrorEvent, saying why) once instead.
//
// Uses App's FileIO, HttpClient, Paths and Loop. Loop thread only; the
// destructor abandons the download. Hold it in a shared_ptr: a listener may then
// drop the last reference while it is being notified.
class ModelLoader : public rt::EventDispatcher, public std::enable_shared_from_this<ModelLoader> {
public:
    static inline const std::string COMPLETE = "complete";
    static inline const std::string IO_ERROR = "ioError";
    static constexpr int kServerRetries = AssetFetch::kServerRetries;
    static constexpr double kRetryDelayMs = AssetFetch::kRetryDelayMs;
    static constexpr std::size_t kScrambledBytes = rt::KeyCodec::kScrambledBytes;

    // Starts the download at once.
    explicit ModelLoader(std::string url);
    // A file whose bytes were already read from the package: nothing is
    // fetched, deliver() raises what the fetch would have.
    ModelLoader(std::string url, std::vector<std::uint8_t> packageBytes);
    ~ModelLoader() override;
    ModelLoader(const ModelLoader&) = delete;
    ModelLoader& operator=(const ModelLoader&) = delete;

    const std::string url;
    std::vector<std::uint8_t> data;
    std::int32_t bytesLoaded = 0;
    std::int32_t bytesTotal = 0;

    bool completed() const { return completed_; }
    // The file name without its last four characters (".m3d").
    std::string getName() const;
    // Parses `data` again on every call into a new tree named getName(); null
    // with a diagnostic for a bad or missing file. The first call takes the tree
    // parsed on a worker since the bytes arrived (waiting for it if need be), so
    // the files of a queue are parsed while the next ones are read.
    std::shared_ptr<rt::Node> object() const;
    void close();
    // "progress" and "complete" (or "ioError") for the bytes given at
    // construction, at once; does nothing for a loader that fetches.
    void deliver();

    // byte i (i < 1024) becomes (byte i - key[i mod 7]) mod 256; shorter data
    // is restored as far as it goes.
    static void decrypt(std::span<std::uint8_t> bytes, const Key7& key);

protected:
    std::shared_ptr<const void> retainForDispatch() const override { return weak_from_this().lock(); }

private:
    void finish(std::vector<std::uint8_t> bytes);
    void progress(std::uint64_t loaded, std::uint64_t total);
    void failed(const std::string& why);

    std::unique_ptr<AssetFetch> fetch_;
    std::optional<std::vector<std::uint8_t>> given_;
    bool completed_ = false;
    // The tree and the reader's complaint, from the parse started at completion.
    mutable std::future<std::pair<std::shared_ptr<rt::Node>, std::string>> parsing_;
};

}  // namespace tovira

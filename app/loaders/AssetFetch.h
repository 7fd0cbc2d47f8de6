#pragma once

#include "runtime/core/Loop.h"
#include "runtime/io/HttpClient.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace tovira {

// Fetches the bytes of one asset by its relative path: from the package
// (BASE_PATH + path) first and, when that read fails, from the asset server
// (WEB_PATH + path), which is asked again up to kServerRetries times after a
// failure, kRetryDelayMs apart. Then it gives up and says so through onFailed.
// Paths that could leave the package tree or name another host are refused
// (onFailed, on the loop).
//
// Uses App's FileIO, HttpClient, Paths and Loop. Loop thread only; every
// callback comes from the loop, never inside the constructor. Destroying the
// object (or close()) abandons the fetch: no callback follows.
class AssetFetch {
public:
    static constexpr int kServerRetries = 3;
    static constexpr double kRetryDelayMs = 1000;

    struct Callbacks {
        std::function<void(std::uint64_t loaded, std::uint64_t total)> onProgress;
        // `source` is the file or address the bytes came from.
        std::function<void(std::vector<std::uint8_t> bytes, const std::string& source)> onComplete;
        std::function<void(const std::string& why)> onFailed;
    };

    struct PictureCallbacks {
        std::function<void(std::uint64_t loaded, std::uint64_t total)> onProgress;
        std::function<void(std::shared_ptr<rt::BitmapData> picture)> onPicture;
        // Also for bytes that do not decode.
        std::function<void(const std::string& why)> onFailed;
    };

    // `serverRetries`: how often the asset server is asked again after a failure.
    AssetFetch(std::string relativePath, Callbacks callbacks, int serverRetries = kServerRetries);
    // A fetch whose bytes are decoded into a bitmap: opaque for a ".jpg" path
    // (copies onto it blend), with alpha otherwise.
    static std::unique_ptr<AssetFetch> picture(std::string relativePath, PictureCallbacks callbacks,
                                               int serverRetries = kServerRetries);
    // loaded / total as a percent, 0 while the total is unknown (0).
    static double percent(std::uint64_t loaded, std::uint64_t total);
    ~AssetFetch();
    AssetFetch(const AssetFetch&) = delete;
    AssetFetch& operator=(const AssetFetch&) = delete;

    const std::string& path() const { return path_; }
    void close();

    static bool safeRelativePath(const std::string& path);
    // The package file a fetch of `relativePath` reads first; none for a
    // refused path or without App's FileIO.
    static std::optional<std::filesystem::path> packageFile(const std::string& relativePath);

private:
    void readPackage();
    void requestServer(int attempt);
    void fail(const std::string& why);

    std::string path_;
    Callbacks callbacks_;
    int serverRetries_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    rt::HttpTransfer transfer_;
    rt::TimerHandle retry_;
};

}  // namespace tovira

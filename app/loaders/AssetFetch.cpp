/*
 * Gets one asset's bytes by trying the package on disk first and the asset server second, and can
 * decode them into a bitmap on the way out. The constructor checks the path and starts the package
 * read; a failed read leads to the first server request, and a failed request arms a timer for the
 * next one. Work that finishes later holds a weak pointer to the shared alive_ flag and gives up
 * when the flag is gone or false, so a callback arriving after close() or destruction does
 * nothing.
 */
#include "app/loaders/AssetFetch.h"

#include "app/App.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/io/Paths.h"

#include <filesystem>

namespace tovira {

bool AssetFetch::safeRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find("://") != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    // Whole components are compared, so "a/../b.png" is refused while "a..b/c.png" passes.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return true;
}

std::unique_ptr<AssetFetch> AssetFetch::picture(std::string relativePath, PictureCallbacks picture, int serverRetries)
{
    // Taken now because relativePath is moved into the fetch at the end.
    const bool opaque = relativePath.ends_with(".jpg");
    Callbacks callbacks;
    callbacks.onProgress = picture.onProgress;
    callbacks.onFailed = picture.onFailed;
    // Bytes that arrive but do not decode end in the same onFailed as a failed fetch, with the
    // source put before the decoder's reason. The captured callbacks are copies and do not depend
    // on the fetch object.
    callbacks.onComplete = [opaque, onPicture = picture.onPicture, onFailed = picture.onFailed](
                               std::vector<std::uint8_t> bytes, const std::string& source) {
        std::string why;
        auto image = rt::decodeImage(bytes, &why);
        if (!image) {
            if (onFailed)
                onFailed(source + " does not decode: " + why);
            return;
        }
        if (onPicture)
            onPicture(rt::BitmapData::fromImage(*image, !opaque));
    };
    return std::make_unique<AssetFetch>(std::move(relativePath), std::move(callbacks), serverRetries);
}

double AssetFetch::percent(std::uint64_t loaded, std::uint64_t total)
{
    return total == 0 ? 0.0 : static_cast<double>(loaded) / static_cast<double>(total) * 100.0;
}

AssetFetch::AssetFetch(std::string relativePath, Callbacks callbacks, int serverRetries)
    : path_(std::move(relativePath)), callbacks_(std::move(callbacks)), serverRetries_(serverRetries)
{
    if (!safeRelativePath(path_)) {
        fail("refusing the asset path \"" + path_ + "\"");
        return;
    }
    readPackage();
}

AssetFetch::~AssetFetch()
{
    close();
}

// The flag matters most for the package read and for posted failures: neither leaves a handle to
// cancel, so the flag is what silences them.
void AssetFetch::close()
{
    *alive_ = false;
    transfer_.close();
    retry_.cancel();
}

// Reported from the loop, so a caller never hears back from inside its own call.
void AssetFetch::fail(const std::string& why)
{
    // Without a loop there is nothing to post to, and the callback runs directly in the caller.
    if (!App::loop) {
        if (callbacks_.onFailed)
            callbacks_.onFailed(why);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    App::loop->post([this, alive, why] {
        auto token = alive.lock();
        // The callback is copied before the call, so the owner may destroy this fetch from inside
        // it.
        auto failed = token && *token ? callbacks_.onFailed : nullptr;
        if (failed)
            failed(why);
    });
}

std::optional<std::filesystem::path> AssetFetch::packageFile(const std::string& relativePath)
{
    if (!App::files || !safeRelativePath(relativePath))
        return std::nullopt;
    const std::filesystem::path package = App::paths ? App::paths->package() : App::settings.packageDir;
    return package / (App::BASE_PATH + relativePath);
}

void AssetFetch::readPackage()
{
    const auto packaged = packageFile(path_);
    // The constructor has already refused bad paths, so here an empty result means that App has no
    // FileIO.
    if (!packaged) {
        requestServer(1);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const std::filesystem::path file = *packaged;
    App::files->readFile(file, [this, alive, file](rt::Result<rt::Bytes> result) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        if (!result) {
            requestServer(1);
            return;
        }
        const auto size = result.value().size();
        if (callbacks_.onProgress)
            callbacks_.onProgress(size, size);
        // A copy: the owner may drop this fetch from inside its completion.
        auto done = callbacks_.onComplete;
        // The flag is read a second time because the progress callback may have called close();
        // token keeps the flag itself alive meanwhile.
        if (*token && done)
            done(std::move(result).value(), file.string());
    });
}

void AssetFetch::requestServer(int attempt)
{
    if (!App::http) {
        // This can still be running inside the constructor when there is no FileIO, hence fail(),
        // which posts, and not a direct call.
        fail("\"" + path_ + "\" is not in the package and there is no asset server");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const std::string address = App::WEB_PATH + path_;
    auto retryOrGiveUp = [this, alive, attempt, address](const std::string& why) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        // Attempts count from 1, so serverRetries_ = 3 allows four requests: attempts 1 to 3 each
        // arm the timer, and attempt 4 gives up. With 0 the first failure is final.
        if (attempt > serverRetries_ || !App::loop) {
            auto failed = callbacks_.onFailed;
            if (failed)
                failed("giving up on " + address + " after " + std::to_string(attempt) + " attempts: " + why);
            return;
        }
        retry_ = App::loop->setTimeout(kRetryDelayMs, [this, alive, attempt] {
            auto again = alive.lock();
            if (again && *again)
                requestServer(attempt + 1);
        });
    };
    rt::HttpCallbacks callbacks;
    callbacks.onProgress = [this, alive](std::uint64_t loaded, std::uint64_t total) {
        auto token = alive.lock();
        if (token && *token && callbacks_.onProgress)
            callbacks_.onProgress(loaded, total);
    };
    callbacks.onComplete = [this, alive, address, retryOrGiveUp](const rt::HttpResponse& response) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        // An unsuccessful HTTP status takes the same retry path as a transport error.
        if (!response.successful()) {
            retryOrGiveUp("HTTP status " + std::to_string(response.status));
            return;
        }
        auto done = callbacks_.onComplete;
        if (done)
            done(response.body, address);
    };
    callbacks.onError = [retryOrGiveUp](const rt::HttpError& error) { retryOrGiveUp(error.message); };
    transfer_ = App::http->send(rt::HttpRequest::get(address), std::move(callbacks));
}

}  // namespace tovira

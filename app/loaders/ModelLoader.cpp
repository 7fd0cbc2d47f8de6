#include "app/loaders/ModelLoader.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Node.h"

#include <filesystem>
#include <limits>

namespace tovira {

namespace {

// Relative asset paths come from the catalogue: refuse anything that could leave
// the package tree or name another host.
bool safeRelativePath(const std::string& url)
{
    if (url.empty() || url.front() == '/' || url.find('\\') != std::string::npos ||
        url.find("://") != std::string::npos || url.find('\0') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(url))
        if (part == "..")
            return false;
    return true;
}

std::int32_t clamp32(std::uint64_t value)
{
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

ModelLoader::ModelLoader(std::string path) : url(std::move(path))
{
    if (!safeRelativePath(url)) {
        JDebuger::error("ModelLoader: refusing the asset path \"" + url + "\"");
        return;
    }
    readPackage();
}

ModelLoader::~ModelLoader()
{
    close();
}

void ModelLoader::close()
{
    closed_ = true;
    transfer_.close();
    retry_.cancel();
    *alive_ = false;
}

std::string ModelLoader::getName() const
{
    const auto slash = url.rfind('/');
    const std::string file = slash == std::string::npos ? url : url.substr(slash + 1);
    return file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
}

void ModelLoader::decrypt(std::span<std::uint8_t> bytes, const Key7& key)
{
    const std::size_t n = std::min(bytes.size(), kScrambledBytes);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - key[i % 7]);
}

void ModelLoader::readPackage()
{
    if (!App::files) {
        requestServer(1);
        return;
    }
    const std::filesystem::path package = App::paths ? App::paths->package() : App::settings.packageDir;
    std::weak_ptr<bool> alive = alive_;
    App::files->readFile(package / (App::BASE_PATH + url), [this, alive](rt::Result<rt::Bytes> result) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        if (!result) {
            requestServer(1);
            return;
        }
        const auto size = result.value().size();
        progress(size, size);
        if (*token)
            finish(std::move(result).value(), App::BASE_PATH + url);
    });
}

void ModelLoader::requestServer(int attempt)
{
    if (closed_)
        return;
    if (!App::http) {
        JDebuger::error("ModelLoader: \"" + url + "\" is not in the package and there is no asset server");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const std::string address = App::WEB_PATH + url;
    auto retryOrGiveUp = [this, alive, attempt, address](const std::string& why) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        if (attempt > kServerRetries || !App::loop) {
            JDebuger::error("ModelLoader: giving up on " + address + " after " + std::to_string(attempt) +
                            " attempts: " + why);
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
        if (token && *token)
            progress(loaded, total);
    };
    callbacks.onComplete = [this, alive, address, retryOrGiveUp](const rt::HttpResponse& response) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        if (!response.successful()) {
            retryOrGiveUp("HTTP status " + std::to_string(response.status));
            return;
        }
        finish(response.body, address);
    };
    callbacks.onError = [retryOrGiveUp](const rt::HttpError& error) { retryOrGiveUp(error.message); };
    transfer_ = App::http->send(rt::HttpRequest::get(address), std::move(callbacks));
}

void ModelLoader::progress(std::uint64_t loaded, std::uint64_t total)
{
    bytesLoaded = clamp32(loaded);
    bytesTotal = clamp32(total);
    rt::ProgressEvent event(bytesLoaded, bytesTotal);
    dispatchEvent(event);
}

void ModelLoader::finish(std::vector<std::uint8_t> bytes, const std::string&)
{
    if (bytes.empty()) {
        JDebuger::error("error: \"" + url + "\" is null");
        return;
    }
    decrypt(bytes, App::settings.modelKey);
    data = std::move(bytes);
    completed_ = true;
    rt::Event event(COMPLETE);
    dispatchEvent(event);
}

std::shared_ptr<rt::Node> ModelLoader::object() const
{
    std::string error;
    auto root = rt::GlbReader().parse(data, getName(), &error);
    if (!root)
        JDebuger::error("ModelLoader: " + url + ": " + error);
    return root;
}

}  // namespace tovira

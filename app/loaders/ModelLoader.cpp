/*
 * Turns the bytes of one model file into a scene tree, whether they come from an AssetFetch or
 * were handed over at construction. Both routes meet in finish(), which restores the bytes, keeps
 * them in data, starts a parse on a worker and then raises "complete". object() collects that
 * first tree, waiting if it must, and parses data afresh on later calls.
 */
#include "app/loaders/ModelLoader.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Node.h"

#include <limits>
#include <tuple>

namespace tovira {

namespace {

// Caps the count where a plain cast would wrap: 3,000,000,000 becomes 2,147,483,647.
std::int32_t clamp32(std::uint64_t value)
{
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

ModelLoader::ModelLoader(std::string path) : url(std::move(path))
{
    AssetFetch::Callbacks callbacks;
    callbacks.onProgress = [this](std::uint64_t loaded, std::uint64_t total) { progress(loaded, total); };
    callbacks.onComplete = [this](std::vector<std::uint8_t> bytes, const std::string&) { finish(std::move(bytes)); };
    callbacks.onFailed = [this](const std::string& why) {
        JDebuger::error("ModelLoader: " + why);
        failed(why);
    };
    // Built from url because path has been moved from. The callbacks capture a bare this, which
    // holds because the loader owns the fetch and closes it in its destructor.
    fetch_ = std::make_unique<AssetFetch>(url, std::move(callbacks));
}

ModelLoader::ModelLoader(std::string path, std::vector<std::uint8_t> packageBytes)
    : url(std::move(path)), given_(std::move(packageBytes))
{
}

void ModelLoader::deliver()
{
    if (!given_)
        return;
    std::vector<std::uint8_t> bytes = std::move(*given_);
    // Moving out of an optional leaves it engaged with an emptied vector, so the reset is what
    // makes a second deliver() do nothing.
    given_.reset();
    progress(bytes.size(), bytes.size());
    finish(std::move(bytes));
}

ModelLoader::~ModelLoader()
{
    close();
}

void ModelLoader::close()
{
    if (fetch_)
        fetch_->close();
}

std::string ModelLoader::getName() const
{
    const auto slash = url.rfind('/');
    const std::string file = slash == std::string::npos ? url : url.substr(slash + 1);
    // "models/hat.m3d" gives "hat"; a file name shorter than four characters gives an empty name.
    return file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
}

void ModelLoader::decrypt(std::span<std::uint8_t> bytes, const Key7& key)
{
    rt::KeyCodec::restore(bytes, key);
}

void ModelLoader::progress(std::uint64_t loaded, std::uint64_t total)
{
    // Set before the event goes out, because a listener such as QueueLoader reads these fields
    // from the loader and not from the event.
    bytesLoaded = clamp32(loaded);
    bytesTotal = clamp32(total);
    rt::ProgressEvent event(bytesLoaded, bytesTotal);
    dispatchEvent(event);
}

void ModelLoader::failed(const std::string& why)
{
    rt::IOErrorEvent event(why);
    dispatchEvent(event);
}

void ModelLoader::finish(std::vector<std::uint8_t> bytes)
{
    if (bytes.empty()) {
        JDebuger::error("error: \"" + url + "\" is null");
        failed(url + " gave no bytes");
        return;
    }
    decrypt(bytes, App::settings.modelKey);
    // The worker gets its own copy, so data stays here for later object() calls. A future from
    // std::async blocks when destroyed, so dropping a loader whose tree was not collected waits
    // for the parse to end.
    data = std::move(bytes);
    // The reader touches no shared state and no GL (textures upload at their
    // first drawing), so it can run beside the loop.
    parsing_ = std::async(std::launch::async, [bytes = data, name = getName()] {
        std::string error;
        auto root = rt::GlbReader().parse(bytes, name, &error);
        return std::pair{std::move(root), std::move(error)};
    });
    // Set before the dispatch so that a listener already sees completed() as true.
    completed_ = true;
    rt::Event event(COMPLETE);
    dispatchEvent(event);
}

std::shared_ptr<rt::Node> ModelLoader::object() const
{
    std::string error;
    std::shared_ptr<rt::Node> root;
    // get() leaves the future invalid, which sends the next call to the other branch, where the
    // parse runs on the calling thread.
    if (parsing_.valid())
        std::tie(root, error) = parsing_.get();
    else
        root = rt::GlbReader().parse(data, getName(), &error);
    if (!root)
        JDebuger::error("ModelLoader: " + url + ": " + error);
    return root;
}

}  // namespace tovira

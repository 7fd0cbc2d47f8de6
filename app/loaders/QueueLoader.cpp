/*
 * Loads a batch of model files in order while reading their package copies ahead of time. A path
 * moves from pending_ to loading_ to finished_; startNext() makes the first move and
 * fileCompleted() the second, after which it starts the next file or raises "complete". ahead_
 * holds the early reads, and a read that lands calls startNext() again in case the queue was
 * waiting for it. One failure empties pending_ and ends the batch.
 */
#include "app/loaders/QueueLoader.h"

#include "app/App.h"
#include "app/loaders/AssetFetch.h"
#include "app/loaders/ModelLoader.h"
#include "runtime/io/FileIO.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/display/IOErrorEvent.h"

#include <algorithm>
#include <cmath>

namespace tovira {

QueueLoader::~QueueLoader()
{
    *alive_ = false;
    // Finished loaders are handed out as shared pointers and may outlive the queue, so their
    // listeners, which capture this, have to be disconnected.
    connections_.clear();
    for (auto& [url, loader] : loading_)
        loader->close();
}

void QueueLoader::add(const std::string& url, std::optional<std::string> alias)
{
    // A repeated path does not raise the file count, and an alias passed with it is not recorded.
    if (std::find(pending_.begin(), pending_.end(), url) != pending_.end())
        return;
    pending_.push_back(url);
    ++totalFiles_;
    if (alias)
        aliases_[*alias] = url;
}

// With nothing pending no event is raised, not even "complete".
void QueueLoader::load()
{
    readAhead();
    startNext();
}

void QueueLoader::readAhead()
{
    for (const std::string& url : pending_) {
        const auto file = AssetFetch::packageFile(url);
        if (!file || ahead_.count(url))
            continue;
        // The empty entry goes in before the read starts: it tells startNext() to wait, and a
        // repeated load() not to read the file again.
        ahead_[url] = std::nullopt;
        std::weak_ptr<bool> alive = alive_;
        App::files->readFile(*file, [this, alive, url](rt::Result<rt::Bytes> result) {
            auto token = alive.lock();
            if (!token || !*token)
                return;
            // After a failed file the entries are gone although the alive flag still stands, so a
            // late read ends here.
            auto it = ahead_.find(url);
            if (it == ahead_.end())
                return;
            it->second = result ? std::make_shared<std::vector<std::uint8_t>>(std::move(result).value()) : nullptr;
            startNext();
        });
    }
}

void QueueLoader::clear()
{
    *alive_ = false;
    // Reads issued before the clear hold the old flag, now false; a later load() gets this new
    // one.
    alive_ = std::make_shared<bool>(true);
    ahead_.clear();
    connections_.clear();
    for (auto& [url, loader] : loading_)
        loader->close();
    loading_.clear();
    finished_.clear();
    pending_.clear();
    aliases_.clear();
    totalFiles_ = 0;
    totalFinished_ = 0;
    percent_ = 0;
}

// A path wins over an alias of the same name, and a file still loading is not found.
std::shared_ptr<ModelLoader> QueueLoader::getObjectByName(const std::string& name) const
{
    if (auto it = finished_.find(name); it != finished_.end())
        return it->second;
    if (auto alias = aliases_.find(name); alias != aliases_.end())
        if (auto it = finished_.find(alias->second); it != finished_.end())
            return it->second;
    return nullptr;
}

void QueueLoader::startNext()
{
    // A listener of a file delivered here may drop the queue.
    auto self = weak_from_this().lock();
    while (static_cast<int>(loading_.size()) < kParallel && !pending_.empty()) {
        const std::string url = pending_.front();
        std::shared_ptr<std::vector<std::uint8_t>> read;
        if (auto ahead = ahead_.find(url); ahead != ahead_.end()) {
            // Its package read is on its way and starts this again.
            if (!ahead->second)
                return;
            read = *ahead->second;
            ahead_.erase(ahead);
        }
        pending_.erase(pending_.begin());
        // Without a package copy the loader fetches as usual (the server after the package).
        auto loader = read ? std::make_shared<ModelLoader>(url, std::move(*read)) : std::make_shared<ModelLoader>(url);
        // Registered before deliver(), which can raise "complete" at once; fileCompleted() ignores
        // a path that is not in loading_.
        loading_[url] = loader;
        connections_.emplace_back(loader->on(rt::ProgressEvent::PROGRESS, [this](rt::Event&) { fileProgressed(); }));
        connections_.emplace_back(loader->on(ModelLoader::COMPLETE, [this, url](rt::Event&) { fileCompleted(url); }));
        connections_.emplace_back(loader->on<rt::IOErrorEvent>(
            ModelLoader::IO_ERROR, [this, url](rt::IOErrorEvent& e) { fileFailed(url, e.text()); }));
        // Only the vector's contents were moved, so read is still non-null and marks a loader that
        // has to be told to deliver. This comes after the listeners are connected, or they would
        // miss the events. Delivery may re-enter startNext() through fileCompleted(), and the loop
        // condition is then checked against the changed queue.
        if (read)
            loader->deliver();
    }
}

void QueueLoader::fileCompleted(const std::string& url)
{
    auto it = loading_.find(url);
    if (it == loading_.end())
        return;
    finished_[url] = it->second;
    loading_.erase(it);
    ++totalFinished_;
    if (!pending_.empty()) {
        startNext();
    } else if (loading_.empty()) {
        // Truncation can leave the sum short: the last of three files ends at 66 + 33.33, so 99.
        // This lets bytesLoaded() answer 100 when "complete" is raised; no progress event carries
        // it.
        percent_ = 100;
        rt::Event event(COMPLETE);
        dispatchEvent(event);
    }
}

void QueueLoader::fileFailed(const std::string& url, const std::string& why)
{
    auto it = loading_.find(url);
    if (it == loading_.end())
        return;
    // The failed loader may be the one notifying: keep it until it returns.
    auto failed = it->second;
    connections_.clear();
    loading_.erase(it);
    // With nothing pending no further file starts. Finished files and the counters stay until
    // clear().
    pending_.clear();
    ahead_.clear();
    rt::IOErrorEvent event(url + ": " + why);
    dispatchEvent(event);
}

void QueueLoader::fileProgressed()
{
    std::vector<std::pair<std::int64_t, std::int64_t>> inProgress;
    for (const auto& [url, loader] : loading_)
        inProgress.emplace_back(loader->bytesLoaded, loader->bytesTotal);
    percent_ = overallPercent(totalFinished_, totalFiles_, inProgress);
    rt::ProgressEvent event(percent_, 100);
    dispatchEvent(event);
}

std::int32_t QueueLoader::overallPercent(int finished, int accepted,
                                         const std::vector<std::pair<std::int64_t, std::int64_t>>& inProgress)
{
    if (accepted <= 0)
        return 0;
    // With 1 of 3 files finished and the next half loaded, this gives 33, the loop adds 16.67, and
    // the result is 49. Dropping the first truncation would change such values.
    double percent = std::trunc(static_cast<double>(finished) * 100.0 / accepted);
    for (const auto& [loaded, total] : inProgress)
        if (total > 0)
            percent += static_cast<double>(loaded) * (100.0 / accepted) / static_cast<double>(total);
    return static_cast<std::int32_t>(std::trunc(percent));
}

}  // namespace tovira

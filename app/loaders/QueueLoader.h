#pragma once

#include "runtime/core/EventDispatcher.h"
#include "runtime/core/Signal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovira {

class ModelLoader;

// Runs model files through ModelLoader strictly one after another, in the
// order they were added, and reports one overall percent: "progress"
// (rt::ProgressEvent: the percent and 100) on each progress of the file in
// progress, "complete" after the last file. A file that the model loader gives
// up on ends the batch: "ioError" (rt::IOErrorEvent, naming the file and why)
// is raised once, the files after it are not fetched and "complete" never
// comes. Loop thread only; hold it in a shared_ptr (a listener may drop it
// while being notified).
//
// load() reads the package copies of all the files at once (in order, on
// FileIO's worker), so a file whose turn comes with its bytes already read
// completes in the same job as the one before it; the asset server is still
// asked only for the file whose turn it is.
class QueueLoader : public rt::EventDispatcher, public std::enable_shared_from_this<QueueLoader> {
public:
    static inline const std::string COMPLETE = "complete";
    static inline const std::string IO_ERROR = "ioError";
    static constexpr int kParallel = 1;

    QueueLoader() = default;
    ~QueueLoader() override;

    // A path already pending is ignored.
    void add(const std::string& url, std::optional<std::string> alias = std::nullopt);
    void load();
    // Abandons the download in progress and forgets everything.
    void clear();

    const std::map<std::string, std::shared_ptr<ModelLoader>>& getObjects() const { return finished_; }
    // The finished download whose path or alias is `name`, or null.
    std::shared_ptr<ModelLoader> getObjectByName(const std::string& name) const;

    std::int32_t bytesLoaded() const { return percent_; }
    std::int32_t bytesTotal() const { return 100; }
    int totalFiles() const { return totalFiles_; }
    int totalFinished() const { return totalFinished_; }

    // finished x 100 / accepted, truncated; then each download in progress adds
    // loaded x (100 / accepted) / total, and the sum is truncated again. A
    // download of unknown size adds nothing.
    static std::int32_t overallPercent(int finished, int accepted,
                                       const std::vector<std::pair<std::int64_t, std::int64_t>>& inProgress);

protected:
    std::shared_ptr<const void> retainForDispatch() const override { return weak_from_this().lock(); }

private:
    void readAhead();
    void startNext();
    void fileCompleted(const std::string& url);
    void fileProgressed();
    void fileFailed(const std::string& url, const std::string& why);

    std::vector<std::string> pending_;
    int totalFiles_ = 0;
    int totalFinished_ = 0;
    std::map<std::string, std::shared_ptr<ModelLoader>> loading_;
    std::map<std::string, std::shared_ptr<ModelLoader>> finished_;
    std::map<std::string, std::string> aliases_;  // alias -> path
    std::vector<rt::ScopedConnection> connections_;
    std::int32_t percent_ = 0;
    // Package reads issued by load(): empty while on their way, then the
    // bytes, or null bytes when the package has no such file.
    std::map<std::string, std::optional<std::shared_ptr<std::vector<std::uint8_t>>>> ahead_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira

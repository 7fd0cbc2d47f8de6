#pragma once

#include "runtime/io/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace rt {

class Loop;

using Bytes = std::vector<std::uint8_t>;

// Whole-file reads and writes on a worker thread, completions posted to the
// loop. Operations run one at a time in the order issued, so two writes of the
// same file issued back to back leave the second one's content.
// A write replaces the file as a whole (a temporary file next to it, then a
// rename), so a reader never sees half a file, and makes missing folders.
//
// Threads: call from the loop thread. Lifetime: destroying the object finishes
// the operations already issued (no write is lost) but calls no completion.
class FileIO {
public:
    using ReadDone = std::function<void(Result<Bytes>)>;
    using WriteDone = std::function<void(Status)>;

    explicit FileIO(Loop& loop);
    FileIO(const FileIO&) = delete;
    FileIO& operator=(const FileIO&) = delete;
    ~FileIO();

    void readFile(std::filesystem::path file, ReadDone done);
    void writeFile(std::filesystem::path file, Bytes content, WriteDone done = {});

    // The same operations, blocking; for start-up code and workers.
    static Result<Bytes> readNow(const std::filesystem::path& file);
    static Status writeNow(const std::filesystem::path& file, std::span<const std::uint8_t> content);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace rt

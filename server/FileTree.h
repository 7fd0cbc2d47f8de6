#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "OpenFile.h"

namespace tovira::server {

// A folder whose files may be served. Lookups take a relative path from the peer and
// open a regular file only when it lies inside the folder after every symbolic link
// is resolved; anything else is "not found".
class FileTree {
public:
    explicit FileTree(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    // Null when the path is unsafe, missing, not a regular file or outside the folder.
    std::shared_ptr<OpenFile> tryOpen(std::string_view relativePath) const;

    // Relative, "/"-separated, no empty, "." or ".." segments, no segment starting
    // with "." (hidden and temporary files), no NUL or backslash.
    static bool isSafeRelativePath(std::string_view relativePath);

private:
    std::filesystem::path root_;
};

}  // namespace tovira::server

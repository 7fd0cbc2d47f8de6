/*
 * Turns a peer's path into an open file in two stages: a check of the text alone, then a
 * comparison of real paths once the file system has resolved the links.
 */
#include "FileTree.h"

namespace tovira::server {

bool FileTree::isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    // With <= a trailing slash yields one more, empty segment: "a/" is refused, while "a" ends the
    // loop with start at 2.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment.front() == '.') return false;
        for (char c : segment)
            if (c == '\0' || c == '\\') return false;
        start = end + 1;
    }
    return true;
}

std::shared_ptr<OpenFile> FileTree::tryOpen(std::string_view relativePath) const {
    if (root_.empty() || !isSafeRelativePath(relativePath)) return nullptr;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(root_, error);
    if (error) return nullptr;
    const std::filesystem::path resolved = std::filesystem::canonical(root / relativePath, error);
    if (error) return nullptr;
    // Inside means the root's components are a prefix of the resolved path's.
    auto r = root.begin();
    auto p = resolved.begin();
    // Comparing whole components keeps /srv/www2 out of /srv/www, which a plain string prefix test
    // would let in.
    for (; r != root.end(); ++r, ++p)
        if (p == resolved.end() || *p != *r) return nullptr;
    if (p == resolved.end()) return nullptr;
    return OpenFile::tryOpen(resolved);
}

}  // namespace tovira::server

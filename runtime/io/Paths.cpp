/*
 * Derives the documents and storage folders from one home folder, given by the caller or else
 * worked out from the environment, and keeps the package folder as passed in.
 */
#include "runtime/io/Paths.h"

#include <cstdlib>

namespace rt {

Paths::Paths(std::filesystem::path documents, std::filesystem::path storage, std::filesystem::path package)
    : documents_(std::move(documents)), storage_(std::move(storage)), package_(std::move(package))
{
}

Paths Paths::forHome(const std::optional<std::filesystem::path>& home, std::filesystem::path package)
{
    const std::filesystem::path root = home ? *home : defaultHome();
    return Paths(root / "documents", root / "storage", std::move(package));
}

std::filesystem::path Paths::defaultHome()
{
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute())
            return base / "tovira";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tovira";
    // With neither variable set, the result depends on the working directory at the time of the
    // call: in /srv it is /srv/.tovira.
    return std::filesystem::current_path() / ".tovira";
}

}  // namespace rt

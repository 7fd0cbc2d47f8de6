/*
 * The checks run on what is on disk after the mkdir, so a folder that was already there must pass
 * the same tests as a new one.
 */
#include "runtime/device/ChannelFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rt {

bool ChannelFolder::tryPrepare(const std::filesystem::path& folder, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = "ChannelFolder: " + folder.string() + ": " + why;
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::exists(folder.parent_path(), ec))
        return fail("the parent folder does not exist");
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(std::strerror(errno));
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path is refused as "not a folder"
    // even when it points to one.
    if (::lstat(folder.c_str(), &info) != 0)
        return fail(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return fail("not a folder");
    if (info.st_uid != ::getuid())
        return fail("owned by another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail("writable by other users");
    return true;
}

}  // namespace rt

/*
 * Checks where the default home lands for given environment values, and which folders move with a
 * home. The environment belongs to the whole process, so each change is scoped to an object that
 * undoes it.
 */
#include "runtime/io/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one scope, restoring the old value.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        // The text is copied because the pointer from getenv may no longer hold the old value
        // after setenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, TheDefaultHomeFollowsXdgDataHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset, and HOME decides.
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/tovira"},
        {nullptr, "/home/u", "/home/u/.local/share/tovira"},
        {"", "/home/u", "/home/u/.local/share/tovira"},
        {"relative/dir", "/home/u", "/home/u/.local/share/tovira"},
    };
    for (const auto& c : cases) {
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(rt::Paths::defaultHome(), std::filesystem::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(Paths, AHomeFolderMovesDocumentsAndStorageButNotThePackage)
{
    const rt::Paths p = rt::Paths::forHome(std::filesystem::path("/tmp/h"), "/opt/pkg");
    EXPECT_EQ(p.documents(), std::filesystem::path("/tmp/h/documents"));
    EXPECT_EQ(p.storage(), std::filesystem::path("/tmp/h/storage"));
    EXPECT_EQ(p.package(), std::filesystem::path("/opt/pkg"));
}

}  // namespace

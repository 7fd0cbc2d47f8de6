#pragma once
#include "KeyScrambler.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tovira::assets {

// Writes the avatar half of the package (Public/ and res/images/) and the server
// content (material.json and extra/, the files only the asset server has). Jobs run on
// a few threads; every output is a pure function of the keys, so builds repeat exactly.
class PackageBuilder {
public:
    struct Options {
        std::filesystem::path packageDir;
        std::filesystem::path serverDir;
        KeyScrambler::Key modelKey{};
        KeyScrambler::Key motionKey{};
        unsigned threads = 4;
    };

    explicit PackageBuilder(Options options);

    // Paths (relative to Public/) that are withheld from the package and served only.
    static const std::set<std::string>& serverOnly();

    // Empty string on success, else what went wrong.
    std::string run();

private:
    void addJobs();
    void writeFixtures();
    void writePublic(const std::string& relative, const std::vector<std::uint8_t>& bytes);
    void writeModel(const std::string& relative, std::vector<std::uint8_t> glb);
    void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

    Options options_;
    KeyScrambler modelKey_;
    KeyScrambler motionKey_;
    std::vector<std::function<void()>> jobs_;
    std::mutex errorMutex_;
    std::string error_;
};

}  // namespace tovira::assets

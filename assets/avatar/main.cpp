// tovira-assets-avatar: writes the avatar half of the package and the server content.
#include "KeyScrambler.h"
#include "PackageBuilder.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <thread>

// Parses the options, checks both keys before anything is written, then runs the builder. Exit
// code 2 means an unusable key and 1 a failed write.
int main(int argc, char** argv)
{
    using tovira::assets::KeyScrambler;
    using tovira::assets::PackageBuilder;
    CLI::App app{"Generates models, motions, pictures, the catalogue and the motion configuration"};
    std::string package, server, modelKey, motionKey, stamp;
    // hardware_concurrency() may return 0 when unknown; the default stays within 1 to 8, so 16
    // cores give 8.
    unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--package", package, "Package folder (Public/ and res/images/ are written)")->required();
    app.add_option("--server-content", server, "Server content folder (material.json and extra/)")->required();
    app.add_option("--model-key", modelKey, "Model-file key, 7 bytes: 0x3A,0x11,...")->required();
    app.add_option("--motion-key", motionKey, "Motion-configuration key, 7 bytes")->required();
    app.add_option("--stamp", stamp, "File touched after a successful run");
    app.add_option("--threads", threads, "Worker threads");
    // This macro returns from main itself on a bad option or a help request.
    CLI11_PARSE(app, argc, argv);

    auto mk = KeyScrambler::tryParseKey(modelKey);
    auto xk = KeyScrambler::tryParseKey(motionKey);
    if (!mk || !xk) {
        std::cerr << "tovira-assets-avatar: a key must be seven comma-separated byte values\n";
        return 2;
    }
    // The values fill Options by position, so they must follow its declaration order.
    PackageBuilder builder({package, server, *mk, *xk, threads});
    std::string error = builder.run();
    if (!error.empty()) {
        std::cerr << "tovira-assets-avatar: " << error << "\n";
        return 1;
    }
    // Reached only after success, so a failed run leaves an earlier stamp untouched.
    if (!stamp.empty())
        std::ofstream(stamp) << "ok\n";
    return 0;
}

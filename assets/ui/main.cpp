// tovira-assets-ui: writes the interface art of the package: the symbol library
// (res/symbols/), the fonts with their fontconfig file (res/fonts/) and the app icon
// (icons/144.png). Everything is drawn from code, so every run gives the same files.
#include "assets/ui/FontSetup.h"
#include "assets/ui/InterfaceArt.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;
using namespace tovira::assets;

int main(int argc, char** argv)
{
    CLI::App cli { "Draws the interface art of the Tovira package" };
    fs::path packageDir;
    fs::path captionFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    cli.add_option("--package", packageDir, "package folder to write into")->required();
    cli.add_option("--caption-font", captionFont, "font file packaged as Font3");
    CLI11_PARSE(cli, argc, argv);

    const fs::path fontsDir = packageDir / "res" / "fonts";
    const fs::path symbolsDir = packageDir / "res" / "symbols";
    std::error_code ec;
    // Start from empty folders so symbols dropped from the library leave no stale pictures.
    fs::remove_all(symbolsDir, ec);
    fs::remove_all(fontsDir, ec);
    fs::create_directories(symbolsDir, ec);
    fs::create_directories(packageDir / "icons", ec);
    if (ec) {
        std::cerr << "tovira-assets-ui: cannot create " << symbolsDir << ": " << ec.message() << '\n';
        return 1;
    }

    if (std::string err = FontSetup::writePackage(fontsDir, captionFont); !err.empty()) {
        std::cerr << "tovira-assets-ui: " << err << '\n';
        return 1;
    }
    if (std::string err = FontSetup::useForDrawing(fontsDir); !err.empty()) {
        std::cerr << "tovira-assets-ui: " << err << '\n';
        return 1;
    }

    SymbolLibrary lib(symbolsDir);
    addCommonSymbols(lib);
    addScreenSymbols(lib);
    addShopSymbols(lib);
    addPhotoSymbols(lib);
    if (!lib.write()) {
        std::cerr << "tovira-assets-ui: " << lib.error() << '\n';
        return 1;
    }

    ArtCanvas icon(144, 144);
    drawAppIcon(icon);
    if (!icon.writePng(packageDir / "icons" / "144.png")) {
        std::cerr << "tovira-assets-ui: cannot write " << packageDir / "icons" / "144.png" << '\n';
        return 1;
    }
    std::cout << "tovira-assets-ui: " << lib.names().size() << " symbols in " << symbolsDir << '\n';
    return 0;
}

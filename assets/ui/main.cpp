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

namespace {

// Draws everything; returns an error text, empty on success.
std::string drawPackage(const fs::path& packageDir)
{
    SymbolLibrary lib(packageDir / "res" / "symbols");
    addCommonSymbols(lib);
    addScreenSymbols(lib);
    addShopSymbols(lib);
    addPhotoSymbols(lib);
    if (!lib.write())
        return lib.error();

    ArtCanvas icon(144, 144);
    drawAppIcon(icon);
    const fs::path iconFile = packageDir / "icons" / "144.png";
    if (!icon.writePng(iconFile))
        return "cannot write " + iconFile.string();
    std::cout << "tovira-assets-ui: " << lib.names().size() << " symbols in " << lib.directory() << '\n';
    return {};
}

}  // namespace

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
    if (!ec)
        fs::create_directories(packageDir / "icons", ec);
    if (ec) {
        std::cerr << "tovira-assets-ui: cannot create the package folders in " << packageDir << ": " << ec.message() << '\n';
        return 1;
    }

    std::string err = FontSetup::writePackage(fontsDir, captionFont);
    if (err.empty())
        err = FontSetup::useForDrawing(fontsDir);
    if (err.empty()) {
        err = drawPackage(packageDir);
        FontSetup::endDrawing();
    }
    if (!err.empty()) {
        std::cerr << "tovira-assets-ui: " << err << '\n';
        return 1;
    }
    return 0;
}

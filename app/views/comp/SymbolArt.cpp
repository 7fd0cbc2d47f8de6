/*
 * Hands out symbol instances from one shared library, which is loaded on the first request and
 * then kept in a single static slot. Creation goes through library(), so a library set beforehand
 * is used instead of the package's. The theme helpers read the current sex on each call and cache
 * nothing.
 */
#include "app/views/comp/SymbolArt.h"

#include "app/App.h"

#include "runtime/display/MovieClip.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <stdexcept>
#include <string>

namespace tovira {

namespace {

std::shared_ptr<const rt::SymbolLibrary>& current()
{
    static std::shared_ptr<const rt::SymbolLibrary> lib;
    return lib;
}

}  // namespace

std::shared_ptr<const rt::SymbolLibrary> SymbolArt::library()
{
    auto& lib = current();
    if (!lib) {
        std::string error;
        // A failed load leaves the slot null, so the next call tries the package again instead of
        // returning a null library.
        lib = rt::SymbolLibrary::fromPackage(App::settings.packageDir, &error);
        if (!lib)
            throw std::runtime_error("SymbolArt::library(): no interface art in the package " +
                                     App::settings.packageDir.string() + ": " + error);
    }
    return lib;
}

void SymbolArt::setLibrary(std::shared_ptr<const rt::SymbolLibrary> library)
{
    current() = std::move(library);
}

int SymbolArt::themeFrame()
{
    // An unset sex also compares unequal to "w" and gives frame 2.
    return App::sex == "w" ? 1 : 2;
}

std::uint32_t SymbolArt::themeTextColor()
{
    return App::sex == "w" ? 0xD62575 : 0x159BC8;
}

std::shared_ptr<rt::MovieClip> SymbolArt::make(std::string_view symbol)
{
    auto clip = library()->makeSymbol(symbol);
    if (!clip)
        throw std::logic_error("SymbolArt::make(): the interface art has no symbol \"" + std::string(symbol) + "\"");
    return clip;
}

}  // namespace tovira

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace rt {
class MovieClip;
class SymbolLibrary;
}  // namespace rt

namespace tovira {

// The interface art every screen draws: instances of the packaged symbols.
// The library is the package's (`res/symbols` of the package folder in the
// settings of App), read once on first use and shared by the whole run.
// Threads: the loop thread only.
class SymbolArt {
public:
    SymbolArt() = delete;

    // A new instance on its first frame. A symbol the package lacks, or a
    // package without a library, fails a precondition naming the symbol: every
    // symbol a screen asks for is part of the art the generator writes.
    static std::shared_ptr<rt::MovieClip> make(std::string_view symbol);

    // The theme of `sex` of App: frame 1 of a themed symbol and the text colour
    // 0xD62575 for "w"; frame 2 and 0x159BC8 for "m" and for any other value.
    static int themeFrame();
    static std::uint32_t themeTextColor();

    // The library in use, loaded when none is set yet.
    static std::shared_ptr<const rt::SymbolLibrary> library();
    // Replaces the library (null: the next use loads the package's again).
    static void setLibrary(std::shared_ptr<const rt::SymbolLibrary> library);
};

}  // namespace tovira

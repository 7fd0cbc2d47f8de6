#pragma once

#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"

#include <filesystem>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The packaged interface art: a manifest (symbols.json) of symbols, each with an
// origin, numbered frames and per frame its layers (bitmaps, rectangles, text
// fields, named child symbols, a hit shape), plus the built-in pictures
// (res/images/<member>.png or .jpg). Coordinates are relative to the symbol's
// origin, so the origin is the made clip's registration point.
// A named child on consecutive frames is one instance (see MovieClip).
// Loading reads files at once (start-up); making symbols decodes each picture
// file once and shares it between instances: callers must not draw into the
// bitmaps of a symbol. Threads: the loop thread only (preloads decode on
// threads of their own).
class SymbolLibrary {
public:
    // Reads <folder>/symbols.json; pictures are looked up next to it. Null (with
    // the reason in *error) when the manifest is missing or malformed.
    static std::shared_ptr<SymbolLibrary> load(const std::filesystem::path& folder, std::string* error = nullptr);
    // The same from the manifest's bytes; pictures are looked up beside `folder`.
    static std::shared_ptr<SymbolLibrary> parse(std::span<const std::uint8_t> manifest,
                                                const std::filesystem::path& folder, std::string* error = nullptr);
    // The package's library: <package>/res/symbols, images in <package>/res/images.
    static std::shared_ptr<SymbolLibrary> fromPackage(const std::filesystem::path& packageDir,
                                                      std::string* error = nullptr);

    ~SymbolLibrary();

    bool hasSymbol(std::string_view name) const;
    std::vector<std::string> symbolNames() const;

    // A new instance on its first frame (playing when the symbol says so), or null
    // with a log line when the library has no such symbol.
    std::shared_ptr<MovieClip> makeSymbol(std::string_view name) const;
    // Starts decoding the pictures of these symbols (and of the symbols inside
    // them), one thread each, so that making the symbols later finds them ready
    // or waits only for the rest of their decode. Unknown names are skipped.
    void preload(std::span<const std::string> names) const;
    // A new bitmap of a built-in picture (opaque for a JPEG), or null with a log line.
    std::shared_ptr<BitmapData> makeImage(std::string_view member) const;

    // Where built-in pictures are read from (default: ../images beside the manifest).
    void setImageFolder(std::filesystem::path folder);

    struct Data;

private:
    explicit SymbolLibrary(std::shared_ptr<Data> data);
    std::shared_ptr<Data> data_;
};

}  // namespace rt

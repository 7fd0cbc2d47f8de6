#pragma once
// The packaged fonts: the caption face `Font3` (a copy of WenQuanYi Micro Hei) and the
// app-local fontconfig file that maps the families the app names onto installed faces.
#include "runtime/display/FontAliases.h"

#include <filesystem>
#include <string>

namespace tovira::assets {

class FontSetup {
public:
    // Family name under which both the packaged Font3 file and its system original register.
    static constexpr const char* kCaptionFamily = rt::FontAliases::kCjkFamily;

    // Copies the caption font into fontsDir as "Font3.ttc" and writes "fonts.conf" beside it.
    // Returns an error text, empty on success.
    static std::string writePackage(const std::filesystem::path& fontsDir, const std::filesystem::path& captionSource);

    // The text of fonts.conf; relative <dir> entries resolve against the file's own folder.
    static std::string configText();

    // Makes pango draw through the packaged configuration so the art lays out the same on
    // every machine. Call once, before any text is drawn. Returns an error text, empty on success.
    static std::string useForDrawing(const std::filesystem::path& fontsDir);

    // Drops the font map and cairo's font caches. Every canvas must be gone already, and no
    // text may be drawn afterwards.
    static void endDrawing();
};

}  // namespace tovira::assets

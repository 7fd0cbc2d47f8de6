#pragma once

#include <filesystem>
#include <string>
#include <string_view>

typedef struct _PangoContext PangoContext;

namespace rt {

// The application's own font set-up, so the same text lays out the same on
// every machine: a private fontconfig configuration (the package's
// res/fonts/fonts.conf when the app named a package that has one, else the
// same alias table from FontAliases: "Arial" -> Liberation Sans, "Times New
// Roman" -> Liberation Serif, "黑体" and every CJK fallback -> WenQuanYi Micro
// Hei) and a pango context with hinting off, so metrics are design units
// whatever the screen scale.
// Threads: the loop thread only.
class FontSetup {
public:
    // Where the package is; call before the first text is laid out (later calls
    // rebuild the configuration). Without a call there is no package: the
    // built-in aliases and the system's faces.
    static void usePackage(const std::filesystem::path& packageDir);
    // Makes a font file's family known under an application name ("Font3").
    static bool registerFont(const std::string& name, const std::filesystem::path& file);
    // The family to ask fontconfig for, for a name a text format uses.
    static std::string familyFor(std::string_view name);
    // Whether fontconfig resolves the family to a font of that exact family.
    static std::string resolvedFamily(std::string_view name);

    static PangoContext* context();
    // Grows whenever the set-up is rebuilt: layouts made before must be remade.
    static unsigned generation();
};

}  // namespace rt

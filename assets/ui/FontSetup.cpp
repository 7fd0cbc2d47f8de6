/*
 * Fills a folder with the caption font and a fontconfig file, then makes a font map built on that
 * file pango's default. useForDrawing needs the fonts.conf that writePackage leaves in the folder,
 * and endDrawing ends the use of the map. Failures come back as text, so callers have to check the
 * returned string.
 */
#include "assets/ui/FontSetup.h"

#include "runtime/display/FontAliases.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fstream>
#include <system_error>

namespace tovira::assets {

std::string FontSetup::configText()
{
    return rt::FontAliases::configText(true);
}

std::string FontSetup::writePackage(const std::filesystem::path& fontsDir, const std::filesystem::path& captionSource)
{
    std::error_code ec;
    std::filesystem::create_directories(fontsDir, ec);
    if (ec)
        return "cannot create " + fontsDir.string() + ": " + ec.message();
    // Overwriting lets the package be written again into a folder that already holds one.
    std::filesystem::copy_file(captionSource, fontsDir / "Font3.ttc", std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return "cannot copy the caption font " + captionSource.string() + ": " + ec.message();
    std::ofstream conf(fontsDir / "fonts.conf", std::ios::binary | std::ios::trunc);
    conf << configText();
    if (!conf)
        return "cannot write " + (fontsDir / "fonts.conf").string();
    return {};
}

std::string FontSetup::useForDrawing(const std::filesystem::path& fontsDir)
{
    FcConfig* config = FcConfigCreate();
    // fontconfig looks relative names up on its own search path, not the working folder.
    const std::string file = std::filesystem::absolute(fontsDir / "fonts.conf").string();
    // The configuration still belongs to this function here, so either failure has to destroy it
    // before returning.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return "cannot load " + file;
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) {
        FcConfigDestroy(config);
        return "pango has no FreeType font map";
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    // The default setting keeps its own reference, so the one from creating the map is released.
    g_object_unref(map);
    return {};
}

void FontSetup::endDrawing()
{
    // The map goes first because it holds cairo fonts, which must be released before cairo's
    // static data is reset.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
}

}  // namespace tovira::assets

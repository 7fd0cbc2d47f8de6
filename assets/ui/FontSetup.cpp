#include "assets/ui/FontSetup.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace tovira::assets {

namespace {

// Family names a Chinese phone or desktop might ask for; all of them end on the CJK face.
constexpr const char* kCjkFamilies[] = {
    "黑体", "SimHei", "宋体", "SimSun", "新宋体", "NSimSun", "微软雅黑", "Microsoft YaHei",
    "楷体", "KaiTi", "仿宋", "FangSong", "Heiti SC", "STHeiti", "PingFang SC", "Hiragino Sans GB",
    "Noto Sans CJK SC", "Source Han Sans SC", "Droid Sans Fallback", "WenQuanYi Zen Hei",
};

void alias(std::ostringstream& out, const char* family, std::initializer_list<const char*> prefer)
{
    out << "  <alias binding=\"strong\">\n    <family>" << family << "</family>\n    <prefer>";
    for (const char* p : prefer)
        out << "<family>" << p << "</family>";
    out << "</prefer>\n  </alias>\n";
}

}  // namespace

std::string FontSetup::configText()
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<!-- App-local font set-up: the packaged faces first, then the system's. -->\n"
           "<fontconfig>\n"
           "  <dir prefix=\"relative\">.</dir>\n"
           "  <dir>/usr/share/fonts</dir>\n"
           "  <dir>/usr/local/share/fonts</dir>\n"
           "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n"
           "  <config><rescan><int>0</int></rescan></config>\n";
    alias(out, "Arial", { "Liberation Sans", kCaptionFamily });
    alias(out, "Times New Roman", { "Liberation Serif", kCaptionFamily });
    alias(out, "Font3", { kCaptionFamily });
    for (const char* cjk : kCjkFamilies)
        alias(out, cjk, { kCaptionFamily });
    alias(out, "sans-serif", { "Liberation Sans", kCaptionFamily });
    alias(out, "serif", { "Liberation Serif", kCaptionFamily });
    alias(out, "monospace", { "Liberation Mono", kCaptionFamily });
    // Whatever family is asked for, glyphs it lacks (Chinese above all) come from the CJK face.
    out << "  <match target=\"pattern\">\n"
           "    <edit name=\"family\" mode=\"append_last\"><string>"
        << kCaptionFamily
        << "</string></edit>\n"
           "  </match>\n"
           "</fontconfig>\n";
    return out.str();
}

std::string FontSetup::writePackage(const std::filesystem::path& fontsDir, const std::filesystem::path& captionSource)
{
    std::error_code ec;
    std::filesystem::create_directories(fontsDir, ec);
    if (ec)
        return "cannot create " + fontsDir.string() + ": " + ec.message();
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
    g_object_unref(map);
    return {};
}

void FontSetup::endDrawing()
{
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
}

}  // namespace tovira::assets

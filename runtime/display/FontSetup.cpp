/*
 * Holds one process-wide font set-up, a fontconfig configuration with a Pango font map and context
 * on top, and builds it when first asked for. usePackage() and a successful registerFont() only
 * record their input and release the old set-up, so the change takes effect when context() next
 * builds. Each release also raises the generation number, which lets a holder of earlier results
 * see that they are out of date. The context is lent to callers: without a reference of their own
 * they must fetch it again after a release.
 */
#include "runtime/display/FontSetup.h"

#include "runtime/core/Log.h"
#include "runtime/display/FontAliases.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <map>
#include <system_error>

namespace rt {

namespace {

struct State {
    std::filesystem::path packageDir;  // none until the app names its package
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    // std::less<> lets familyFor() search with a string_view without making a string.
    std::map<std::string, std::string, std::less<>> registered;  // app name -> family
    // Kept so that each rebuild can add the files again.
    std::map<std::string, std::filesystem::path> registeredFiles;
    unsigned generation = 1;
};

void release(State& s);

// Releases the set-up at exit so leak checkers see fontconfig's caches freed.
struct StateHolder {
    State state;
    ~StateHolder()
    {
        release(state);
    }
};

State& state()
{
    // Built on the first call, whatever the order of static initialisation elsewhere. Nothing here
    // locks the state once it exists.
    static StateHolder holder;
    return holder.state;
}

void release(State& s)
{
    // Users go before what they use: context, font map, configuration. The null tests allow a
    // release before the first build, and clearing the pointers makes context() build again.
    if (s.context)
        g_object_unref(s.context);
    if (s.fontMap)
        g_object_unref(s.fontMap);
    if (s.config)
        FcConfigDestroy(s.config);
    s.context = nullptr;
    s.fontMap = nullptr;
    s.config = nullptr;
    ++s.generation;
}

void build(State& s)
{
    s.config = FcConfigCreate();
    std::error_code ec;
    // fontconfig resolves relative names on its own search path, not the working folder.
    const std::filesystem::path fontsDir =
        s.packageDir.empty() ? std::filesystem::path() : std::filesystem::absolute(s.packageDir / "res" / "fonts", ec);
    const std::filesystem::path conf = fontsDir / "fonts.conf";
    bool loaded = false;
    // Without a package conf is the bare name fonts.conf, which might match a file in the working
    // folder, so the empty test is needed.
    if (!fontsDir.empty() && std::filesystem::exists(conf, ec)) {
        loaded = FcConfigParseAndLoad(s.config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) == FcTrue;
        if (!loaded)
            Log::write("FontSetup: cannot read " + conf.string() + "; using the built-in aliases");
    }
    if (!loaded) {
        // Starts afresh, so that nothing taken in by a failed load mixes with the built-in rules.
        FcConfigDestroy(s.config);
        s.config = FcConfigCreate();
        // Text loaded from memory has no folder of its own, so the relative font folder is left
        // out.
        const std::string text = FontAliases::configText(false);
        FcConfigParseAndLoadFromMemory(s.config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue);
    }
    if (!fontsDir.empty() && std::filesystem::is_directory(fontsDir, ec))
        FcConfigAppFontAddDir(s.config, reinterpret_cast<const FcChar8*>(fontsDir.c_str()));
    for (const auto& [name, file] : s.registeredFiles)
        FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(file.c_str()));
    // Must follow the loading of the rules, since it gathers the fonts from the folders they name.
    FcConfigBuildFonts(s.config);

    // The FreeType kind is asked for by name because the next call needs a map based on
    // fontconfig, which a platform's default need not be.
    s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.fontMap), s.config);
    s.context = pango_font_map_create_context(s.fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    // With hinting and position rounding off, glyph advances are not snapped to whole pixels and
    // text scales evenly.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s.context, options);
    cairo_font_options_destroy(options);
    // At 72 dots per inch a point equals one unit: size 20 stays 20, where 96 would make it about
    // 26.7.
    pango_cairo_context_set_resolution(s.context, 72);
    pango_context_set_round_glyph_positions(s.context, FALSE);
}

}  // namespace

void FontSetup::usePackage(const std::filesystem::path& packageDir)
{
    State& s = state();
    s.packageDir = packageDir;
    release(s);
}

bool FontSetup::registerFont(const std::string& name, const std::filesystem::path& file)
{
    State& s = state();
    int count = 0;
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
    if (!pattern) {
        Log::write("FontSetup::registerFont(): cannot read a font from " + file.string());
        return false;
    }
    // This points into the pattern, so the name is copied before the pattern is destroyed.
    FcChar8* family = nullptr;
    std::string familyName;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        familyName = reinterpret_cast<const char*>(family);
    FcPatternDestroy(pattern);
    if (familyName.empty()) {
        Log::write("FontSetup::registerFont(): " + file.string() + " names no family");
        return false;
    }
    // Reached only with a readable family, so a failed call leaves an earlier registration in
    // place; a repeated name replaces both entries.
    s.registered[name] = familyName;
    s.registeredFiles[name] = file;
    release(s);  // rebuilt with the file on next use
    return true;
}

std::string FontSetup::familyFor(std::string_view name)
{
    const State& s = state();
    if (auto it = s.registered.find(name); it != s.registered.end())
        return it->second;
    // An unregistered name passes through unchanged, for the alias rules to settle.
    return std::string(name);
}

std::string FontSetup::resolvedFamily(std::string_view name)
{
    // Comes first because it builds the font map used below.
    PangoContext* ctx = context();
    PangoFontDescription* desc = pango_font_description_new();
    const std::string family = familyFor(name);
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_absolute_size(desc, 20 * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(state().fontMap, ctx, desc);
    std::string result;
    if (font) {
        // Asks the loaded font what it is, so the answer is the face chosen after aliases and
        // fallback, not the name requested. If no font loads, the result stays empty.
        PangoFontDescription* got = pango_font_describe(font);
        if (const char* f = pango_font_description_get_family(got))
            result = f;
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    return result;
}

unsigned FontSetup::generation() { return state().generation; }

PangoContext* FontSetup::context()
{
    State& s = state();
    if (!s.context)
        build(s);
    return s.context;
}

}  // namespace rt

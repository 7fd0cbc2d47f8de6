#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rt {

// The app's one font alias table, as a fontconfig configuration: the asset
// generator writes it into the package (res/fonts/fonts.conf) and the runtime
// uses the same text when it runs without a package, so text lays out alike
// either way. Header-only so the generator needs none of the runtime.
struct FontAliases {
    static constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

    // Family names a Chinese phone or desktop might ask for; all of them end on
    // the CJK face, as does the caption font "Font3".
    static constexpr const char* kCjkNames[] = {
        "Font3", "黑体", "SimHei", "宋体", "SimSun", "新宋体", "NSimSun", "微软雅黑", "Microsoft YaHei",
        "楷体", "KaiTi", "仿宋", "FangSong", "Heiti SC", "STHeiti", "PingFang SC", "Hiragino Sans GB",
        "Noto Sans CJK SC", "Source Han Sans SC", "Droid Sans Fallback", "WenQuanYi Zen Hei",
    };

    // `packageFolder`: the configuration lies in the package's font folder,
    // whose faces come first.
    static std::string configText(bool packageFolder)
    {
        std::string out =
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<!-- App-local font set-up: the packaged faces first, then the system's. -->\n"
            "<fontconfig>\n";
        if (packageFolder)
            out += "  <dir prefix=\"relative\">.</dir>\n";
        out += "  <dir>/usr/share/fonts</dir>\n"
               "  <dir>/usr/local/share/fonts</dir>\n"
               "  <cachedir prefix=\"xdg\">tovira-fontconfig</cachedir>\n"
               "  <config><rescan><int>0</int></rescan></config>\n";
        alias(out, "Arial", {"Liberation Sans", kCjkFamily});
        alias(out, "Times New Roman", {"Liberation Serif", kCjkFamily});
        for (const char* cjk : kCjkNames)
            alias(out, cjk, {kCjkFamily});
        alias(out, "sans-serif", {"Liberation Sans", kCjkFamily});
        alias(out, "serif", {"Liberation Serif", kCjkFamily});
        alias(out, "monospace", {"Liberation Mono", kCjkFamily});
        // Whatever family is asked for, glyphs it lacks (Chinese above all) come from the CJK face.
        out += std::string("  <match target=\"pattern\">\n"
                           "    <edit name=\"family\" mode=\"append_last\"><string>") +
               kCjkFamily +
               "</string></edit>\n"
               "  </match>\n"
               "</fontconfig>\n";
        return out;
    }

private:
    static void alias(std::string& out, std::string_view family, std::initializer_list<const char*> prefer)
    {
        out += "  <alias binding=\"strong\">\n    <family>";
        out += family;
        out += "</family>\n    <prefer>";
        for (const char* p : prefer)
            out += std::string("<family>") + p + "</family>";
        out += "</prefer>\n  </alias>\n";
    }
};

}  // namespace rt

#pragma once
// Colours of the interface art. Every symbol that carries the sex theme is drawn once per
// theme; the rest use the neutral colours below so that they sit well on either.
#include <cstdint>

namespace tovira::assets {

struct Rgb {
    double r = 0, g = 0, b = 0;

    static constexpr Rgb hex(std::uint32_t v)
    {
        return { ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0 };
    }
    // Linear mix towards another colour; t = 0 keeps this one.
    constexpr Rgb mix(Rgb o, double t) const
    {
        return { r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t };
    }
    constexpr Rgb lighter(double t) const { return mix({ 1, 1, 1 }, t); }
    constexpr Rgb darker(double t) const { return mix({ 0, 0, 0 }, t); }
};

struct Theme {
    Rgb accent;   // theme text colour: buttons, titles, selection
    Rgb page;     // page colour: stage, backdrops, soft fills
    const char* letter;

    Rgb accentTop() const { return accent.lighter(0.18); }
    Rgb accentDeep() const { return accent.darker(0.18); }
    Rgb soft() const { return page.lighter(0.45); }
};

inline constexpr Theme kFemale { Rgb::hex(0xD62575), Rgb::hex(0xFAD8E9), "w" };
inline constexpr Theme kMale { Rgb::hex(0x159BC8), Rgb::hex(0xABECED), "m" };
// Frame order of two-frame themed symbols: 1 female, 2 male.
inline constexpr Theme kThemes[2] = { kFemale, kMale };

inline constexpr Rgb kWhite = Rgb::hex(0xFFFFFF);
inline constexpr Rgb kInk = Rgb::hex(0x3D3A4B);      // body text on white cards
inline constexpr Rgb kMuted = Rgb::hex(0x8C8899);    // secondary text, inactive pictograms
inline constexpr Rgb kLine = Rgb::hex(0xE4E0EA);     // hairlines and field borders
inline constexpr Rgb kField = Rgb::hex(0xF7F5FA);    // input field fill
inline constexpr Rgb kDanger = Rgb::hex(0xF0474F);   // delete marks
inline constexpr Rgb kSunny = Rgb::hex(0xFFC83D);    // highlights, sparkles
inline constexpr Rgb kMessenger = Rgb::hex(0x2BB24C);  // share-to-chat buttons

}  // namespace tovira::assets

#pragma once
// The symbols of the interface, grouped by the screens that use them.
#include "assets/ui/SymbolLibrary.h"

namespace tovira::assets {

void addCommonSymbols(SymbolLibrary& lib);   // backdrops, loaders, icon button, alert, inputs, sliders, toggles, account frame
void addScreenSymbols(SymbolLibrary& lib);   // splash, guide, login, sex toggle, personal-centre pages
void addShopSymbols(SymbolLibrary& lib);     // shop panel, tabs, cells, share icons, caption editor and entry panel
void addPhotoSymbols(SymbolLibrary& lib);    // photo screens, galleries, GIF pop-up and its share buttons

// Bar and knob symbols of a drag switch (the knob half as wide as the bar), each with a
// female and a male frame; the knob holds the caption text field `txt`. The bar may show
// faint captions of both positions (null for none).
void addToggleParts(SymbolLibrary& lib, const char* barName, const char* knobName, double w, double h, const char* font,
    double size, const char* captionLeft, const char* captionRight);

// The 144 x 144 application icon.
void drawAppIcon(ArtCanvas& art);

}  // namespace tovira::assets

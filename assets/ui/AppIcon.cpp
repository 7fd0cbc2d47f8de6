// The application icon: the mascot on a rounded square shading from the female to the
// male theme colour.
#include "assets/ui/InterfaceArt.h"
#include "assets/ui/Widgets.h"

namespace tovira::assets {

void drawAppIcon(ArtCanvas& art)
{
    cairo_t* cr = art.cr();
    art.roundRect(4, 4, 136, 136, 32);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 144, 144);
    cairo_pattern_add_color_stop_rgb(p, 0, kFemale.accent.r, kFemale.accent.g, kFemale.accent.b);
    cairo_pattern_add_color_stop_rgb(p, 1, kMale.accent.r, kMale.accent.g, kMale.accent.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    art.roundRect(4, 4, 136, 68, 32);
    art.fill(kWhite, 0.12);
    cairo_save(cr);
    art.roundRect(4, 4, 136, 136, 32);
    cairo_clip(cr);
    art.circle(72, 74, 50);
    art.fill(kWhite, 0.28);
    drawMascot(art, 72, 66, 36, kFemale, true);
    cairo_restore(cr);
    drawPictogram(cr, Pictogram::Sparkle, 116, 28, 24, kSunny);
}

}  // namespace tovira::assets

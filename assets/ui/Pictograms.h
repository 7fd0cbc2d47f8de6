#pragma once
// Flat single-colour pictograms with rounded strokes, drawn in a square box. They are the
// icons of the icon buttons, the shop tabs, the photo tools and the share buttons.
#include "assets/ui/Theme.h"

#include <cairo.h>

namespace tovira::assets {

enum class Pictogram {
    // The nineteen icon-button types, in their frame order.
    Option, PersonalInfo, Head, Mail, Password, Login, Buy, Home, Prev, Next,
    Reset, Render, Camera, Album, Delete, Share, Save, Mark, Skip,
    // Shop categories.
    Body, FaceScan, Hair, Face, Glasses, Suit, Coat, Pants, Shoes, Scenery, Motion, Text, Gif,
    // Everything else.
    Chat, Timeline, ZoomIn, ZoomOut, RotateLeft, RotateRight, Female, Male, Link, Smile, Sparkle,
    ChevronUp, ChevronDown, ChevronLeft, ChevronRight, Cross, Check, Palette, Outline, Horizontal, Vertical,
};

// Draws the pictogram centred on (cx, cy), size units wide and high.
void drawPictogram(cairo_t* cr, Pictogram p, double cx, double cy, double size, Rgb colour, double alpha = 1);

}  // namespace tovira::assets

#pragma once
// The recurring looks of the interface: cards, glossy buttons, soft backdrops. Every symbol
// is put together from these so the whole set shares one visual language.
#include "assets/ui/ArtCanvas.h"
#include "assets/ui/Pictograms.h"

namespace tovira::assets {

// A white (or tinted) rounded card with a soft drop shadow and a hairline edge.
void drawCard(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb fill = kWhite, double shadowAlpha = 0.22);

// A raised button face: vertical gradient of the colour, inner top highlight, soft shadow.
void drawButtonFace(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb colour, bool shadow = true);

// A round glossy button face.
void drawRoundButton(ArtCanvas& art, double cx, double cy, double r, Rgb colour, bool ring = true);

// A light outlined button: white face, border in the colour.
void drawOutlineButton(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb colour);

// A full-canvas gradient with soft bubbles and small sparkles, placed from a fixed seed.
void drawBackdrop(ArtCanvas& art, Rgb top, Rgb bottom, unsigned seed, Rgb bubbles = kWhite);

// An input field well: light fill, hairline border, faint inner shadow at the top.
void drawField(ArtCanvas& art, double x, double y, double w, double h, double radius);

// The app's mascot: a round smiling head with a cowlick, in the theme colour.
void drawMascot(ArtCanvas& art, double cx, double cy, double r, const Theme& theme, bool waving);

}  // namespace tovira::assets

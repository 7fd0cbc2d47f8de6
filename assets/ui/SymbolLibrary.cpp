/*
 * Collects symbols in an ordered JSON tree and saves their pictures along the way. beginSymbol
 * selects the symbol and its origin, beginFrame opens a frame, and the add calls append layers to
 * the latest frame through frameLayers, shifting positions by the origin. Pictures reach the disk
 * immediately, while the manifest stays in memory until write(), which also reports a picture that
 * failed earlier.
 */
#include "assets/ui/SymbolLibrary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tovira::assets {

namespace {

std::string colourText(std::uint32_t rgb)
{
    // Eight bytes hold the hash sign, six digits and the terminator; the mask keeps it at six.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFFu);
    return buf;
}

// Half units are enough for placement and keep the manifest free of float noise.
double tidy(double v)
{
    // For example 10.3 becomes 20.6, rounds to 21 and gives 10.5.
    return std::round(v * 2) / 2;
}

}  // namespace

SymbolLibrary::SymbolLibrary(std::filesystem::path directory)
    : directory_(std::move(directory))
{
}

void SymbolLibrary::beginSymbol(const std::string& name, double originX, double originY, double fps)
{
    // Checked before any state changes, so a rejected name leaves the current symbol intact.
    if (symbols_.contains(name))
        throw std::logic_error("SymbolLibrary::beginSymbol(): symbol " + name + " is already defined");
    current_ = name;
    originX_ = originX;
    originY_ = originY;
    frame_ = 0;
    order_.push_back(name);
    nlohmann::ordered_json s;
    s["origin"] = { tidy(originX), tidy(originY) };
    // Without a positive fps, "play" is null.
    s["play"] = fps > 0 ? nlohmann::ordered_json { { "fps", fps }, { "loop", true } } : nlohmann::ordered_json();
    s["frames"] = nlohmann::ordered_json::array();
    symbols_[name] = std::move(s);
}

void SymbolLibrary::beginFrame()
{
    if (current_.empty())
        throw std::logic_error("SymbolLibrary::beginFrame(): no symbol begun");
    symbols_[current_]["frames"].push_back({ { "layers", nlohmann::ordered_json::array() } });
    ++frame_;
    bitmapsInFrame_ = 0;
}

nlohmann::ordered_json& SymbolLibrary::frameLayers()
{
    if (frame_ == 0)
        throw std::logic_error("SymbolLibrary: layer added to " + current_ + " before beginFrame()");
    // The reference points into the tree, so use it before adding further frames or symbols.
    return symbols_[current_]["frames"].back()["layers"];
}

void SymbolLibrary::addBitmap(const ArtCanvas& art, double x, double y)
{
    std::string file = current_ + "/f" + std::to_string(frame_);
    // The first picture has no suffix; the second of frame 1 becomes f1_1.png.
    if (bitmapsInFrame_ > 0)
        file += "_" + std::to_string(bitmapsInFrame_);
    file += ".png";
    ++bitmapsInFrame_;
    std::filesystem::create_directories(directory_ / current_);
    // The write is attempted even after an earlier failure, but only the first error is kept.
    if (!art.writePng(directory_ / file) && error_.empty())
        error_ = "cannot write " + (directory_ / file).string();
    frameLayers().push_back({ { "kind", "bitmap" }, { "src", file }, { "x", tidy(relX(x)) }, { "y", tidy(relY(y)) } });
}

void SymbolLibrary::addChild(const std::string& name, const std::string& symbol, double x, double y, int frame)
{
    frameLayers().push_back({ { "kind", "symbol" }, { "name", name }, { "symbol", symbol }, { "x", tidy(relX(x)) },
        { "y", tidy(relY(y)) }, { "frame", frame } });
}

void SymbolLibrary::addText(const TextLayer& t)
{
    // Only the position is shifted by the origin; width and height are merely rounded.
    nlohmann::ordered_json j = { { "kind", "text" }, { "name", t.name }, { "x", tidy(relX(t.x)) }, { "y", tidy(relY(t.y)) },
        { "w", tidy(t.w) }, { "h", tidy(t.h) }, { "font", t.font }, { "size", t.size }, { "color", colourText(t.colour) },
        { "bold", t.bold }, { "align", t.align == Align::Left ? "left" : t.align == Align::Right ? "right" : "center" },
        { "text", t.text }, { "input", t.input }, { "maxChars", t.maxChars } };
    if (t.multiline) {
        j["multiline"] = true;
        j["wordWrap"] = true;
    }
    frameLayers().push_back(std::move(j));
}

void SymbolLibrary::addHit(HitShape shape, double x, double y, double w, double h)
{
    frameLayers().push_back({ { "kind", "hit" }, { "shape", shape == HitShape::Rect ? "rect" : "circle" },
        { "x", tidy(relX(x)) }, { "y", tidy(relY(y)) }, { "w", tidy(w) }, { "h", tidy(h) } });
}

bool SymbolLibrary::write()
{
    // The manifest is written even if a picture failed; the result is still false then.
    nlohmann::ordered_json doc = { { "version", 1 }, { "symbols", symbols_ } };
    std::ofstream out(directory_ / "symbols.json", std::ios::binary | std::ios::trunc);
    out << doc.dump(1) << '\n';
    if (!out && error_.empty())
        error_ = "cannot write " + (directory_ / "symbols.json").string();
    return error_.empty();
}

}  // namespace tovira::assets

#pragma once
// Builds the symbol manifest (symbols.json) and writes each frame's pictures beside it.
//
// A symbol is described in the coordinates of its artwork box, whose top-left corner is (0, 0);
// the registration point lies at (originX, originY) inside that box. The manifest stores every
// layer relative to the registration point, as the display runtime expects.
#include "assets/ui/ArtCanvas.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovira::assets {

struct TextLayer {
    std::string name;
    double x = 0, y = 0, w = 100, h = 30;  // artwork-box coordinates
    std::string font = "Arial";
    double size = 24;
    std::uint32_t colour = 0x000000;
    bool bold = false;
    Align align = Align::Left;
    std::string text;
    bool input = false;
    int maxChars = 0;
    bool multiline = false;  // wraps at the box width and may hold several lines
};

enum class HitShape { Rect, Circle };

class SymbolLibrary {
public:
    explicit SymbolLibrary(std::filesystem::path directory);

    const std::filesystem::path& directory() const { return directory_; }

    // Starts a symbol; fps > 0 makes it a looping clip that plays at that rate.
    void beginSymbol(const std::string& name, double originX, double originY, double fps = 0);
    void beginFrame();

    // The picture is written at once as NAME/fN.png (NAME/fN_K.png for further pictures of a frame).
    void addBitmap(const ArtCanvas& art, double x = 0, double y = 0);
    void addChild(const std::string& name, const std::string& symbol, double x, double y, int frame = 1);
    void addText(const TextLayer& text);
    void addHit(HitShape shape, double x, double y, double w, double h);

    // Names of the symbols added so far, in the order they were begun.
    const std::vector<std::string>& names() const { return order_; }

    // Writes symbols.json; false (with the reason in error()) when something failed.
    bool write();
    const std::string& error() const { return error_; }

private:
    nlohmann::ordered_json& frameLayers();
    double relX(double x) const { return x - originX_; }
    double relY(double y) const { return y - originY_; }

    std::filesystem::path directory_;
    nlohmann::ordered_json symbols_ = nlohmann::ordered_json::object();
    std::vector<std::string> order_;
    std::string current_;
    double originX_ = 0, originY_ = 0;
    int frame_ = 0;
    int bitmapsInFrame_ = 0;
    std::string error_;
};

}  // namespace tovira::assets

/*
 * Turns a JSON manifest of symbols into movie clips made on demand. parse() checks the manifest
 * and gives each layer an instance id, which consecutive frames share while they keep the layer.
 * make() builds a clip whose timeline holds one factory per layer; a factory runs makeLayer(),
 * which goes back to make() for a nested symbol. Pictures are cached by source string, and
 * preload() decodes them on other threads ahead of picture(). The cache and the list of pending
 * decodes have no lock, so the calls that touch them must not overlap.
 */
#include "runtime/symbols/SymbolLibrary.h"

#include "runtime/core/Log.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/display/TextField.h"
#include "runtime/media/ImageCodec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace rt {

namespace {

using json = nlohmann::json;

// The symbols an instance is being made inside, outermost first.
using Chain = std::vector<std::string>;

// No value means the file did not open. A file that opens but is empty gives an empty vector,
// which goes on to the decoder or the JSON parser.
std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Takes a number or a hex string with an optional "#" or "0x" and keeps the low 24 bits, so
// "#FF8000" and "0xFFFF8000" both give 0xFF8000. Anything else, a missing value included, gives
// the fallback.
std::uint32_t parseColour(const json& v, std::uint32_t fallback)
{
    if (v.is_number_unsigned() || v.is_number_integer())
        return v.get<std::uint32_t>() & 0xFFFFFF;
    if (!v.is_string())
        return fallback;
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    else if (s.rfind("0x", 0) == 0)
        s.erase(0, 2);
    try {
        std::size_t used = 0;
        const unsigned long c = std::stoul(s, &used, 16);
        // stoul() stops at the first character that is not a hex digit, so the whole string must
        // have been used: "12G" stops after 2 of 3 characters and gives the fallback.
        return used == s.size() ? static_cast<std::uint32_t>(c & 0xFFFFFF) : fallback;
    } catch (const std::exception&) {
        // Reached when there is no digit to read, as for a lone "#", or when the number does not
        // fit an unsigned long.
        return fallback;
    }
}

// A missing key and a value of another type both give the fallback, so a mistyped field does not
// throw. text() and flag() follow the same rule.
double num(const json& layer, const char* key, double fallback = 0)
{
    auto it = layer.find(key);
    return it != layer.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string text(const json& layer, const char* key, std::string fallback = {})
{
    auto it = layer.find(key);
    return it != layer.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag(const json& layer, const char* key, bool fallback = false)
{
    auto it = layer.find(key);
    return it != layer.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

// Must be owned by a shared_ptr, because make() calls shared_from_this(). The clips' timelines
// share it with the library and can outlive the library object.
struct SymbolLibrary::Data : std::enable_shared_from_this<SymbolLibrary::Data> {
    struct Layer {
        std::uint64_t instanceId;
        // Kept as JSON and read again each time the layer is made.
        json spec;
    };
    struct Frame {
        std::vector<Layer> layers;
        std::optional<HitArea> hitArea;
    };
    struct Symbol {
        Point origin;
        std::vector<Frame> frames;
        bool plays = false;
        double fps = 0;
        bool loop = true;
    };

    std::filesystem::path folder;
    // Searched by makeImage() alone; the pictures of bitmap layers come from `folder`.
    std::filesystem::path imageFolder;
    // The transparent comparator lets make() look up a string_view without building a string.
    std::map<std::string, Symbol, std::less<>> symbols;
    // Filled from const methods, hence mutable. A null entry records a picture that failed, so it
    // is not read and logged again for each new instance.
    mutable std::map<std::string, std::shared_ptr<BitmapData>> pictures;
    // Preloaded pictures still being decoded; picture() waits for its own.
    mutable std::map<std::string, std::future<std::shared_ptr<BitmapData>>> decoding;

    // Decoding touches no state of the library, so a preload can run it beside the loop.
    static std::shared_ptr<BitmapData> decodePicture(const std::filesystem::path& folder, const std::string& src)
    {
        // Manifest paths stay inside the library folder.
        const std::filesystem::path rel = std::filesystem::path(src).lexically_normal();
        // Normalising moves any ".." that climbs out to the front: "a/../b.png" becomes "b.png"
        // and passes, while "a/../../b.png" becomes "../b.png" and is refused.
        if (rel.is_absolute() || (!rel.empty() && *rel.begin() == "..")) {
            Log::write("SymbolLibrary: picture path leaves the library: " + src);
        } else if (auto bytes = readBytes(folder / rel)) {
            std::string why;
            if (auto img = decodeImage(*bytes, &why))
                return BitmapData::fromImage(*img);
            Log::write("SymbolLibrary: cannot decode " + src + ": " + why);
        } else {
            Log::write("SymbolLibrary: missing picture " + src);
        }
        return nullptr;
    }

    std::shared_ptr<BitmapData> picture(const std::string& src) const
    {
        if (auto it = pictures.find(src); it != pictures.end())
            return it->second;
        std::shared_ptr<BitmapData> bmp;
        if (auto it = decoding.find(src); it != decoding.end()) {
            // get() blocks until the decode ends and may be called once on a future, so the entry
            // is erased and the result lives on in `pictures`.
            bmp = it->second.get();
            decoding.erase(it);
        } else {
            bmp = decodePicture(folder, src);
        }
        pictures[src] = bmp;
        return bmp;
    }

    // The pictures of `name`'s frames and of the symbols nested in them, each once.
    void picturesOf(const std::string& name, std::set<std::string>& seen, std::vector<std::string>& out) const
    {
        // `seen` holds symbol names, so a symbol reached twice is walked once and one that nests
        // itself ends the recursion. Unknown names are passed over silently. `out` can still list
        // a picture twice when two layers use it; preload() drops the repeats.
        auto it = symbols.find(name);
        if (it == symbols.end() || !seen.insert(name).second)
            return;
        for (const Frame& frame : it->second.frames)
            for (const Layer& layer : frame.layers) {
                const std::string kind = text(layer.spec, "kind");
                if (kind == "bitmap")
                    out.push_back(text(layer.spec, "src"));
                else if (kind == "symbol")
                    picturesOf(text(layer.spec, "symbol"), seen, out);
            }
    }

    // Gives null for a picture that could not be had, a symbol that is unknown or already in
    // `chain`, and a kind not handled here. Name and position are set at the end, alike for every
    // kind.
    std::shared_ptr<DisplayObject> makeLayer(const json& spec, const Chain& chain) const
    {
        const std::string kind = text(spec, "kind");
        std::shared_ptr<DisplayObject> made;
        if (kind == "bitmap") {
            auto data = picture(text(spec, "src"));
            if (!data)
                return nullptr;
            made = std::make_shared<Bitmap>(data, Smoothing::Yes);
        } else if (kind == "symbol") {
            auto clip = make(text(spec, "symbol"), chain);
            if (!clip)
                return nullptr;
            // Picks the layer's frame, 1 when it names none. This also stops the clip that make()
            // had started, so a symbol that plays is started again afterwards, from the chosen
            // frame.
            clip->gotoAndStop(static_cast<int>(num(spec, "frame", 1)));
            // at() finds its entry, since make() has just returned a clip for the same name.
            if (symbols.at(text(spec, "symbol")).plays)
                clip->play();
            made = clip;
        } else if (kind == "text") {
            auto t = std::make_shared<TextField>();
            TextFormat f;
            f.font = text(spec, "font", "Arial");
            f.size = num(spec, "size", 12);
            // A layer without a colour passes a null JSON value, which parseColour() answers with
            // the fallback.
            f.color = parseColour(spec.value("color", json()), 0x000000);
            f.bold = flag(spec, "bold");
            const std::string align = text(spec, "align", "left");
            // Any alignment other than "center" or "right" counts as left.
            f.align = align == "center" ? TextAlign::Center : align == "right" ? TextAlign::Right : TextAlign::Left;
            t->setDefaultTextFormat(f);
            t->setWidth(num(spec, "w", 100));
            t->setHeight(num(spec, "h", 100));
            t->setMultiline(flag(spec, "multiline"));
            t->setWordWrap(flag(spec, "wordWrap"));
            if (flag(spec, "input"))
                t->setType(TextFieldType::Input);
            t->setMaxChars(static_cast<int>(num(spec, "maxChars", 0)));
            t->setText(text(spec, "text"));
            // Unnamed static text is part of the drawing, as in authoring tools:
            // presses on it belong to the symbol.
            if (text(spec, "name").empty() && !flag(spec, "input"))
                t->setMouseEnabled(false);
            made = t;
        } else if (kind == "rect") {
            auto s = std::make_shared<Shape>();
            s->graphics().beginFill(parseColour(spec.value("color", json()), 0), num(spec, "alpha", 1));
            s->graphics().drawRect(0, 0, num(spec, "w"), num(spec, "h"));
            made = s;
        } else {
            Log::write("SymbolLibrary: unknown layer kind \"" + kind + "\" skipped");
            return nullptr;
        }
        // For a nested clip this replaces the symbol name set in make(), with an empty name when
        // the layer has none.
        made->setName(text(spec, "name"));
        made->setX(num(spec, "x"));
        made->setY(num(spec, "y"));
        return made;
    }

    // Builds the whole timeline but no children: each layer becomes a closure that calls
    // makeLayer() when it is invoked. `outer` lists the enclosing symbols and is empty for a clip
    // asked for from outside.
    std::shared_ptr<MovieClip> make(std::string_view name, const Chain& outer) const
    {
        auto it = symbols.find(name);
        if (it == symbols.end()) {
            Log::write("SymbolLibrary: no symbol named " + std::string(name));
            return nullptr;
        }
        // A symbol inside itself, however deep, is cut at its first repeat: a
        // depth limit alone would let a symbol holding itself twice multiply
        // into billions of instances.
        if (std::find(outer.begin(), outer.end(), name) != outer.end()) {
            Log::write("SymbolLibrary: symbol " + std::string(name) + " nests itself; cut");
            return nullptr;
        }
        const Symbol& sym = it->second;
        std::vector<TimelineFrame> frames;
        // Instances keep the library data alive: they make children on frame changes.
        std::shared_ptr<const Data> self = shared_from_this();
        // The children get the path with this symbol added. If A holds B and B holds A, B's
        // closures carry [A, B], so the inner A is found in the list and not made.
        Chain chain = outer;
        chain.emplace_back(name);
        for (const Frame& f : sym.frames) {
            TimelineFrame tf;
            tf.hitArea = f.hitArea;
            for (const Layer& l : f.layers) {
                // The chain is captured by value because the closure can run long after this local
                // is gone.
                tf.items.push_back({l.instanceId, [self, spec = l.spec, chain]() -> std::shared_ptr<DisplayObject> {
                                        return self->makeLayer(spec, chain);
                                    }});
            }
            frames.push_back(std::move(tf));
        }
        auto clip = std::make_shared<MovieClip>();
        clip->setName(std::string(name));
        clip->setTimeline(std::move(frames));
        // Without a "play" entry the clip keeps its own rate and looping, and is not started here.
        if (sym.plays) {
            clip->setFrameRate(sym.fps);
            clip->setLooping(sym.loop);
            clip->play();
        }
        return clip;
    }
};

SymbolLibrary::SymbolLibrary(std::shared_ptr<Data> data) : data_(std::move(data)) {}

SymbolLibrary::~SymbolLibrary() = default;

std::shared_ptr<SymbolLibrary> SymbolLibrary::load(const std::filesystem::path& folder, std::string* error)
{
    // `error` may be null. A failure is logged either way, and on success the caller's string is
    // left untouched.
    auto fail = [&](std::string why) -> std::shared_ptr<SymbolLibrary> {
        if (error)
            *error = why;
        Log::write("SymbolLibrary: " + why);
        return nullptr;
    };
    const auto bytes = readBytes(folder / "symbols.json");
    if (!bytes)
        return fail("cannot read " + (folder / "symbols.json").string());
    return parse(*bytes, folder, error);
}

std::shared_ptr<SymbolLibrary> SymbolLibrary::parse(std::span<const std::uint8_t> manifest,
                                                    const std::filesystem::path& folder, std::string* error)
{
    auto fail = [&](std::string why) -> std::shared_ptr<SymbolLibrary> {
        if (error)
            *error = why;
        Log::write("SymbolLibrary: " + why);
        return nullptr;
    };
    // The last argument turns exceptions off; malformed text then comes back as a discarded value,
    // tested next.
    json doc = json::parse(manifest.begin(), manifest.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail("symbols.json is not a JSON object");
    // Read by hand: value() throws when the field has another type.
    const auto version = doc.find("version");
    // The version has to be the integer 1: both 1.0 and "1" are refused.
    if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1)
        return fail("symbols.json has an unknown version");
    auto symbolsIt = doc.find("symbols");
    if (symbolsIt == doc.end() || !symbolsIt->is_object())
        return fail("symbols.json has no \"symbols\" object");

    // Filled locally and handed over at the end, so a failure in any symbol drops everything and
    // callers never get half a library.
    auto data = std::make_shared<Data>();
    data->folder = folder;
    // A sibling of the symbol folder: "res/symbols" gives "res/images". setImageFolder() can
    // replace it.
    data->imageFolder = folder.parent_path() / "images";
    // Counts on across all symbols, so layers of different symbols never share an id.
    std::uint64_t nextId = 1;
    for (const auto& [name, spec] : symbolsIt->items()) {
        if (!spec.is_object())
            return fail("symbol " + name + " is not an object");
        Data::Symbol sym;
        if (auto o = spec.find("origin"); o != spec.end() && o->is_array() && o->size() == 2 && (*o)[0].is_number() &&
                                          (*o)[1].is_number())
            sym.origin = {(*o)[0].get<double>(), (*o)[1].get<double>()};
        // The presence of an object makes the symbol play, even an empty one, which means the
        // display's frame rate and looping. Another type, such as true, is ignored.
        if (auto p = spec.find("play"); p != spec.end() && p->is_object()) {
            sym.plays = true;
            sym.fps = num(*p, "fps", MovieClip::kDisplayFrameRate);
            sym.loop = flag(*p, "loop", true);
        }
        auto framesIt = spec.find("frames");
        if (framesIt == spec.end() || !framesIt->is_array() || framesIt->empty())
            return fail("symbol " + name + " has no frames");
        // Holds the keys of the frame just before and no older ones. A layer present in frames 1,
        // 2 and 4 has one id in the first two and a new one in frame 4.
        std::map<std::string, std::uint64_t> previous;
        for (const json& frame : *framesIt) {
            Data::Frame f;
            std::map<std::string, std::uint64_t> current;
            auto layersIt = frame.is_object() ? frame.find("layers") : frame.end();
            if (layersIt == frame.end() || !layersIt->is_array())
                return fail("a frame of symbol " + name + " has no layer list");
            for (const json& layer : *layersIt) {
                if (!layer.is_object())
                    return fail("a layer of symbol " + name + " is not an object");
                const std::string kind = text(layer, "kind");
                // A hit layer sets the frame's hit area and takes no id or place in the layer
                // list. With several in a frame the last one counts, and any shape but "circle" is
                // a rectangle.
                if (kind == "hit") {
                    HitArea h;
                    h.shape = text(layer, "shape") == "circle" ? HitArea::Shape::Circle : HitArea::Shape::Rect;
                    h.box = {num(layer, "x"), num(layer, "y"), num(layer, "w"), num(layer, "h")};
                    f.hitArea = h;
                    continue;
                }
                // A named layer is the same instance while consecutive frames keep it;
                // an unnamed one while it stays exactly the same.
                const std::string nm = text(layer, "name");
                // An unnamed layer's key is its full JSON text, so a change of x alone makes it a
                // new instance. A named layer's key has just kind, name and symbol, so it can move
                // and keep its id, but showing another symbol gives it a new one.
                std::string key = nm.empty() ? "u:" + layer.dump() : "n:" + kind + ":" + nm + ":" + text(layer, "symbol");
                // Equal keys within a frame get "+" added until they differ, so each copy has its
                // own id. The copies match the previous frame's in order: the first with the
                // first, the second with the second.
                while (current.count(key))
                    key += "+";
                auto prev = previous.find(key);
                const std::uint64_t id = prev != previous.end() ? prev->second : nextId++;
                current[key] = id;
                f.layers.push_back({id, layer});
            }
            previous = std::move(current);
            sym.frames.push_back(std::move(f));
        }
        data->symbols[name] = std::move(sym);
    }
    return std::shared_ptr<SymbolLibrary>(new SymbolLibrary(std::move(data)));
}

std::shared_ptr<SymbolLibrary> SymbolLibrary::fromPackage(const std::filesystem::path& packageDir, std::string* error)
{
    // A failed load has already filled `error`, so its null is passed on as it is.
    auto lib = load(packageDir / "res" / "symbols", error);
    if (lib)
        lib->setImageFolder(packageDir / "res" / "images");
    return lib;
}

bool SymbolLibrary::hasSymbol(std::string_view name) const { return data_->symbols.count(name) > 0; }

std::vector<std::string> SymbolLibrary::symbolNames() const
{
    // The names come out sorted, following the map's order.
    std::vector<std::string> names;
    for (const auto& [n, s] : data_->symbols)
        names.push_back(n);
    return names;
}

void SymbolLibrary::preload(std::span<const std::string> names) const
{
    // Shared by all the names, so a symbol nested in several of them is walked once.
    std::set<std::string> seen;
    std::vector<std::string> sources;
    for (const std::string& name : names)
        data_->picturesOf(name, seen, sources);
    // Returns without waiting for the decodes. Pictures already cached or pending are skipped,
    // which also covers repeats in `sources`. Each task owns copies of the folder and source
    // string, so it never reaches into the maps. A future from std::async waits in its destructor,
    // so dropping the library data with decodes pending blocks until they end.
    for (const std::string& src : sources)
        if (!data_->pictures.count(src) && !data_->decoding.count(src))
            data_->decoding.emplace(src, std::async(std::launch::async, [folder = data_->folder, src] {
                                        return Data::decodePicture(folder, src);
                                    }));
}

std::shared_ptr<MovieClip> SymbolLibrary::makeSymbol(std::string_view name) const { return data_->make(name, {}); }

// Nothing is cached here: each successful call reads and decodes the file again and makes a new
// bitmap.
std::shared_ptr<BitmapData> SymbolLibrary::makeImage(std::string_view member) const
{
    const std::string m(member);
    // The name must be a single path component without its extension, so the file looked for lies
    // directly in the image folder.
    if (m.empty() || m.find('/') != std::string::npos || m.find('\\') != std::string::npos || m == "." || m == "..") {
        Log::write("SymbolLibrary::makeImage(): not a picture name: " + m);
        return nullptr;
    }
    // The PNG goes first, and the JPEG is tried when the PNG cannot be opened. A PNG that opens
    // but does not decode ends the search with null.
    for (const char* ext : {".png", ".jpg"}) {
        auto bytes = readBytes(data_->imageFolder / (m + ext));
        if (!bytes)
            continue;
        // The format is told from the bytes, not the extension, so JPEG data in a ".png" file is
        // opaque too.
        std::string why;
        // A JPEG picture has no alpha: it is an opaque bitmap.
        if (auto img = decodeImage(*bytes, &why))
            return BitmapData::fromImage(*img, sniffImageFormat(*bytes) != ImageFormat::Jpeg);
        Log::write("SymbolLibrary::makeImage(): cannot decode " + m + ext + ": " + why);
        return nullptr;
    }
    Log::write("SymbolLibrary::makeImage(): no built-in picture " + m);
    return nullptr;
}

// Affects later makeImage() calls; layer pictures and preloads still come from the library folder.
void SymbolLibrary::setImageFolder(std::filesystem::path folder) { data_->imageFolder = std::move(folder); }

}  // namespace rt

/*
 * Serves a fixed set of built-in pictures by name from one directory. get() looks in the cache
 * first, then in the table for the file's extension, and reads and decodes the file at its first
 * use. The decoded image stays in the cache, and the bitmap handed out is made from it on each
 * successful call.
 */
#include "app/main/Textures.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/media/ImageCodec.h"

#include <algorithm>

namespace tovira {

// The extension has two uses: it completes the file name, and it decides whether the bitmap is
// opaque. A picture must be listed here to be found, even if its file exists.
const std::vector<Textures::Member>& Textures::members()
{
    static const std::vector<Member> table = {
        {"wface_jm1", "jpg"},      {"mface_jm1", "jpg"},       {"wface_base", "jpg"},   {"mface_base", "jpg"},
        {"face_mask_w", "png"},    {"face_mask_m", "png"},     {"face_frame_w", "png"}, {"face_frame_m", "png"},
        {"face_mask_left", "png"}, {"face_mask_right", "png"}, {"face_ear_w", "png"},   {"face_ear_m", "png"},
        {"xiaya", "png"},          {"shangya", "png"},         {"shetou", "jpg"},       {"wbody_001", "jpg"},
        {"mbody_001", "jpg"},      {"logoClass", "png"},
    };
    return table;
}

Textures::Textures(std::filesystem::path imagesDir) : Textures(std::move(imagesDir), members()) {}

Textures::Textures(std::filesystem::path imagesDir, const std::vector<Member>& table)
    : dir_(std::move(imagesDir)), table_(table)
{
}

std::shared_ptr<Textures> Textures::fromPackage()
{
    // The same choice of directory as in AssetFetch::packageFile(): App's Paths when set,
    // otherwise the configured package directory.
    const std::filesystem::path package = App::paths ? App::paths->package() : App::settings.packageDir;
    return std::make_shared<Textures>(package / "res" / "images");
}

// Consults the table alone, so it can be true for a picture whose file is missing and for which
// get() returns null.
bool Textures::has(std::string_view member) const
{
    const auto& table = table_;
    return std::any_of(table.begin(), table.end(), [&](const Member& m) { return member == m.name; });
}

std::shared_ptr<rt::BitmapData> Textures::get(std::string_view member)
{
    auto it = cache_.find(member);
    if (it == cache_.end()) {
        const auto& table = table_;
        auto entry = std::find_if(table.begin(), table.end(), [&](const Member& m) { return member == m.name; });
        if (entry == table.end()) {
            // An unknown name is not cached, so each request for it is logged again.
            JDebuger::error("Textures: no built-in picture named \"" + std::string(member) + "\"");
            return nullptr;
        }
        const std::filesystem::path file = dir_ / (std::string(entry->name) + "." + entry->extension);
        std::optional<rt::Image> image;
        // Read on the calling thread, which waits for the disk the first time a picture is asked
        // for.
        auto bytes = rt::FileIO::readNow(file);
        std::string why;
        if (!bytes)
            why = bytes.error().message;
        else
            image = rt::decodeImage(bytes.value(), &why);
        if (!image)
            JDebuger::error("Textures: cannot read " + file.string() + ": " + why);
        // A JPEG picture is opaque: copies onto it blend over it instead of replacing its pixels.
        const bool transparent = std::string_view(entry->extension) != "jpg";
        // A failed read or decode is stored too, as an entry without an image. Later calls then
        // return null without touching the disk or logging again, and a file that appears
        // afterwards is not picked up by this object.
        it = cache_.emplace(std::string(member), Decoded{std::move(image), transparent}).first;
    }
    if (!it->second.image)
        return nullptr;
    return rt::BitmapData::fromImage(*it->second.image, it->second.transparent);
}

}  // namespace tovira

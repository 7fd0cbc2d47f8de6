#pragma once
#include <functional>
#include <optional>
#include <string_view>

namespace tovira::server {

// The parts of the application/octet-stream upload bodies. Parts are joined by the
// separator with no lengths or escaping, so binary parts may hold the separator by
// chance; the split rules below never look inside a binary part for the text parts.
// The views point into the body given and live as long as it does.
class RawBody {
public:
    static constexpr std::string_view kSeparator = "|separator|";

    struct GifUpload {
        std::string_view uid;
        std::string_view price;
        std::string_view gif;  // every byte after the second separator
    };
    struct PhotoUpload {
        std::string_view uid;
        std::string_view faceCode;
        std::string_view pictures;  // both JPEGs with the separator between them
        std::string_view mode;      // the bytes after the last separator
        std::string_view thumbnail;  // set by splitPictures()
        std::string_view face;       // set by splitPictures()
    };
    // A thumbnail check runs once per place where the pictures may be split; a body
    // with more such places than this is refused, so that its cost stays bounded.
    static constexpr int kMaxPictureSplits = 64;

    // uid | price | GIF
    static std::optional<GifUpload> splitGifUpload(std::string_view body);
    // uid | code | thumbnail JPEG | face JPEG | mode: the text parts and the pictures
    // still joined, so that the text parts can be checked before any picture work.
    static std::optional<PhotoUpload> splitPhotoTexts(std::string_view body);
    // Splits `parts.pictures` at a separator that ends a JPEG (FF D9) and starts the
    // next one (FF D8); of several such places the first whose left side
    // `isThumbnail` accepts wins. False when none does within kMaxPictureSplits.
    static bool splitPictures(PhotoUpload& parts, const std::function<bool(std::string_view)>& isThumbnail);
    // Both steps at once.
    static std::optional<PhotoUpload> splitPhotoUpload(
        std::string_view body, const std::function<bool(std::string_view)>& isThumbnail);
};

}  // namespace tovira::server

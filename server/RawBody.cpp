/*
 * Cuts upload bodies into views at the separator, copying nothing. The text parts are found from
 * the outside in: two separators from the front and, for photos, one from the back, so the bytes
 * between may hold more of them. splitPhotoUpload() runs splitPhotoTexts() first and hands its
 * result to splitPictures(), which divides the joined pictures.
 */
#include "RawBody.h"

namespace tovira::server {

std::optional<RawBody::GifUpload> RawBody::splitGifUpload(std::string_view body) {
    const std::size_t first = body.find(kSeparator);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = body.find(kSeparator, first + kSeparator.size());
    if (second == std::string_view::npos) return std::nullopt;
    GifUpload parts;
    parts.uid = body.substr(0, first);
    // The separator is 11 bytes long. In "7|separator|50|separator|GIF" first is 1 and second is
    // 14, so the price starts at 12 and has 14 - 1 - 11 = 2 bytes.
    parts.price = body.substr(first + kSeparator.size(), second - first - kSeparator.size());
    parts.gif = body.substr(second + kSeparator.size());
    return parts;
}

std::optional<RawBody::PhotoUpload> RawBody::splitPhotoTexts(std::string_view body) {
    const std::size_t sep = kSeparator.size();
    const std::size_t first = body.find(kSeparator);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = body.find(kSeparator, first + sep);
    if (second == std::string_view::npos) return std::nullopt;
    const std::size_t last = body.rfind(kSeparator);
    // With just two separators rfind() finds the second one again, and the body is refused. The
    // added length also refuses a last separator that shares its opening bar with the second one's
    // closing bar.
    if (last == std::string_view::npos || last < second + sep) return std::nullopt;

    PhotoUpload parts;
    parts.uid = body.substr(0, first);
    parts.faceCode = body.substr(first + sep, second - first - sep);
    parts.mode = body.substr(last + sep);
    parts.pictures = body.substr(second + sep, last - second - sep);
    return parts;
}

bool RawBody::splitPictures(PhotoUpload& parts, const std::function<bool(std::string_view)>& isThumbnail) {
    const std::size_t sep = kSeparator.size();
    const std::string_view middle = parts.pictures;
    int splits = 0;
    // Steps by one byte, not by a whole separator, because two separators can overlap in a shared
    // bar.
    for (std::size_t at = middle.find(kSeparator); at != std::string_view::npos;
         at = middle.find(kSeparator, at + 1)) {
        // The casts matter: where char is signed, a 0xFF byte would compare as -1 and never match.
        const bool endsJpeg = at >= 2 && static_cast<unsigned char>(middle[at - 2]) == 0xFF &&
                              static_cast<unsigned char>(middle[at - 1]) == 0xD9;
        const bool startsJpeg = at + sep + 2 <= middle.size() &&
                                static_cast<unsigned char>(middle[at + sep]) == 0xFF &&
                                static_cast<unsigned char>(middle[at + sep + 1]) == 0xD8;
        if (!endsJpeg || !startsJpeg) continue;
        // Places without the JPEG markers cost no check and are not counted. The 65th counted
        // place gives up before isThumbnail runs on it.
        if (++splits > kMaxPictureSplits) return false;
        const std::string_view left = middle.substr(0, at);
        if (!isThumbnail(left)) continue;
        parts.thumbnail = left;
        parts.face = middle.substr(at + sep);
        return true;
    }
    return false;
}

std::optional<RawBody::PhotoUpload> RawBody::splitPhotoUpload(
    std::string_view body, const std::function<bool(std::string_view)>& isThumbnail) {
    auto parts = splitPhotoTexts(body);
    if (!parts || !splitPictures(*parts, isThumbnail)) return std::nullopt;
    return parts;
}

}  // namespace tovira::server

/*
 * Builds small HTML pages around one shared head. The picture page takes an address from the raw
 * query and shows it only if it lies under the asset base; otherwise the page is still produced,
 * with an empty body.
 */
#include "MicroPage.h"

namespace tovira::server {
namespace {

// Quotes, angle brackets and "&" are left out, because render() puts the address into an attribute
// without escaping it.
bool isUrlSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/' || c == ':' || c == '~' || c == '%';
}

constexpr const char* kHead =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<title>Tovira</title>"
    "<style>body{margin:0;background:#fff;text-align:center;font-family:sans-serif}"
    "img{max-width:100%;margin-top:16px}</style></head><body>\n";

}  // namespace

std::string MicroPage::pictureAddress(std::string_view rawQuery, std::string_view assetBase) {
    // The value runs to the end of the query and is not decoded, so "src=" must come last: a
    // following "&x=1" fails the character check.
    const std::size_t at = rawQuery.find("src=");
    if (at == std::string_view::npos || assetBase.empty()) return {};
    const std::string_view src = rawQuery.substr(at + 4);
    const bool web = src.starts_with("http://") || src.starts_with("https://");
    // An address equal to the base names no picture and is refused.
    if (!web || !src.starts_with(assetBase) || src.size() == assetBase.size()) return {};
    // The asset base is this server's own address (it may hold "[" and "]" of an IPv6
    // host); only what the link adds after it is checked.
    const std::string_view path = src.substr(assetBase.size());
    for (char c : path)
        if (!isUrlSafe(c)) return {};
    if (path.find("..") != std::string_view::npos) return {};
    return std::string(src);
}

std::string MicroPage::render(std::string_view rawQuery, std::string_view assetBase) {
    std::string page = kHead;
    const std::string picture = pictureAddress(rawQuery, assetBase);
    if (!picture.empty()) page += "<img src=\"" + picture + "\" alt=\"\">\n";
    page += "</body></html>\n";
    return page;
}

std::string MicroPage::landing() {
    return std::string(kHead) + "<h1>Tovira</h1><p>动动手指，美图照片轻松变成魅丽无敌的3D动画，快试试看吧！</p>\n</body></html>\n";
}

}  // namespace tovira::server

#pragma once
#include <string>
#include <string_view>

namespace tovira::server {

// The page behind the messenger link "Micro/index.html?src=<GIF address>". The
// address arrives unencoded, so the value is everything after the first "src=". It is
// shown only when it is an http(s) address under the asset base made of URL-safe
// characters; any other value gives the page without a picture, so nothing a link
// carries can reach the markup as code.
class MicroPage {
public:
    static std::string render(std::string_view rawQuery, std::string_view assetBase);
    static std::string landing();
    // The picture address the page would show, or "" when it shows none.
    static std::string pictureAddress(std::string_view rawQuery, std::string_view assetBase);
};

}  // namespace tovira::server

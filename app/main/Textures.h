#pragma once

#include "runtime/media/Image.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class BitmapData;
}

namespace tovira {

// The table of pictures built into the application, one member per picture,
// read from the package's res/images/<member>.<png|jpg>. Asking for a member
// makes a new bitmap each time, so callers may change theirs freely.
// Loop thread only.
class Textures {
public:
    struct Member {
        const char* name;
        const char* extension;  // "png" or "jpg"
    };
    static const std::vector<Member>& members();

    // Pictures are read on first use from `imagesDir`.
    explicit Textures(std::filesystem::path imagesDir);
    // The package's own table (App's package folder).
    static std::shared_ptr<Textures> fromPackage();

    // A new bitmap of the member, or null (with a diagnostic) for an unknown
    // member or a picture that cannot be read.
    std::shared_ptr<rt::BitmapData> get(std::string_view member);
    bool has(std::string_view member) const;

protected:
    // A table of other members, read from the same folder.
    Textures(std::filesystem::path imagesDir, const std::vector<Member>& table);

private:
    std::filesystem::path dir_;
    const std::vector<Member>& table_;
    struct Decoded {
        std::optional<rt::Image> image;
        bool transparent = true;
    };
    std::map<std::string, Decoded, std::less<>> cache_;
};

}  // namespace tovira

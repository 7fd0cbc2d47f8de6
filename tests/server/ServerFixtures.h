#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace tovira::server::testing {

// A baseline JPEG of a colour gradient.
std::string makeJpeg(int width, int height, int quality = 80);

struct GifSpec {
    int width = 8;
    int height = 6;
    int frames = 2;
    int delayCs = 14;
    int loopCount = 0;
    bool interlaced = false;
    // Palette index 0 is white, 1 red, 2 green, 3 blue; index 3 is transparent when
    // `transparentBlue` is set. Frame 0 is red on its top half and index 3 below;
    // later frames are green.
    bool transparentBlue = true;
};
std::string makeGif(const GifSpec& spec = {});

std::string photoUploadBody(const std::string& uid, const std::string& code, const std::string& thumb,
                            const std::string& face, const std::string& mode);
std::string gifUploadBody(const std::string& uid, const std::string& price, const std::string& gif);

// Decodes a JPEG to RGB; empty when it does not decode.
std::vector<unsigned char> decodeJpeg(const std::string& jpeg, int& width, int& height);

// A fresh folder under the system temporary folder, removed on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace tovira::server::testing

/*
 * Looks for the identifier in memory, then in the file, and makes and stores a new one when both
 * have none. Once found it stays in memory, so later changes to the file do not reach this object.
 */
#include "runtime/device/DeviceInfoFile.h"

#include "runtime/core/Log.h"
#include "runtime/io/FileIO.h"

#include <array>
#include <cstdio>
#include <random>

namespace rt {

namespace {

std::string trimmed(const Bytes& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    return text.substr(start);
}

}  // namespace

DeviceInfoFile::DeviceInfoFile(std::filesystem::path file) : file_(std::move(file)) {}

std::string DeviceInfoFile::makeUuid()
{
    std::random_device rd;
    std::array<std::uint8_t, 16> b{};
    // Four 32-bit draws fill the 16 bytes, the lowest byte of each draw first.
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t r = rd();
        for (std::size_t k = 0; k < 4; ++k)
            b[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    // The upper four bits are replaced: 0xA7 becomes 0x47, so the third group starts with 4.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // the standard variant
    // 32 digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::optional<std::string> DeviceInfoFile::deviceId()
{
    if (id_)
        return id_;
    if (Result<Bytes> kept = FileIO::readNow(file_)) {
        std::string text = trimmed(kept.value());
        // A file with nothing but white space counts as having no identifier and is overwritten
        // below.
        if (!text.empty()) {
            id_ = std::move(text);
            return id_;
        }
    }
    // Kept in memory before the write, so a failed write still leaves later calls with the same
    // answer.
    id_ = makeUuid();
    const std::string line = *id_ + "\n";
    Status written = FileIO::writeNow(file_, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    if (!written)
        Log::write("device info: the device ID is not kept: " + written.error().message);
    return id_;
}

}  // namespace rt

#pragma once

#include "runtime/device/DeviceInfo.h"

#include <filesystem>

namespace rt {

// The desktop device information: the identifier is a random UUID made on
// first use and kept in a file (storage/device_id), so every run on this home
// is the same device. Whatever text the file already holds (trimmed of
// surrounding white space) is the identifier, so a test may seed one.
// Should the file not be writable, the UUID made holds for this object's life.
class DeviceInfoFile final : public DeviceInfo {
public:
    explicit DeviceInfoFile(std::filesystem::path file);

    std::optional<std::string> deviceId() override;

    // A version-4 UUID in lower-case hexadecimal, 8-4-4-4-12.
    static std::string makeUuid();

private:
    std::filesystem::path file_;
    std::optional<std::string> id_;
};

}  // namespace rt

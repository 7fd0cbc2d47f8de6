#pragma once

#include <optional>
#include <string>

namespace rt {

// The device information extension.
// Threads: the loop thread only.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    // The device's identifier, or nothing where the device gives none.
    virtual std::optional<std::string> deviceId() = 0;
};

}  // namespace rt

#pragma once

#include "app/Settings.h"
#include "app/vo/MotionEffectInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tovira {

// Reads the motion configuration (BASE_PATH + "material/motion.mx" in the
// package) once and fills motionEffectInfos of App, then calls the callback.
// The file is a zlib stream whose inflated bytes have their first 1024 bytes
// scrambled with App::KEY; the restored text is XML whose `src` elements (at
// any depth) give, for the motion named by their parent's `name`, the frames
// startFrame..endFrame (inclusive) with their `picture` and `matName` lists.
//
// A file that cannot be read, inflated or parsed leaves the table alone, writes
// a diagnostic and never calls the callback. Loop thread only; destroying the
// object abandons the read.
class MotionEffectConfig {
public:
    static constexpr const char* kPath = "material/motion.mx";

    explicit MotionEffectConfig(std::function<void()> callback);
    ~MotionEffectConfig();
    MotionEffectConfig(const MotionEffectConfig&) = delete;
    MotionEffectConfig& operator=(const MotionEffectConfig&) = delete;

    // The steps, usable on their own.
    void loadConfigSource();
    // Inflates and restores; the XML text, or nothing (and why).
    static std::optional<std::string> decodeData(std::span<const std::uint8_t> file, const Key7& key,
                                                 std::string* error = nullptr);
    static std::optional<MotionEffectTable> resourcesParse(const std::string& xml, std::string* error = nullptr);
    // The read's cache-busting query: milliseconds since the epoch as a wrapped
    // signed 32-bit number.
    static std::string requestPath(std::int64_t epochMs);

private:
    std::function<void()> callback_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace rt {

// The desktop's own picture chooser (PNG and JPEG), shown beside the app's
// window without blocking it: GTK starts on the first pick (never changing the
// process locale) and its events are pumped from the host's frame while the
// chooser is open. Without a display it answers nothing chosen and writes "no
// file chooser".
// Threads: the loop thread only.
class DesktopChooser {
public:
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;

    DesktopChooser();
    ~DesktopChooser();
    DesktopChooser(const DesktopChooser&) = delete;
    DesktopChooser& operator=(const DesktopChooser&) = delete;

    // A second pick while one is open is answered with nothing chosen. The pick's
    // number, 0 when it was answered at once.
    std::uint64_t choose(const std::filesystem::path& startDir, Chosen chosen);
    // Takes the pick's chooser down if it is still open; its answer is never given.
    void dismiss(std::uint64_t pick);
    bool isOpen() const;
    // Runs GTK's pending events; call once a frame.
    void pump();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt

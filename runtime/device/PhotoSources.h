#pragma once

#include "runtime/media/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

enum class PhotoKind { Camera, Roll };

// What a photo request ends with: a photo (the encoded PNG or JPEG bytes as
// stored, or for a camera frame its decoded pixels), a cancellation by the
// user, or a failure with its reason.
struct PhotoAnswer {
    enum class Outcome { Photo, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    std::vector<std::uint8_t> bytes;
    std::optional<Image> pixels;
    std::string reason;

    static PhotoAnswer photo(std::vector<std::uint8_t> bytes);
    static PhotoAnswer frame(Image pixels);
    static PhotoAnswer cancelled();
    static PhotoAnswer failed(std::string reason);
    // The file's bytes as a photo, or Failed when it cannot be read.
    static PhotoAnswer fromFile(const std::filesystem::path& file);
};

// A photo request in flight. Destroying it, or cancel(), abandons it: its
// answer is never delivered. An empty request (open() false) was never taken.
class PhotoRequest {
public:
    PhotoRequest() = default;
    explicit PhotoRequest(std::function<void()> abandon) : abandon_(std::move(abandon)) {}
    PhotoRequest(PhotoRequest&& other) noexcept : abandon_(std::exchange(other.abandon_, {})) {}
    PhotoRequest& operator=(PhotoRequest&& other) noexcept;
    PhotoRequest(const PhotoRequest&) = delete;
    PhotoRequest& operator=(const PhotoRequest&) = delete;
    ~PhotoRequest() { cancel(); }

    void cancel();
    bool open() const { return static_cast<bool>(abandon_); }

private:
    std::function<void()> abandon_;
};

// The camera (capture) and the camera roll (browse) of the device. Answers
// come from the loop, later; a scripted source may answer inside the call.
// At most one request of each kind is open: a request made while one of its
// kind is open is ignored and gets an empty handle.
// Threads: the loop thread only.
class PhotoSources {
public:
    using Answer = std::function<void(PhotoAnswer)>;

    virtual ~PhotoSources() = default;
    virtual PhotoRequest capture(Answer answer) = 0;
    virtual PhotoRequest browse(Answer answer) = 0;
};

// The bookkeeping every implementation shares: the one open request of each
// kind, and the delivery of its answer once (never after it was abandoned).
class PhotoSlots {
public:
    struct Ticket {
        PhotoKind kind = PhotoKind::Camera;
        std::uint64_t id = 0;
    };

    PhotoSlots();
    // The request and its ticket, or an empty request when one of that kind is open.
    // `abandoned` runs when the request is abandoned while it is still open, after it closed.
    PhotoRequest open(PhotoKind kind, PhotoSources::Answer answer, Ticket* ticket,
                      std::function<void()> abandoned = {});
    bool isOpen(PhotoKind kind) const;
    // The open request of the ticket (if it still is open) closes and gets the answer.
    bool deliver(const Ticket& ticket, PhotoAnswer answer) const;
    // The open request of that kind, whichever it is.
    std::optional<Ticket> current(PhotoKind kind) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace rt

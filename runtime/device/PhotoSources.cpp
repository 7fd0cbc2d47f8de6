/*
 * Builds the possible answers to a photo request and tracks the open request of each kind.
 * PhotoSlots::open() stores the callback under a fresh id and returns a handle that can abandon
 * it; deliver() closes the slot and calls the callback. Whichever comes first empties the slot,
 * and the other then finds no matching id and does nothing. Copies of a PhotoSlots share one
 * state.
 */
#include "runtime/device/PhotoSources.h"

#include "runtime/io/FileIO.h"

#include <array>

namespace rt {

PhotoAnswer PhotoAnswer::photo(std::vector<std::uint8_t> bytes)
{
    PhotoAnswer a;
    a.outcome = Outcome::Photo;
    a.bytes = std::move(bytes);
    return a;
}

PhotoAnswer PhotoAnswer::frame(Image pixels)
{
    PhotoAnswer a;
    a.outcome = Outcome::Photo;
    a.pixels = std::move(pixels);
    return a;
}

// A default PhotoAnswer already has the outcome Cancelled.
PhotoAnswer PhotoAnswer::cancelled() { return PhotoAnswer{}; }

PhotoAnswer PhotoAnswer::failed(std::string reason)
{
    PhotoAnswer a;
    a.outcome = Outcome::Failed;
    a.reason = std::move(reason);
    return a;
}

PhotoAnswer PhotoAnswer::fromFile(const std::filesystem::path& file)
{
    auto bytes = FileIO::readNow(file);
    if (!bytes)
        return failed("cannot read " + file.string() + ": " + bytes.error().message);
    return photo(std::move(bytes).value());
}

PhotoRequest& PhotoRequest::operator=(PhotoRequest&& other) noexcept
{
    // Without this test a self-move would abandon the request it should keep.
    if (this != &other) {
        cancel();
        abandon_ = std::exchange(other.abandon_, {});
    }
    return *this;
}

void PhotoRequest::cancel()
{
    // Emptied before the call, so a second or nested cancel() finds nothing to run.
    if (auto abandon = std::exchange(abandon_, {}))
        abandon();
}

struct PhotoSlots::State {
    struct Slot {
        std::uint64_t id = 0;  // 0: none open
        PhotoSources::Answer answer;
    };
    // Starts at 1 because id 0 marks a free slot.
    std::uint64_t next = 1;
    std::array<Slot, 2> slots;

    Slot& slot(PhotoKind kind) { return slots[kind == PhotoKind::Camera ? 0 : 1]; }
};

PhotoSlots::PhotoSlots() : state_(std::make_shared<State>()) {}

PhotoRequest PhotoSlots::open(PhotoKind kind, PhotoSources::Answer answer, Ticket* ticket,
                              std::function<void()> abandoned)
{
    State::Slot& slot = state_->slot(kind);
    if (slot.id != 0)
        return {};
    slot.id = state_->next++;
    slot.answer = std::move(answer);
    if (ticket)
        *ticket = {kind, slot.id};
    // Held weakly, so a handle may outlive every PhotoSlots; cancelling it then does nothing.
    std::weak_ptr<State> weak = state_;
    return PhotoRequest([weak, kind, id = slot.id, abandoned = std::move(abandoned)] {
        auto state = weak.lock();
        // The id tells requests of one kind apart: if request 1 was answered and request 2 is
        // open, destroying the handle of request 1 must not close request 2.
        if (!state || state->slot(kind).id != id)
            return;
        state->slot(kind) = {};
        if (abandoned)
            abandoned();
    });
}

bool PhotoSlots::isOpen(PhotoKind kind) const { return state_->slot(kind).id != 0; }

std::optional<PhotoSlots::Ticket> PhotoSlots::current(PhotoKind kind) const
{
    const std::uint64_t id = state_->slot(kind).id;
    if (id == 0)
        return std::nullopt;
    return Ticket{kind, id};
}

bool PhotoSlots::deliver(const Ticket& ticket, PhotoAnswer answer) const
{
    State::Slot& slot = state_->slot(ticket.kind);
    // Without the zero test, a default ticket with id 0 would match an empty slot.
    if (slot.id == 0 || slot.id != ticket.id)
        return false;
    // Closed before the call: the answer may open the next request.
    PhotoSources::Answer callback = std::move(slot.answer);
    // Resets the id too; moving the callback out alone would leave the slot counted as open.
    slot = {};
    if (callback)
        callback(std::move(answer));
    return true;
}

}  // namespace rt

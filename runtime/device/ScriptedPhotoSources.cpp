/*
 * Matches photo requests with answers queued in advance. request() opens a slot, then takes the
 * first armed answer that fits and delivers it at once or through a loop timer. With no fitting
 * answer the request stays open for answer(). Both routes end in PhotoSlots::deliver(), so a
 * request is answered at most once.
 */
#include "runtime/device/ScriptedPhotoSources.h"

#include <algorithm>

namespace rt {

ScriptedPhotoSources::ScriptedPhotoSources(Loop& loop) : loop_(loop) {}

void ScriptedPhotoSources::queue(std::optional<PhotoKind> kind, PhotoAnswer answer, Delivery delivery)
{
    armed_.push_back({kind, std::move(answer), delivery});
}

bool ScriptedPhotoSources::answer(PhotoKind kind, PhotoAnswer answer)
{
    const auto ticket = slots_.current(kind);
    return ticket && slots_.deliver(*ticket, std::move(answer));
}

PhotoRequest ScriptedPhotoSources::request(PhotoKind kind, Answer answer)
{
    PhotoSlots::Ticket ticket;
    PhotoRequest request = slots_.open(kind, std::move(answer), &ticket);
    // A repeat while one is open returns here, so it is not counted and uses up no armed answer.
    if (!request.open())
        return request;
    ++(kind == PhotoKind::Camera ? cameraRequests_ : rollRequests_);
    // Order counts among fitting entries only: with a Roll answer queued before an unset one, a
    // camera request takes the second and leaves the first.
    const auto armed = std::find_if(armed_.begin(), armed_.end(),
                                    [kind](const Armed& a) { return !a.kind || *a.kind == kind; });
    if (armed == armed_.end())
        return request;
    Armed taken = std::move(*armed);
    // Removed before delivery, because the callback may queue answers or make requests that change
    // armed_.
    armed_.erase(armed);
    if (!taken.delivery.laterMs) {
        slots_.deliver(ticket, std::move(taken.answer));
        // The handle still reports open() here, but its slot is closed, so cancelling it does
        // nothing.
        return request;
    }
    // Drops the handles of timers that are no longer pending, so the list does not grow with every
    // delayed answer.
    std::erase_if(timers_, [](const TimerHandle& t) { return !t.pending(); });
    // The timer keeps the ticket, not just the kind: if its request was abandoned or answered
    // meanwhile, the delivery is refused, even when a newer request of that kind is open.
    timers_.push_back(loop_.setTimeout(*taken.delivery.laterMs,
                                       [slots = slots_, ticket, a = std::move(taken.answer)]() mutable {
                                           slots.deliver(ticket, std::move(a));
                                       }));
    return request;
}

}  // namespace rt

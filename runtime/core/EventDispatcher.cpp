/*
 * Delivers an event to one object's listeners and then along its chain of bubble parents.
 * dispatchEvent() fixes that path first and calls callListeners() on each object, which works from
 * a snapshot of matching slots. A Connection only clears its slot's flag; prune() erases such
 * slots later, when no dispatch is running on the object.
 */
#include "runtime/core/EventDispatcher.h"

#include <algorithm>

namespace rt {

EventDispatcher::~EventDispatcher()
{
    for (auto& slot : slots_)
        slot->connected = false;
}

Connection EventDispatcher::on(std::string type, Handler handler)
{
    // Drops slots disconnected since the last dispatch, so connecting and disconnecting repeatedly
    // without any dispatch does not grow the list.
    if (dispatchDepth_ == 0)
        prune();
    auto slot = std::make_shared<Slot>(std::move(type), std::move(handler));
    slots_.push_back(slot);
    return Connection(slot);
}

bool EventDispatcher::hasListener(std::string_view type) const
{
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const std::shared_ptr<Slot>& s) { return s->connected && s->type == type; });
}

void EventDispatcher::removeAllListeners()
{
    for (auto& slot : slots_)
        slot->connected = false;
    slots_.clear();
}

bool EventDispatcher::dispatchEvent(Event& event)
{
    event.target_ = this;
    // Clearing both flags lets an event that was stopped once be dispatched again.
    event.stopped_ = false;
    event.stoppedImmediately_ = false;

    std::vector<EventDispatcher*> path{this};
    // The path holds raw pointers, and a listener may drop the last outside reference to an object
    // on it.
    std::vector<std::shared_ptr<const void>> keepAlive;
    if (auto self = retainForDispatch())
        keepAlive.push_back(std::move(self));
    if (event.bubbles()) {
        for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent()) {
            path.push_back(p);
            if (auto strong = p->retainForDispatch())
                keepAlive.push_back(std::move(strong));
        }
    }

    for (std::size_t i = 0; i < path.size(); ++i) {
        event.phase_ = i == 0 ? EventPhase::AtTarget : EventPhase::Bubbling;
        event.currentTarget_ = path[i];
        path[i]->callListeners(event);
        if (event.stopped_)
            break;
    }
    event.currentTarget_ = nullptr;
    event.phase_ = EventPhase::None;
    return !event.stopped_;
}

void EventDispatcher::callListeners(Event& event)
{
    if (slots_.empty())
        return;
    // Handlers may call on() or removeAllListeners(), which change slots_; the shared pointers
    // also keep a running handler alive.
    std::vector<std::shared_ptr<Slot>> snapshot;
    snapshot.reserve(slots_.size());
    for (const auto& slot : slots_)
        if (slot->type == event.type())
            snapshot.push_back(slot);
    if (snapshot.empty())
        return;

    // A listener that throws leaves through here: the depth must still come
    // back down, or no listener would ever be pruned again.
    struct Depth {
        EventDispatcher& self;
        explicit Depth(EventDispatcher& d) : self(d) { ++self.dispatchDepth_; }
        ~Depth()
        {
            // A nested dispatch on the same object goes from 2 to 1 and leaves pruning to the
            // outer one.
            if (--self.dispatchDepth_ == 0)
                self.prune();
        }
    } depth(*this);
    for (const auto& slot : snapshot) {
        if (!slot->connected)
            continue;
        slot->handler(event);
        if (event.stoppedImmediately_)
            break;
    }
}

void EventDispatcher::prune()
{
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->connected; });
}

}  // namespace rt

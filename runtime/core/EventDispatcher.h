#pragma once

#include "runtime/core/Event.h"
#include "runtime/core/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Listeners by event type. Dispatch snapshots the listeners of each object it
// visits: a listener added during a dispatch does not hear that event, and one
// removed during it (through its Connection, also from inside itself) is not
// called any more. Single-threaded: the loop thread only.
// Lifetime: the object dispatching must outlive its own dispatch; display
// objects guarantee it through retainForDispatch(), other owners keep a strong
// reference while they dispatch.
class EventDispatcher {
public:
    using Handler = std::function<void(Event&)>;

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    Connection on(std::string type, Handler handler);

    // Typed convenience: the handler receives the event as E. The caller promises
    // that events of this type are always E (or derived from it).
    template <class E>
    Connection on(std::string type, std::function<void(E&)> handler)
    {
        return on(std::move(type), Handler([h = std::move(handler)](Event& e) { h(static_cast<E&>(e)); }));
    }

    bool hasListener(std::string_view type) const;

    // Calls the listeners of this object, then, when the event bubbles, those of
    // each bubbleParent() in turn. The path is fixed before any listener runs.
    // Returns false when a listener stopped the propagation.
    bool dispatchEvent(Event& event);

    void removeAllListeners();

protected:
    // The next object a bubbling event visits (display objects: their parent).
    virtual EventDispatcher* bubbleParent() const { return nullptr; }
    // A strong reference that keeps this object alive while a dispatch visits it
    // (display objects return shared_from_this()).
    virtual std::shared_ptr<const void> retainForDispatch() const { return nullptr; }

private:
    struct Slot final : detail::SlotState {
        Slot(std::string t, Handler h) : type(std::move(t)), handler(std::move(h)) {}
        std::string type;
        Handler handler;
    };

    void callListeners(Event& event);
    void prune();

    std::vector<std::shared_ptr<Slot>> slots_;
    int dispatchDepth_ = 0;
};

}  // namespace rt

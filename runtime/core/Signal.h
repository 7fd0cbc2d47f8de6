#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rt {

namespace detail {
// One registered listener. The owner of the list holds it strongly; a Connection
// holds it weakly, so disconnecting stays safe after the list itself is gone.
struct SlotState {
    bool connected = true;
    virtual ~SlotState() = default;
};
}  // namespace detail

// A handle to one listener. Copyable; disconnect() is idempotent and safe at any
// time, also from inside the listener while it is being called.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> slot) : slot_(std::move(slot)) {}

    void disconnect();
    bool connected() const;

private:
    std::weak_ptr<detail::SlotState> slot_;
};

// Disconnects on destruction: an object that listens through one can never be
// called back after it dies.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection connection) : connection_(std::move(connection)) {}  // NOLINT: implicit by design
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ~ScopedConnection() { connection_.disconnect(); }

    void disconnect() { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }
    // Gives up ownership without disconnecting.
    Connection release() { return std::exchange(connection_, {}); }

private:
    Connection connection_;
};

// A list of listeners called in the order they connected.
// emit() snapshots the list: a listener connected during an emit is not called
// for it, one disconnected during it is not called any more. Single-threaded.
template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Connection connect(Listener listener)
    {
        auto slot = std::make_shared<Slot>(std::move(listener));
        slots_.push_back(slot);
        return Connection(slot);
    }

    void emit(Args... args) const
    {
        if (slots_.empty())
            return;
        const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
        const std::weak_ptr<const bool> alive = alive_;
        for (const auto& slot : snapshot) {
            if (slot->connected)
                slot->listener(args...);
        }
        // A listener may have destroyed the signal's owner (a screen closing itself).
        if (!alive.expired())
            prune();
    }

    bool empty() const
    {
        for (const auto& slot : slots_)
            if (slot->connected)
                return false;
        return true;
    }

    void disconnectAll()
    {
        for (auto& slot : slots_)
            slot->connected = false;
        slots_.clear();
    }

    ~Signal()
    {
        for (auto& slot : slots_)
            slot->connected = false;
    }

private:
    struct Slot final : detail::SlotState {
        explicit Slot(Listener l) : listener(std::move(l)) {}
        Listener listener;
    };

    void prune() const
    {
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->connected; });
    }

    mutable std::vector<std::shared_ptr<Slot>> slots_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace rt

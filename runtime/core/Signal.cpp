/*
 * Disconnecting clears a flag in the shared slot and leaves erasing it to the list's owner; an
 * expired slot counts as disconnected.
 */
#include "runtime/core/Signal.h"

namespace rt {

void Connection::disconnect()
{
    if (auto slot = slot_.lock())
        slot->connected = false;
    slot_.reset();
}

bool Connection::connected() const
{
    auto slot = slot_.lock();
    return slot && slot->connected;
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept
{
    if (this != &other) {
        connection_.disconnect();
        connection_ = std::exchange(other.connection_, {});
    }
    return *this;
}

}  // namespace rt

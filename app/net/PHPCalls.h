#pragma once

#include "app/net/PHPComm.h"
#include "runtime/core/Signal.h"

#include <functional>
#include <list>
#include <memory>

namespace tovira {

// The requests a screen has in flight: each is kept alive, with its two
// listeners, until it is answered or fails, and then forgotten, so nothing
// piles up request by request. Destroying the owner abandons them all and
// nothing is called back. Threads: the loop thread.
class PHPCalls {
public:
    using Handler = std::function<void(PHPComm&)>;

    // Sends `comm`; `answered` gets it after "dataComplete", `failed` (may be
    // empty) after "dataFailed". Either runs once the request is forgotten.
    void send(std::shared_ptr<PHPComm> comm, Handler answered, Handler failed = {});
    std::size_t inFlight() const { return calls_.size(); }

private:
    struct Call {
        std::shared_ptr<PHPComm> comm;
        rt::ScopedConnection answered;
        rt::ScopedConnection failed;
    };
    void finish(const PHPComm* comm, const Handler& handler);

    std::list<Call> calls_;
};

}  // namespace tovira

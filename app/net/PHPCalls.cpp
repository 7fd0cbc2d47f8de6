/*
 * Holds each request with its listeners until one of its two events arrives, then runs the
 * matching handler.
 */
#include "app/net/PHPCalls.h"

#include <utility>

namespace tovira {

void PHPCalls::send(std::shared_ptr<PHPComm> comm, Handler answered, Handler failed)
{
    PHPComm* raw = comm.get();
    Call& call = calls_.emplace_back();
    call.comm = std::move(comm);
    call.answered = raw->on(PHPComm::DATA_COMPLETE,
                            [this, raw, h = std::move(answered)](rt::Event&) { finish(raw, h); });
    call.failed = raw->on(PHPComm::DATA_FAILED, [this, raw, h = std::move(failed)](rt::Event&) { finish(raw, h); });
    // Comes last because an answer given at once would erase `call`.
    raw->phpLoad();
}

void PHPCalls::finish(const PHPComm* comm, const Handler& handler)
{
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
        if (it->comm.get() != comm)
            continue;
        // The handler lives in the listener that is being dropped: keep both for the call.
        auto keep = it->comm;
        Handler run = handler;
        // Erased first, so the handler may send again or destroy this object; no member is touched
        // afterwards.
        calls_.erase(it);
        if (run)
            run(*keep);
        return;
    }
}

}  // namespace tovira

#pragma once

#include "runtime/core/EventDispatcher.h"
#include "runtime/core/Signal.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace tovira::testing {

// Records the types of the events an object raises, in order.
class EventRecorder {
public:
    EventRecorder(rt::EventDispatcher& source, std::initializer_list<std::string> types)
    {
        for (const std::string& type : types)
            connections_.emplace_back(source.on(type, [this](rt::Event& e) { seen_.push_back(e.type()); }));
    }

    // What was seen since the last take.
    std::vector<std::string> take() { return std::exchange(seen_, {}); }
    // How many were seen since the last take.
    std::size_t size() const { return seen_.size(); }

private:
    std::vector<std::string> seen_;
    std::vector<rt::ScopedConnection> connections_;
};

}  // namespace tovira::testing

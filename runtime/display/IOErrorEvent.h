#pragma once

#include "runtime/core/Event.h"

#include <string>

namespace rt {

// "ioError": a load failed; text() says why, for a diagnostic line.
class IOErrorEvent : public Event {
public:
    explicit IOErrorEvent(std::string text) : Event("ioError"), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace rt

#pragma once

#include <string>

namespace rt {

class EventDispatcher;

enum class Bubbles { No, Yes };
enum class EventPhase { None, AtTarget, Bubbling };

// An event carries its own propagation state. Subclasses add payloads (pointer
// positions, keys, a JSON param); handlers receive the event by reference.
class Event {
public:
    explicit Event(std::string type, Bubbles bubbles = Bubbles::No)
        : type_(std::move(type)), bubbles_(bubbles == Bubbles::Yes) {}
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    EventDispatcher* target() const { return target_; }
    EventDispatcher* currentTarget() const { return currentTarget_; }
    EventPhase phase() const { return phase_; }

    // Stops after the listeners of the current target have run.
    void stopPropagation() { stopped_ = true; }
    // Stops at once: later listeners of the current target are not called either.
    void stopImmediatePropagation() { stopped_ = stoppedImmediately_ = true; }
    bool propagationStopped() const { return stopped_; }
    bool immediatePropagationStopped() const { return stoppedImmediately_; }

private:
    friend class EventDispatcher;

    std::string type_;
    bool bubbles_;
    bool stopped_ = false;
    bool stoppedImmediately_ = false;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    EventPhase phase_ = EventPhase::None;
};

}  // namespace rt

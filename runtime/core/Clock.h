#pragma once

namespace rt {

// A source of monotonic time in milliseconds. Animation, timers and the 3D loop
// read time only through a Clock handed to them, so a test can step it exactly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

// Real time from std::chrono::steady_clock, starting near 0 at construction.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    double nowMs() const override;

private:
    double originMs_;
};

// Time that moves only when told to. Used by the headless host and by tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double startMs = 0) : nowMs_(startMs) {}
    double nowMs() const override { return nowMs_; }
    void advance(double ms);
    void set(double ms);

private:
    double nowMs_;
};

}  // namespace rt

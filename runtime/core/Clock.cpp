/*
 * Gives time in milliseconds, either real and counted from the clock's construction, or moved by
 * hand and never backwards.
 */
#include "runtime/core/Clock.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace rt {

namespace {
double steadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SteadyClock::SteadyClock() : originMs_(steadyMs()) {}

double SteadyClock::nowMs() const { return steadyMs() - originMs_; }

void ManualClock::advance(double ms)
{
    if (ms < 0)
        throw std::invalid_argument("ManualClock::advance(): time cannot go back (" + std::to_string(ms) + " ms)");
    nowMs_ += ms;
}

void ManualClock::set(double ms)
{
    // Setting the present time again is allowed, and a refused call leaves the clock as it was.
    if (ms < nowMs_)
        throw std::invalid_argument("ManualClock::set(): time cannot go back to " + std::to_string(ms) + " ms");
    nowMs_ = ms;
}

}  // namespace rt

/*
 * Builds the avatar load's events, cutting the percent to an int.
 */
#include "app/main/load/LoadEvent.h"

#include <cmath>
#include <limits>

namespace tovira {

namespace {

int toInteger(double value)
{
    // Converting NaN or an out-of-range double to int is undefined behaviour, hence these checks
    // before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

LoadEvent::LoadEvent(std::string type, double percent) : rt::Event(std::move(type)), percent_(toInteger(percent)) {}

}  // namespace tovira

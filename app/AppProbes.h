#pragma once

#include <nlohmann/json.hpp>

namespace rt {
class ScriptDriver;
}

namespace tovira {

// What a scripted run may read of the application, as JSON. Read-only.
//
// `record`: row 0 of the local record as held in memory (null before it is
// loaded); the password only as "<set>" or "".
// `app`: the shared state of App and of the screens; a field whose owner does
// not exist yet is null. Screens add their fields to appProbe() here.
nlohmann::json recordProbe();
nlohmann::json appProbe();

// Registers both with the driver.
void registerAppProbes(rt::ScriptDriver& driver);

}  // namespace tovira

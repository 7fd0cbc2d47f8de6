#pragma once

#include <nlohmann/json.hpp>

namespace tovira {

// The photo flow as the scripted run sees it: the screen's page, the face
// mode, the photo layer's place, the overlay's parts, the sliders and the 3D
// camera (also whether it stands where the idle motion's "cam_1" stands).
nlohmann::json photoProbe();

}  // namespace tovira

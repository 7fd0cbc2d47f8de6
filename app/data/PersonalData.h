#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tovira {

// The profile of the current sign-in; unset until a sign-in sets it.
// Loop thread only.
class PersonalData {
public:
    PersonalData() = delete;

    // The login reply's `sex`; "w" for a guest.
    static inline std::optional<std::string> sex;
    // The dress of the current sign-in (a key/value record); null until set.
    static inline nlohmann::json initDress;

    // Back to the values of a fresh launch.
    static void reset();
};

}  // namespace tovira

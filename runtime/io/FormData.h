#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Form variables for an application/x-www-form-urlencoded body. Setting a name
// again replaces its value where it stands, so every name is sent once, with
// its last value, in the order the names were first set.
class FormData {
public:
    void set(std::string name, std::string value);
    bool empty() const { return fields_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    // name=value pairs joined by '&'; letters, digits and "*-._" are kept,
    // a space becomes '+', every other byte %XX.
    std::string encode() const;
    static std::string encodeComponent(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace rt

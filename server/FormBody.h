#pragma once
#include <map>
#include <string>
#include <string_view>

namespace tovira::server {

// The variables of an application/x-www-form-urlencoded body. Parsing never fails:
// a malformed escape is kept as written, "+" is a space, a name given twice keeps
// its last value and pieces without a name are skipped.
class FormBody {
public:
    static FormBody parse(std::string_view body);
    static std::string percentDecode(std::string_view text);

    bool has(std::string_view name) const;
    // "" when the variable is absent.
    const std::string& get(std::string_view name) const;
    const std::map<std::string, std::string, std::less<>>& fields() const { return fields_; }

private:
    std::map<std::string, std::string, std::less<>> fields_;
};

}  // namespace tovira::server

#pragma once

#include "runtime/core/Event.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tovira {

// A named, non-bubbling event with one parameter object fixed at construction.
class ParamEvent : public rt::Event {
public:
    ParamEvent(std::string type, nlohmann::json param) : rt::Event(std::move(type)), param_(std::move(param)) {}

    const nlohmann::json& param() const { return param_; }

private:
    nlohmann::json param_;
};

}  // namespace tovira

#pragma once

#include "runtime/io/Result.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace rt {

// Appends one JSON object as one line ("\n"-terminated) to a file, making the
// file and its folders when missing. One write call per line with O_APPEND, so
// lines of concurrent writers never interleave.
Status appendJsonLine(const std::filesystem::path& file, const nlohmann::ordered_json& line);

}  // namespace rt

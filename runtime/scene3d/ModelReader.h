#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace rt {

class Node;

// Turns the plain bytes of one model file into a new node tree whose root is
// named `rootName`. Parsing is CPU-only (no GL context needed); the GPU gets
// the data at the first drawing. Returns null and says why for a bad file.
class ModelReader {
public:
    virtual ~ModelReader() = default;
    virtual std::shared_ptr<Node> parse(std::span<const std::uint8_t> bytes, const std::string& rootName,
                                        std::string* error = nullptr) const = 0;
};

}  // namespace rt

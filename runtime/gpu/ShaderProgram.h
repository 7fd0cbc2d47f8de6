#pragma once

#include "runtime/gpu/GlContext.h"

#include <memory>
#include <string>
#include <string_view>

namespace rt {

// A linked GLSL ES program. Made and used on the loop thread with the GL context
// current; it is deleted in that context whenever it dies.
class ShaderProgram {
public:
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    // Compiles and links; on failure returns null and the compiler's log.
    static std::unique_ptr<ShaderProgram> tryCreate(std::string_view vertexSource, std::string_view fragmentSource,
                                                    std::string* error = nullptr);

    unsigned id() const { return program_; }
    void use() const;
    // -1 when the program has no such active uniform.
    int uniformLocation(const char* name) const;

private:
    explicit ShaderProgram(unsigned program) : program_(program), deleter_(GlDeleter::current()) {}

    unsigned program_ = 0;
    GlDeleter deleter_;
};

}  // namespace rt

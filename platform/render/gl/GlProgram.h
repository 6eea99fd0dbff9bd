#pragma once

#include <epoxy/gl.h>

#include <string>

namespace vx::gl {

// A linked vertex + fragment shader program; owns its GL name.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False with the compiler's or linker's log in error; the previous program stays.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    GLuint id() const { return id_; }
    void use() const { glUseProgram(id_); }
    // -1 for a name the program does not use (GL then ignores the set).
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

} // namespace vx::gl

#pragma once
// How a layer's colours combine with what was drawn before it: the four shared blend modes that
// a layer copies when its mode changes and applies before it draws.
#include <QOpenGLFunctions_3_2_Core>

class Blend : protected QOpenGLFunctions_3_2_Core {
public:
    Blend();
    Blend(GLenum source, GLenum destination, GLenum equation);
    Blend(const Blend& other);
    Blend& operator=(const Blend& other);

    void apply();
    GLenum source() const { return source_; }
    GLenum destination() const { return destination_; }
    GLenum equation() const { return equation_; }

private:
    void resolve(int which);

    GLenum source_ = GL_SRC_ALPHA;
    GLenum destination_ = GL_ONE_MINUS_SRC_ALPHA;
    GLenum equation_ = GL_FUNC_ADD;
    bool resolved_ = false;
};

// The shared modes exist while at least one user holds the table.
void blend_table_acquire();
void blend_table_release();
// Modes 0 to 3; any other gives mode 0's Blend.
const Blend& blend_for_mode(int mode);

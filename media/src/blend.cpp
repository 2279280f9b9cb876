/*
 * Sets OpenGL blending from a factor pair and an equation, and keeps a counted table of four
 * ready-made settings. The first acquire builds the table and the last release deletes it. Each
 * constructor resolves the GL functions in the context current at that moment, and apply() does
 * nothing when that failed.
 */
#include "media/src/blend.h"

#include "media/src/gl_checks.h"

#include <QOpenGLContext>


namespace {

// Plain pointers: a table still held at exit is left to the process, whose GL context is gone by
// then.
int table_users = 0;
Blend* table[4] = {};

}  // namespace

Blend::Blend() { resolve(3); }

Blend::Blend(GLenum source, GLenum destination, GLenum equation)
    : source_(source), destination_(destination), equation_(equation) {
    resolve(2);
}

Blend::Blend(const Blend& other)
    : QOpenGLFunctions_3_2_Core(), source_(other.source_), destination_(other.destination_), equation_(other.equation_) {
    resolve(1);
}

// Copies the three settings only; the functions resolved at construction, and resolved_, stay this
// object's own.
Blend& Blend::operator=(const Blend& other) {
    source_ = other.source_;
    destination_ = other.destination_;
    equation_ = other.equation_;
    return *this;
}

void Blend::resolve(int which) {
    resolved_ = QOpenGLContext::currentContext() && initializeOpenGLFunctions();
    if (!resolved_) gl_initialisation_failed(which);
}

void Blend::apply() {
    if (!resolved_) return;
    // Alpha gets factors of one in each mode, but the equation set below covers alpha as well as
    // colour.
    glBlendFuncSeparate(source_, destination_, GL_ONE, GL_ONE);
    CHECK_GL(280);
    glBlendEquation(equation_);
    CHECK_GL(290);
}

void blend_table_acquire() {
    if (table_users++ > 0) return;
    table[0] = new Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
    table[1] = new Blend(GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_ADD);
    table[2] = new Blend(GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_SUBTRACT);
    table[3] = new Blend(GL_SRC_COLOR, GL_DST_COLOR, GL_MAX);
}

void blend_table_release() {
    if (table_users == 0 || --table_users > 0) return;
    for (Blend*& b : table) {
        delete b;
        b = nullptr;
    }
}

const Blend& blend_for_mode(int mode) {
    if (!table[0]) blend_table_acquire();
    return *table[mode >= 0 && mode <= 3 ? mode : 0];
}

#include "media/src/blend.h"

#include "media/src/gl_checks.h"

#include <memory>

namespace {

int table_users = 0;
std::unique_ptr<Blend> table[4];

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

Blend& Blend::operator=(const Blend& other) {
    source_ = other.source_;
    destination_ = other.destination_;
    equation_ = other.equation_;
    return *this;
}

void Blend::resolve(int which) {
    resolved_ = initializeOpenGLFunctions();
    if (!resolved_) gl_initialisation_failed(which);
}

void Blend::apply() {
    if (!resolved_) return;
    glBlendFuncSeparate(source_, destination_, GL_ONE, GL_ONE);
    CHECK_GL(280);
    glBlendEquation(equation_);
    CHECK_GL(290);
}

void blend_table_acquire() {
    if (table_users++ > 0) return;
    table[0] = std::make_unique<Blend>(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
    table[1] = std::make_unique<Blend>(GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_ADD);
    table[2] = std::make_unique<Blend>(GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_SUBTRACT);
    table[3] = std::make_unique<Blend>(GL_SRC_COLOR, GL_DST_COLOR, GL_MAX);
}

void blend_table_release() {
    if (table_users == 0 || --table_users > 0) return;
    for (auto& b : table) b.reset();
}

const Blend& blend_for_mode(int mode) {
    if (!table[0]) blend_table_acquire();
    return *table[mode >= 0 && mode <= 3 ? mode : 0];
}

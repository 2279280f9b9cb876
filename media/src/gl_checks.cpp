#include "media/src/gl_checks.h"

#include "media/src/media_log.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <atomic>

namespace {

constexpr int error_limit = 50;
std::atomic<bool> initialisation_failed{false};

unsigned read_error() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? c->functions()->glGetError() : 0;
}

unsigned check(LogCategory category, unsigned id) {
    for (int logged = 0; logged < error_limit; ++logged) {
        const unsigned e = read_error();
        if (e == 0) return 0;
        media_log(category, "%s [%u]", gl_error_name(e), id);
    }
    return read_error();
}

}  // namespace

unsigned check_gl_error(const char*, int, unsigned id) { return check(LogCategory::F, id); }
unsigned check_gl_error_warn(const char*, int, unsigned id) { return check(LogCategory::W, id); }

const char* gl_error_name(unsigned code) {
    static const char* const names[] = {"GL_INVALID_ENUM",    "GL_INVALID_VALUE",    "GL_INVALID_OPERATION",
                                        "GL_STACK_OVERFLOW",  "GL_STACK_UNDERFLOW",  "GL_OUT_OF_MEMORY",
                                        "GL_INVALID_FRAMEBUFFER_OPERATION"};
    return code >= 0x500 && code <= 0x506 ? names[code - 0x500] : "<unknown>";
}

bool gl_context_broken() {
    int count = 0;
    while (count < error_limit && read_error() != 0) ++count;
    return count >= error_limit;
}

void gl_initialisation_failed(int which) {
    initialisation_failed = true;
    media_log(LogCategory::F, "OpenGL initialisation failed [%d]", which);
}

bool gl_initialisation_has_failed() { return initialisation_failed; }
void reset_gl_initialisation_failure() { initialisation_failed = false; }

/*
 * Builds the text blocks that describe a view's OpenGL set-up. The two format functions read only
 * the QSurfaceFormat they are given. The other three query the context current on the calling
 * thread, so it must be made current first; without one they return an empty string. Each block
 * carries its own line breaks, and log_form takes them out for a log line.
 */
#include "vis/view/view_gl_info.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace Vis {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Vis::View", text); }

QString gl_string(QOpenGLFunctions* f, GLenum name) {
    // glGetString returns null when the query fails, and the caller then shows an empty value.
    const GLubyte* s = f->glGetString(name);
    return s ? QString::fromLatin1(reinterpret_cast<const char*>(s)) : QString();
}

}  // namespace

QString requested_format_text(const QSurfaceFormat& f) {
    return tr("Requested:\n  OpenGL v%1.%2\n  Depth Buffer: %3bit\n  Samples:%4\n")
        .arg(f.majorVersion())
        .arg(f.minorVersion())
        .arg(f.depthBufferSize())
        .arg(f.samples());
}

// Each arg() fills the lowest-numbered marker left, wherever it stands in the text, so the profile
// comes last in the chain although %5 is printed second. Any profile other than Core, including
// none set, reads as Compatibility.
QString surface_format_text(const QSurfaceFormat& f) {
    return tr("\n Surface:\n  OpenGL v%1.%2\n  Profile: %5\n  Depth Buffer: %3bit\n  Samples: %4\n")
        .arg(f.majorVersion())
        .arg(f.minorVersion())
        .arg(f.depthBufferSize())
        .arg(f.samples())
        .arg(f.profile() == QSurfaceFormat::CoreProfile ? QStringLiteral("Core") : QStringLiteral("Compatibility"));
}

QString context_strings_text() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return {};
    QOpenGLFunctions* f = c->functions();
    // All four strings go in through one arg() call, so a percent sign and digit inside a driver's
    // string is not mistaken for a marker.
    return tr("\n Context:\n  GL: %1\n  GLSL: %2\n  Vendor: %3\n  Renderer: %4")
        .arg(gl_string(f, GL_VERSION), gl_string(f, GL_SHADING_LANGUAGE_VERSION), gl_string(f, GL_VENDOR),
             gl_string(f, GL_RENDERER));
}

QString context_limits_text() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return {};
    QOpenGLFunctions* f = c->functions();
    // The clip planes and clip distances are one query.
    constexpr GLenum clip_planes = 0x0D32;
    const struct {
        const char* name;
        GLenum value;
    } limits[] = {{"GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT", 0x8A34}, {"GL_MAX_CLIP_PLANES", clip_planes},
                  {"GL_MAX_CLIP_DISTANCES", clip_planes},        {"GL_MAX_COLOR_ATTACHMENTS", 0x8CDF},
                  {"GL_MAX_FRAGMENT_UNIFORM_BLOCKS", 0x8A2D},    {"GL_MAX_UNIFORM_BLOCK_SIZE", 0x8A30},
                  {"GL_MAX_UNIFORM_BUFFER_BINDINGS", 0x8A2F},    {"GL_MAX_VERTEX_UNIFORM_BLOCKS", 0x8A2B},
                  {"GL_MAX_VERTEX_UNIFORM_COMPONENTS", 0x8B4A}};
    QString text = QStringLiteral(" \n");
    for (const auto& l : limits) {
        // A query the context rejects leaves v untouched, so that limit is listed as 0.
        GLint v = 0;
        f->glGetIntegerv(l.value, &v);
        text += QStringLiteral("%1=%2  \n").arg(QLatin1String(l.name)).arg(v);
    }
    // A limit this context does not know leaves an error behind; the renderers' own checks must not see it.
    for (int i = 0; i < 16 && f->glGetError() != GL_NO_ERROR; ++i) {
    }
    return text;
}

QString server_wait_timeout_text() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return {};
    GLint64 v = 0;
    c->extraFunctions()->glGetInteger64v(0x9111, &v);
    return QStringLiteral("GL_MAX_SERVER_WAIT_TIMEOUT=%1  \n").arg(qint64(v));
}

// Works on a copy because remove() edits in place. Nothing replaces the breaks; the indents keep
// the words apart.
QByteArray log_form(const QString& text) { return QString(text).remove(QLatin1Char('\n')).toUtf8(); }

}  // namespace Vis

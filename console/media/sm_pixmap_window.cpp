/*
 * Draws one layer of the player's output into an off-screen frame buffer and shows its texture in
 * a widget. The player's passes run begin, renderAll and end on the render thread, while paint
 * runs on the GUI thread in the widget's own context. The two sides meet only in the atomics:
 * setSize stores a size, raises resize_pending_ and clears texture_, begin publishes a new
 * texture, and paint takes it and lowers the flag. Objects must be deleted under the context that
 * made them, which sets the order of teardown in the window's destructor and in the shutdown
 * handler.
 */
#include "console/media/sm_pixmap_window.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/video_window.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>

namespace {

// Corners in clip space, in strip order: the first three make one triangle and the last three the
// other, together covering the whole viewport.
const GLfloat quad[8] = {-1, -1, -1, 1, 1, -1, 1, 1};
const char* const gl_check_position = "../media/src/SmPixmapWindow";

}  // namespace

SmPixmapPreviewTarget::SmPixmapPreviewTarget() { context_.assignNamed(context_, "preview"); }

SmPixmapPreviewTarget::~SmPixmapPreviewTarget() {
    // The quad's objects belong to the widget's context, which its owner makes current.
    if (functions_ready_ && vertex_array_ && QOpenGLContext::currentContext()) {
        glDeleteVertexArrays(1, &vertex_array_);
        glDeleteBuffers(1, &vertex_buffer_);
    }
    delete program_;
    // The window has called releaseFrameBuffer before this, so the pointer is normally null here
    // and the delete does nothing.
    delete frame_buffer_;
}

void SmPixmapPreviewTarget::initialiseFunctions() {
    if (functions_ready_) return;
    // This fails when the context cannot give the 3.2 core functions; functions_ready_ then stays
    // false and paint draws nothing.
    functions_ready_ = initializeOpenGLFunctions();
}

void SmPixmapPreviewTarget::setSize(int width, int height) {
    width_.store(width);
    height_.store(height);
    resize_pending_.store(true);
    // With the texture at 0, paint holds back until begin has made a frame buffer of the new size.
    texture_.store(0);
}

QSize SmPixmapPreviewTarget::frameBufferSize() const { return {made_width_.load(), made_height_.load()}; }

void SmPixmapPreviewTarget::begin() {
    if (!drawable()) return;
    // The inherited functions were resolved for the widget's context, so the render thread takes
    // those of the context current here.
    QOpenGLFunctions* f = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (!f) return;
    // Read once, so that the frame buffer, the reported size and the viewport agree even if the
    // GUI thread resizes during the pass.
    const int w = width_.load(), h = height_.load();
    // Until the next paint takes the new texture, every pass makes the frame buffer anew.
    if (resize_pending_.load() || texture_.load() == 0) {
        delete frame_buffer_;
        frame_buffer_ = new QOpenGLFramebufferObject(w, h, GL_TEXTURE_2D);
        made_width_.store(w);
        made_height_.store(h);
        texture_.store(frame_buffer_->texture());
        check_gl_error(gl_check_position, __LINE__, 500);
    }
    frame_buffer_->bind();
    f->glViewport(0, 0, w, h);
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    check_gl_error(gl_check_position, __LINE__, 501);
}

void SmPixmapPreviewTarget::renderAll(const QMatrix4x4& matrix, SequenceNumber sequence) {
    if (!drawable() || !frame_buffer_) return;
    RenderTarget::renderAll(matrix, sequence);
    // Commands of one context must be flushed before another context that shares its objects can
    // count on seeing their result.
    if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->functions()->glFlush();
}

void SmPixmapPreviewTarget::end() {
    if (drawable() && frame_buffer_) frame_buffer_->release();
}

void SmPixmapPreviewTarget::releaseFrameBuffer(Player* player) {
    if (!frame_buffer_) return;
    VideoWindow* window = player ? player->videoWindow() : nullptr;
    // The caller must make its own context current again afterwards if it has GL work left, as the
    // window's destructor does.
    if (window) window->makeCurrent();
    delete frame_buffer_;
    frame_buffer_ = nullptr;
    texture_.store(0);
}

bool SmPixmapPreviewTarget::makeProgram() {
    auto* program = new QOpenGLShaderProgram;
    const bool ok = program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/glsl/PreviewWindow.vert")) &&
                    program->addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/glsl/PreviewWindow.frag")) &&
                    program->link();
    if (!ok) {
        // The console goes on without its preview: a show is never stopped by a preview.
        media_log(LogCategory::F, "SHADER FAIL");
        delete program;
        // Remembered so that paint does not compile the shaders again on each frame.
        program_failed_ = true;
        return false;
    }
    program_ = program;
    program_->bind();
    tex_location_ = program_->uniformLocation("tex");
    position_location_ = program_->attributeLocation("in_Position");
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_.load());
    // The sampler reads texture unit 0, the unit to which paint binds the frame buffer's texture.
    program_->setUniformValue(tex_location_, 0);
    glGenVertexArrays(1, &vertex_array_);
    glGenBuffers(1, &vertex_buffer_);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // The vertex array records this layout of two floats a corner, so paint needs to bind only the
    // array.
    glEnableVertexAttribArray(GLuint(position_location_));
    glVertexAttribPointer(GLuint(position_location_), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    check_gl_error(gl_check_position, __LINE__, 506);
    return true;
}

void SmPixmapPreviewTarget::paint(GLuint defaultFrameBuffer) {
    if (!drawable() || !functions_ready_ || program_failed_) return;
    const GLuint texture = texture_.load();
    if (resize_pending_.load()) {
        // Nothing is drawn, not even the clear, before the first frame buffer of the new size.
        if (texture == 0) return;
        check_gl_error(gl_check_position, __LINE__, 502);
        resize_pending_.store(false);
    }
    if (texture == 0) return;
    if (!program_ && !makeProgram()) return;
    // A QOpenGLWidget draws into a frame buffer of its own, not into number 0, so its number is
    // passed in.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFrameBuffer);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!program_->bind()) {
        media_log(LogCategory::F, "SHADER FAIL 2");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vertex_array_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    program_->release();
    check_gl_error(gl_check_position, __LINE__, 507);
}

SmPixmapWindow::SmPixmapWindow() : target_(new SmPixmapPreviewTarget) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The target inherits the 3.2 core functions, which need a context of that version and
    // profile; the format must be set before the widget creates its context.
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
}

SmPixmapWindow::~SmPixmapWindow() {
    QObject::disconnect(frame_connection_);
    QObject::disconnect(shutdown_connection_);
    // The target leaves the player first, so that no new pass is given an object about to be
    // deleted. Its frame buffer then goes under the player's context, and the program and quad
    // under the widget's, made current last.
    if (Player* p = Player::instance(false)) p->removeRenderTarget(target_);
    target_->releaseFrameBuffer(Player::instance(false));
    makeCurrent();
    delete target_;
    doneCurrent();
}

void SmPixmapWindow::show() {
    Player* p = Player::instance(true);
    if (!p) return;
    player_ = p;
    // The preview box calls show on each focus refresh; without this, each call would add a
    // connection and newFrame would run several times a frame.
    QObject::disconnect(frame_connection_);
    frame_connection_ = connect(p, &Player::renderingComplete, this, &SmPixmapWindow::newFrame);
    // The frame buffer belongs to the player's context: it goes while that context is there.
    QObject::disconnect(shutdown_connection_);
    shutdown_connection_ = connect(p, &Player::shuttingDown, this, [this] {
        hide();
        // player_ must still be set here, since its window supplies the context for the delete.
        // Once it is null, paintGL draws nothing.
        target_->releaseFrameBuffer(player_);
        player_ = nullptr;
    });
    // The target draws only while the preview is shown.
    target_->setEnabled(true);
    p->addRenderTarget(target_, layer_);
    shown_ = true;
    update();
}

void SmPixmapWindow::hide() {
    shown_ = false;
    QObject::disconnect(frame_connection_);
    target_->setEnabled(false);
    if (Player* p = Player::instance(false)) p->removeRenderTarget(target_);
}

void SmPixmapWindow::redraw() {
    if (shown_) update();
}

void SmPixmapWindow::newFrame() {
    if (shown_) update();
}

void SmPixmapWindow::setLayer(unsigned lay) {
    // The argument is unsigned, so a caller's -1 arrives as a huge number and is ignored too.
    if (lay > 9) return;
    layer_ = lay;
    // While hidden, only the number is kept; show registers the target with it later.
    if (shown_ && player_) player_->addRenderTarget(target_, lay);
}

void SmPixmapWindow::setMatrix(QMatrix4x4&) {}

void SmPixmapWindow::initializeGL() { target_->initialiseFunctions(); }

void SmPixmapWindow::resizeGL(int w, int h) {
    target_->setSize(w, h);
    update();
}

void SmPixmapWindow::paintGL() {
    if (player_) target_->paint(defaultFramebufferObject());
}

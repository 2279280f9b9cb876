#pragma once
// The preview of the embedded player's picture on the console screen: one media layer, the text
// layer or the whole output. The widget registers an off-screen target with the player; on the
// player's render pass the chosen layer is drawn into the target's frame buffer at the widget's
// size, and the widget draws that frame buffer's texture over its whole area each time the player
// reports a finished frame. The two GL contexts share objects (the program enables sharing).
#include "media/src/render_target.h"

#include <QMatrix4x4>
#include <QMetaObject>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLWidget>
#include <QPointer>
#include <atomic>

#include "media/src/player.h"
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

class SmPixmapPreviewTarget : public RenderTarget, public EnableableFlag, protected QOpenGLFunctions_3_2_Core {
public:
    SmPixmapPreviewTarget();
    ~SmPixmapPreviewTarget() override;

    void initialiseFunctions();
    void setSize(int width, int height);
    // The player's render thread, its context current.
    void begin() override;
    void renderAll(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    void end() override;
    const LayerContext& context() const override { return context_; }
    // The GUI thread, inside the widget's paint, its context current.
    void paint(GLuint defaultFrameBuffer);
    // The frame buffer goes with the player's context current (it is not shared between contexts).
    void releaseFrameBuffer(Player* player);

    GLuint texture() const { return texture_.load(); }
    bool resizePending() const { return resize_pending_.load(); }
    // The size of the frame buffer the render thread made last (0 x 0 before the first).
    QSize frameBufferSize() const;

private:
    bool drawable() const { return isEnabled() && width_.load() > 0 && height_.load() > 0; }
    bool makeProgram();

    bool functions_ready_ = false;
    bool program_failed_ = false;   // GUI thread only: the preview stays dark
    std::atomic<bool> resize_pending_{true};
    std::atomic<int> width_{0}, height_{0};
    std::atomic<GLuint> texture_{0};
    std::atomic<int> made_width_{0}, made_height_{0};
    LayerContext context_;
    QOpenGLFramebufferObject* frame_buffer_ = nullptr;   // render thread only
    QOpenGLShaderProgram* program_ = nullptr;            // GUI thread only
    int tex_location_ = -1, position_location_ = -1;
    GLuint vertex_array_ = 0, vertex_buffer_ = 0;
};

class SmPixmapWindow : public QOpenGLWidget {
    Q_OBJECT
public:
    SmPixmapWindow();
    ~SmPixmapWindow() override;

    unsigned layer() const { return layer_; }
    bool isShown() const { return shown_; }
    SmPixmapPreviewTarget* target() const { return target_; }

signals:
    void moved();
    void resized();
    void redrawRequest();

public slots:
    // Registers the target with the player (made when there is none) and repaints on its frames.
    void show();
    void hide();
    void redraw();
    void newFrame();
    // 0-7 media layers 1-8, 8 the text layer, 9 the whole output; above 9 is ignored.
    void setLayer(unsigned lay);
    void setMatrix(QMatrix4x4& mm);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    bool shown_ = false;
    QMetaObject::Connection frame_connection_;
    QMetaObject::Connection shutdown_connection_;
    unsigned layer_ = 9;
    QPointer<Player> player_;
    SmPixmapPreviewTarget* target_;
};

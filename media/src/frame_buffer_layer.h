#pragma once
// A frame buffer that layers render into and that then draws its picture, as one step, with the
// output-wide settings: intensity, colour scaling and effects, physical effects and the edge blend
// of two projectors side by side. The output window keeps two: the layers and the output.
#include "media/src/blend.h"
#include "media/src/physical_fx.h"
#include "media/src/playback_state.h"
#include "media/src/shader.h"
#include "media/src/texture.h"

#include <QOpenGLFramebufferObject>
#include <QString>
#include <memory>

class FrameBufferLayer : public Shader, public RenderTarget {
    Q_OBJECT
public:
    FrameBufferLayer(const LayerContext& context, int width, int height);
    ~FrameBufferLayer() override;

    void resize(int width, int height);
    void setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3);
    void setIntensity(float x);
    void setProjection(float proj) { proj_.f = proj; }
    float projection() const { return proj_.f; }
    void setPhysicalFx(int fx, int p1, int p2, int p3);
    void advanceEffects() { physical_.advance(); }
    // Whether a physical effect moves the picture from frame to frame.
    bool hasMotion() const { return physical_fx_.i != 0; }
    // The next end step writes the frame to this file.
    void requestSave(const QString& path);

    void begin() override;
    void end() override;
    const LayerContext& context() const override { return context_; }
    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;

    QOpenGLFramebufferObject* frameBuffer() const { return fbo_.get(); }
    float intensity() const { return intensity_.f; }

signals:
    void playbackStatus(LayerIndex layer, PlaybackStatus status, float intensity);

protected:
    void setUniforms() override;

private:
    ShaderVariable in_position_, in_texture_;
    ShaderVariable intensity_, red_scale_, green_scale_, blue_scale_, colour_fx_, param1_, param2_, param3_, proj_;
    ShaderVariable physical_fx_, phys_param1_, phys_param2_, phys_param3_;
    std::unique_ptr<Texture> texture_;
    bool save_requested_ = false;
    QString save_path_;
    Blend blend_;
    PhysicalFx physical_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

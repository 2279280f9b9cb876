/*
 * Takes a media layer's pictures and settings through one interface and keeps them for a shader
 * that draws them. A decoded frame enters by newFrame, and its planes have room in three textures.
 * Settings such as mask inversion, tile and mask matrix are merely stored in members here, so they
 * show no earlier than a later draw. The enabled state belongs to the Shader base, and the const
 * accessors read stored state back without changing it.
 */
#pragma once
// Puts one media layer's decoded pictures on the output: the planes upload into textures as they
// come from the decoder (no conversion on the CPU), and the fragment shader turns them into
// colour and applies the layer's effects, mask and intensity.
#include "media/src/blend.h"
#include "media/src/decoded_frame.h"
#include "media/src/physical_fx.h"
#include "media/src/shader.h"
#include "media/src/texture.h"

#include <QString>
#include <memory>
#include <vector>

// What a media layer needs of its drawing step.
class IPixelLayer : public virtual Enableable, public virtual Renderable {
public:
    virtual void setMask(const QString& path) = 0;
    virtual void newFrame(const Frame& frame) = 0;
    virtual void updatePhysicalFx(TimeSource::TimeMs t) = 0;
    virtual void setImageIntensity(float x) = 0;
    virtual void setMaskIntensity(float x) = 0;
    virtual void setInvertMask(bool on) = 0;
    virtual void setMaskMatrix(const QMatrix4x4& m) = 0;
    virtual void setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3) = 0;
    virtual void setBlend(int mode) = 0;
    virtual void setPhysicalFx(int fx, int p1, int p2, int p3) = 0;
    virtual void setTile(int tile) = 0;
    virtual QSize maskSize() const = 0;
    virtual float imageIntensity() const = 0;
};

// The fader curve that evens out a fade of the layer alpha: level 0..255 to 0..1.
float fader_curve(int level);

// The values are spelled out because a mode travels as a plain int, as in setupRgb's decode
// parameter; renumbering one changes what that int means.
enum DecodeMode { DECODE_AS_RGB = 0, DECODE_AS_YUV = 1, DECODE_AS_RGBA = 2, DECODE_AS_ABGR = 3,
                  DECODE_AS_PALETTE_ARGB = 4, DECODE_AS_PALETTE_BGRA = 5 };

class PixelLayer : public Shader, public IPixelLayer {
    Q_OBJECT
public:
    explicit PixelLayer(const LayerContext& context);
    ~PixelLayer() override;

    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    // Both the interface and Shader can be asked for the enabled state; forwarding keeps one state
    // behind both routes.
    bool isEnabled() const override { return Shader::isEnabled(); }
    void setEnabled(bool on) override { Shader::setEnabled(on); }

    void setMask(const QString& path) override;
    void newFrame(const Frame& frame) override;
    // The time passed in is ignored: the effect moves by one advance() per call, so its pace
    // follows how often this is called.
    void updatePhysicalFx(TimeSource::TimeMs) override { physical_.advance(); }
    void setImageIntensity(float x) override;
    void setMaskIntensity(float x) override;
    void setInvertMask(bool on) override { invert_mask_.i = on; }
    void setMaskMatrix(const QMatrix4x4& m) override { mask_matrix_ = m; }
    void setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3) override;
    void setBlend(int mode) override { blend_ = blend_for_mode(mode); }
    void setPhysicalFx(int fx, int p1, int p2, int p3) override;
    void setTile(int tile) override { tile_.i = tile; }
    // Without a mask this gives 0 x 0, not Qt's default QSize of -1 x -1.
    QSize maskSize() const override { return mask_ ? mask_->size() : QSize(0, 0); }
    float imageIntensity() const override { return image_intensity_.f; }

    bool fullRange() const { return full_range_.i != 0; }
    float lumScale() const { return lum_scale_.f; }
    // Neither n nor the pointer is checked: n must be 0 to 2 and that plane's texture must already
    // exist.
    const Texture& plane(int n) const { return *planes_[n]; }
    // A new layer starts with NONE, so it does not count as blank until upload_ becomes BLANK.
    bool blank() const { return upload_ == BLANK; }
    int pixelFormat() const { return pixel_format_; }

protected:
    void setUniforms() override;

private:
    enum Upload { NONE, YUV, RGB, PALETTE, BLANK };
    // A view only: it does not own the bytes, so it must not outlive the memory that data points
    // into.
    struct PlaneView {
        const uint8_t* data;
        int stride;
        bool bottomUp;
    };
    bool setUp(const AVFrame& frame);
    void setupYuv(const AVFrame& frame, bool fullRange);
    void setupRgb(const AVFrame& frame, const TextureFormat& format, int decode);
    void setYFormat(const TextureFormat& format);
    void setupQuad();
    void showBlank();
    void ensureBlank();
    PlaneView planeView(const AVFrame& frame, int n, int rows) const;
    void upload(const AVFrame& frame);
    void uploadYuv(const AVFrame& frame);
    void uploadRgb(const AVFrame& frame);
    void uploadPalette(const AVFrame& frame);
    std::vector<const ShaderVariable*> uniforms() const;

    ShaderVariable in_position_, in_lum_texture_, in_mask_texture_;
    ShaderVariable image_intensity_, mask_intensity_, invert_mask_, red_scale_, green_scale_, blue_scale_;
    ShaderVariable colour_fx_, param1_, param2_, param3_, decode_, full_range_, y_flip_, u_flip_, v_flip_;
    ShaderVariable lum_scale_, physical_fx_, phys_param1_, phys_param2_, phys_param3_, tile_;
    QMatrix4x4 mask_matrix_;
    // OpenGL ignores a uniform set at location -1, so this start value is harmless until the real
    // location is known.
    int mask_matrix_location_ = -1;
    std::unique_ptr<Texture> planes_[3];
    std::unique_ptr<Texture> mask_;
    Blend blend_;
    PhysicalFx physical_;
    // -1 is libav's AV_PIX_FMT_NONE, so no real pixel format equals the start value.
    int width_ = 0, height_ = 0, pixel_format_ = -1;
    int chroma_height_ = 0;
    Upload upload_ = NONE;
    std::vector<uint32_t> palette_pixels_;
};

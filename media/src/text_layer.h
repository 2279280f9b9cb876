#pragma once
// The media server's text layer: a plain-text file from the media library drawn over the media
// layers in a chosen colour on a semi-transparent background, inside a placed rectangle of the
// output, and scrolled in columns and lines. The text is rasterised by Qt into an image that holds
// up to 1.4 screens of it; ordinary scrolling only moves the texture coordinates, and the image is
// drawn and uploaded again only when the scroll leaves it or the font, size or text change.
#include "media/src/media_placement.h"
#include "media/src/playback_state.h"
#include "media/src/scroller.h"
#include "media/src/shader.h"
#include "media/src/text_block.h"
#include "media/src/text_position.h"
#include "media/src/texture.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <memory>

// The matrix that maps the layer's frame coordinate (0..1, top row at 0) to the text texture: the
// text area inside the border spans the window's share of the texture, and its top-left corner
// lands on the scroll position's translation.
QMatrix4x4 text_matrix(double translationX, double translationY, double scaleX, double scaleY, float border);

class TextLayer : public Shader {
    Q_OBJECT
public:
    // The time source is the frame clock's; the scroller keeps its own monotonic clock, which no
    // correction of the frame clock moves.
    TextLayer(const LayerContext& context, TimeSource* time);
    ~TextLayer() override;

    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    // Drawn, it blends as the step before it left the blend: only a hidden text layer can tell.

    // A ".txt" file; anything else, or a file that cannot be read, leaves the layer empty and off.
    void loadTextFile(const QString& path);
    void setIntensity(float intensity);
    void setColours(float textR, float textG, float textB, float textBgR, float textBgG, float textBgB, float textBgTransparency);
    void setSpeedAndDirection(float speed, int direction) { scroller_.setSpeedAndDirection(speed, direction); }
    void scrollTo(float column, float line, float seconds) { scroller_.scrollTo(column, line, seconds); }
    void setFont(int index);
    void setVerticalLines(int lines);
    void setBorder(float fraction);
    // After the controller changed the placement's values.
    void updatePlacement();
    // The output window's size in pixels.
    void setScreenSize(int width, int height);

    MediaPlacement& placement() { return placement_; }
    Scroller& scroller() { return scroller_; }
    const TextBlock& textBlock() const { return block_; }
    const TextPosition& textPosition() const { return position_; }
    QSize textTextureSize() const { return text_texture_ ? text_texture_->size() : QSize(); }
    QSize frameTextureSize() const { return frame_texture_ ? frame_texture_->size() : QSize(); }
    double textAreaWidth() const { return area_width_; }
    double textAreaHeight() const { return area_height_; }
    double textScaleX() const { return text_scale_x_; }
    double textScaleY() const { return text_scale_y_; }
    const QMatrix4x4& currentTextMatrix() const { return text_matrix_; }
    float intensity() const { return intensity_.f; }

signals:
    void playbackStatus(LayerIndex layer, PlaybackStatus status, float intensity);

protected:
    void setUniforms() override;

private:
    void computeTextArea();
    void updateLayout();
    void draw();
    void updateScroll();
    void updateTextMatrix();

    MediaPlacement placement_;
    ShaderVariable in_position_, in_texture_;
    ShaderVariable intensity_, text_r_, text_g_, text_b_, text_bg_r_, text_bg_g_, text_bg_b_, text_bg_transparency_;
    int text_matrix_location_ = -1;
    double area_width_ = 0, area_height_ = 0;
    int screen_width_ = 0, screen_height_ = 0;
    double scale_x_ = -1.0, scale_y_ = -1.0;
    QImage image_;
    double text_scale_x_ = 1, text_scale_y_ = 1;
    std::unique_ptr<Texture> frame_texture_, text_texture_;
    TextBlock block_;
    int vertical_lines_ = 0;
    float border_ = 0;
    Scroller scroller_;
    TextPosition position_;
    int drawn_x_ = 0, drawn_y_ = 0;
    bool dirty_ = false;
    QMatrix4x4 placement_matrix_;
    QMatrix4x4 text_matrix_;
};

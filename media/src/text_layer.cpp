/*
 * Loads a text file, rasterises the part around the scroll position into an image, and works out
 * the matrix that maps the layer's frame onto that image's texture. Changes of text, font, line
 * count, border or placement go through updateLayout() and then draw(). Each rendered frame of an
 * enabled layer moves the scroll position first and derives the matrix from it. draw() compares
 * the image's origin with the one last painted and checks dirty_, so frames that only shift the
 * translation cost no repaint.
 */
#include "media/src/text_layer.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QTextCodec>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// The border colour of the text texture is black: outside the texture there is no text.
const TextureFormat text_texture_format{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0.0f};

// Only for the trace: the last scroll position any text layer logged.
double logged_column = -1e300, logged_line = -1e300;

// The tolerance is relative, one part in 1e12 of the smaller magnitude, so zero equals only zero.
bool nearly_equal(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

// A plain-text file as text: a byte-order mark selects its Unicode form, else the local encoding.
bool read_text_file(const QString& path, QString* text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    in.setCodec(QTextCodec::codecForLocale());
    in.setAutoDetectUnicode(true);
    *text = in.readAll();
    return true;
}

}  // namespace

// QMatrix4x4 applies the last call first: a coordinate v becomes translation + scale * (v -
// border). With border 0.25, scale 1 and no translation, 0.25 maps to 0 and 0.75 to 0.5.
QMatrix4x4 text_matrix(double translationX, double translationY, double scaleX, double scaleY, float border) {
    QMatrix4x4 m;
    // The scroll position lies at the text area's top-left corner, so the text moves the other way.
    m.translate(float(translationX), float(translationY));
    m.scale(float(scaleX), float(scaleY));
    m.translate(-border, -border);
    return m;
}

TextLayer::TextLayer(const LayerContext& context, TimeSource* /*time*/)
    : Shader(context, "layer", ":/glsl/TextLayer.vert", ":/glsl/TextLayer.frag"),
      placement_(MediaPlacement::SCREEN, no_layer),
      in_position_(program_, "in_Position", ShaderVariable::ATTRIBUTE),
      in_texture_(program_, "in_Texture", ShaderVariable::ATTRIBUTE), intensity_(program_, "intensity", 1.0f),
      text_r_(program_, "textR", 1.0f), text_g_(program_, "textG", 1.0f), text_b_(program_, "textB", 1.0f),
      text_bg_r_(program_, "textBgR", 0.0f), text_bg_g_(program_, "textBgG", 0.0f), text_bg_b_(program_, "textBgB", 0.0f),
      text_bg_transparency_(program_, "textBgTransparency", 0.25f) {
    // An unusable shader leaves both textures null, which is why later methods test them before
    // use.
    if (!usable()) return;
    text_matrix_location_ = program_->uniformLocation("text_matrix");
    frame_texture_ = std::make_unique<Texture>(context_, "Frame tex", text_texture_format, false, true, program_, "frameTex", 0);
    text_texture_ = std::make_unique<Texture>(context_, "Text tex", text_texture_format, false, false, program_, "textTex", 1);
    program_->release();
    setupMeshes(in_position_.location(), in_texture_.location(), 1, 1);
    CHECK_GL(270);
    if (media_log_enabled(LogCategory::T)) {
        const QStringList families = QFontDatabase().families();
        for (const QString& family : families) media_log(LogCategory::T, "Font: %s", family.toUtf8().constData());
    }
}

TextLayer::~TextLayer() {
    // OpenGL deletes objects in whichever context is current, so this must come before the
    // textures are released.
    if (context_.render) context_.render->makeCurrent();
    text_texture_.reset();
    frame_texture_.reset();
}

// Both failures leave text empty and still pass it to block_, so the previous file's text does not
// survive a failed load.
void TextLayer::loadTextFile(const QString& path) {
    QString text;
    if (path.isEmpty() || !path.endsWith(QLatin1String(".txt"))) {
        media_log(LogCategory::W, "Text file \"%s\" isn't valid, didn't open.", path.toUtf8().constData());
    } else if (!read_text_file(path, &text)) {
        media_log(LogCategory::E, "Couldn't open text file %s", path.toUtf8().constData());
    }
    block_.setText(text);
    if (text.isEmpty()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    // A new text may need the same line height and texture size as the old one, in which case
    // updateLayout() would not ask for a repaint.
    dirty_ = true;
    updateLayout();
    draw();
    // The restart comes after updateLayout() has given the scroller the new text's extent.
    scroller_.restart();
}

void TextLayer::setIntensity(float intensity) {
    intensity_.f = intensity;
    emit playbackStatus(context_.index, PlaybackStatus{}, intensity);
}

void TextLayer::setColours(float textR, float textG, float textB, float textBgR, float textBgG, float textBgB,
                           float textBgTransparency) {
    text_r_.f = textR;
    text_g_.f = textG;
    text_b_.f = textB;
    text_bg_r_.f = textBgR;
    text_bg_g_.f = textBgG;
    text_bg_b_.f = textBgB;
    text_bg_transparency_.f = textBgTransparency;
}

void TextLayer::setFont(int index) {
    block_.setFont(index);
    dirty_ = true;
    position_.origin_column = -10000;   // the next scroll step places the texture again
    updateLayout();
    draw();
}

// 0, or a negative count, means that the text's own line count sets the line height. dirty_ is
// left to updateLayout(), which sets it if the height changes.
void TextLayer::setVerticalLines(int lines) {
    media_log(LogCategory::T, "TextLayer::setVerticalLines(%d)", lines);
    position_.origin_column = -10000;
    vertical_lines_ = std::max(lines, 0);
    updateLayout();
    draw();
}

void TextLayer::setBorder(float fraction) {
    // A white frame image: with linear filtering its black edge fades the text out at the border.
    QImage frame;
    if (fraction == 0) {
        frame = QImage(10, 10, QImage::Format_RGB32);
        frame.fill(Qt::white);
    } else {
        // The black edge is one pixel, half the border wide: a fraction of 0.25 gives an 8x8 image
        // whose edge covers 1/8 of the frame. Zero is handled above because it cannot be divided
        // by.
        const int n = std::clamp(int(2.0 / double(fraction)), 2, 4096);
        frame = QImage(n, n, QImage::Format_RGB32);
        frame.fill(Qt::black);
        QPainter p(&frame);
        p.fillRect(1, 1, n - 2, n - 2, Qt::white);
    }
    // Without a render context the upload goes ahead directly; if the context can't be made
    // current, only the image is skipped and the border still takes effect.
    if (frame_texture_ && (!context_.render || context_.render->makeCurrent())) frame_texture_->setImage(frame);
    border_ = fraction;
    updateLayout();
    draw();
}

// A border of 0.25 at scale 1 leaves 0.5 of the screen. If either side has nothing left, as with a
// border of 0.5 or the initial scales of -1, both fall back to 0.5.
void TextLayer::computeTextArea() {
    area_width_ = scale_x_ * (1 - 2 * double(border_));
    area_height_ = scale_y_ * (1 - 2 * double(border_));
    if (area_width_ <= 0 || area_height_ <= 0) area_width_ = area_height_ = 0.5;
}

// The order matters: fitting the line height changes the text's extent, position_ needs that
// extent and the window size, and the scroll range, texture size and scales are then read from
// position_. It paints nothing, so callers follow it with draw().
void TextLayer::updateLayout() {
    computeTextArea();
    const int windowWidth = int(screen_width_ * area_width_);
    const int windowHeight = int(screen_height_ * area_height_);
    media_log(LogCategory::T, "window %fx%f, %dx%d", area_width_, area_height_, windowWidth, windowHeight);
    const int lines = vertical_lines_ != 0 ? vertical_lines_ : block_.lineCount();
    const int lineHeight = text_line_height(windowHeight, lines);
    media_log(LogCategory::T, "fontHeightPixels %d", lineHeight);
    if (lineHeight != block_.requestedPixelHeight()) {
        dirty_ = true;
        block_.setLineHeight(lineHeight);
    }
    media_log(LogCategory::T, "text extent pix %dx%d chars %dx%d", block_.extentWidth(), block_.extentHeight(),
              block_.longestLine(), block_.lineCount());
    position_.setTextExtent(block_.longestLine(), block_.lineCount(), block_.extentWidth(), block_.extentHeight());
    position_.setWindowSize(windowWidth, windowHeight);
    // A text smaller than the window gets a scroll range of 0, not a negative one.
    scroller_.setScrollExtent(std::max(0.0, position_.text_columns - position_.window_columns),
                              std::max(0.0, position_.text_lines - position_.window_lines));
    const QSize size = position_.textureSize();
    // The image is replaced together with the texture because draw() uploads one into the other. A
    // new QImage has undefined pixels, so it must be repainted.
    if (text_texture_ && size.width() > 0 && size.height() > 0 && size != text_texture_->size()) {
        text_texture_->resize(size);
        image_ = QImage(size, QImage::Format_RGB32);
        media_log(LogCategory::T, "Texture size %dx%d", size.width(), size.height());
        dirty_ = true;
    }
    // The matrix spans the whole frame but the window only the area inside the border, and k makes
    // up for that. With border 0.25, a 500 pixel window and a 1000 pixel texture, k is 2 and the
    // scale 1, so the inner half of the frame covers half the texture.
    const double k = 1 / (1 - 2 * double(border_));
    text_scale_x_ = k * windowWidth / position_.texture_width;
    text_scale_y_ = k * windowHeight / position_.texture_height;
}

void TextLayer::draw() {
    // The image is created only where text_texture_ exists, so this check also covers the upload
    // below.
    if (image_.isNull()) return;
    if (position_.origin_x == drawn_x_ && position_.origin_y == drawn_y_ && !dirty_) return;
    drawn_x_ = position_.origin_x;
    drawn_y_ = position_.origin_y;
    dirty_ = false;
    image_.fill(Qt::black);
    // QRect's corners are inclusive, hence the - 1. With an origin of -200 the text starts 200
    // pixels left of the image and that part is clipped.
    const QRect rect(QPoint(drawn_x_, drawn_y_), QPoint(image_.width() - 1, image_.height() - 1));
    {
        // The painter's own block ends it before the pixels are read for the upload.
        QPainter painter(&image_);
        block_.draw(painter, rect);
    }
    if (context_.render && !context_.render->makeCurrent()) return;
    text_texture_->upload(image_.constBits(), int(image_.bytesPerLine()));
    media_log(LogCategory::T, "TextLayer::draw() %d,%d %dx%d", rect.left(), rect.top(), rect.width(), rect.height());
}

void TextLayer::updatePlacement() {
    // Taken before the early return, since a placement can change while its scales and screen size
    // stay the same.
    placement_matrix_ = placement_.matrix();
    // The placement's scales are fractions of the output window.
    const double scaleX = placement_.zoomX().value;
    const double scaleY = placement_.zoomY().value;
    const QSize screen = placement_.screenSize();
    const bool sameScreen = screen.width() == screen_width_ && screen.height() == screen_height_;
    if (sameScreen && nearly_equal(scaleX, scale_x_) && nearly_equal(scaleY, scale_y_)) return;
    scale_x_ = scaleX;
    scale_y_ = scaleY;
    if (!sameScreen) {
        screen_width_ = screen.width();
        screen_height_ = screen.height();
        media_log(LogCategory::T, "Screen size %dx%d", screen_width_, screen_height_);
        position_.setScreenSize(screen_width_, screen_height_);
    }
    // The scales are stored even when they switch the layer off, so a later positive scale differs
    // from the stored 0, passes the early return and enables the layer again.
    setEnabled(scale_x_ > 0 && scale_y_ > 0 && !block_.text().isEmpty());
    if (!isEnabled()) return;
    updateLayout();
    draw();
}

void TextLayer::setScreenSize(int width, int height) {
    placement_.setScreenSize(QSize(width, height));
    updatePlacement();
}

void TextLayer::updateScroll() {
    const auto [column, line] = scroller_.update();
    position_.scrollTo(column, line);
    if (media_log_enabled(LogCategory::T) &&
        (std::fabs(column - logged_column) > 1e-12 || std::fabs(line - logged_line) > 1e-12)) {
        media_log(LogCategory::T, "scroll %fx%f trans %fx%f", column, line, position_.translation_x, position_.translation_y);
        logged_column = column;
        logged_line = line;
    }
    draw();
}

void TextLayer::updateTextMatrix() {
    text_matrix_ = text_matrix(position_.translation_x, position_.translation_y, text_scale_x_, text_scale_y_, border_);
}

void TextLayer::render(const QMatrix4x4& matrix, SequenceNumber sequence) {
    if (isEnabled() && usable()) {
        // Scrolling sets the translation that the text matrix reads, so it has to come first.
        updateScroll();
        updateTextMatrix();
    }
    // The placement applies to a vertex first, then the caller's matrix.
    Shader::render(matrix * placement_matrix_, sequence);
}

void TextLayer::setUniforms() {
    // OpenGL reports -1 for a uniform that is not active in the program.
    if (text_matrix_location_ != -1) program_->setUniformValue(text_matrix_location_, text_matrix_);
    text_texture_->bind();
    frame_texture_->bind();
    for (const ShaderVariable* v : {&intensity_, &text_r_, &text_g_, &text_b_, &text_bg_r_, &text_bg_g_, &text_bg_b_,
                                    &text_bg_transparency_})
        v->apply();
}

/*
 * Keeps a GL texture's storage, sampling parameters and contents together. Pictures pass through
 * setImage, where resize takes fresh storage from TexturePool and upload fills it; loadFromFile
 * first turns a file into RGBA bytes and falls back to clear when that fails. A constructor that
 * finds no usable context leaves resolved_ false, and bind, resize and upload then do nothing. A
 * wrapped texture takes its size and format from GL. Both resize and upload reset cleared_, so
 * clear sets it last.
 */
#include "media/src/texture.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"
#include "media/src/render_target.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstring>

const TextureFormat texture_format_rgba{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0.0f};
const TextureFormat texture_format_bgra{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0.0f};
const TextureFormat texture_format_luma{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0.0f};
// The border of 0.5 is the neutral middle of a chroma plane, so samples beyond the picture add no
// colour.
const TextureFormat texture_format_chroma{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0.5f};
const TextureFormat texture_format_rgba4{GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4, 0.0f};

namespace {

// The first match ends the search, so GL_RGBA8 resolves to the RGBA entry and GL_R8 to luma; BGRA
// and chroma share those internal formats and are not reached.
const TextureFormat* const search_order[] = {&texture_format_rgba, &texture_format_bgra, &texture_format_luma,
                                             &texture_format_chroma, &texture_format_rgba4};

}  // namespace

int TextureFormat::bytesPerPixel() const {
    // The packed type is tested first because its pixel format is GL_BGRA, which the switch would
    // count as 4 bytes.
    if (pixelType == GL_UNSIGNED_SHORT_4_4_4_4) return 2;
    switch (pixelFormat) {
    case GL_RED: return 1;
    case GL_RGB:
    case GL_BGR: return 3;
    default: return 4;
    }
}

Texture::Texture(const LayerContext& owner, const char* name, const TextureFormat& format, bool nearest,
                 bool clampToEdge, QOpenGLShaderProgram* program, const char* sampler, int unitIndex)
    : format_(format), unit_(GL_TEXTURE0 + GLenum(unitIndex)), clamp_to_edge_(clampToEdge),
      filter_(nearest ? GL_NEAREST : GL_LINEAR), context_(LayerContext().assignNamed(owner, name)) {
    if (!QOpenGLContext::currentContext() || !initializeOpenGLFunctions()) {
        gl_initialisation_failed(5);
        return;
    }
    resolved_ = true;
    setSampler(program, sampler, unitIndex);
    CHECK_GL(230);
}

Texture::Texture(const LayerContext& owner, const char* name, GLuint existingName, bool nearest, bool clampToEdge,
                 QOpenGLShaderProgram* program, const char* sampler, int unitIndex)
    : format_(texture_format_rgba), name_(existingName), unit_(GL_TEXTURE0 + GLenum(unitIndex)),
      clamp_to_edge_(clampToEdge), filter_(nearest ? GL_NEAREST : GL_LINEAR), wraps_(true),
      context_(LayerContext().assignNamed(owner, name)) {
    if (!QOpenGLContext::currentContext() || !initializeOpenGLFunctions()) {
        gl_initialisation_failed(6);
        return;
    }
    resolved_ = true;
    CHECK_GL_WARN(231);
    setSampler(program, sampler, unitIndex);
    glBindTexture(GL_TEXTURE_2D, name_);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // An internal format that is not in the table leaves format_ at the RGBA entry set by the
    // initialiser.
    for (const TextureFormat* f : search_order)
        if (GLint(f->internalFormat) == internal) {
            format_ = *f;
            break;
        }
    CHECK_GL(235);
}

Texture::~Texture() {
    if (!resolved_ || wraps_) return;
    // GL deletes names in the current context, so the release waits for makeCurrent to succeed.
    if (context_.render && context_.render->makeCurrent()) TexturePool::release(name_);
}

void Texture::setSampler(QOpenGLShaderProgram* program, const char* sampler, int unitIndex) {
    if (program) program->setUniformValue(sampler, unitIndex);
}

void Texture::bind() {
    if (!resolved_) return;
    glActiveTexture(unit_);
    glBindTexture(GL_TEXTURE_2D, name_);
}

// Replaces the storage even when the size is unchanged: the old contents are lost and the new ones
// undefined until upload.
void Texture::resize(int width, int height) {
    if (!resolved_ || wraps_) return;
    if (context_.render) context_.render->makeCurrent();
    cleared_ = false;
    width_ = width;
    height_ = height;
    // The unit is selected before acquire, which leaves the new texture bound there for the
    // parameter calls below. Wrap and filter settings belong to the texture object, so a new one
    // needs them set again.
    glActiveTexture(unit_);
    TexturePool::release(name_);
    name_ = TexturePool::acquire(*this, format_, width, height);
    if (clamp_to_edge_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        CHECK_GL(260);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float b = format_.border;
        const float colour[4] = {b, b, b, 255.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
        CHECK_GL(250);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_);
}

void Texture::upload(const void* pixels, int strideBytes) {
    if (!resolved_ || !pixels || width_ <= 0 || height_ <= 0) return;
    const int bpp = format_.bytesPerPixel();
    const int tight = width_ * bpp;
    if (strideBytes == 0) strideBytes = tight;
    const void* source = pixels;
    int rowLength = 0;
    if (strideBytes != tight) {
        // GL counts row length in texels: a luma row of 3 with stride 4 gives 4. A 3-byte texel
        // with width 5 and stride 16 leaves a remainder, so its rows are packed to 15 bytes.
        if (strideBytes % bpp == 0) {
            rowLength = strideBytes / bpp;
        } else {
            // A stride that is no whole number of texels: repack the rows.
            rows_.resize(size_t(tight) * height_);
            for (int y = 0; y < height_; ++y)
                std::memcpy(rows_.data() + size_t(y) * tight, static_cast<const uint8_t*>(pixels) + size_t(y) * strideBytes,
                            size_t(tight));
            source = rows_.data();
        }
    }
    cleared_ = false;
    glActiveTexture(unit_);
    glBindTexture(GL_TEXTURE_2D, name_);
    // The default alignment of 4 would make GL skip a byte after a tight 3-byte row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, format_.pixelFormat, format_.pixelType, source);
    // Row length is context state; left set, it would skew later uploads that expect tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    CHECK_GL(240);
}

void Texture::setImage(int width, int height, const void* pixels) {
    resize(width, height);
    upload(pixels);
}

// The caller's image stays changed: an opaque 255 becomes 0, and passing the same image again
// would turn it back into 255.
void Texture::setImage(QImage& image) {
    if (image.hasAlphaChannel()) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The alpha byte is the fourth in memory both of ARGB32 pixels (its top byte, on
                // little-endian machines) and of RGBA bytes.
                auto* bytes = reinterpret_cast<uint8_t*>(&line[x]);
                bytes[3] = uint8_t(255 - bytes[3]);
            }
        }
    }
    resize(image.width(), image.height());
    upload(image.constBits(), int(image.bytesPerLine()));
}

void Texture::clear() {
    static const uint8_t transparent[4] = {0, 0, 0, 0};
    resize(1, 1);
    // The four zero bytes fill one texel of a 32-bit format; with other formats nothing is written
    // and the texture doesn't count as cleared.
    if (format_.bytesPerPixel() == 4) upload(transparent);
    if (!clamp_to_edge_ && resolved_) {
        // Filtering mixes the border into a single texel everywhere: a cleared texture's border is
        // transparent too, so a mask without a picture hides nothing.
        const float none[4] = {0, 0, 0, 0};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, none);
    }
    cleared_ = resolved_ && format_.bytesPerPixel() == 4;
}

// Compares with the first pixel and stops at the first difference. Constant alpha gives false,
// whatever its value, and sends loadFromFile to the luma conversion.
bool has_varying_alpha(const QImage& image) {
    if (!image.hasAlphaChannel() || image.width() <= 0 || image.height() <= 0) return false;
    const int first = qAlpha(image.pixel(0, 0));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != first) return true;
    return false;
}

void luminance_to_alpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adding 0.5 rounds to the nearest value: pure red gives 76.245 + 0.5, cut to 76. The
            // pixel's former alpha is dropped.
            const int luma = int(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() + 0.5);
            image.setPixelColor(x, y, QColor(0, 0, 0, luma));
        }
}

void Texture::loadFromFile(const QString& path, bool keepColours) {
    const QByteArray utf8 = path.toUtf8();
    if (media_log_enabled(LogCategory::D))
        media_log_tagged(LogCategory::D, context_.letter, "Texture::loadFromFile(%s)", utf8.constData());
    QImage converted;
    if (path.isEmpty()) {
        media_log(LogCategory::W, "Requested mask filename is empty!");
    } else {
        QImage read(path);
        if (read.isNull()) {
            media_log(LogCategory::E, "Couldn't open '%s' as an image ", utf8.constData());
        } else {
            // RGBA bytes in memory, rows from the bottom up as GL reads them.
            converted = read.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
            if (converted.isNull()) {
                media_log(LogCategory::E, "Couldn't convert '%s' to GL format", utf8.constData());
            } else if (!keepColours) {
                const bool log = media_log_enabled(LogCategory::D);
                // Asks read, not converted: RGBA8888 has an alpha channel by definition, so the
                // converted image can't tell whether the file had one.
                if (!read.hasAlphaChannel()) {
                    if (log) media_log(LogCategory::D, "Image '%s' has no alpha channel - converting to only alpha", utf8.constData());
                    luminance_to_alpha(converted);
                } else if (!has_varying_alpha(read)) {
                    if (log) media_log(LogCategory::D, "Image '%s' has uniform alpha channel - converting", utf8.constData());
                    luminance_to_alpha(converted);
                } else if (log) {
                    media_log(LogCategory::D, "Image '%s' has alpha channel - not converting", utf8.constData());
                }
            }
        }
    }
    // An empty path, an unreadable file and a failed conversion all arrive here with a null image,
    // and clear takes the place of the earlier mask.
    if (converted.isNull()) {
        clear();
        media_log(LogCategory::W, "Mask was invalid, no mask loaded.");
        return;
    }
    if (context_.render) context_.render->makeCurrent();
    // The alpha is inverted on the way: after the luma conversion a white pixel has alpha 255 and
    // is uploaded with 0, a black one with 255.
    setImage(converted);
}

namespace TexturePool {

// Leaves the new texture bound to the active unit, its texels undefined because no data is passed.
// The caller owns the name; 0 comes back when there is no current context with 3.2 core functions.
GLuint acquire(Texture&, const TextureFormat& format, int width, int height) {
    QOpenGLFunctions_3_2_Core* gl = QOpenGLContext::currentContext()
                                        ? QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_2_Core>()
                                        : nullptr;
    if (!gl) return 0;
    GLuint name = 0;
    gl->glGenTextures(1, &name);
    gl->glBindTexture(GL_TEXTURE_2D, name);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(format.internalFormat), width, height, 0, format.pixelFormat,
                     format.pixelType, nullptr);
    CHECK_GL(310);
    return name;
}

void release(GLuint& name) {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    // Without a current context the name is kept, so a later call can still delete it. Zeroing it
    // after deletion makes a second release do nothing.
    if (!c || name == 0) return;
    c->functions()->glDeleteTextures(1, &name);
    name = 0;
    CHECK_GL(320);
}

void housekeeping() {}

}  // namespace TexturePool

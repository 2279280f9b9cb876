#pragma once
// A GL 2D texture on a fixed unit and sampler of its layer's program: storage in one pixel format
// from the texture pool, whole-picture uploads, and mask pictures loaded from files.
#include "media/src/media_types.h"

#include <QImage>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLShaderProgram>
#include <QSize>
#include <vector>

struct TextureFormat {
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    float border;
    int bytesPerPixel() const;
};

// In the order the wrapping form searches them; the first is the default.
extern const TextureFormat texture_format_rgba;
extern const TextureFormat texture_format_bgra;
extern const TextureFormat texture_format_luma;
extern const TextureFormat texture_format_chroma;
extern const TextureFormat texture_format_rgba4;

class Texture : protected QOpenGLFunctions_3_2_Core {
public:
    // Storage comes from the pool at the first resize. The program must be bound.
    Texture(const LayerContext& owner, const char* name, const TextureFormat& format, bool nearest, bool clampToEdge,
            QOpenGLShaderProgram* program, const char* sampler, int unitIndex);
    // Wraps an existing texture (a frame buffer's colour texture); never resized or deleted here.
    Texture(const LayerContext& owner, const char* name, GLuint existingName, bool nearest, bool clampToEdge,
            QOpenGLShaderProgram* program, const char* sampler, int unitIndex);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void bind();
    void resize(int width, int height);
    void resize(const QSize& size) { resize(size.width(), size.height()); }
    // The whole picture, rows strideBytes apart (0: tightly packed). The context must be current.
    void upload(const void* pixels, int strideBytes = 0);
    void setImage(int width, int height, const void* pixels);
    // A 32-bit image; its alpha is inverted in place first when it has one.
    void setImage(QImage& image);
    // One transparent black pixel.
    void clear();
    // Whether it holds just that pixel (a 32-bit texture cleared and not given a picture since).
    bool cleared() const { return cleared_; }
    void loadFromFile(const QString& path, bool keepColours);

    const TextureFormat& format() const { return format_; }
    GLuint name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    QSize size() const { return {width_, height_}; }
    bool usable() const { return resolved_; }

private:
    void setSampler(QOpenGLShaderProgram* program, const char* sampler, int unitIndex);

    TextureFormat format_;
    GLuint name_ = 0;
    int width_ = 0, height_ = 0;
    GLenum unit_;
    bool clamp_to_edge_;
    GLint filter_;
    bool wraps_ = false;
    bool resolved_ = false;
    bool cleared_ = false;
    LayerContext context_;
    std::vector<uint8_t> rows_;   // repacking buffer for rows whose stride is no whole texel count
};

namespace TexturePool {
GLuint acquire(Texture& user, const TextureFormat& format, int width, int height);
void release(GLuint& name);
void housekeeping();
}  // namespace TexturePool

bool has_varying_alpha(const QImage& image);
// Alpha = BT.601 luma of the colour, colour black.
void luminance_to_alpha(QImage& image);

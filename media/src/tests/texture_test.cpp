// Mask pictures loaded into textures: brightness becomes the alpha where a picture has no useful
// alpha of its own, and the alpha is inverted, so black hides and white lets through.
#include "media/src/texture.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QOpenGLFunctions_3_2_Core>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

// The texture's RGBA bytes, first row first as uploaded.
std::vector<Rgba> read_back(const Texture& texture) {
    // Needs a current context. The versioned functions are used because QOpenGLFunctions, which
    // keeps to the OpenGL ES 2 set, has no glGetTexImage.
    auto* gl = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_2_Core>();
    std::vector<uint8_t> bytes(size_t(texture.width() * texture.height() * 4));
    gl->glBindTexture(GL_TEXTURE_2D, texture.name());
    // The vector has room for pixels only, so rows must come unpadded: an alignment of 8 would
    // stretch a one-pixel row from 4 bytes to 8.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgba> out;
    for (size_t i = 0; i < bytes.size(); i += 4) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return out;
}

}  // namespace

// Each picture goes through a real PNG file, which is lossless and keeps alpha, so the bytes read
// back can be compared exactly. Inverting is 255 minus the value: grey 100 gives 155, alpha 55
// gives 200.
TEST(MaskTexture, PicturesBecomeMaskAlpha) {
    gl_environment().render->makeCurrent();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QImage::Format format;
        std::vector<QRgb> pixels;   // a 2 x 1 picture
        // With this set the brightness is not used: the black pixel of the last case ends with
        // alpha 0, its opaque 255 inverted, where brightness would have given 255.
        bool keep_colours;
        std::vector<Rgba> want;
    } cases[] = {
        {"opaque grey, no alpha channel", QImage::Format_RGB32, {qRgb(100, 100, 100), qRgb(255, 255, 255)}, false,
         {{0, 0, 0, 155}, {0, 0, 0, 0}}},
        // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2: alpha 124, inverted 131.
        {"uniform alpha 128", QImage::Format_ARGB32, {qRgba(200, 100, 50, 128), qRgba(0, 0, 0, 128)}, false,
         {{0, 0, 0, 131}, {0, 0, 0, 255}}},
        {"varying alpha kept, inverted", QImage::Format_ARGB32, {qRgba(200, 100, 50, 255), qRgba(10, 20, 30, 55)}, false,
         {{200, 100, 50, 0}, {10, 20, 30, 200}}},
        {"colours kept", QImage::Format_RGB32, {qRgb(200, 100, 50), qRgb(0, 0, 0)}, true,
         {{200, 100, 50, 0}, {0, 0, 0, 0}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        QImage picture(2, 1, c.format);
        // A new QImage starts with undefined contents, so both pixels are set.
        for (int x = 0; x < 2; ++x) picture.setPixel(x, 0, c.pixels[size_t(x)]);
        const QString path = dir.filePath(QString("mask%1.png").arg(n++));
        ASSERT_TRUE(picture.save(path));
        Texture texture(gl_environment().layer(9), "Mask tex", texture_format_rgba, true, false, nullptr, "tex", 0);
        texture.loadFromFile(path, c.keep_colours);
        ASSERT_EQ(texture.size(), QSize(2, 1)) << c.what;
        EXPECT_EQ(read_back(texture), c.want) << c.what;
    }
}

TEST(MaskTexture, NoPictureGivesOneTransparentPixelAndSaysSo) {
    gl_environment().render->makeCurrent();
    QTemporaryDir dir;
    const QString text = dir.filePath("words.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    struct Case {
        QString path;
        const char* why;
    } cases[] = {{QString(), "Requested mask filename is empty!"}, {text, "as an image"},
                 {dir.filePath("missing.png"), "as an image"}};
    for (const Case& c : cases) {
        // A fresh capture for each path, so a count of 1 below belongs to this load alone.
        MediaLogCapture log;
        Texture texture(gl_environment().layer(9), "Mask tex", texture_format_rgba, true, false, nullptr, "tex", 0);
        // Starts from four opaque white pixels (2 * 2 * 4 = 16 bytes), so the single transparent
        // pixel must come from the failed load and not from a new texture's state.
        texture.setImage(2, 2, std::vector<uint8_t>(16, 255).data());
        texture.loadFromFile(c.path, false);
        ASSERT_EQ(texture.size(), QSize(1, 1)) << c.why;
        EXPECT_EQ(read_back(texture), std::vector<Rgba>({{0, 0, 0, 0}})) << c.why;
        EXPECT_EQ(log.matching(c.why).size(), 1u) << c.why;
        EXPECT_EQ(log.matching("Mask was invalid, no mask loaded.").size(), 1u) << c.why;
    }
}

// The texture store and the media-server preview map on a real GL context (Mesa's software
// renderer on an X display of the test's own): files uploaded in the compressed format the
// context's extensions give, falling back when the extensions are overridden away (the same tests
// run once per override, each in a process of its own); a preview's live picture, placeholder and
// idle limit.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include "apps/corvane-console/tests/virtual_display.h"
#include "core/input/console_log.h"
#include "vis/preview_images.h"
#include "vis/texture_array.h"
#include "vis/texture_store.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

// The current context's function table, as the render thread hands them to the stores.
QOpenGLFunctions_3_3_Core& gl33() { return *QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>(); }

class GlTextures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(display.start());
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static int argc = 1;
        static char name[] = "gl_textures_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format);
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
        ASSERT_NE(gl, nullptr);
        ASSERT_TRUE(gl->initializeOpenGLFunctions());
    }
    void TearDown() override {
        vis_hooks().media_live_image = nullptr;
        if (context) context->doneCurrent();
        context.reset();
        surface.reset();
        app.reset();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    GLint level0(unsigned texture, GLenum what) {
        GLint v = 0;
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return v;
    }
    // The texture's level 0 as RGBA bytes, bottom row first.
    std::vector<uint8_t> texels(unsigned texture) {
        const GLint w = level0(texture, GL_TEXTURE_WIDTH), h = level0(texture, GL_TEXTURE_HEIGHT);
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    VirtualDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
};

std::vector<std::string>& logged_lines() {
    static std::vector<std::string> lines;
    return lines;
}

void keep_log_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    logged_lines().push_back(line);
}

// Run plainly, and again with BPTC and with both compressed formats overridden away: the store
// takes the best format the context has and the picture survives the driver's compression.
TEST_F(GlTextures, FilesAreUploadedInTheBestCompressedFormatTheContextOffers) {
    const char* override_list = std::getenv("MESA_EXTENSION_OVERRIDE");
    const std::string removed = override_list ? override_list : "";
    const TextureFormatContext real = texture_format_context(*context);
    const bool bptc = context->hasExtension("GL_ARB_texture_compression_bptc");
    const bool s3tc = context->hasExtension("GL_EXT_texture_compression_s3tc");
    EXPECT_EQ(real.bptc, bptc);
    EXPECT_EQ(real.s3tc, s3tc);
    if (removed.find("-GL_ARB_texture_compression_bptc") != std::string::npos) {
        EXPECT_FALSE(bptc);
    }
    if (removed.find("-GL_EXT_texture_compression_s3tc") != std::string::npos) {
        EXPECT_FALSE(s3tc);
    }
    struct Case {
        bool bptc, s3tc;
        int format;
        const char* logged;
    };
    // A software rasteriser as much as a card: what the context offers decides.
    const Case cases[] = {
        {true, true, texture_format_bptc, "Using BPTC texture format"},
        {true, false, texture_format_bptc, "Using BPTC texture format"},
        {false, true, texture_format_dxt5, "Using S3TC/DXT5 texture format"},
        {false, false, texture_format_rgba, "Using RGBA texture format"},
    };
    set_console_log_mirror(keep_log_line);
    for (const Case& c : cases) {
        logged_lines().clear();
        EXPECT_EQ(choose_texture_format({c.bptc, c.s3tc}, texture_format_rgba), c.format) << c.bptc << c.s3tc;
        EXPECT_EQ(logged_lines(), std::vector<std::string>{c.logged}) << c.bptc << c.s3tc;
    }
    // Without a compressed format the store's own format stays.
    EXPECT_EQ(choose_texture_format({false, false}, GL_RGBA8), GL_RGBA8);
    set_console_log_mirror(nullptr);

    // The upload in the format this context's extensions give.
    int expected = 0;
    for (const Case& c : cases)
        if (c.bptc == bptc && c.s3tc == s3tc) expected = c.format;
    TextureStore store;
    store.textureFormat = choose_texture_format(real, store.textureFormat);
    EXPECT_EQ(store.textureFormat, expected);

    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(dir.filePath("red.png")));
    const int first = store.requestTexture(dir.filePath("red.png"));
    const int missing = store.requestTexture(dir.filePath("none.png"));
    EXPECT_EQ(first, 31);
    EXPECT_EQ(missing, 32);
    EXPECT_EQ(store.iconTexture(first, gl33()), 0u);   // not loaded before the render thread's batch
    EXPECT_EQ(store.textureCount(), 0u);
    store.loadPendingGL3(gl33());
    EXPECT_EQ(store.pendingCount(), 0u);
    const unsigned texture = store.iconTexture(first, gl33());
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(store.iconTexture(missing, gl33()), 0u);   // an unreadable file gets no texture
    const GLint internal = level0(texture, GL_TEXTURE_INTERNAL_FORMAT);
    if (expected == texture_format_rgba) {
        EXPECT_TRUE(internal == GL_RGBA || internal == GL_RGBA8) << internal;
    } else {
        EXPECT_EQ(internal, expected);
    }
    EXPECT_EQ(level0(texture, GL_TEXTURE_COMPRESSED), expected == texture_format_rgba ? 0 : 1);
    const std::vector<uint8_t> t = texels(texture);
    ASSERT_EQ(t.size(), 16u * 16u * 4u);
    EXPECT_NEAR(t[0], 200, 8);
    EXPECT_NEAR(t[1], 40, 8);
    EXPECT_NEAR(t[2], 40, 8);
    // A room rebuild asks for the file again, then its first frame releases every texture: the
    // new request stays queued through the release and brings the picture back, newest first.
    const int rebuilt = store.requestTexture(dir.filePath("red.png"));
    EXPECT_EQ(rebuilt, 33);
    store.releaseAllGL3(gl33());
    EXPECT_EQ(store.pendingCount(), 31u);   // the built-in set, all 30 of it, after the request
    EXPECT_EQ(store.iconTexture(first, gl33()), 0u);
    store.loadPendingGL3(gl33());
    EXPECT_EQ(store.iconTexture(first, gl33()), 0u);   // the old id stays without texture
    for (int builtin = 1; builtin <= 30; ++builtin) EXPECT_NE(store.iconTexture(builtin, gl33()), 0u) << builtin;
    const unsigned again = store.iconTexture(rebuilt, gl33());
    ASSERT_NE(again, 0u);
    EXPECT_NEAR(texels(again)[0], 200, 8);
    EXPECT_EQ(store.requestTexture(dir.filePath("red.png")), 34);
    store.releaseAllGL3(gl33());

    // Uploaded plain, the picture comes back exactly as it was.
    TextureStore plain;
    plain.textureFormat = choose_texture_format({false, false}, plain.textureFormat);
    const int red = plain.requestTexture(dir.filePath("red.png"));
    plain.loadPendingGL3(gl33());
    const unsigned uncompressed = plain.iconTexture(red, gl33());
    ASSERT_NE(uncompressed, 0u);
    EXPECT_EQ(level0(uncompressed, GL_TEXTURE_COMPRESSED), 0);
    const std::vector<uint8_t> exact = texels(uncompressed);
    ASSERT_EQ(exact.size(), 16u * 16u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(exact.begin(), exact.begin() + 4), (std::vector<uint8_t>{200, 40, 40, 255}));
    plain.releaseAllGL3(gl33());
}

// The array holds its layers in the best format this context's extensions give,
// so this too runs once per override.
TEST_F(GlTextures, TheBeamArrayHoldsTheSpotTheRingsAndWhiteInItsLayers) {
    TextureArray beams(11, 512, 512);
    const TextureFormatContext offered = texture_format_context(*context);
    beams.create(*gl, choose_texture_format(offered, texture_format_rgba));
    loadBeamTextures(*gl, beams);
    std::vector<uint8_t> t(size_t(512) * 512 * 11 * 4);
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, beams.texture);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // Alpha at a distance from the middle along a row, in eighths of the radius.
    auto alpha = [&](int layer, int eighths) { return int(t[((size_t(layer) * 512 + 256) * 512 + 256 + eighths * 32) * 4 + 3]); };
    struct Case {
        int layer, eighths, alpha;
    };
    const Case cases[] = {
        {0, 0, 255}, {0, 7, 255}, {0, 8, 0},   // the spot: a disc to its rim
        {1, 1, 255}, {1, 4, 0},                // the innermost of four rings
        {2, 0, 0},   {2, 3, 255}, {2, 6, 0},   // the second of four
        {7, 7, 255}, {7, 4, 0},                // the outermost of three
        {9, 6, 255}, {9, 2, 0},                // the outer of two
        {10, 0, 255}, {10, 8, 255},            // white for a plain lens, to its corners
    };
    for (const Case& c : cases) EXPECT_NEAR(alpha(c.layer, c.eighths), c.alpha, 16) << c.layer << " at " << c.eighths;
    beams.destroy(*gl);
    EXPECT_EQ(beams.texture, 0u);
}

TEST_F(GlTextures, APictureOfTheWrongSizeOrUnreadableLeavesItsLayerAsItWas) {
    QTemporaryDir dir;
    QImage fits(8, 8, QImage::Format_RGB32), small(4, 4, QImage::Format_RGB32);
    fits.fill(QColor(0, 200, 0));
    small.fill(QColor(200, 0, 0));
    ASSERT_TRUE(fits.save(dir.filePath("fits.png")));
    ASSERT_TRUE(small.save(dir.filePath("small.png")));
    TextureArray array(2, 8, 8);
    array.create(*gl, GL_RGBA8);
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, array.texture);
    EXPECT_TRUE(array.loadLayer(*gl, 1, dir.filePath("fits.png")));
    EXPECT_FALSE(array.loadLayer(*gl, 1, dir.filePath("small.png")));
    EXPECT_FALSE(array.loadLayer(*gl, 1, dir.filePath("none.png")));
    std::vector<uint8_t> t(size_t(8) * 8 * 2 * 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    const size_t layer1 = size_t(8) * 8 * 4;
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + layer1, t.begin() + layer1 + 4), (std::vector<uint8_t>{0, 200, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(t.end() - 4, t.end()), (std::vector<uint8_t>{0, 200, 0, 255}));
    array.destroy(*gl);
}

// A console icon's texture is made the first time a frame asks for it, at the picture's size with
// bit 2 of each side cleared, its near-black pixels clear; an icon without a picture gets none
// and is not asked for again; ids of pictures and files are never taken for icons.
TEST_F(GlTextures, AConsoleIconBecomesATextureOnFirstUseWithItsBlackMadeClear) {
    static int asked;
    asked = 0;
    struct Icons {
        static QImage picture(uint32_t id) {
            ++asked;
            if (id != 0x2A000001) return {};
            QImage p(68, 63, QImage::Format_RGB32);
            p.fill(QColor(200, 40, 40));
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < 34; ++x) p.setPixel(x, y, qRgb(2, 3, 1));
            return p;
        }
    };
    vis_hooks().icon_image = &Icons::picture;
    TextureStore store;
    const unsigned texture = store.iconTexture(0x2A000001, gl33());
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(level0(texture, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(level0(texture, GL_TEXTURE_HEIGHT), 59);
    const std::vector<uint8_t> t = texels(texture);
    const size_t row = 30 * 64 * 4;
    EXPECT_LT(t[row + 4 * 4 + 3], 30);        // dark: clear
    EXPECT_GT(t[row + 60 * 4 + 3], 220);      // red: opaque
    EXPECT_NEAR(t[row + 60 * 4], 200, 12);
    EXPECT_EQ(store.iconTexture(0x2A000001, gl33()), texture);
    EXPECT_EQ(store.iconTexture(0x2A000002, gl33()), 0u);
    EXPECT_EQ(store.iconTexture(0x2A000002, gl33()), 0u);
    EXPECT_EQ(store.iconTexture(5, gl33()), 0u);
    EXPECT_EQ(asked, 2);
    store.releaseAllGL3(gl33());
    vis_hooks().icon_image = nullptr;
}

struct FakeServer {
    static inline bool sending = false;
    static inline uint32_t width = 4, height = 4;
    static inline uint8_t green = 255;
    static inline size_t bytes = 0;   // 0: the full count
    static bool picture(uint32_t server, PreviewPicture& out) {
        if (server != 2 || !sending) return false;   // media server 3
        out.width = width, out.height = height;
        out.bytes.assign(bytes ? bytes : size_t(width) * height * 4, 0);
        for (size_t i = 1; i + 2 < out.bytes.size(); i += 4) out.bytes[i] = green, out.bytes[i + 2] = 255;
        return true;
    }
};

TEST_F(GlTextures, APreviewShowsTheLivePictureThenItsPlaceholderForAMinuteThenNothing) {
    vis_hooks().media_live_image = &FakeServer::picture;
    FakeServer::sending = false;
    PreviewImageMap map;
    map.textureWidth = map.textureHeight = 64;
    map.request(3);
    map.updateTextures(16, true);
    EXPECT_EQ(map.displayedTexture(3), 0u);   // never seen a picture: nothing

    FakeServer::sending = true;
    map.updateTextures(16, true);
    EXPECT_EQ(map.displayedTexture(3), 0u);   // the first picture only marks the server live
    map.updateTextures(16, true);
    const unsigned live = map.displayedTexture(3);
    ASSERT_NE(live, 0u);
    std::vector<uint8_t> t = texels(live);
    ASSERT_EQ(t.size(), 4u * 4u * 4u);
    EXPECT_EQ(t[1], 255);
    // The same size replaces the contents of the same texture; a new size makes a new one.
    FakeServer::green = 100;
    map.updateTextures(16, true);
    EXPECT_EQ(map.displayedTexture(3), live);
    EXPECT_EQ(texels(live)[1], 100);
    FakeServer::width = 8;
    map.updateTextures(16, true);
    PreviewImage e;
    ASSERT_TRUE(map.entry(3, e));
    EXPECT_EQ(e.width, 8);
    EXPECT_EQ(level0(e.texture, GL_TEXTURE_WIDTH), 8);

    // A picture whose bytes fall short of its size is none: nothing is read past its end.
    FakeServer::bytes = 10;
    map.updateTextures(16, true);
    ASSERT_TRUE(map.entry(3, e));
    EXPECT_FALSE(e.live);
    EXPECT_EQ(e.texture, e.placeholderTexture);
    ASSERT_NE(e.placeholderTexture, 0u);
    // The placeholder: a white frame round black, drawn bottom row first.
    t = texels(e.placeholderTexture);
    ASSERT_EQ(t.size(), 64u * 64u * 4u);
    EXPECT_GT(t[0], 200);
    EXPECT_LT(t[(32 * 64 + 8) * 4], 40);

    FakeServer::sending = false;
    FakeServer::bytes = 0;
    map.updateTextures(59000, true);
    EXPECT_EQ(map.displayedTexture(3), e.placeholderTexture);
    map.updateTextures(2000, true);   // past a minute without pictures
    EXPECT_EQ(map.displayedTexture(3), 0u);

    // Entries the map does not hold and empty sizes are logged and change nothing.
    const uint8_t four[16] = {};
    map.uploadImageGL3(7, four, 2, 2);
    map.uploadImageGL3(3, four, 0, 2);
    ASSERT_TRUE(map.entry(3, e));
    EXPECT_EQ(e.texture, 0u);
    map.releaseTexturesGL3();
    EXPECT_FALSE(map.entry(3, e));
    FakeServer::width = 4, FakeServer::green = 255;
}

}  // namespace

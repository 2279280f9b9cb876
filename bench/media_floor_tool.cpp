// The least work N video layers can cost on this OpenGL: each frame, N fresh 1280x720 planar YUV
// pictures uploaded (a luma and two quarter-size chroma planes each) and drawn as textured quads
// over a full-screen window, blended one over the other, then shown. It prints the frames a
// second of each measured second, as bench/media_output.py compares the media server against it.
// Usage: media_floor_tool <layers> <seconds> [<warm-up seconds>]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int picture_width = 1280, picture_height = 720;

// Maps clip positions from -1 to 1 onto texture coordinates from 0 to 1, with y turned over: the
// top edge, y = 1, reads v = 0, the first row uploaded.
const char* vertex_source = R"(
attribute vec2 position;
varying vec2 uv;
void main() {
    uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
})";

// BT.601 limited range, as the decoder's pictures come.
const char* fragment_source = R"(
varying vec2 uv;
uniform sampler2D luma, blue, red;
uniform float alpha;
void main() {
    float y = 1.164 * (texture2D(luma, uv).r - 0.0625);
    float u = texture2D(blue, uv).r - 0.5, v = texture2D(red, uv).r - 0.5;
    gl_FragColor = vec4(y + 1.596 * v, y - 0.391 * u - 0.813 * v, y + 2.018 * u, alpha);
})";

struct Layer {
    GLuint planes[3] = {0, 0, 0};
};

// Show the window, call start() once, then frame() repeatedly. Both use the one context on the GUI
// thread, and frame() relies on the textures, buffer and running clock that start() leaves behind.
class FloorWindow : public QWindow {
public:
    FloorWindow(int layers, int seconds, int warmup) : layers_(layers), seconds_(seconds), warmup_(warmup) {
        setSurfaceType(QWindow::OpenGLSurface);
    }

    bool start() {
        context_.setFormat(requestedFormat());
        if (!context_.create() || !context_.makeCurrent(this)) return false;
        QOpenGLFunctions* f = context_.functions();
        // The attribute location takes effect only at linking, so it is bound first; the comma
        // operator drops that call's void result and leaves the link result as the condition.
        // Location 0 is the one frame() enables.
        if (!program_.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex_source) ||
            !program_.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment_source) ||
            (program_.bindAttributeLocation("position", 0), !program_.link()))
            return false;
        // Four x, y corners in triangle strip order: bottom left, bottom right, top left, top
        // right.
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        quad_.create();
        quad_.bind();
        quad_.allocate(quad, sizeof quad);
        // A few pictures' worth of bytes, so every upload sends bytes the last one did not.
        source_.resize(size_t(picture_width) * picture_height * 4);
        // The shifted term changes every 2048 bytes, so the pattern is not just the same 256 bytes
        // over and over.
        for (size_t i = 0; i < source_.size(); ++i) source_[i] = static_cast<unsigned char>((i * 7) ^ (i >> 11));
        layer_textures_.resize(size_t(layers_));
        for (Layer& l : layer_textures_) {
            f->glGenTextures(3, l.planes);
            for (int p = 0; p < 3; ++p) {
                // Chroma planes are halved both ways, 640 x 360. frame() must work out the same
                // sizes, as it writes into the storage made here.
                const int w = p == 0 ? picture_width : picture_width / 2, h = p == 0 ? picture_height : picture_height / 2;
                f->glBindTexture(GL_TEXTURE_2D, l.planes[p]);
                // The default minifying filter expects mipmaps; with only level 0 present the
                // texture would be incomplete and not sample properly.
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                // A null pointer reserves the storage without filling it; frame() then replaces
                // the contents without allocating again.
                f->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
            }
        }
        clock_.start();
        return true;
    }

    void frame() {
        QOpenGLFunctions* f = context_.functions();
        context_.makeCurrent(this);
        // The window size is in device-independent pixels but the viewport needs real ones: 1280 x
        // 720 at ratio 2 becomes 2560 x 1440.
        const QSize size = this->size() * devicePixelRatio();
        f->glViewport(0, 0, size.width(), size.height());
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        program_.bind();
        // The sampler numbers must match the texture units the planes are bound to in the loop
        // below.
        program_.setUniformValue("luma", 0);
        program_.setUniformValue("blue", 1);
        program_.setUniformValue("red", 2);
        // At half alpha the lower layers stay visible: with two layers the upper adds 0.5 of
        // itself and the lower 0.25. A single layer is drawn opaque.
        program_.setUniformValue("alpha", layers_ > 1 ? 0.5f : 1.0f);
        quad_.bind();
        program_.enableAttributeArray(0);
        program_.setAttributeBuffer(0, GL_FLOAT, 0, 2);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (size_t k = 0; k < layer_textures_.size(); ++k) {
            // Moves the start by 4099 bytes a frame and 65537 a layer. The remainder keeps it
            // below two luma planes, so the longest read, one luma plane more, ends within the
            // four that source_ holds.
            const size_t offset = (size_t(frames_) * 4099 + k * 65537) % (size_t(picture_width) * picture_height * 2);
            for (int p = 0; p < 3; ++p) {
                const int w = p == 0 ? picture_width : picture_width / 2, h = p == 0 ? picture_height : picture_height / 2;
                f->glActiveTexture(GL_TEXTURE0 + GLenum(p));
                f->glBindTexture(GL_TEXTURE_2D, layer_textures_[k].planes[p]);
                f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, source_.data() + offset + size_t(p) * 4096);
            }
            f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Where the swap waits for the display's refresh, the refresh rate caps the printed
        // figure.
        context_.swapBuffers(this);
        ++frames_;
        const qint64 now = clock_.elapsed();
        if (now >= second_start_ + 1000) {
            // Divides by the time really passed, as a frame seldom ends exactly on the second: 60
            // frames in 1010 ms give 59.4.
            const double fps = double(frames_ - second_frames_) * 1000.0 / double(now - second_start_);
            // Readings during the warm-up are dropped, but the marks below still move on, so each
            // reading covers its own interval alone.
            if (now > qint64(warmup_) * 1000) {
                std::printf("floor layers %d: %.1f frames a second\n", layers_, fps);
                std::fflush(stdout);
                if (++measured_ >= seconds_) QGuiApplication::quit();
            }
            second_start_ = now;
            second_frames_ = frames_;
        }
    }

private:
    int layers_, seconds_, warmup_;
    QOpenGLContext context_;
    QOpenGLShaderProgram program_;
    QOpenGLBuffer quad_;
    std::vector<unsigned char> source_;
    std::vector<Layer> layer_textures_;
    QElapsedTimer clock_;
    qint64 second_start_ = 0;
    long frames_ = 0, second_frames_ = 0;
    int measured_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: media_floor_tool <layers> <seconds> [<warm-up seconds>]\n");
        return 2;
    }
    // atoi turns text that is not a number into 0; with 0 seconds the tool stops after its first
    // printed reading.
    const int layers = std::atoi(argv[1]), seconds = std::atoi(argv[2]), warmup = argc > 3 ? std::atoi(argv[3]) : 2;
    FloorWindow window(layers, seconds, warmup);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    // Shown before start(), because making the context current needs the native window that
    // showing creates.
    window.showFullScreen();
    if (!window.start()) {
        std::fprintf(stderr, "media_floor_tool: no OpenGL context or shader\n");
        return 1;
    }
    // As fast as the GL allows: the next frame as soon as the event loop is free.
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] { window.frame(); });
    // A zero interval fires once pending events are handled, so the quit requested in frame()
    // still gets through.
    pace.start(0);
    return app.exec();
}

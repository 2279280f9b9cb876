#pragma once
// The GL textures the renderers draw with, in one id space: 1 to 30 the built-in pictures of the
// texture table, 31 upwards picture files asked for by path (an id at once, from any thread, the
// file read and uploaded later on the render thread), above 16777215 console icons. Uploads use
// the format the render worker chose for its context.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <QImage>
#include <QString>

class QOpenGLContext;
class QOpenGLFunctions_2_0;
class QOpenGLFunctions_3_3_Core;

namespace Vis {

// GL_RGBA, and the two compressed formats a driver may offer for uploads.
constexpr int texture_format_rgba = 0x1908;
constexpr int texture_format_bptc = 0x8E8C;   // GL_COMPRESSED_RGBA_BPTC_UNORM
constexpr int texture_format_dxt5 = 0x83F3;   // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT

// GL's byte order and orientation: RGBA bytes, the bottom row first.
QImage gl_image(const QImage& image);

// What the upload format is chosen by: the compressed formats the context offers.
struct TextureFormatContext {
    bool bptc = false;
    bool s3tc = false;
};
// The current context's; it must be current.
TextureFormatContext texture_format_context(const QOpenGLContext& context);

// BPTC when the context has it, else S3TC/DXT5, else `fallback`; the choice is logged.
int choose_texture_format(const TextureFormatContext& context, int fallback);

class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // Any thread: queues the file and returns its new id.
    int requestTexture(const QString& path);
    // Render thread, context current: reads and uploads every queued request, newest first.
    // The shader path's textures are mipmapped.
    void loadPendingGL2(QOpenGLFunctions_2_0& gl);
    void loadPendingGL3(QOpenGLFunctions_3_3_Core& gl);
    // The texture of an id, 0 while it has none (not loaded yet, unreadable, or a console icon
    // that could not be made).
    unsigned iconTexture(int id, QOpenGLFunctions_3_3_Core& gl);
    unsigned iconTextureGL2(int id, QOpenGLFunctions_2_0& gl);
    // Deletes every texture and queues the built-in set again.
    void releaseAllGL2(QOpenGLFunctions_2_0& gl);
    void releaseAllGL3(QOpenGLFunctions_3_3_Core& gl);
    size_t textureCount() const { return textures.size(); }
    size_t pendingCount();

    int textureFormat = texture_format_rgba;

private:
    template <typename Gl> void loadPending(Gl& gl);
    template <typename Gl> unsigned upload(Gl& gl, const QImage& image) const;
    template <typename Gl> void releaseAll(Gl& gl);

    // A picture's texture once loaded; a console icon's (ids above 16777215) made on first use,
    // its near-black pixels transparent, and not tried again until the next release when it fails.
    template <typename Gl> unsigned textureOf(int id, Gl& gl);
    std::map<int, unsigned> textures;
    std::mutex mutex;   // the queue and the id counter
    std::deque<std::pair<int, QString>> queue;
    int nextId = 31;

    friend void registerTextureTable(TextureStore& store);
};

// Queues every row of the visualiser texture table, in table order, for loading; the store calls
// it under its mutex each time it is cleared.
void registerTextureTable(TextureStore& store);

}  // namespace Vis

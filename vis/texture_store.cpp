/*
 * Turns queued picture requests into GL textures and hands them out by id. requestTexture() only
 * appends to the queue; loadPending() later takes requests off it, decodes and uploads them, and
 * files the GL names in the map that textureOf() searches. The mutex covers the queue and the id
 * counter but not the map, so loading, lookup and release must stay on one thread with the context
 * current.
 */
#include "vis/texture_store.h"

#include "vis/vis_hooks.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>

#include <type_traits>

#include "core/input/console_log.h"
#include "vis/builtin_pictures.h"
#include "vis/textures.h"

namespace Vis {

// Four bytes a pixel make each row a multiple of 4 (3 pixels take 12 bytes), which matches the
// unpack alignment the uploads set.
QImage gl_image(const QImage& image) { return image.convertToFormat(QImage::Format_RGBA8888).mirrored(); }

TextureFormatContext texture_format_context(const QOpenGLContext& context) {
    return {context.hasExtension("GL_ARB_texture_compression_bptc"), context.hasExtension("GL_EXT_texture_compression_s3tc")};
}

int choose_texture_format(const TextureFormatContext& context, int fallback) {
    if (context.bptc) {
        log_printf_plain("Using BPTC texture format");
        return texture_format_bptc;
    }
    if (context.s3tc) {
        log_printf_plain("Using S3TC/DXT5 texture format");
        return texture_format_dxt5;
    }
    log_printf_plain("Using RGBA texture format");
    return fallback;
}

TextureStore::TextureStore() = default;

TextureStore::~TextureStore() {
    // The GL objects cannot be freed here: no context is current.
    if (!textures.empty()) log_printf_plain("Texture Store deleted before textures were destroyed");
}

int TextureStore::requestTexture(const QString& path) {
    std::lock_guard hold(mutex);
    // Every request gets a new id: a rebuilt room asks again and its request, queued, outlives a
    // release that the same rebuild triggers.
    const int id = nextId++;
    queue.emplace_back(id, path);
    return id;
}

// A request that loadPending() has taken but not yet uploaded is no longer counted, so 0 does not
// mean the last texture is ready.
size_t TextureStore::pendingCount() {
    std::lock_guard hold(mutex);
    return queue.size();
}

template <typename Gl> unsigned TextureStore::upload(Gl& gl, const QImage& image) const {
    // Only the shader path's functions have mipmaps; its textures are mipmapped.
    constexpr bool mipmapped = std::is_same_v<Gl, QOpenGLFunctions_3_3_Core>;
    const QImage bytes = gl_image(image);
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The driver compresses into the chosen format as it takes the bytes.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, textureFormat, bytes.width(), bytes.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    bytes.constBits());
    // This has to be if constexpr: a plain if would still compile the call against the 2.0
    // functions, which lack it.
    if constexpr (mipmapped) gl.glGenerateMipmap(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

template <typename Gl> void TextureStore::loadPending(Gl& gl) {
    for (;;) {
        std::pair<int, QString> request;
        {
            // The lock covers only the removal, so threads asking for textures do not wait for
            // decoding or uploading. A request that arrives meanwhile is picked up by a later turn
            // of this loop.
            std::lock_guard hold(mutex);
            if (queue.empty()) return;
            request = std::move(queue.back());
            queue.pop_back();
        }
        const QImage image = load_picture(request.second);
        if (image.isNull()) {
            log_printf_plain("Failed to load texture file : %s, icon number: %i", request.second.toUtf8().constData(),
                             request.first);
            // The request is dropped, not queued again; an id with no earlier texture keeps
            // reading as 0.
            continue;
        }
        const GLuint texture = upload(gl, image);
        // A new id gets an entry holding 0 here. An old name turns up when an id was queued twice,
        // as the table's are by two releases with no load between; it is deleted so that it does
        // not leak.
        if (unsigned& old = textures[request.first]) {
            const GLuint name = old;
            gl.glDeleteTextures(1, &name);
        }
        textures[request.first] = texture;
    }
}

void TextureStore::loadPendingGL2(QOpenGLFunctions_2_0& gl) { loadPending(gl); }
void TextureStore::loadPendingGL3(QOpenGLFunctions_3_3_Core& gl) { loadPending(gl); }

template <typename Gl> unsigned TextureStore::textureOf(int id, Gl& gl) {
    if (const auto it = textures.find(id); it != textures.end()) return it->second;
    // Pictures and files are loaded in the render thread's batch; only console icons are made here.
    constexpr int last_picture_id = 16777215;
    // No entry is stored for a picture still waiting, so the lookup starts to succeed once
    // loadPending() files it.
    if (id <= last_picture_id) return 0;
    QImage image = vis_icon_image(uint32_t(id)).convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull())
        image = image.scaled(image.width() & ~4, image.height() & ~4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    unsigned texture = 0;
    if (image.isNull()) {
        log_printf_plain("Vis: Can not create texture for icon %i", id);
    } else {
        // The weights 11, 16 and 5 add up to 32 and the shift divides by 32, giving a brightness
        // from 0 to 255. Grey 7 gives 7 and turns transparent, grey 8 gives 8 and stays; only the
        // alpha changes.
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (((11 * qRed(row[x]) + 16 * qGreen(row[x]) + 5 * qBlue(row[x])) >> 5) < 8)
                    row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 0);
        }
        texture = upload(gl, image);
    }
    // A failure is stored as 0 too, so the search at the top finds it and the icon is not made or
    // logged again on each draw.
    textures[id] = texture;
    return texture;
}

unsigned TextureStore::iconTexture(int id, QOpenGLFunctions_3_3_Core& gl) { return textureOf(id, gl); }
unsigned TextureStore::iconTextureGL2(int id, QOpenGLFunctions_2_0& gl) { return textureOf(id, gl); }

template <typename Gl> void TextureStore::releaseAll(Gl& gl) {
    for (auto& [id, texture] : textures)
        if (texture) {
            const GLuint name = texture;
            gl.glDeleteTextures(1, &name);
        }
    textures.clear();
    // registerTextureTable() writes the queue without locking, so the lock is taken here; taking
    // it there as well would deadlock, as std::mutex is not recursive. Requests already queued are
    // kept, but loaded picture files are not queued again: their old ids give 0 from now on.
    std::lock_guard hold(mutex);
    registerTextureTable(*this);
}

void registerTextureTable(TextureStore& store) {
    for (const TextureEntry& e : textureTable()) store.queue.emplace_back(e.number, QString::fromLatin1(e.resource));
}

void TextureStore::releaseAllGL2(QOpenGLFunctions_2_0& gl) { releaseAll(gl); }
void TextureStore::releaseAllGL3(QOpenGLFunctions_3_3_Core& gl) { releaseAll(gl); }

}  // namespace Vis

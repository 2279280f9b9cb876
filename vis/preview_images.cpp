/*
 * Turns requested media-server numbers into textures that can be bound by number. Requests gather
 * under their own lock; a refresh merges them into the entries, ages each entry, fetches its
 * picture through a hook and hands it to uploadImage, which chooses between the live picture, the
 * placeholder and nothing. The entry lock is recursive because the refresh holds it while the
 * upload and placeholder steps lock it again. Where both locks are needed, the request lock is
 * taken first.
 */
#include "vis/preview_images.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include "core/input/console_log.h"
#include "vis/vis_hooks.h"

namespace Vis {

namespace {

// Null when no context is current; callers then keep the entry's state up to date but skip the GL
// calls.
QOpenGLFunctions* current_gl() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? c->functions() : nullptr;
}

// Returns with the texture still bound, which the callers' glTexImage2D relies on. The linear
// minifying filter is needed because GL's default expects mipmaps, and a texture with level 0
// alone would be incomplete.
unsigned new_linear_texture(QOpenGLFunctions& gl) {
    unsigned texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

}  // namespace

void PreviewImageMap::request(uint32_t server) {
    std::lock_guard hold(requestMutex);
    requests.push_back(server);
}

std::vector<uint32_t> PreviewImageMap::requested() {
    std::lock_guard hold(requestMutex);
    return requests;
}

void PreviewImageMap::addRequested() {
    std::lock_guard hold_requests(requestMutex);
    std::lock_guard hold_images(imageMutex);
    // Duplicate requests find the entry already there and change nothing. As requests are kept,
    // entries dropped by releaseTextures come back at the next refresh.
    for (uint32_t n : requests)
        if (n <= preview_max_server && !images.count(n)) images.emplace(n, PreviewImage{});
}

uint32_t PreviewImageMap::elapsedMs() {
    // The first refresh has no predecessor to measure from, so it ages the entries by 0.
    if (!timer.isValid()) {
        timer.start();
        return 0;
    }
    return uint32_t(timer.restart());
}

uint32_t PreviewImageMap::displayedTexture(uint32_t number) {
    std::lock_guard hold(imageMutex);
    auto it = images.find(number);
    // Past the last media server no picture can come: no entry either, as for a request.
    if (it == images.end() && number <= preview_max_server) it = images.emplace(number, PreviewImage{}).first;
    return it != images.end() ? it->second.texture : 0;
}

bool PreviewImageMap::entry(uint32_t number, PreviewImage& out) {
    std::lock_guard hold(imageMutex);
    const auto it = images.find(number);
    if (it == images.end()) return false;
    out = it->second;
    return true;
}

void PreviewImageMap::updateTextures(uint32_t dt, bool gl3) {
    // Called before the entry lock is taken, to keep the order of request lock, then entry lock.
    addRequested();
    std::lock_guard hold(imageMutex);
    for (auto& [number, e] : images) {
        // live still holds the last refresh's result here, so idle time starts counting one
        // refresh after the pictures stop.
        if (e.live) {
            e.idleMs = 0;
            e.dark = false;
        } else {
            e.idleMs += dt;
            if (e.idleMs > preview_idle_limit_ms && !e.dark) {
                e.dark = true;
                // No delete is needed: an entry that is not live can be showing only its
                // placeholder, which is kept for later.
                e.texture = 0;
            }
        }
        PreviewPicture picture;
        // Number 0 is the slot of no media server: it never has a picture.
        const bool got = number >= 1 && vis_hooks().media_live_image && vis_hooks().media_live_image(number - 1, picture);
        // A picture whose bytes do not cover its size is none: nothing is read past its end.
        const uint64_t needed = uint64_t(picture.width) * picture.height * 4;
        const bool whole = got && picture.width && picture.height && picture.bytes.size() >= needed;
        const uint8_t* bytes = whole ? picture.bytes.data() : nullptr;
        // Without a picture the size is not used for uploading, but it must be non-zero to get
        // past the size check in uploadImage.
        const uint32_t width = whole ? picture.width : 500, height = whole ? picture.height : 500;
        if (gl3)
            uploadImageGL3(number, bytes, width, height);
        else
            uploadImageGL2(number, bytes, width, height);
    }
}

void PreviewImageMap::uploadImage(uint32_t number, const uint8_t* bytes, uint32_t width, uint32_t height, bool gl3) {
    std::lock_guard hold(imageMutex);
    const auto it = images.find(number);
    if (it == images.end()) {
        log_printf_plain("Media Preview -  Media Server data not found:%i", int(number));
        return;
    }
    if (width == 0 || height == 0) {
        log_printf_plain("Media Preview -  Media Server %i master bitmap has size (%i, %i)", int(number), int(width),
                         int(height));
        return;
    }
    PreviewImage& e = it->second;
    QOpenGLFunctions* gl = current_gl();
    if (!bytes) {
        e.live = false;
        // Made once and kept while live pictures come and go, which is why each delete of
        // e.texture first checks that it is not the placeholder.
        if (!e.placeholderTexture) {
            if (gl3)
                makePlaceholderGL3(number);
            else
                makePlaceholderGL2(number);
        }
        // A new entry starts dark, so it shows nothing rather than a placeholder until its first
        // picture has come.
        if (!e.dark) {
            if (gl && e.texture && e.texture != e.placeholderTexture) gl->glDeleteTextures(1, &e.texture);
            e.texture = e.placeholderTexture;
        } else {
            e.texture = 0;
        }
        return;
    }
    if (!e.live) {
        // The first picture after none: the next refresh uploads.
        if (gl && e.texture && e.texture != e.placeholderTexture) gl->glDeleteTextures(1, &e.texture);
        e.texture = 0;
        e.live = true;
        return;
    }
    if (!gl) return;
    // Storage is allocated anew only when the size changes or the entry has no texture of its own;
    // later pictures of the same size just refill it.
    if (int32_t(width) != e.width || int32_t(height) != e.height || !e.texture ||
        e.texture == e.placeholderTexture) {
        e.width = int32_t(width);
        e.height = int32_t(height);
        if (e.texture && e.texture != e.placeholderTexture) gl->glDeleteTextures(1, &e.texture);
        e.texture = new_linear_texture(*gl);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(width), GLsizei(height), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    gl->glBindTexture(GL_TEXTURE_2D, e.texture);
    // RGBA rows are multiples of four bytes, so this alignment adds no padding at any width.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void PreviewImageMap::makePlaceholder(uint32_t number) {
    std::lock_guard hold(imageMutex);
    const auto it = images.find(number);
    if (it != images.end()) makePlaceholderLocked(number, it->second);
}

// The caller holds imageMutex, and e must be an entry of the map.
void PreviewImageMap::makePlaceholderLocked(uint32_t number, PreviewImage& e) {
    QImage image(textureWidth, textureHeight, QImage::Format_ARGB32);
    {
        QPainter p(&image);
        // Flipped, so the rows run bottom up as GL reads them.
        p.translate(0, image.height());
        p.scale(1, -1);
        p.fillRect(image.rect(), Qt::black);
        QFont font = p.font();
        font.setPixelSize(std::max(1, image.height() / 5));
        p.setFont(font);
        p.setPen(QPen(Qt::white, 5));
        p.drawRect(image.rect());
        p.drawText(image.rect(), Qt::AlignCenter, QString("Media Server %1").arg(number));
    }
    // This format stores bytes in R, G, B, A order on every platform, matching the GL_RGBA upload
    // below.
    e.image = image.convertToFormat(QImage::Format_RGBA8888);
    QOpenGLFunctions* gl = current_gl();
    if (!gl) return;
    e.placeholderTexture = new_linear_texture(*gl);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, format, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     e.image.constBits());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs the context current for the textures to be deleted. The placeholder is skipped in the
// first delete, so a name held in both fields is deleted once.
void PreviewImageMap::releaseTextures() {
    std::lock_guard hold(imageMutex);
    QOpenGLFunctions* gl = current_gl();
    for (auto& [number, e] : images) {
        if (gl && e.texture && e.texture != e.placeholderTexture) gl->glDeleteTextures(1, &e.texture);
        if (gl && e.placeholderTexture) gl->glDeleteTextures(1, &e.placeholderTexture);
        e.texture = e.placeholderTexture = 0;
    }
    images.clear();
}

}  // namespace Vis

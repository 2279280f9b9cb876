#include "vis/media_live_pictures.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QImage>

#include "console/media/media_servers.h"
#include "vis/preview_images.h"

namespace {

// A media server's live picture for the forms that show it, asked from the render thread. The
// media-server code runs on the GUI thread alone: the ask is handed there (one at a time per
// server), which copies the latest picture, rows bottom first as GL reads them; the render thread
// takes only the finished copy, with its byte count.
struct PreviewSource {
    std::mutex lock;
    QImage picture;
    std::atomic<bool> asked{false};
};
PreviewSource preview_sources[media_server_entries];

void refresh_preview_source(uint32_t server) {
    PreviewSource& source = preview_sources[server];
    QImage picture = media_server_live_image(int(server), 0xffff, 3);
    if (!picture.isNull()) picture = picture.convertToFormat(QImage::Format_RGBA8888).mirrored();
    {
        std::lock_guard<std::mutex> hold(source.lock);
        source.picture = picture;
    }
    source.asked.store(false);
}

}  // namespace

bool vis_media_live_picture(uint32_t server, Vis::PreviewPicture& out) {
    if (server >= uint32_t(media_server_entries)) return false;
    PreviewSource& source = preview_sources[server];
    if (QCoreApplication* app = QCoreApplication::instance(); app && !source.asked.exchange(true))
        QMetaObject::invokeMethod(app, [server] { refresh_preview_source(server); }, Qt::QueuedConnection);
    QImage rgba;
    {
        std::lock_guard<std::mutex> hold(source.lock);
        rgba = source.picture;
    }
    if (rgba.isNull()) return false;
    out.width = uint32_t(rgba.width());
    out.height = uint32_t(rgba.height());
    out.bytes.assign(rgba.constBits(), rgba.constBits() + rgba.sizeInBytes());
    return true;
}



#include "console/media/generic_share_link.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"

namespace {

constexpr uint32_t retry_ticks = 333;   // 10 s
// A thumbnail is a small picture: a larger file on the share is not one, and is not read.
constexpr qint64 largest_thumbnail = 4 * 1024 * 1024;
uint32_t failed_stamp[media_server_entries] = {};

// The file a path relative to the share root names, when it stays inside the root; else "".
QString inside_share(const QString& root, const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains('\\')) return {};
    const QString canonical_root = QFileInfo(root).canonicalFilePath();
    const QString path = QFileInfo(root + "/" + relative).canonicalFilePath();
    if (canonical_root.isEmpty() || path.isEmpty() || !path.startsWith(canonical_root + "/")) return {};
    return path;
}

// The media path's extension when it is a plain one (".jpeg" when it has none).
QString extension_of(const QString& path) {
    const int dot = path.lastIndexOf('.');
    if (dot < 0 || dot < path.lastIndexOf('/')) return ".jpeg";
    const QString ext = path.mid(dot);
    if (ext.size() < 2 || ext.size() > 6) return ".jpeg";
    for (int i = 1; i < ext.size(); ++i)
        if (!ext[i].isLetterOrNumber()) return ".jpeg";
    return ext;
}

}  // namespace

void generic_reset_all() {
    for (uint32_t& s : failed_stamp) s = 0;
}

int generic_fetch_media(int server) {
    if (server < 0 || server >= media_server_entries) return 0;
    const uint32_t now = current_engine_tick();
    if (failed_stamp[server] && now < failed_stamp[server] + retry_ticks) return 0;
    const MediaServerConfig c = media_server_config(server);
    if (!c.share_path[0]) {
        media_status_message(server, "No share folder set");
        return 0;
    }
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    const QString root = QString::fromUtf8(c.share_path);
    const QString list = inside_share(root, QString::fromUtf8(c.list_path[0] ? c.list_path : "media/media.csv"));
    QFile file(list);
    if (list.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        failed_stamp[server] = now | 1;
        media_status_message(server, "Could not open the media list on the share");
        return 0;
    }
    failed_stamp[server] = 0;
    const int bank_state = media_server_table[server].bank_state;
    std::string text;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(501).trimmed();
        int bank = -1, item = -1;
        char media[501] = "";
        if (std::sscanf(line.constData(), "%i,%i,%500[^,]", &bank, &item, media) != 3 || bank < 0 || bank > 255 || item < 0 ||
            item > 255 || !media[0])
            continue;
        const QString media_path = QString::fromUtf8(media).trimmed();
        const QByteArray name = (QString::asprintf("thumb%i_%i", bank, item) + extension_of(media_path)).toUtf8();
        if (bank == bank_state) {
            media_thread_progress();
            const QString source = inside_share(root, media_path);
            QFile from(source);
            if (!source.isEmpty() && from.open(QIODevice::ReadOnly)) {
                if (from.size() > largest_thumbnail) {
                    log_printf("Media share thumbnail %s is too large (%lld bytes), not copied\n", media, from.size());
                } else {
                    const QByteArray bytes = from.read(largest_thumbnail);
                    write_media_file(folder, name.constData(), bytes.constData(), size_t(bytes.size()));
                }
            }
        }
        char row[80];
        std::snprintf(row, sizeof row, "%i,%i,%s,\n", bank, item, name.constData());
        text += row;
    }
    return write_media_index(folder, text) ? 1 : 0;
}

/*
 * Finds a media server's thumbnails and list files in the folder where its share is mounted, and
 * reads them from there. Both share_copy and open_share_list turn a given name into a path through
 * share_file, which refuses whatever resolves outside the root. A list that fails to open stamps
 * its server in failed_stamp, and open_share_list then turns further attempts away until the wait
 * is over or the stamp is cleared.
 */
#include "console/media/share_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"

namespace {

constexpr uint32_t retry_ticks = 333;   // 10 s
// A thumbnail is a small picture: a larger file on the share is not one, and is not read.
constexpr qint64 largest_thumbnail = 4 * 1024 * 1024;
// Engine tick by server index; 0 means that no failed list open is pending.
uint32_t failed_stamp[media_server_entries] = {};

bool valid(int server) { return server >= 0 && server < media_server_entries; }

}  // namespace

QString share_file(const QString& root, const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains('\\')) return {};
    const QString canonical_root = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath resolves links and ".." and is empty for a file that does not exist, so
    // the test below compares real locations. The added slash keeps /mnt/share2/a from passing as
    // a file inside /mnt/share.
    const QString path = QFileInfo(root + "/" + relative).canonicalFilePath();
    if (canonical_root.isEmpty() || path.isEmpty() || !path.startsWith(canonical_root + "/")) return {};
    return path;
}

QString share_extension(const QString& path) {
    const int dot = path.lastIndexOf('.');
    if (dot < 0 || dot < path.lastIndexOf('/') || dot < path.lastIndexOf('\\')) return ".jpeg";
    const QString ext = path.mid(dot);
    if (ext.size() < 2 || ext.size() > 6) return ".jpeg";
    for (int i = 1; i < ext.size(); ++i)
        if (!ext[i].isLetterOrNumber()) return ".jpeg";
    return ext;
}

int share_copy(int server, const QString& media_path, const QString& folder, const char* name) {
    if (!valid(server)) return 0;
    QString root = QString::fromUtf8(media_server_config(server).share_path);
    if (root.isEmpty()) return 0;
    QString path = media_path;
    if (path.startsWith("C:", Qt::CaseInsensitive)) {
        path.remove(0, 2);
    } else if (path.startsWith("D:", Qt::CaseInsensitive)) {
        path.remove(0, 2);
        // The last letter of the root is swapped: with the root /mnt/C, D:\clips\a.jpg is looked
        // up as clips/a.jpg under /mnt/D.
        root.chop(1);
        root += 'D';
    }
    path.replace('\\', '/');
    while (path.startsWith('/')) path.remove(0, 1);
    const QString source = share_file(root, path);
    QFile from(source);
    if (source.isEmpty() || !from.open(QIODevice::ReadOnly)) return 0;
    if (from.size() > largest_thumbnail) {
        log_printf("Media share thumbnail %s is too large (%lld bytes), not copied", media_path.toUtf8().constData(), from.size());
        return 0;
    }
    const QByteArray bytes = from.read(largest_thumbnail);
    return write_media_file(folder, name, bytes.constData(), size_t(bytes.size())) ? 1 : 0;
}

bool share_retry_waiting(int server) {
    return valid(server) && failed_stamp[server] && current_engine_tick() < failed_stamp[server] + retry_ticks;
}

void share_failed(int server) {
    // The low bit keeps a failure at tick 0 from reading as none. A failure at tick 600 is stored
    // as 601 and its wait ends at tick 934.
    if (valid(server)) failed_stamp[server] = current_engine_tick() | 1;
}

void share_opened(int server) {
    if (valid(server)) failed_stamp[server] = 0;
}

void share_reset_all() {
    for (uint32_t& s : failed_stamp) s = 0;
}

bool open_share_list(int server, const char* default_list, const char* failure_text, QFile& file, QString* folder) {
    if (share_retry_waiting(server)) return false;
    const MediaServerConfig c = media_server_config(server);
    if (!c.share_path[0]) {
        media_status_message(server, "No share folder set");
        return false;
    }
    if (!media_server_snapshot_thumb_folder(server, folder)) return false;
    QDir().mkpath(*folder);
    const QString root = QString::fromUtf8(c.share_path);
    const QString list = share_file(root, QString::fromUtf8(c.list_path[0] ? c.list_path : default_list));
    file.setFileName(list);
    // A name refused by share_file gives an empty path and starts the wait just as a failed open
    // does.
    if (list.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        share_failed(server);
        if (failure_text) media_status_message(server, failure_text);
        return false;
    }
    share_opened(server);
    return true;
}

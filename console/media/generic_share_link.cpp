/*
 * Reads the media list on a server's share line by line and writes an index row for each usable
 * entry. Media files are copied as thumbnails just for the bank that bank_state names.
 */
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
#include "console/media/share_files.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"


void generic_reset_all() { share_reset_all(); }

int generic_fetch_media(int server) {
    if (server < 0 || server >= media_server_entries) return 0;
    QFile file;
    QString folder;
    if (!open_share_list(server, "media/media.csv", nullptr, file, &folder)) return 0;
    const int bank_state = media_server_table[server].bank_state;
    std::string text;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(501).trimmed();
        int bank = -1, item = -1;
        char media[501] = "";
        // The first three fields must be present and in range; a name after the media path is not
        // read. Other lines, such as a heading, are skipped.
        if (std::sscanf(line.constData(), "%i,%i,%500[^,]", &bank, &item, media) != 3 || bank < 0 || bank > 255 || item < 0 ||
            item > 255 || !media[0])
            continue;
        const QString media_path = QString::fromUtf8(media).trimmed();
        const QByteArray name = (QString::asprintf("thumb%i_%i", bank, item) + share_extension(media_path)).toUtf8();
        if (bank == bank_state) {
            media_thread_progress();
            share_copy(server, media_path, folder, name.constData());
        }
        // The row is written for other banks too, and whether or not a copy worked, so the index
        // covers the whole list.
        char row[80];
        std::snprintf(row, sizeof row, "%i,%i,%s,\n", bank, item, name.constData());
        text += row;
    }
    return write_media_index(folder, text) ? 1 : 0;
}

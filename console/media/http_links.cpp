#include "console/media/http_links.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "console/media/media_index.h"
#include "console/media/media_list_formats.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"

namespace {

constexpr int transfer_timeout_ms = 3000;
constexpr qint64 body_cap = 4 << 20;
constexpr uint16_t catalyst_port = 8080, mbox_port = 80;

QNetworkAccessManager& manager() {
    thread_local std::unique_ptr<QNetworkAccessManager> m;
    if (!m) m = std::make_unique<QNetworkAccessManager>();
    return *m;
}

std::vector<MediaListEntry> read_list(const QByteArray& text, bool (*reader)(const std::string&, MediaListEntry*)) {
    std::vector<MediaListEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        MediaListEntry e;
        if (reader(line.left(500).toStdString(), &e)) entries.push_back(std::move(e));
    }
    return entries;
}

using ThumbnailPath = QString (*)(const MediaListEntry&);

// The list's index, then the thumbnails of the bank state's folder (all folders for -2); kind
// names the server in the thumbnail log lines ("Cat " for a Catalyst).
// got_list is logged once the list came; write_failed (when set) is the status message for a
// thumbnail that came but could not be stored. needs are what the server's answers must meet;
// late (when set) reports a thumbnail that did not complete in time (target, length, bytes).
int fetch_listed_media(int server, uint16_t port, const QString& list_path, const char* list_file,
                       bool (*reader)(const std::string&, MediaListEntry*), ThumbnailPath thumbnail_path,
                       const char* no_list, const char* kind, const char* got_list, const char* write_failed,
                       const HttpNeeds& needs = {}, const char* late = nullptr) {
    MediaServerEntry& e = media_server_table[server];
    const uint32_t address = media_server_config(server).address;
    QString folder;
    if (!address || !media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    QByteArray list;
    if (!http_get(address, port, list_path, &list, needs)) {
        e.link_status = link_closed;
        media_status_message(server, no_list);
        return 0;
    }
    e.link_status = link_connected;
    if (got_list) log_printf("%s", got_list);
    write_media_file(folder, list_file, list.constData(), size_t(list.size()));
    const std::vector<MediaListEntry> entries = read_list(list, reader);
    if (!write_media_index(folder, media_list_index(entries.data(), entries.size()))) {
        media_status_message(server, "Could not write index file");
        return 0;
    }
    const int16_t bank = e.bank_state;
    for (const MediaListEntry& m : entries) {
        if (media_thread_aborting()) return 0;
        if (bank != -2 && m.folder != bank) continue;
        e.current_thumbnail = uint32_t(m.folder) * 256 + uint32_t(m.file);
        media_thumb_status(server);
        media_thread_progress();
        QByteArray picture;
        char name[40];
        std::snprintf(name, sizeof name, "thumb%d_%d.jpg", m.folder, m.file);
        // A picture that could not be stored is no thumbnail received: the previous one stays.
        HttpProgress progress;
        const bool got = http_get(address, port, thumbnail_path(m), &picture, needs, &progress);
        if (!got && progress.late && late) {
            char text[300];
            std::snprintf(text, sizeof text, late, qPrintable(folder + "/" + name), int(progress.length), int(progress.received));
            media_status_message(server, text);
        }
        if (got && write_media_file(folder, name, picture.constData(), size_t(picture.size()))) {
            if (kind[0]) log_printf("Received %sthumb %d %d", kind, m.folder, m.file);
        } else if (got) {
            if (write_failed) media_status_message(server, write_failed);
            log_printf("Failed to get %sthumb %d %d", kind, m.folder, m.file);
        } else {
            log_printf("Failed to get %sthumb %d %d", kind, m.folder, m.file);
        }
    }
    e.bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return 1;
}

QString catalyst_image(const MediaListEntry& m) { return QString::asprintf("/catws/Images/%03i_%03i.jpg", m.folder, m.file); }
QString mbox_image(const MediaListEntry& m) { return "/Mbox/" + QString::fromStdString(m.thumb); }

}  // namespace

bool http_get(uint32_t address, uint16_t port, const QString& path, QByteArray* body, const HttpNeeds& needs,
              HttpProgress* progress) {
    HttpProgress local;
    HttpProgress& p = progress ? *progress : local;
    p = HttpProgress{};
    char dotted[20];
    QUrl url;
    url.setScheme("http");
    url.setHost(QString::fromLatin1(format_ipv4(address, dotted, sizeof dotted)));
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setTransferTimeout(transfer_timeout_ms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager().get(request));
    QEventLoop loop;
    QTimer watch;   // a reset of the media thread ends the wait at once
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (media_thread_aborting()) reply->abort();
    });
    watch.start(50);
    bool too_long = false;
    // The time to complete runs from the answer's first bytes.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        if (reply->isFinished()) return;
        p.late = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        p.length = length.isValid() ? length.toLongLong() : -1;
        if (needs.complete_ms > 0 && !deadline.isActive() && !p.late) deadline.start(needs.complete_ms);
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        p.received = received;
        if (received > body_cap) {
            too_long = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (too_long || p.late || reply->error() != QNetworkReply::NoError || status != 200) return false;
    if (needs.length && p.length < 0) return false;
    *body = reply->readAll();
    p.received = body->size();
    return body->size() <= body_cap;
}

namespace {

bool catalyst_reachable(uint32_t address) {
    int s = create_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const bool ok = s && connect_ipv4(s, address, catalyst_port, 2000) == 0;
    close_socket(s);
    return ok;
}

// A Catalyst without a file list (version 1): its images are probed folder by folder. Looking at
// every folder, one in which none of the first six images answers is taken to be empty; one bank
// is tried whole. The index is then made from the images that came.
int catalyst_probe_media(int server) {
    MediaServerEntry& e = media_server_table[server];
    const uint32_t address = media_server_config(server).address;
    QString folder;
    if (!address || !media_server_snapshot_thumb_folder(server, &folder)) return 0;
    if (!catalyst_reachable(address)) {
        e.link_status = link_closed;
        return 0;
    }
    e.link_status = link_connected;
    QDir().mkpath(folder);
    const int16_t bank = e.bank_state;
    const bool every_folder = bank == -2;
    const int first = every_folder ? 0 : bank, last = every_folder ? 254 : bank;
    for (int f = first; f >= 0 && f <= last && f <= 254; ++f) {
        bool found = false;
        for (int j = 0; j <= 254; ++j) {
            if (media_thread_aborting()) return 0;
            e.current_thumbnail = uint32_t(f) * 256 + uint32_t(j);
            media_thumb_status(server);
            media_thread_progress();
            QByteArray picture;
            MediaListEntry m;
            m.folder = f;
            m.file = j;
            if (http_get(address, catalyst_port, catalyst_image(m), &picture)) {
                char name[40];
                std::snprintf(name, sizeof name, "thumb%d_%d.jpg", f, j);
                // The server has the image, so probing goes on, but one not stored is not received.
                if (write_media_file(folder, name, picture.constData(), size_t(picture.size())))
                    log_printf("Received Cat thumb %d %d", f, j);
                else
                    log_printf("Failed to get Cat thumb %d %d", f, j);
                found = true;
            } else if (every_folder && !found && j >= 5) {
                break;
            }
        }
        // A server gone in the middle ends the pass instead of timing out image by image.
        if (!found && !catalyst_reachable(address)) {
            e.link_status = link_closed;
            break;
        }
    }
    index_from_thumbnail_files(folder);
    e.bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return e.link_status == link_connected ? 1 : 0;
}

}  // namespace

int catalyst_fetch_media(int server) {
    if (media_server_config(server).version == 1) {
        const int ok = catalyst_probe_media(server);
        if (!ok && (media_server_table[server].requests & media_flag_operator_fetch))
            post_command_line_message("Cannot connect to Catalyst", true);
        return ok;
    }
    const int ok = fetch_listed_media(server, catalyst_port, "/catws/files.html", "files.html", &read_catalyst_list_line,
                                      &catalyst_image, "Cannot connect to Catalyst", "Cat ", nullptr, nullptr);
    if (!ok && (media_server_table[server].requests & media_flag_operator_fetch))
        post_command_line_message("Cannot connect to Catalyst", true);
    return ok;
}

int mbox_fetch_media(int server) {
    // Every answer names its length; a thumbnail must come whole within 20 engine ticks of its first bytes.
    HttpNeeds needs;
    needs.length = true;
    needs.complete_ms = 600;
    return fetch_listed_media(server, mbox_port, "/Mbox/MbE_Media_List.txt", "MbE_Media_List.txt", &read_mbox_list_line,
                              &mbox_image, "MBOX : Could not get index file", "", "MBOX : Got index file", "MBOX Write failed",
                              needs, "MBOX Failed %s : len %i : got %i");
}

/*
 * Expands a delivered icon pack into one file per icon and remembers by a marker file that this
 * was done. expand_icon_library picks the pack, icon_pack_needs_expanding compares its file time
 * with the marker's, and unpack_icon_pack writes the icons and then renews the marker. The file
 * times are the only state kept between runs, so whatever changes the marker's time decides
 * whether the next call expands again.
 */
#include "core/files/icon_pack.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include "core/files/extras_archive.h"
#include "core/services/file_access.h"
#include "core/files/icon_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"

namespace {

// A dot counts only behind the last slash or backslash: /a.b/icons stays whole, while
// /a.b/icons2.all becomes /a.b/icons2.
std::string without_extension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

std::string marker_of(const char* pack) { return without_extension(pack) + ".exp2"; }

std::string in_folder(const char* folder, const std::string& name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// The version is only checked here; the entries are read the same way for each accepted value.
bool accepted_version(quint8 v) { return v == 1 || v == 2 || v == 3 || v == 0x38 || v == 0x56 || v == 0x82; }

// WriteOnly would empty an existing file, so it serves only to create a missing one. Opening an
// existing file does not renew its time, hence the explicit setFileTime, which needs the file
// open.
void touch(const std::string& path) {
    QFile marker(QString::fromStdString(path));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly)) marker.close();
    if (marker.open(QIODevice::ReadWrite)) {
        marker.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        marker.close();
    }
}

}  // namespace

bool icon_pack_needs_expanding(const char* pack) {
    const QFileInfo p(QString::fromUtf8(pack ? pack : ""));
    if (!pack || !p.exists()) {
        log_printf("Could not find %s", pack ? pack : "");
        return false;
    }
    const std::string marker = marker_of(pack);
    const QFileInfo m(QString::fromStdString(marker));
    if (!m.exists()) {
        log_printf("Could not find %s", marker.c_str());
        return true;
    }
    log_printf("%s last expand time %s", marker.c_str(), m.lastModified().toString().toUtf8().constData());
    // Equal times count as outdated: a pack and a marker both of 10:00 expand again, a marker of
    // 10:01 does not.
    return !(p.lastModified() < m.lastModified());
}

int unpack_icon_pack(const char* pack, const char* folder) {
    post_command_line_message("Expanding icons...", false);
    QFile file(QString::fromUtf8(pack));
    if (!file.open(QIODevice::ReadOnly)) {
        post_command_line_message(("Could not open " + std::string(pack)).c_str(), true);
        return -1;
    }
    QDataStream in(&file);
    quint8 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || !accepted_version(version)) {
        post_command_line_message("Can not read icons2.all", true);
        return -1;
    }
    // Set before the first string is read, since its layout may depend on the stream version. The
    // single version byte before it does not.
    in.setVersion(icon_stream_version);
    QString count_text;
    in >> count_text;
    bool number = false;
    // The count is stored as text. If it is not a number, no entry is read, yet the marker is
    // still renewed below.
    const int count = count_text.toInt(&number);
    int written = 0;
    for (int i = 0; number && i < count; ++i) {
        if (in.atEnd()) {
            log_printf("%s: Unexpected EOF", pack);
            break;
        }
        QString name;
        QByteArray data;
        in >> name >> data;
        // Tested after both reads, so an entry cut off in its middle is not written. The icons
        // before it stay.
        if (in.status() != QDataStream::Ok) {
            log_printf("%s: Unexpected EOF", pack);
            break;
        }
        const std::string plain = name.toStdString();
        // A NUL would cut the name the file system sees short of its ".mc2", past every check; a
        // name that starts with its dot has no stem, and would become the hidden ".mc2".
        const char* why = plain.find('\0') != std::string::npos ? "holds a NUL"
                          : plain.empty() || plain[0] == '.' ? "no icon name"
                                                             : refused_icon_file_name(plain.c_str());
        if (why) {
            log_printf("Skipped icon %s (%s) in %s", plain.c_str(), why, pack);
            continue;
        }
        // The entry's own extension is dropped: icon0000002a.mc2 gives the base icon0000002a in
        // the folder. Text files of the same base are removed, so they do not stay beside the new
        // icon.
        const std::string base = without_extension(in_folder(folder, plain));
        remove_utf8((base + ".mic").c_str());
        remove_utf8((base + ".mic2").c_str());
        const std::string target = base + ".mc2";
        // A new file in place of whatever was there, so a planted link is never written through.
        remove_utf8(target.c_str());
        // The x asks for a file that does not exist yet, so if the removal did not work the open
        // fails and this icon is passed over.
        FILE* out = fopen_utf8(target.c_str(), "wbx");
        if (!out) {
            log_printf("Could not open %s", target.c_str());
            continue;
        }
        const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), out) == size_t(data.size());
        // The close comes first in the test so that it runs even after a short write. Buffered
        // bytes may reach the disk only then, so an icon counts as written when both succeed.
        if (std::fclose(out) == 0 && ok) ++written;
        else log_printf("Could not open %s", target.c_str());
        if (i % 3 != 0) post_command_line_message(("Unpacking icons: " + std::to_string(i)).c_str(), false);
    }
    post_command_line_message("Icons expanded.", false);
    // Renewed after the icons are out, also when the pack ended early or entries were skipped, so
    // the same pack is not expanded again on the next call.
    touch(marker_of(pack));
    remove_utf8((without_extension(pack) + ".exp").c_str());
    return written;
}

bool expand_icon_pack(const char* pack, const char* folder) {
    if (!icon_pack_needs_expanding(pack)) return false;
    unpack_icon_pack(pack, folder);
    return true;
}

bool expand_icon_library(const char* folder) {
    const std::string pack = in_folder(folder, "icons2.all");
    // The mere presence of icons2.all decides: the older pack is then not looked at, even when
    // nothing needs expanding.
    if (!QFileInfo::exists(QString::fromStdString(pack))) return expand_icon_text_pack(folder);
    const bool expanded = expand_icon_pack(pack.c_str(), folder);
    remove_utf8(in_folder(folder, "icons.exp").c_str());
    remove_utf8(in_folder(folder, "icons2.exp").c_str());
    return expanded;
}

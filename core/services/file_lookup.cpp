/*
 * Tries the path as it stands first and searches its folder for a differently cased name only when
 * that fails.
 */
#include "core/services/file_lookup.h"

#include "core/services/file_access.h"

#include <QFileInfo>

#include <cstdio>

bool file_or_resource_exists(const QString& path) { return path.startsWith(":/") || QFileInfo::exists(path); }

bool find_file_ignoring_case(QString& path) {
    if (file_or_resource_exists(path)) return true;
    const QByteArray utf8 = path.toUtf8();
    // The search works in a buffer of this size and would cut a longer path.
    if (utf8.size() >= path_buffer_size) return false;
    char found[path_buffer_size];
    if (!find_file_ignoring_case(found, utf8.constData()) || !QFileInfo(QString::fromUtf8(found)).isFile()) return false;
    path = QString::fromUtf8(found);
    return true;
}

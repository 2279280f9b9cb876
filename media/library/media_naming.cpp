/*
 * Translates between library and element numbers and the folder, media and thumbnail names that
 * carry them, and scans the media root by the same rules. Parsing reads the digits at the front of
 * a name and falls back to 0 when they give no number. The folder scan settles range and
 * duplicates first, and the file scan builds on its result. No result is kept between calls.
 */
#include "media/library/media_naming.h"

#include "core/services/data_paths.h"
#include "media/src/file_utils.h"

#include <QMap>
#include <QRegularExpression>

QString number3(unsigned number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

unsigned dir_number(const QDir& dir) {
    static const QRegularExpression digits(QStringLiteral("^(\\d+)"));
    const QRegularExpressionMatch m = digits.match(dir.dirName());
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const unsigned n = m.captured(1).toUInt(&ok);
    return ok ? n : 0;
}

unsigned library_number(const QString& filePath) { return dir_number(QDir(parent_folder_name(filePath))); }

// "003_intro.mov" gives 3 and "intro.mov"; "intro.mov" and "003_" both fail. Either pointer may be
// null, and a failure still writes 0 and an empty string, which element_number and element_name
// pass on without checking the result.
bool split_media_name(const QString& fileName, unsigned* number, QString* rest) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)_(.+)"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    bool ok = m.hasMatch();
    const unsigned n = ok ? m.captured(1).toUInt(&ok) : 0;
    if (number) *number = ok ? n : 0;
    if (rest) *rest = ok ? m.captured(2) : QString();
    return ok;
}

unsigned element_number(const QString& fileName) {
    unsigned n = 0;
    split_media_name(fileName, &n, nullptr);
    return n;
}

QString element_name(const QString& fileName) {
    QString rest;
    split_media_name(fileName, nullptr, &rest);
    return rest;
}

// Library 10, element 3 gives "thumb_010_003.jpg". number3 pads but does not cut, so 1000 keeps
// its four digits.
QString thumb_file_name(unsigned library, unsigned element) {
    return QStringLiteral("%1_%2_%3.%4").arg(QStringLiteral("thumb"), number3(library), number3(element), QStringLiteral("jpg"));
}

QString data_file_path(const char* folder, const char* name) {
    return path_join3(QString::fromUtf8(data_path_utf8("")), QString::fromUtf8(folder), QString::fromUtf8(name));
}

QString media_index_path(const char* name) { return data_file_path("show/media", name); }
QString media_root_path() { return data_path(QStringLiteral("show/media")); }
QString thumbs_folder_path() { return data_path(QStringLiteral("thumbs/local")); }

bool is_placeholder_thumb(const QString& thumbPath) {
    return thumbPath.endsWith(QLatin1String("thumb_txt.jpg")) || thumbPath.endsWith(QLatin1String("thumb_audio.jpg"));
}

QList<QFileInfo> library_folders(const QDir& mediaRoot) {
    static const QRegularExpression pattern(QStringLiteral("show/media/(\\d+)"));
    // Keyed by number, so "010" and "010_Concert" compete for one place, and values() comes out in
    // ascending order.
    QMap<unsigned, QFileInfo> byNumber;
    for (const QFileInfo& folder : list_subfolders(mediaRoot)) {
        const QRegularExpressionMatch m = pattern.match(folder.absoluteFilePath());
        if (!m.hasMatch()) continue;
        bool ok = false;
        const unsigned n = m.captured(1).toUInt(&ok);
        if (!ok || n == 0 || n > 255) continue;
        const auto known = byNumber.find(n);
        if (known == byNumber.end()) byNumber.insert(n, folder);
        else if (file_newest_time(folder) > file_newest_time(*known)) *known = folder;
    }
    return byNumber.values();
}

QList<QFileInfo> media_file_list() {
    // Accepts a file directly inside a numbered folder whose own name is digits, an underscore and
    // at least one more character.
    static const QRegularExpression pattern(QStringLiteral("show/media/\\d+[^/]*/\\d+_.+$"));
    QList<QFileInfo> files = list_files_in_folders(library_folders(QDir(media_root_path())));
    // Runs from the back because removeAt shifts the later entries, which have been checked by
    // then.
    for (int i = files.size() - 1; i >= 0; --i)
        if (!pattern.match(files[i].absoluteFilePath()).hasMatch()) files.removeAt(i);
    return files;
}

// Characters are replaced one for one, so the length stays the same; "a,b" and "a/b" both become
// "a_b".
QString index_safe_name(const QString& name) {
    QString safe = name;
    for (QChar& c : safe)
        if (c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('_');
    return safe;
}

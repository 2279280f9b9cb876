/*
 * Small helpers for the media jobs: building and checking paths, making folders, listing, copying
 * and moving files, and turning values into text and back. The path functions only compute
 * strings, while those that copy or move a file first make its target folder through make_dir()
 * and give up if that fails. Failure is reported by the return value, as false or an empty string,
 * not by an exception.
 */
#include "media/src/file_utils.h"
#include "core/platform/utf8_cut.h"

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "media/src/media_log.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegExp>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utime.h>

// An absolute name replaces dir altogether, so names from outside belong in path_join_name().
QString path_join(const QString& dir, const QString& name) { return QFileInfo(QDir(dir), name).filePath(); }

QString path_join3(const QString& a, const QString& b, const QString& c) { return path_join(a, path_join(b, c)); }

QString path_join4(const QString& a, const QString& b, const QString& c, const QString& d) {
    return path_join(a, path_join(b, path_join(c, d)));
}

// The loop has to come first: a null character in the name would end the C string early, and
// is_plain_file_name() would judge only the part before it.
bool is_safe_file_name(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == '\\') return false;
    return is_plain_file_name(name.toUtf8().constData());
}

// A refused name gives an empty string, which the caller must check before using it as a path.
QString path_join_name(const QString& dir, const QString& name) {
    return is_safe_file_name(name) ? path_join(dir, name) : QString();
}

// For "/a/b/c.mov" this is "b".
QString parent_folder_name(const QString& path) { return QFileInfo(QFileInfo(path).path()).fileName(); }

// Cuts at the last dot, so "clip.tar.gz" becomes "clip.tar". Text is needed on both sides of it:
// ".profile" and "clip." come back unchanged.
QString strip_file_extension(const QString& name) {
    QRegExp pattern("(.+)\\.([^.]+)$");
    return pattern.exactMatch(name) ? pattern.cap(1) : name;
}

// A name without an extension simply gains one.
void replace_file_extension(QString& name, const QString& ext) { name = strip_file_extension(name) + "." + ext; }

QString quote_if_spaced(const QString& text) {
    if (text.contains(QChar(' ')) && !text.startsWith('"')) return "\"" + text + "\"";
    return text;
}

QString spaces_to_underscores(const QString& text) {
    QString out = text;
    return out.replace(QChar(' '), QChar('_'));
}

// Through the one folder check: inside the data folder no level may be a link, so nothing the
// media jobs write (conversions, thumbnails, unpacked files) lands outside it.
bool make_dir(const QString& path) {
    return make_own_folder(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData());
}

bool make_parent_dir(const QString& filePath) { return make_dir(QFileInfo(filePath).absoluteDir().absolutePath()); }

// Stops at the first failure and leaves the folders made so far in place; an empty list succeeds.
bool make_parent_dirs(const QStringList& filePaths) {
    for (const QString& path : filePaths)
        if (!make_parent_dir(path)) return false;
    return true;
}

bool remove_dir_recursively(const QString& path) { return QDir(path).removeRecursively(); }

QList<QFileInfo> list_subfolders(const QDir& dir) {
    QDir d(dir);
    // The copy may carry its caller's name filters, which are cleared so that they cannot narrow
    // the listing.
    d.setNameFilters({});
    return d.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::NoSort);
}

QList<QFileInfo> list_folders_recursive(const QDir& dir) {
    QList<QFileInfo> out;
    // A linked folder is left out: a link to a folder above it would make the tree endless.
    for (const QFileInfo& sub : list_subfolders(dir))
        if (!sub.isSymLink()) out += list_folders_recursive(QDir(sub.absoluteFilePath()));
    // The folder itself comes after everything below it, so the list runs from the deepest level
    // upwards and ends with dir.
    out.append(QFileInfo(dir.absolutePath()));
    return out;
}

QList<QFileInfo> list_folder_files(const QFileInfo& folder) {
    return QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::NoSort);
}

QList<QFileInfo> list_files_in_folders(const QList<QFileInfo>& folders) {
    QList<QFileInfo> out;
    for (const QFileInfo& folder : folders) out += list_folder_files(folder);
    return out;
}

// Sorted by name, unlike list_folder_files(), so the order is repeatable.
QStringList list_file_paths(const QString& folder) {
    QStringList out;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) out.append(file.absoluteFilePath());
    return out;
}

// False means either that there was no file or that it could not be removed.
bool remove_file_if_exists(const QString& path) { return QFile::exists(path) && QFile::remove(path); }

bool copy_file_replace(const QString& src, const QString& dst) {
    // The folder first: a linked one is neither emptied nor written.
    if (!make_parent_dir(dst)) return false;
    // QFile::copy() refuses to overwrite, so the old file has to go first. Unlike in
    // move_file_replace(), there is a moment without any file at dst.
    if (QFile::exists(dst)) QFile::remove(dst);
    return QFile::copy(src, dst);
}

bool move_file_replace(const QString& src, const QString& dst, bool quiet) {
    if (!quiet && QFile::exists(dst) && media_log_enabled(LogCategory::W))
        media_log(LogCategory::W, "Overwriting file '%s'", dst.toUtf8().constData());
    if (!make_parent_dir(dst)) return false;
    // One rename: a reader sees the old file or the new one, never none.
    return replace_file_atomically(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData());
}

void touch_file(const QString& path) {
    QFile file(path);
    // Append mode creates a missing file without emptying an existing one. Opening alone does not
    // change the time of an existing file, which is why utime() follows.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.close();
    utime(QFile::encodeName(path).constData(), nullptr);
}

// Reads in blocks of 8192 bytes, so large media files need little memory. A file that cannot be
// opened gives the same hash as an empty one.
QString file_md5_hex(const QString& path) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.atEnd()) hash.addData(file.read(8192));
    return QString::fromLatin1(hash.result().toHex());
}

QDateTime file_newest_time(const QFileInfo& file) {
    // Not every file system records a creation time; the time of the last metadata change then
    // takes its place.
    const QDateTime created = file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime();
    return created < file.lastModified() ? file.lastModified() : created;
}

QString random_string(int n) {
    static const char alphabet[] = "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString out(n > 0 ? n : 0, QChar(' '));
    // The alphabet has 63 characters, so the remainder, 0 to 62, never reaches the closing null.
    // The characters come from std::rand() and repeat from run to run unless the program seeds it.
    for (int i = out.size() - 1; i >= 0; --i) out[i] = QChar(alphabet[std::rand() % 63]);
    return out;
}

QString random_name() { return random_string(8); }
QString random_file_name(const QString& ext) { return random_string(8) + "." + ext; }
QString random_file_path(const QString& dir, const QString& ext) { return path_join(dir, random_file_name(ext)); }

// The result is never longer than n: "abcdefgh" with 6 becomes "abc...". Below 3 there is no room
// for the dots and the text is just cut.
QString elide_text(const QString& text, int n) {
    if (text.size() <= n) return text;
    if (n < 3) return n > 0 ? text.left(n) : QString();
    return text.left(n - 3) + "...";
}

const char* bool_text(bool value) { return value ? "true" : "false"; }
const char* yes_no_text(bool value) { return value ? "yes" : "no"; }

QString& empty_qstring() {
    static QString empty;
    return empty;
}

// size counts the closing null, so at most size - 1 bytes of text fit. With a size below 1 the
// buffer is left untouched.
void qstring_to_buffer(const QString& text, char* buffer, int size) {
    if (size < 1) return;
    const QByteArray utf8 = text.toUtf8();
    // A cut never splits a character: the buffer stays valid UTF-8.
    const size_t length = utf8_cut_length(utf8.constData(), size_t(utf8.size()), size_t(size - 1));
    std::memcpy(buffer, utf8.constData(), length);
    buffer[length] = 0;
}

// The lowest byte is printed first: 0x04030201 gives 1, 2, 3 and 4 in that order.
QString ip_address_text(uint32_t address) {
    return QString("%1.%2.%3.%4").arg(address & 0xff).arg(address >> 8 & 0xff).arg(address >> 16 & 0xff).arg(address >> 24);
}

QByteArray ip_address_bytes(uint32_t address) { return ip_address_text(address).toLatin1(); }

// Steps of 1024, always with two decimals: 1536 gives "1.50 KB" and 512 gives "512.00 bytes".
QString size_text(uint32_t byteCount) {
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    float value = float(byteCount);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return QString::number(double(value), 'f', 2) + " " + units[unit];
}

// Returns metres: "25cm" gives 0.25. Failure also returns 0, so only ok tells it from a real zero.
// A mix such as 5'6" fails, because just the last unit is taken off.
float parse_length_metres(const QString& input, bool* ok) {
    QString text = input.trimmed();
    // The order matters: "mm" and "cm" also end in "m", so they must be tried before it.
    static const struct {
        const char* unit;
        float factor;
    } units[] = {{"mm", 0.001f}, {"cm", 0.01f}, {"m", 1.0f}, {"/", 0.3048f}, {"'", 0.3048f}, {"\"", 0.0254f}};
    // A number without a unit counts as millimetres.
    float factor = 0.001f;
    for (const auto& u : units) {
        if (text.endsWith(QLatin1String(u.unit))) {
            factor = u.factor;
            text.remove(QLatin1String(u.unit));
            break;
        }
    }
    bool read = false;
    const float number = text.toFloat(&read);
    if (ok) *ok = read;
    return read ? number * factor : 0.0f;
}

/*
 * Turns paths relative to the data folder into the paths to open, while that folder may be
 * switched at run time. The settings live in one state object that is replaced whole and not
 * edited: path functions take a snapshot and work on it without a lock, and the setters copy the
 * current state, change the copy and publish it. While the folder is not relocated, relative paths
 * pass through unchanged and still lead into the working folder. choose_data_dir commits the
 * pointer file before it switches the state in memory.
 */
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <atomic>

namespace {

struct DataFolderState {
    bool data_folder_relocated = false;
    QDir data_folder{QStringLiteral(".")};
    QString absolute;        // data_folder's absolute path, no trailing separator, for the hot paths
    QString show_setting;    // "Show file path"
};

// Guards the pointer below, not the object it points to, which is constant once published.
std::shared_mutex state_lock;
std::shared_ptr<const DataFolderState> state = std::make_shared<DataFolderState>();

// The returned pointer keeps its state alive even when a setter replaces it meanwhile. Take one
// snapshot per operation, so that the flag, folder and setting used together belong to the same
// state.
std::shared_ptr<const DataFolderState> snapshot() {
    std::shared_lock lock(state_lock);
    return state;
}

void replace_state(DataFolderState next) {
    auto fresh = std::make_shared<const DataFolderState>(std::move(next));
    std::unique_lock lock(state_lock);
    state = std::move(fresh);
}

// With the data folder at /d/c, "show/a" becomes "/d/c/show/a" and an empty path "/d/c". Resource
// paths (":...") are not files on disk and stay as they are, and so does a path that is already
// absolute.
QString resolve(const DataFolderState& s, const QString& rel) {
    if (!s.data_folder_relocated) return rel;
    if (rel.startsWith(':')) return rel;
    if (rel.isEmpty()) return s.absolute;
    return QDir(s.absolute).absoluteFilePath(rel);
}

QString show_folder_name(const DataFolderState& s) {
    return s.show_setting.isEmpty() ? QStringLiteral("show") : s.show_setting;
}

// Copies text into a per-thread buffer of 1000 bytes. A path that does not fit is refused (an
// empty path, which opens nothing) rather than cut into the name of some other file.
const char* into_thread_buffer(char (&buffer)[1000], const QByteArray& text) {
    // One byte is kept for the terminator: 999 bytes fit, 1000 are refused.
    if (size_t(text.size()) >= sizeof buffer) {
        qWarning("Path of %d bytes is too long and was refused: %.80s...", int(text.size()), text.constData());
        buffer[0] = 0;
        return buffer;
    }
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = 0;
    return buffer;
}

// Writes text into a 160-byte path buffer; a path that does not fit leaves the buffer as it was.
bool into_path_buffer(char* path, const QByteArray& text) {
    if (text.size() > 159) {
        qWarning("Path of %d bytes is too long for its field and was left as it was: %.80s...", int(text.size()),
                 text.constData());
        return false;
    }
    std::memcpy(path, text.constData(), size_t(text.size()));
    path[text.size()] = 0;
    return true;
}

char own_show_path[160] = "";
std::atomic<char*> show_path_buffer{own_show_path};

}  // namespace

QString data_path(const QString& rel) { return resolve(*snapshot(), rel); }

const char* data_path_utf8(const char* rel) {
    thread_local char buffer[1000];
    QString text = rel ? QString::fromUtf8(rel) : QString();
    return into_thread_buffer(buffer, resolve(*snapshot(), text).toUtf8());
}

// A path already starting with the data folder is left alone, so a second call changes nothing.
void make_data_path_in_place(char* path) {
    if (!path) return;
    auto s = snapshot();
    if (!s->data_folder_relocated) return;
    QString text = QString::fromUtf8(path);
    if (text.startsWith(s->absolute)) return;
    into_path_buffer(path, resolve(*s, text).toUtf8());
}

QByteArray data_path_from_utf8(const QByteArray& rel) {
    auto s = snapshot();
    if (!s->data_folder_relocated || rel.startsWith(':')) return rel;
    // The array may be a fixed-size field padded with NULs, which must not end up inside the path.
    int end = rel.indexOf('\0');
    QString text = QString::fromUtf8(end < 0 ? rel : rel.left(end));
    return resolve(*s, text).toUtf8();
}

void strip_data_path_in_place(char* path) {
    if (!path) return;
    auto s = snapshot();
    if (!s->data_folder_relocated) return;
    QString text = QString::fromUtf8(path);
    if (!text.startsWith(s->absolute)) return;
    QString rest = text.mid(s->absolute.size());
    // With the data folder at /d/c, "/d/c/show" becomes "show", while "/d/c/" becomes "/";
    // strip_data_path turns the latter into an empty text.
    if (rest.size() > 1 && (rest[0] == '/' || rest[0] == '\\')) rest.remove(0, 1);
    into_path_buffer(path, rest.toUtf8());
}

QString strip_data_path(const QString& path) {
    auto s = snapshot();
    if (!s->data_folder_relocated || !path.startsWith(s->absolute)) return path;
    QString rest = path.mid(s->absolute.size());
    if (!rest.isEmpty() && (rest[0] == '/' || rest[0] == '\\')) rest.remove(0, 1);
    return rest;
}

const char* show_dir_path() {
    // A separate buffer from the one in data_path_utf8, so a thread can hold both results at once.
    thread_local char buffer[1000];
    auto s = snapshot();
    return into_thread_buffer(buffer, resolve(*s, show_folder_name(*s)).toUtf8());
}

QString show_file_path(const QString& name) {
    auto s = snapshot();
    QString path = show_folder_name(*s);
    if (!name.isEmpty()) path += '/' + name;
    return resolve(*s, path);
}

const QStringList& data_dir_path_list() {
    // Initialised once: the list keeps the folder that was current at the first call.
    static const QStringList list{snapshot()->data_folder.absolutePath()};
    return list;
}

bool data_dir_is_default() { return !snapshot()->data_folder_relocated; }

// The state is copied first so that the show setting survives the switch. With an empty folder,
// absolute still receives the working folder's full path.
void set_data_folder(const QString& folder) {
    DataFolderState next = *snapshot();
    next.data_folder_relocated = !folder.isEmpty();
    next.data_folder = QDir(next.data_folder_relocated ? folder : QStringLiteral("."));
    next.absolute = next.data_folder.absolutePath();
    replace_state(std::move(next));
}

void set_show_folder_setting(const QString& folder) {
    DataFolderState next = *snapshot();
    next.show_setting = folder;
    replace_state(std::move(next));
}

QString documents_data_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Corvane/";
}

QString data_dir_pointer_file() {
    QString app_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir folder(app_data);
    // Its parents may be missing on a fresh account, so the whole path is made.
    if (!folder.exists()) QDir().mkpath(folder.absolutePath());
    // cdUp needs an existing parent, hence the creation above. The file then goes into "Corvane"
    // beside the application-data folder if that exists, else directly into the parent.
    folder.cdUp();
    if (folder.exists("Corvane")) folder.cd("Corvane");
    return folder.absoluteFilePath("data_dir");
}

bool choose_data_dir(const QString& folder) {
    const bool program_folder = folder.isEmpty() || folder == QDir::currentPath();
    // Written beside the old file and renamed over it, so a failed write leaves the old pointer.
    QSaveFile pointer(data_dir_pointer_file());
    if (!pointer.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = program_folder ? QByteArray("EXE") : folder.toUtf8();
    // A short write or failed commit returns before the state is touched, so disk and memory still
    // agree on the old folder.
    if (pointer.write(text) != text.size() || !pointer.commit()) return false;
    set_data_folder(program_folder ? QString() : folder);
    char* show_path = current_show_path_buffer();
    QString rebased = data_path(strip_data_path(QString::fromUtf8(show_path)));
    into_path_buffer(show_path, rebased.toUtf8());
    return true;
}

// An installed buffer must hold 160 bytes and stay alive while installed. Null brings back the
// built-in one, so the getter does not return null.
void set_current_show_path_buffer(char* buffer) { show_path_buffer = buffer ? buffer : own_show_path; }
char* current_show_path_buffer() { return show_path_buffer; }

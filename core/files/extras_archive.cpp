/*
 * Packs the show's icon files into an archive beside the show and unpacks them again on load. Both
 * directions work on a copy first: saving writes a temporary file that then replaces the archive,
 * and loading reads everything into a staging folder before any file is renamed into the icons
 * folder. Each member's name and type is checked before a file is created for it, and caps bound
 * what reaches the disk. One worker object, shared by save and load, keeps the archive path and
 * the change counters.
 */
#include "core/files/extras_archive.h"
#include "core/files/show_extras_worker.h"

#include <archive.h>
#include <archive_entry.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/icon_files.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

namespace {

// Serves both as the folder on disk and as the first part of member names, so saved paths pass the
// prefix check when they are unpacked.
constexpr const char* icons_folder = "icons";

void log_archive_failure(const char* step, const char* archive, struct archive* a) {
    log_printf("%s failed.  Archive:%s errno:%d %s", step, archive, archive_errno(a),
               archive_error_string(a) ? archive_error_string(a) : "");
}

void log_system_failure(const std::string& step, const char* archive, int error) {
    log_printf("%s failed.  Archive:%s errno:%d", step.c_str(), archive, error);
}

// Only the text after the last dot counts, in either case: "a.SHW" has the extension shw,
// "a.shw.mc2" does not.
bool has_extension(const char* name, const char* ext) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot + 1, ext) == 0;
}

// Names an unpacked member must never take: the show files and the status files.
bool names_show_or_status_file(const char* name) {
    return has_extension(name, "shw") || has_extension(name, "xhw") || has_extension(name, "dat");
}

// Why a member is not unpacked, or null when it may be written as folder/icons/<name>.
const char* refusal_of(struct archive_entry* entry, std::string& name) {
    const char* path = archive_entry_pathname(entry);
    if (!path || !*path) return "no name";
    if (path[0] == '/' || path[0] == '\\') return "absolute name";
    const std::string p(path);
    // A text search, not a split into path parts, so it also refuses harmless names such as
    // "icons/a../b", which contains "../".
    if (p == ".." || p.find("../") != std::string::npos || p.find("/..") != std::string::npos ||
        p.find("..\\") != std::string::npos)
        return "parent folder in the name";
    // A hard link can carry the regular file type, so the type test further down would not catch
    // it.
    if (archive_entry_hardlink(entry)) return "hard link";
    if (archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK) return "symbolic link";
    if (archive_entry_filetype(entry) != AE_IFREG) return "not a regular file";
    // The member must start with exactly "icons/": "icons/x.mc2" gives the name "x.mc2", while
    // "./icons/x.mc2" is refused. The name is filled in before its own check, so callers may use
    // it only when null comes back.
    const std::string prefix = std::string(icons_folder) + "/";
    if (p.compare(0, prefix.size(), prefix) != 0) return "outside the icons folder";
    name = p.substr(prefix.size());
    return refused_icon_file_name(name.c_str());
}

// What one archive may unpack: the show icons are small pictures, so a member or a total beyond
// these is a damaged or hostile archive (a few hundred bytes can inflate to gigabytes).
constexpr int64_t member_byte_cap = int64_t(8) << 20;
// The 64 MiB total is shared by the members written, so eight members of the full 8 MiB use it up.
constexpr int64_t archive_byte_cap = int64_t(64) << 20;
// Counts every header read, skipped members included, so an endless run of refused entries also
// ends the unpacking.
constexpr int archive_member_cap = 4096;

// Copies a member's data to out, counting it against the caps; false when the archive could not
// be read, the file not written, or a cap was passed (the member's file is then incomplete).
bool copy_member_data(struct archive* in, FILE* out, const char* archive, const std::string& path, int64_t& total) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int64_t member = 0;
    for (;;) {
        // Any result below ARCHIVE_OK fails here, warnings included. This is stricter than the
        // header loop, which lets a warning pass.
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return true;
        if (r < ARCHIVE_OK) {
            log_archive_failure("Read data", archive, in);
            log_archive_failure(("Copy data to file:" + path).c_str(), archive, in);
            return false;
        }
        // Sparse members give their blocks at offsets: the file ends where the last block does.
        const int64_t end = int64_t(offset) + int64_t(size);
        // Tested before the write, so no block past a cap reaches the disk. The total already
        // holds this member's earlier extent, so only its growth is added: with member at 4096, a
        // block of 512 bytes at offset 8192 ends at 8704 and adds 4608.
        if (offset < 0 || end > member_byte_cap || total + (end - member) > archive_byte_cap) {
            log_printf("Copy data to file:%s failed.  Archive:%s member larger than allowed", path.c_str(), archive);
            return false;
        }
        // Gaps count as if they were written, since the extent is measured and not the bytes. A
        // block inside the extent already counted adds nothing.
        if (end > member) {
            total += end - member;
            member = end;
        }
        if (std::fseek(out, long(offset), SEEK_SET) != 0 || std::fwrite(block, 1, size, out) != size) {
            log_system_failure("Write data to file:" + path, archive, errno);
            return false;
        }
    }
}

// A fresh folder beside folder/icons for the unpacked members; empty when it cannot be made.
std::string make_staging_folder(const std::string& folder) {
    // mkdtemp replaces the X's in this buffer, so the pattern becomes the real path. The folder
    // lies next to the icons folder because rename cannot move a file to another file system.
    std::string pattern = folder + "/.icons-unpack-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The empty check matters: a QDir made from an empty path means the working directory, and that
// would be deleted with all it holds.
void remove_staging_folder(const std::string& staging) {
    if (!staging.empty()) QDir(QString::fromStdString(staging)).removeRecursively();
}

// Reads the whole archive into staging; the plain names written there, or false when the archive
// cannot be opened or is damaged anywhere (then nothing it holds may be used).
bool unpack_to_staging(const char* archive, const std::string& staging, std::vector<std::string>& names) {
    // Any failure leaves the loop through a break, so the reader is closed and freed at one place.
    // Partly written files stay in staging for the caller to remove.
    struct archive* in = archive_read_new();
    archive_read_support_format_all(in);
    archive_read_support_filter_all(in);
    bool ok = false;
    if (archive_read_open_filename(in, archive, 10240) != ARCHIVE_OK) {
        log_archive_failure((std::string("Open archive:") + archive).c_str(), archive, in);
    } else {
        ok = true;
        int64_t total = 0;
        int members = 0;
        for (;;) {
            struct archive_entry* entry = nullptr;
            const int r = archive_read_next_header(in, &entry);
            if (r == ARCHIVE_EOF) break;
            // A warning on a header is accepted, worse results are not. The count rises before the
            // comparison, so the 4096th member still passes and the 4097th fails the archive.
            if (r < ARCHIVE_WARN || ++members > archive_member_cap) {
                log_archive_failure((std::string("Read file header from:") + archive).c_str(), archive, in);
                ok = false;
                break;
            }
            std::string name;
            if (const char* why = refusal_of(entry, name)) {
                log_printf_plain("Skipped member %s (%s).  Archive:%s",
                                 archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "", why, archive);
                // A refused member is no fault of the archive, so ok stays true. The next header
                // read passes over its data, which therefore never counts against the byte caps.
                continue;
            }
            const std::string path = staging + "/" + name;
            // A name given twice: the later member wins, as it would on disk.
            ::unlink(path.c_str());
            FILE* out = fopen_utf8(path.c_str(), "wb");
            if (!out) {
                log_system_failure("Create file:" + path, archive, errno);
                ok = false;
                break;
            }
            const bool copied = copy_member_data(in, out, archive, path, total);
            // Synced before the later rename, so that a power loss cannot leave an icon name
            // pointing at data that was never stored.
            const bool closed = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
            std::fclose(out);
            if (!copied || !closed) {
                if (copied) log_system_failure("Finish creating file:" + path, archive, errno);
                ok = false;
                break;
            }
            ::chmod(path.c_str(), 0644);
            // Each name is listed once: a second rename of the same staged file would find its
            // source gone.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    archive_read_close(in);
    archive_read_free(in);
    return ok;
}

}  // namespace

// Also the last test for archive members. Backslash and colon are refused although Linux allows
// both in file names, because other platforms read them as path or drive separators.
const char* refused_icon_file_name(const char* name) {
    if (!name || !is_plain_file_name(name) || std::strchr(name, '\\') || std::strchr(name, ':')) return "not a plain file name";
    if (names_show_or_status_file(name)) return "show or status file name";
    return nullptr;
}

std::string show_extras_archive_path(const char* show_path) {
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%s", show_path ? show_path : "");
    set_file_extension(path, "xhw", true);
    return path;
}

// The library writes straight to the descriptor of the temporary file, while the stream around it
// only owns that descriptor and must stay open until the archive is closed. Failures before the
// final replacement remove the temporary file and leave the old archive in place.
bool write_extras_archive(const char* archive, const std::vector<std::string>& relative_paths, const char* folder) {
    std::string temp;
    FILE* out = open_temp_beside(archive, temp);
    struct archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (!out || archive_write_open_fd(a, fileno(out)) != ARCHIVE_OK) {
        log_archive_failure("Open archive", archive, a);
        archive_write_free(a);
        if (out) {
            std::fclose(out);
            std::remove(temp.c_str());
        }
        return false;
    }
    for (const std::string& r : relative_paths) {
        const std::string abs = std::string(folder) + "/" + r;
        struct stat st {};
        if (::stat(abs.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            log_system_failure("Check file:" + r + "  : " + abs, archive, errno);
            continue;
        }
        FILE* in = fopen_utf8(abs.c_str(), "rb");
        if (!in) {
            log_system_failure("Open file for reading:" + abs, archive, errno);
            continue;
        }
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, r.c_str());
        // A tar header comes before the data, so the size has to be known here, ahead of reading
        // the file.
        archive_entry_set_size(entry, st.st_size);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        if (archive_write_header(a, entry) != ARCHIVE_OK) {
            log_archive_failure(("Write file header:" + r).c_str(), archive, a);
        } else {
            char block[8192];
            size_t n = 0;
            bool first = true;
            while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
                archive_write_data(a, block, n);
                first = false;
            }
            if (std::ferror(in) && first) log_system_failure("Read data from file:" + abs, archive, errno);
        }
        std::fclose(in);
        archive_entry_free(entry);
    }
    // Closing writes the last compressed data and the end of the archive, so it must come before
    // the sync and before the stream is closed.
    const bool closed = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    const bool synced = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
    std::fclose(out);
    if (!closed || !synced || !replace_file_atomically(temp.c_str(), archive)) {
        log_system_failure("Close archive", archive, errno);
        std::remove(temp.c_str());
        return false;
    }
    ::chmod(archive, 0644);
    return true;
}

int extract_extras_archive(const char* archive, const char* folder, const std::function<void()>& before_replace) {
    const std::string staging = make_staging_folder(folder);
    if (staging.empty()) {
        log_system_failure(std::string("Create folder in:") + folder, archive, errno);
        return -1;
    }
    std::vector<std::string> names;
    if (!unpack_to_staging(archive, staging, names)) {
        remove_staging_folder(staging);
        log_printf_plain("Show extras archive %s is damaged: the show icons were left as they were", archive);
        return -1;
    }
    const std::string target_folder = std::string(folder) + "/" + icons_folder;
    // The staged copy is complete at this point, so the callback may delete the old icons. It must
    // run before the renames, or it would delete the new ones.
    if (before_replace) before_replace();
    // With the folder already there mkdir fails without effect; if the folder cannot be made, the
    // renames below fail and are logged.
    if (!names.empty()) ::mkdir(target_folder.c_str(), 0777);
    // Can end below the number of names when a rename fails. The result is still not negative, so
    // the loader treats such an archive as whole.
    int written = 0;
    for (const std::string& name : names) {
        const std::string from = staging + "/" + name, to = target_folder + "/" + name;
        // One rename per file: a symlink planted at the target is replaced, never followed.
        if (::rename(from.c_str(), to.c_str()) == 0)
            ++written;
        else
            log_system_failure("Move file:" + to, archive, errno);
    }
    remove_staging_folder(staging);
    return written;
}

// Run by a load as its callback just before the new icons are moved in. The equal counters mean
// that no change is waiting to be saved.
void ShowFileExtraWorker::cleanDirectories() {
    changes = saved_changes = 0;
    archive_path.clear();
    clean_show_icon_files();
}

bool ShowFileExtraWorker::load(const QString& filename) {
    if (!QFileInfo::exists(filename)) {
        archive_path.clear();
        return false;
    }
    const QString folder = QFileInfo(show_file_path(QString())).absoluteFilePath();
    // The previous show's icons go only once the whole archive has been read without a fault.
    const bool whole =
        extract_extras_archive(filename.toUtf8().constData(), folder.toUtf8().constData(), [this] { cleanDirectories(); }) >= 0;
    // Set after the extraction because cleanDirectories, called from inside it, clears the path.
    archive_path = filename;
    return whole;
}

void ShowFileExtraWorker::save(const QString& filename, const QStringList& filesToArchive,
                               const std::function<void()>& callBack) {
    if (!filesToArchive.isEmpty()) {
        archive_path = filename;
        saved_changes = changes;
        const QString base = QFileInfo(show_file_path(QString())).absoluteFilePath();
        std::vector<std::string> relative;
        for (const QString& file : filesToArchive) {
            // Makes the path relative to the show folder: with base "/shows", "/shows/icons/a.mc2"
            // loses 6 characters and then its leading slash, giving "icons/a.mc2". The files must
            // lie under base, as the cut is by length alone.
            QString r = QFileInfo(file).absoluteFilePath().mid(base.size());
            while (r.startsWith(QLatin1Char('/')) || r.startsWith(QLatin1Char('\\'))) r.remove(0, 1);
            relative.push_back(r.toStdString());
        }
        write_extras_archive(filename.toUtf8().constData(), relative, base.toUtf8().constData());
    }
    // Runs with or without files to archive, so a caller may continue its save from here.
    if (callBack) callBack();
}

void ShowFileExtraWorker::changed() { ++changes; }

// Made on first use. The QPointer turns null when the object is destroyed, so a later call makes a
// new worker instead of returning a dangling pointer.
ShowFileExtraWorker* show_extras_worker() {
    static QPointer<ShowFileExtraWorker> instance;
    if (!instance) instance = new ShowFileExtraWorker;
    return instance;
}

void save_show_extras(const char* show_path, const std::vector<uint32_t>& icons_in_use, const std::function<void()>& written) {
    QStringList files;
    for (uint32_t n : icons_in_use) files << icon_file_path(show_icon_base + n);
    show_extras_worker()->save(QString::fromStdString(show_extras_archive_path(show_path)), files, written);
}

void clean_show_icon_files() {
    QDir icons(show_file_path(icons_folder));
    // The pattern keeps the other files of the icons folder out of the deletion, and the Writable
    // filter leaves read-only icons in place.
    const QStringList names = icons.entryList({QStringLiteral("icon2a*mc2")}, QDir::Files | QDir::Writable);
    for (const QString& name : names) remove_utf8(icons.filePath(name).toUtf8().constData());
}

bool load_show_extras(const char* show_path) {
    return show_extras_worker()->load(QString::fromStdString(show_extras_archive_path(show_path)));
}

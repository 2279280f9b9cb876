#include "core/files/extras_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFileInfo>

#include "core/files/atomic_file.h"
#include "core/files/file_access.h"
#include "core/files/icon_files.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

namespace {

constexpr const char* icons_folder = "icons";

void log_archive_failure(const char* step, const char* archive, struct archive* a) {
    log_printf("%s failed.  Archive:%s errno:%d %s", step, archive, archive_errno(a),
               archive_error_string(a) ? archive_error_string(a) : "");
}

void log_system_failure(const std::string& step, const char* archive, int error) {
    log_printf("%s failed.  Archive:%s errno:%d", step.c_str(), archive, error);
}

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
    if (p == ".." || p.find("../") != std::string::npos || p.find("/..") != std::string::npos ||
        p.find("..\\") != std::string::npos)
        return "parent folder in the name";
    if (archive_entry_hardlink(entry)) return "hard link";
    if (archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK) return "symbolic link";
    if (archive_entry_filetype(entry) != AE_IFREG) return "not a regular file";
    const std::string prefix = std::string(icons_folder) + "/";
    if (p.compare(0, prefix.size(), prefix) != 0) return "outside the icons folder";
    name = p.substr(prefix.size());
    return refused_icon_file_name(name.c_str());
}

// Copies a member's data blocks to the disk writer at their offsets.
void copy_member_data(struct archive* in, struct archive* out, const char* archive, const std::string& path) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        struct archive* failed = nullptr;
        if (r < ARCHIVE_OK) {
            log_archive_failure("Read data", archive, in);
            failed = in;
        } else if (archive_write_data_block(out, block, size, offset) < ARCHIVE_OK) {
            log_archive_failure("Write data", archive, out);
            failed = out;
        }
        if (failed) {
            log_archive_failure(("Copy data to file:" + path).c_str(), archive, failed);
            return;
        }
    }
}

}  // namespace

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

int extract_extras_archive(const char* archive, const char* folder) {
    struct archive* in = archive_read_new();
    archive_read_support_format_all(in);
    archive_read_support_filter_all(in);
    struct archive* out = archive_write_disk_new();
    // Unlinking first means a symlink planted at a member's place is replaced, never followed.
    archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK);
    archive_write_disk_set_standard_lookup(out);
    int written = -1;
    if (archive_read_open_filename(in, archive, 10240) != ARCHIVE_OK) {
        log_archive_failure((std::string("Open archive:") + archive).c_str(), archive, in);
    } else {
        written = 0;
        const std::string target_folder = std::string(folder) + "/" + icons_folder + "/";
        for (;;) {
            struct archive_entry* entry = nullptr;
            const int r = archive_read_next_header(in, &entry);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                log_archive_failure((std::string("Read file header from:") + archive).c_str(), archive, in);
                if (r == ARCHIVE_FATAL) break;
                continue;
            }
            std::string name;
            if (const char* why = refusal_of(entry, name)) {
                log_printf_plain("Skipped member %s (%s).  Archive:%s", archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "",
                           why, archive);
                continue;
            }
            const std::string path = target_folder + name;
            archive_entry_set_pathname(entry, path.c_str());
            archive_entry_set_perm(entry, 0644);
            if (archive_write_header(out, entry) != ARCHIVE_OK) {
                log_archive_failure(("Create file:" + path).c_str(), archive, out);
                continue;
            }
            if (archive_entry_size(entry) > 0) copy_member_data(in, out, archive, path);
            if (archive_write_finish_entry(out) != ARCHIVE_OK)
                log_archive_failure(("Finish creating file:" + path).c_str(), archive, out);
            else
                ++written;
        }
    }
    archive_read_close(in);
    archive_read_free(in);
    archive_write_close(out);
    archive_write_free(out);
    return written;
}

void save_show_extras(const char* show_path, const std::vector<uint32_t>& icons_in_use) {
    if (icons_in_use.empty()) return;
    std::vector<std::string> members;
    for (uint32_t n : icons_in_use) {
        char name[40];
        std::snprintf(name, sizeof name, "%s/icon%08x.mc2", icons_folder, show_icon_base + n);
        members.push_back(name);
    }
    const QString folder = QFileInfo(show_file_path(QString())).absoluteFilePath();
    write_extras_archive(show_extras_archive_path(show_path).c_str(), members, folder.toUtf8().constData());
}

void clean_show_icon_files() {
    QDir icons(show_file_path(icons_folder));
    const QStringList names = icons.entryList({QStringLiteral("icon2a*mc2")}, QDir::Files | QDir::Writable);
    for (const QString& name : names) remove_utf8(icons.filePath(name).toUtf8().constData());
}

bool load_show_extras(const char* show_path) {
    const std::string archive = show_extras_archive_path(show_path);
    if (!QFileInfo::exists(QString::fromStdString(archive))) return false;
    clean_show_icon_files();
    const QString folder = QFileInfo(show_file_path(QString())).absoluteFilePath();
    extract_extras_archive(archive.c_str(), folder.toUtf8().constData());
    return true;
}

/*
 * Puts content under a temporary name in the target's folder and then renames it over the target.
 * The writers go through open_temp_beside, close the stream with its errors checked, and hand the
 * path to replace_file_atomically, which syncs the file, renames it and syncs the folder; on
 * failure they delete the temporary themselves. An flock taken in open_temp_beside lets
 * remove_stray_temporaries tell a file still being written from a leftover.
 */
#include "core/files/atomic_file.h"

#include "core/services/file_access.h"
#include "core/files/record_writer.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <memory>
#include <unistd.h>

namespace {

// A rename is a change to the folder, so it is sure to survive a power cut only once the folder
// itself is synced. Failure is ignored here: the rename has already happened.
void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool copy_stream(FILE* in, FILE* out) {
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) ok = false;
    if (std::ferror(in)) ok = false;
    // fflush hands stdio's buffer to the kernel first, because fsync covers only what the kernel
    // already holds.
    if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0) ok = false;
    return ok;
}

// The bytes of a finished file reach the disk before a rename makes them the target's.
bool sync_file(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

std::string folder_of_path(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // The later separator of either kind wins; a path whose last separator is its first character
    // yields "/".
    if (back > slash) slash = back;
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, size_t(slash - path));
}

FILE* open_temp_beside(const char* target, std::string& temp_out) {
    std::string pattern = folder_of_path(target) + "/.corvane-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    // Held while it is written: the start-up's clearing tells a live writer's file by it.
    hold_while_written(fd);
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return nullptr;
    }
    temp_out = pattern;
    return file;
}

// Closes file whatever happened before, so the caller must not touch it again. A write error can
// surface as late as fclose, which is why that result counts too.
bool finish_record_file(FILE* file, const RecordWriter& w) {
    bool ok = !w.write_failed;
    if (std::fflush(file) != 0 || std::ferror(file)) ok = false;
    if (ok && ::fsync(fileno(file)) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool replace_file_atomically(const char* from, const char* to) {
    if (!sync_file(from)) return false;
    if (std::rename(from, to) == 0) {
        sync_folder(folder_of_path(to));
        return true;
    }
    // errno has to be read before another call changes it. Only a move across devices goes on to
    // the copy; any other error leaves from in place for the caller to deal with.
    if (errno != EXDEV) return false;
    FILE* in = fopen_utf8(from, "rb");
    if (!in) return false;
    std::string temp;
    FILE* out = open_temp_beside(to, temp);
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = copy_stream(in, out);
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), to) != 0) ok = false;
    // to is untouched until the rename, and from is deleted only after it, so a failure here loses
    // neither.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(folder_of_path(to));
    ::unlink(from);
    return true;
}

bool copy_to_temp_beside(const char* from, const char* target, std::string& temp_out) {
    std::string temp;
    FILE* out = open_temp_beside(target, temp);
    if (!out) return false;
    std::fclose(out);
    // The name is this call's (mkstemp chose it); a link takes it over, else the bytes go into it.
    ::unlink(temp.c_str());
    // link refuses an existing name, hence the unlink before it. A link shares from's data, so a
    // later write in place through one name would show under the other.
    bool ok = ::link(from, temp.c_str()) == 0;
    if (!ok) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        FILE* copy = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!copy && fd >= 0) ::close(fd);
        FILE* in = copy ? fopen_utf8(from, "rb") : nullptr;
        ok = in && copy_stream(in, copy);
        if (in) std::fclose(in);
        if (copy && std::fclose(copy) != 0) ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    temp_out = temp;
    return true;
}

bool copy_file_atomically(const char* from, const char* to) {
    std::string temp;
    if (!copy_to_temp_beside(from, to, temp)) return false;
    if (replace_file_atomically(temp.c_str(), to)) return true;
    ::unlink(temp.c_str());
    return false;
}

void hold_while_written(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

bool written_by_nobody(const char* path) {
    // Never through a link: only a regular file of the folder itself goes.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // This open has its own file description, so the lock attempt fails even when the writer is in
    // the same process. O_NONBLOCK above keeps a FIFO from blocking the open before its type is
    // checked.
    const bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

int remove_stray_temporaries(const char* folder, bool (*is_temporary)(const char* name),
                             void (*removed)(const char* path)) {
    DIR* dir = ::opendir(folder);
    if (!dir) return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary(entry->d_name)) continue;
        const std::string path = std::string(folder) + "/" + entry->d_name;
        // A writer still at work (another program of the data folder) holds its own.
        if (!written_by_nobody(path.c_str())) continue;
        if (::unlink(path.c_str()) != 0) continue;
        ++count;
        if (removed) removed(path.c_str());
    }
    ::closedir(dir);
    return count;
}

bool is_atomic_temp_name(const char* name) {
    // open_temp_beside's names: the prefix and mkstemp's six characters.
    constexpr char prefix[] = ".corvane-";
    return std::strncmp(name, prefix, sizeof prefix - 1) == 0 && std::strlen(name) == sizeof prefix - 1 + 6;
}

bool write_record_file_atomically(const char* path, void (*fill)(RecordWriter& w, const void* context),
                                  const void* context) {
    std::string temp;
    FILE* file = open_temp_beside(path, temp);
    if (!file) return false;
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_file(*w, file);
    fill(*w, context);
    // finish_record_file closes the stream before the rename is tried; if it reports failure, the
    // rename is skipped.
    if (!finish_record_file(file, *w) || !replace_file_atomically(temp.c_str(), path)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool write_bytes_atomically(const char* path, const char* data, size_t size) {
    std::string temp;
    FILE* file = open_temp_beside(path, temp);
    if (!file) return false;
    // No fsync is needed in this function because replace_file_atomically syncs the temporary
    // before renaming it. With size 0, data is not read and path becomes an empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fflush(file) != 0 || std::ferror(file)) ok = false;
    if (std::fclose(file) != 0) ok = false;
    if (!ok || !replace_file_atomically(temp.c_str(), path)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

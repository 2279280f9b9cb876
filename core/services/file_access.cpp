#include "core/services/file_access.h"

#include "core/services/data_paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <vector>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Index of the first character of the last path component.
size_t last_component_start(const char* path) {
    size_t start = 0;
    for (size_t i = 0; path[i]; ++i)
        if (is_separator(path[i])) start = i + 1;
    return start;
}

// Index of the last point of the last component at or after from, or -1.
long last_point(const char* path, size_t from) {
    long point = -1;
    for (size_t i = from; path[i]; ++i)
        if (path[i] == '.') point = long(i);
    return point;
}

bool make_folder(const char* path) { return mkdir(path, 0777) == 0 || errno == EEXIST; }

// Creates and deletes "dummy" in folder.
bool folder_is_writable(const char* folder) {
    std::string dummy = std::string(folder) + "/dummy";
    FILE* f = std::fopen(dummy.c_str(), "we");
    if (!f) return false;
    bool ok = std::fclose(f) == 0;
    std::remove(dummy.c_str());
    return ok;
}

// Sets a library file's modification time to now. A missing one is not made: an empty head or
// icon file would stand in the library as a damaged one, and the folder's own probe has shown
// it can be written.
bool touch_file(const char* folder, const char* name) {
    if (!make_folder(folder)) return false;
    std::string path = std::string(folder) + "/" + name;
    if (access(path.c_str(), F_OK) != 0) return folder_is_writable(folder);
    return utime(path.c_str(), nullptr) == 0;
}

}  // namespace

FILE* fopen_utf8(const char* path, const char* mode) {
    if (!path || !mode || std::strlen(path) >= 1000) return nullptr;
    // Never handed on to a program the console starts (a restart, a helper tool).
    char closing_mode[16];
    std::snprintf(closing_mode, sizeof closing_mode, "%s%s", mode, std::strchr(mode, 'e') ? "" : "e");
    return std::fopen(path, closing_mode);
}

void remove_utf8(const char* path) {
    if (path) std::remove(path);
}

int set_file_extension(char* path, const char* ext, bool replace) {
    if (ext[0] == '.') ++ext;
    char extension[4];
    std::snprintf(extension, sizeof extension, "%.3s", ext);
    size_t len = std::strlen(path);
    size_t start = last_component_start(path);
    if (start > size_t(path_buffer_size)) return int(len);
    long point = last_point(path, start);
    if (point >= 0 && !replace) return '.';
    size_t at = point >= 0 ? size_t(point) : len;
    size_t ext_len = std::strlen(extension);
    // Keep the path within 159 characters: a late point overwrites the last four instead.
    if (at >= 156 && len >= 4) at = len - 4;
    path[at] = '.';
    std::memcpy(path + at + 1, extension, ext_len + 1);
    return int(std::strlen(path));
}

int set_file_extension_if_named(char* path, const char* ext, bool replace) {
    if (!path[0]) return 0;
    return set_file_extension(path, ext, replace);
}

const char* file_extension(const char* name) {
    size_t len = std::strlen(name);
    if (len == 0) return name;
    const char* point = nullptr;
    for (size_t i = 1; i < len; ++i)
        if (name[i] == '.') point = name + i;
    return point ? point + 1 : name + len - 1;
}

int strip_extension(const char* src, char* dst) {
    std::memmove(dst, src, std::strlen(src) + 1);
    char* point = nullptr;
    for (size_t i = 1; dst[i]; ++i)
        if (dst[i] == '.') point = dst + i;
    if (point) *point = 0;
    return 1;
}

void file_name_in_place(char* path) {
    size_t start = last_component_start(path);
    std::memmove(path, path + start, std::strlen(path + start) + 1);
}

void file_base_name_in_place(char* path) {
    file_name_in_place(path);
    long point = last_point(path, 0);
    if (point > 0) path[point] = 0;
}

int append_if_missing(char* text, size_t size, const char* suffix) {
    const size_t length = std::strlen(text), tail = std::strlen(suffix);
    if (length >= tail && std::strcmp(text + length - tail, suffix) == 0) return 0;
    if (length + tail >= size) return -1;
    std::memcpy(text + length, suffix, tail + 1);
    return 1;
}

int add_reduced_suffix(char* path) {
    long point = last_point(path, last_component_start(path));
    if (point <= 1) return 1;
    if (point >= 2 && path[point - 2] == '_' && path[point - 1] == 'R') return 1;
    size_t len = std::strlen(path);
    if (len + 2 >= size_t(path_buffer_size)) return 1;
    std::memmove(path + point + 2, path + point, len - size_t(point) + 1);
    path[point] = '_';
    path[point + 1] = 'R';
    return 1;
}

bool is_image_file_name(const char* name) {
    const char* ext = file_extension(name);
    for (const char* image : {"bmp", "jpeg", "jpg", "png"})
        if (strcasecmp(ext, image) == 0) return true;
    return false;
}

int sanitize_file_name(char* name) {
    for (char* c = name; *c; ++c)
        if (std::strchr("*,./:;?\\`", *c)) *c = '_';
    return 1;
}

bool is_plain_file_name(const char* name) {
    if (!name || !name[0]) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    // Control characters too: a name from a show or a peer must not hide a line end or an escape.
    for (const char* c = name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (is_separator(*c) || *c == ':' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string plain_name_in_folder(const char* text, const std::string& folder) {
    if (!text || !text[0]) return "";
    std::string name = text;
    const std::string prefix = folder + "/";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    // One plain name, and none that starts with a point: no way out of the folder.
    if (!is_plain_file_name(name.c_str()) || name[0] == '.') return "";
    return name;
}

int find_file_ignoring_case(char* dst, const char* path) {
    std::snprintf(dst, path_buffer_size, "%s", path);
    if (!path[0]) return 0;
    size_t start = last_component_start(path);
    if (start == 0) return 0;
    std::string folder(path, start - 1);
    const char* name = path + start;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return 0;
    int found = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0) {
            std::snprintf(dst, path_buffer_size, "%s/%s", folder.c_str(), entry->d_name);
            found = 1;
            break;
        }
    }
    closedir(dir);
    return found;
}

int delete_folder_files(const char* folder) {
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::remove((std::string(folder) + "/" + entry->d_name).c_str());
    }
    closedir(dir);
    return 0;
}

bool check_data_folder_tree() {
    for (const char* folder : {"log", "show", "show/heads", "show/icons", "backuparchive"}) {
        std::string path = data_path_utf8(folder);
        if (!make_folder(path.c_str()) || !folder_is_writable(path.c_str())) return false;
    }
    std::string heads = data_path_utf8("show/heads");
    std::string icons = data_path_utf8("show/icons");
    return touch_file(heads.c_str(), "generic_dimmer.hed") && touch_file(icons.c_str(), "icon0a00000b.mc2");
}

namespace {

// The descriptor of the folder below root named by names[0..count), each part opened without
// following a link and, with create, made when missing; -1 with errno when a part is a link, not
// a folder or cannot be made.
int open_folder_below(int root, const std::vector<std::string>& names, size_t count, bool create) {
    int folder = root;
    for (size_t i = 0; folder >= 0 && i < count; ++i) {
        if (create) ::mkdirat(folder, names[i].c_str(), 0777);
        const int next = ::openat(folder, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(folder);
        errno = saved;
        folder = next;
    }
    return folder;
}

// The data folder as the paths below it start: its own text when relocated, else the working
// folder's absolute path, which the relative paths stand for.
std::string data_folder_prefix() {
    const std::string root = data_path_utf8("");
    if (!root.empty()) return root;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

enum class FolderPlace { outside, inside, refused };

// Where path lies against the data folder; inside, its parts below the data folder, empty and "."
// parts skipped. A path that starts inside and has a ".." part is refused: it may climb out.
FolderPlace parts_below_data_folder(const std::string& path, std::vector<std::string>* names) {
    std::string rest;
    const std::string prefix = data_folder_prefix();
    if (!path.empty() && path[0] != '/' && data_path_utf8("")[0] == 0) {
        rest = path;
    } else if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 &&
               (path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/')) {
        rest = path.substr(prefix.size());
    } else {
        return FolderPlace::outside;
    }
    for (size_t start = 0; start <= rest.size();) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        const std::string part = rest.substr(start, slash - start);
        if (part == "..") return FolderPlace::refused;
        if (!part.empty() && part != ".") names->push_back(part);
        start = slash + 1;
    }
    return FolderPlace::inside;
}

}  // namespace

bool make_own_folder(const char* path) {
    if (!path || !path[0]) return false;
    // A copy first: path may be the data-path buffer the calls below write again.
    const std::string whole = path;
    std::vector<std::string> names;
    const FolderPlace place = parts_below_data_folder(whole, &names);
    if (place == FolderPlace::refused) return false;
    if (place == FolderPlace::inside) {
        // Inside the data folder every level is checked: a link anywhere below it (log/ for
        // log/conversion) would lead what is written there outside.
        const char* root = data_path_utf8("");
        const int top = ::open(root[0] ? root : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (top < 0) return false;
        const int folder = open_folder_below(top, names, names.size(), true);
        if (folder < 0) return false;
        ::close(folder);
        return true;
    }
    // A folder outside the data folder is the operator's choice: its missing parents are made and
    // only its own place is checked.
    for (size_t slash = whole.find('/', 1); slash != std::string::npos; slash = whole.find('/', slash + 1))
        mkdir(whole.substr(0, slash).c_str(), 0777);
    if (mkdir(whole.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    return lstat(whole.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// name in folder, as a regular file and not through a link; for_writing creates it, and empties a
// file of this folder alone (a hard-linked one is refused) only after those checks.
FILE* open_plain_at(int folder, const char* name, bool for_writing) {
    // Not blocking: a FIFO planted under the name must not hang the caller before it is refused.
    const int flags = (for_writing ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::openat(folder, name, flags, 0644);
    if (fd < 0) return nullptr;
    int saved = 0;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) saved = EINVAL;
    if (ok && for_writing && (st.st_nlink != 1 || ::ftruncate(fd, 0) != 0)) {
        ok = false;
        saved = st.st_nlink != 1 ? EMLINK : errno;
    }
    if (ok) ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    FILE* f = ok ? ::fdopen(fd, for_writing ? "wb" : "rb") : nullptr;
    if (!f) {
        if (ok) saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

FILE* open_file_below(const char* root, const char* rel, bool for_writing) {
    if (!rel || !rel[0] || std::strlen(rel) >= 1000) {
        errno = EINVAL;
        return nullptr;
    }
    std::string parts = rel;
    std::vector<std::string> names;
    for (size_t start = 0;;) {
        const size_t slash = parts.find('/', start);
        const std::string part = parts.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            errno = EINVAL;
            return nullptr;
        }
        names.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The folder itself may be a link the operator made; nothing below it may be.
    const int top = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folder = top < 0 ? -1 : open_folder_below(top, names, names.size() - 1, for_writing);
    if (folder < 0) return nullptr;
    FILE* f = open_plain_at(folder, names.back().c_str(), for_writing);
    const int saved = errno;
    ::close(folder);
    errno = saved;
    return f;
}

}  // namespace

FILE* open_data_folder_file(const char* rel, bool for_writing) {
    const char* root = data_path_utf8("");
    return open_file_below(root[0] ? root : ".", rel, for_writing);
}

FILE* open_working_folder_file(const char* rel, bool for_writing) { return open_file_below(".", rel, for_writing); }

FILE* open_plain_file(const char* path, bool for_writing) {
    if (!path || !path[0]) {
        errno = EINVAL;
        return nullptr;
    }
    return open_plain_at(AT_FDCWD, path, for_writing);
}

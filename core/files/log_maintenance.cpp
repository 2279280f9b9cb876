/*
 * Deletes log files named after a weekday once they are old enough, the web log at each call, and
 * empty backup shows, using one folder walk that takes the deletion test as a parameter.
 */
#include "core/files/log_maintenance.h"

#include "core/services/data_paths.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr std::time_t log_keep_seconds = 5184000;   // 60 days

// Only the first three letters count, in any case: "Monday.log" matches, and so does
// "monitor.txt".
bool starts_with_weekday(const char* name) {
    for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"})
        if (strncasecmp(name, day, 3) == 0) return true;
    return false;
}

template <typename Doomed>
void delete_entries(const std::string& folder, Doomed doomed) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        // Skips folders, "." and ".." among them, and entries whose state cannot be read.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (doomed(entry->d_name, info)) std::remove(path.c_str());
    }
    closedir(dir);
}

}  // namespace

void delete_old_log_files(std::time_t now) {
    delete_entries(data_path_utf8("log"), [now](const char* name, const struct stat& info) {
        return starts_with_weekday(name) && info.st_mtime < now - log_keep_seconds;
    });
    // Goes regardless of its age.
    std::remove(data_path_utf8("log/corvaneweb.log"));
}

void delete_empty_backup_files() {
    delete_entries(show_dir_path(), [](const char* name, const struct stat& info) {
        return info.st_size == 0 && std::strstr(name, "backup.sbk") != nullptr;
    });
}

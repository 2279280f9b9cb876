/*
 * Tidies the log and show folders and condenses the logs into one session digest. Pruning and the
 * removal of empty backups share one directory walk, each passing its own test for what must go.
 * The digest gathers the log files, sorts them by modification time and appends a section for
 * each. Work on the log folder starts only after make_own_folder accepts it. Each job sets the
 * activity holdoff to 300 before touching files, and every way out after that must set it back to
 * 0.
 */
#include "core/input/log_maintenance.h"

#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "core/input/console_log.h"
#include "core/input/base_task.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr std::time_t log_keep_seconds = 5184000;   // 60 days

// Only the first three letters count, in either case, so any name that merely begins like a
// weekday matches too.
bool starts_with_weekday(const char* name) {
    for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"})
        if (strncasecmp(name, day, 3) == 0) return true;
    return false;
}

// Calls doomed with the name and stat data of each regular file and removes those it accepts.
// Subfolders, "." and ".." fail the S_ISREG test, and a folder that cannot be opened is left
// alone.
template <typename Doomed>
void delete_entries(const std::string& folder, Doomed doomed) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (doomed(entry->d_name, info)) std::remove(path.c_str());
    }
    closedir(dir);
}

}  // namespace

void prune_old_logs(std::time_t now) {
    // Through a link the pruning would delete files outside the data folder (the log's opening
    // says so).
    if (!make_own_folder(data_path_utf8("log"))) return;
    set_activity_holdoff(300);
    delete_entries(data_path_utf8("log"), [now](const char* name, const struct stat& info) {
        return starts_with_weekday(name) && info.st_mtime < now - log_keep_seconds;
    });
    // This name does not begin with a weekday, so the age rule above passes it by; it is removed
    // on every run, whatever its age.
    std::remove(data_path_utf8("log/corvaneweb.log"));
    set_activity_holdoff(0);
}

void remove_empty_temp_saves() {
    set_activity_holdoff(300);
    // Both conditions are needed: a backup with content stays, and so does an empty file of
    // another name.
    delete_entries(show_dir_path(), [](const char* name, const struct stat& info) {
        return info.st_size == 0 && std::strstr(name, "backup.sbk") != nullptr;
    });
    set_activity_holdoff(0);
}

namespace {

// A log's file stem back to its calendar text: the underscores at the time's colons become
// colons again, the others blanks.
std::string session_start_text(std::string name) {
    size_t dot = name.rfind(".log");
    if (dot != std::string::npos) name.erase(dot);
    // A 24-character stem has the layout of ctime's text, with the time's colons at indexes 13 and
    // 16, so 09_07_03 becomes 09:07:03. Stems of other lengths get blanks throughout.
    const bool calendar_stem = name.size() == 24;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '_') name[i] = calendar_stem && (i == 13 || i == 16) ? ':' : ' ';
    return name;
}

// With 5000 bytes asked for, a file of 6000 is read from offset 1000 and one of 20 from its start.
// The text shrinks to what fread delivered.
std::string read_tail(FILE* file, long size, long bytes) {
    long start = size > bytes ? size - bytes : 0;
    std::fseek(file, start, SEEK_SET);
    std::string text(size_t(size - start), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

// Trailing line ends are skipped first, so "a\nb\r\n" gives "b". Text of nothing but line ends
// gives an empty string.
std::string last_line(const std::string& tail) {
    size_t end = tail.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t begin = tail.rfind('\n', end);
    return tail.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin == std::string::npos ? 0 : begin + 1));
}

void summarise_log(FILE* out, const std::string& path, const std::string& name, std::time_t mtime) {
    FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) return;
    std::fprintf(out, "*******************************\n%s : Started log session\n", session_start_text(name).c_str());
    char first[1024] = "";
    if (std::fgets(first, sizeof first, in)) std::fputs(first, out);
    // A first line that is empty, cut off at 1023 characters or unterminated gets its newline
    // here, so the size starts on its own line.
    if (!std::strchr(first, '\n')) std::fputc('\n', out);
    std::fseek(in, 0, SEEK_END);
    long size = std::ftell(in);
    std::fprintf(out, "File size %li\n", size);
    // Only 39 bytes are read, so a longer last line shows just its end. Without the marker tested
    // below, the section gets the longer tail as well.
    std::string last = last_line(read_tail(in, size, 39));
    if (last.find(",000d,") != std::string::npos) {
        std::fprintf(out, "%s\n", last.c_str());
    } else {
        std::fprintf(out, "Error.  Last line in file: %s\n", last.c_str());
        std::string tail = read_tail(in, size, 5000);
        // Only whole lines: a tail that starts inside a line drops that piece.
        size_t from = size > 5000 ? tail.find('\n') : std::string::npos;
        tail.erase(0, from == std::string::npos ? 0 : from + 1);
        // An unfinished line at the end is dropped too; a tail with no newline at all writes
        // nothing.
        size_t end = tail.rfind('\n');
        if (end != std::string::npos) std::fwrite(tail.data(), 1, end + 1, out);
    }
    char when[32];
    ctime_r(&mtime, when);
    when[std::strcspn(when, "\n")] = 0;
    std::fprintf(out, "%s : Ended log session\n", when);
    std::fclose(in);
}

}  // namespace

int write_log_summary() {
    set_activity_holdoff(300);
    const std::string folder = data_path_utf8("log");
    if (!make_own_folder(folder.c_str())) {
        log_printf_plain("The log folder %s is a link out of the data folder: no session log written", folder.c_str());
        set_activity_holdoff(0);
        return 0;
    }
    std::vector<std::pair<std::time_t, std::string>> logs;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            struct stat info {};
            std::string path = folder + "/" + entry->d_name;
            // The digest's own name, sessionlog.txt, does not contain ".log", so an earlier digest
            // is never summarised into the new one.
            if (!std::strstr(entry->d_name, ".log") || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_mtime == 0)
                continue;
            logs.emplace_back(info.st_mtime, entry->d_name);
        }
        closedir(dir);
    }
    // Pairs compare by time first and then by name, so the sections run from oldest to newest.
    std::sort(logs.begin(), logs.end());
    // Opening for writing empties the previous digest, so each run rebuilds it from the logs still
    // present.
    FILE* out = std::fopen((folder + "/sessionlog.txt").c_str(), "we");
    if (!out) {
        set_activity_holdoff(0);
        return 0;
    }
    for (const auto& [mtime, name] : logs) summarise_log(out, folder + "/" + name, name, mtime);
    std::fclose(out);
    set_activity_holdoff(0);
    return 1;
}

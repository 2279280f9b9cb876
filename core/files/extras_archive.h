#pragma once
// The show-extras archive: the show's own icons (0x2A000000 + n), packed in a gzip-compressed
// restricted-pax tar beside the show file (same name, extension xhw), with paths relative to the
// show folder. Unpacking writes only plain file names inside the show folder's icons folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t show_icon_base = 0x2A000000;

// Why a name from an archive or pack may not become a file of the icons folder ("not a plain file
// name", "show or status file name"), or null when it may.
const char* refused_icon_file_name(const char* name);

// The show path with its extension replaced by xhw.
std::string show_extras_archive_path(const char* show_path);

// Writes the archive holding folder/r for every r of relative_paths, in order, each as a regular
// file of mode 0644 and no folder members. The archive replaces the old one only when complete;
// a file that cannot be read is logged and left out. False when no archive could be written.
bool write_extras_archive(const char* archive, const std::vector<std::string>& relative_paths, const char* folder);

// Unpacks the members named icons/<plain name> into folder/icons. Absolute names, "..",
// anything but a regular file (folders, symlinks, hard links, devices) and names of show or
// status files are skipped with a log line. The whole archive is read into a folder of its own
// first, with a cap on each member, on the total and on the member count; only an archive read
// to its end without a fault is moved into place (before_replace runs just before: the load
// clears the previous show's icons there). Returns the number of files written, -1 when the archive cannot be
// opened or is damaged, and then nothing in the icons folder changed.
int extract_extras_archive(const char* archive, const char* folder, const std::function<void()>& before_replace = {});

// After a save: archives the icon data files of the show icons in use (icon numbers n of
// 0x2A000000 + n, ascending). None in use writes nothing and keeps an existing archive.
void save_show_extras(const char* show_path, const std::vector<uint32_t>& icons_in_use,
                      const std::function<void()>& written = {});

// The show icons' data files (icon2a*.mc2) of the show folder's icons folder are deleted.
void clean_show_icon_files();

// After a load: when the show has an archive that reads whole, the previous show's icon files are
// replaced by its members (true: the icon list needs a rescan); without one, or with a damaged
// one, nothing changes.
bool load_show_extras(const char* show_path);

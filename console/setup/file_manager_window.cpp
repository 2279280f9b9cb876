// The FILE MANAGER's title pass, cells, head preview, messages and Enter.
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/engine/fx_layout.h"
#include "core/files/fx_records.h"
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/files/personality_analysis.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
// The core records before Qt: the head type has a field named like Qt's "slots" keyword.
#include "console/setup/file_manager.h"

#include <QDateTime>
#include <QPainter>
#include "core/services/file_access.h"
#include "core/files/head_library_jobs.h"
#include "core/files/head_mode_list.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/setup_options.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/platform/utf8_cut.h"
#include "console/windows/boxs.h"
#include "console/windows/cell_icons.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The order is that of the column numbers in details_cell.
const char* const details_titles[7] = {"Name", "Date", "Size", "Type", "Description", "Tag", "Errors"};
// Rows 0 to 3 are texts and the rest are numbers. search_text and search_number go by the row
// number, so a caption can't move without them.
const char* const search_rows[fm_search_rows] = {
    "Whole name", "Manufacturer", "Name", "Mode", "Number of channels", "Intensity channel number",
    "Shutter/strobe channel number", "Pan channel number", "Tilt channel number", "Cyan/Red channel number",
    "Magenta/Green channel number"};

// Names are UTF-8: every cut of a shown text ends on a character boundary.
void cut_at(char* text, size_t limit) { text[utf8_cut_length(text, std::strlen(text), limit)] = 0; }
// Keeps at most cell_line_chars bytes, fewer when the limit falls inside a character, and adds the
// terminator after them.
void put(WindowCell* cell, const char* text) {
    const size_t keep = utf8_cut_length(text, std::strlen(text), cell_line_chars);
    std::memcpy(cell->text2, text, keep);
    cell->text2[keep] = 0;
}

// An icon file ("iconXXXXXXXX.mc2") shows its icon while icons are drawn at all.
void put_icon_of_file(WindowCell* cell, const char* name) {
    // The length test comes before the copy below, which takes eight bytes from offset 4 and so
    // needs a name of at least 12.
    if (setup_value(opt_icon_size) == 0 || !std::strstr(name, ".mc2") || std::strlen(name) < 12) return;
    char digits[9];
    std::memcpy(digits, name + 4, 8);
    digits[8] = 0;
    char* end = nullptr;
    const unsigned long id = std::strtoul(digits, &end, 16);
    // Parsing has to stop exactly after the eighth digit, and 0 is no icon: "icon0000002A.mc2"
    // gives 42, while a name with a "g" among the digits gets no picture.
    if (end != digits + 8 || id == 0) return;
    cell->media = uint32_t(id);
    cell->cell_flags |= cell_picture;
}

// The kind of folder is judged by the extension filter in force, not by the folder's name.
bool head_folder() { return std::strcmp(file_manager_state().ext_filter, ".hed") == 0; }
bool wave_folder() { return std::strcmp(file_manager_state().ext_filter, ".wve") == 0; }

// On the usb drive (drive 1) the joined path is used as it is; on the hard drive it goes through
// data_path_utf8 first.
std::string entry_file_path(const FileManagerState& st, const FileEntry& e) {
    char path[400];
    file_manager_entry_path(path, sizeof path, st.folder, e.name);
    return st.drive == 1 ? std::string(path) : std::string(data_path_utf8(path));
}

// What typing and the info line compare with in each view.
const char* shown_text(const FileManagerState& st, const FileEntry& e) {
    switch (st.view) {
    case fm_view_manufacturers: return e.manufacturer;
    case fm_view_heads: return e.head_name;
    case fm_view_modes: return e.mode;
    default: return e.name;
    }
}

// The cursor on the current wave: on its FX class while the simple view lists the classes, else on
// the file whose name without its extension is the wave's, case aside.
void cursor_on_current_file(int id, const FileManagerState& st) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    if (st.view == fm_view_simple && !st.name_filter[0] && std::strstr(st.folder, "fx")) {
        const uint32_t item = uint32_t(inbuilt_fx_kind(st.current_file));
        if (item < w->item_count) {
            w->cursor = item;
            window_item_visible(id, item);
        }
        return;
    }
    const size_t n = std::strlen(st.current_file);
    for (size_t i = 0; i < st.entries.size(); ++i) {
        const char* name = st.entries[i].name;
        // The name must match in full up to its end or its dot: "wave1" finds "Wave1.wve" but not
        // "wave10.wve". A shorter name already differs at its terminator, so name[n] is read only
        // inside the string.
        if (strncasecmp(name, st.current_file, n) != 0 || (name[n] && name[n] != '.')) continue;
        // In the details view the cursor goes to the first cell of the entry's row: with seven
        // columns, entry 3 is item 21.
        const uint32_t item = uint32_t(st.view == fm_view_details ? i * fm_details_columns : i);
        if (item < w->item_count) {
            w->cursor = item;
            window_item_visible(id, item);
        }
        return;
    }
}

// With 10 items, a cursor of 14 moves to 9 if the first visible item is still in the list, say 5;
// if that is 12, both go back to 0. An empty list also gives 0 for both, so the cursor can equal
// item_count there and later code still has to test it.
void clamp_cursor(ConsoleWindow* w) {
    if (w->cursor >= w->item_count) {
        if (w->item_count && w->first_item < w->item_count) w->cursor = w->item_count - 1;
        else w->cursor = w->first_item = 0;
    } else if (w->first_item >= w->item_count) {
        w->cursor = w->first_item = 0;
    }
}

// Builds the line in a local text and copies it at the end even when it is blank, so a view or
// entry with nothing to say wipes the previous message. The empty list is tested first and
// therefore answers for the search view too.
void info_line(int id, ConsoleWindow* w, const FileManagerState& st) {
    char text[400] = "";
    const int at = file_manager_cursor_entry(id);
    if (st.entries.empty()) {
        std::snprintf(text, sizeof text, "%s", "No files match");
    } else if (st.view == fm_view_search) {
        std::snprintf(text, sizeof text, "%s", "Search - fill out required fields - leave blank/0 for not used");
    } else if (at >= 0) {
        const FileEntry& e = st.entries[size_t(at)];
        switch (st.view) {
        case fm_view_simple: break;
        case fm_view_manufacturers: std::snprintf(text, sizeof text, "%s", e.manufacturer); break;
        // The head preview is painted in the header here, so the message band gives way. The title
        // pass sets the flag again at its start, which brings the band back in the other views.
        case fm_view_heads: w->flags &= ~window_flag_message_band; break;
        case fm_view_modes: std::snprintf(text, sizeof text, "%s %s", st.chosen_manufacturer, e.head_name); break;
        case fm_view_all_heads:
            // The patched count appears when a personality is registered for this file; otherwise
            // the line is the same without it.
            if (const Personality* p = find_personality_by_file(e.name))
                std::snprintf(text, sizeof text, "%s %s %s (%i patched)", e.manufacturer, e.head_name, e.mode,
                              int(p->usage_count));
            else
                std::snprintf(text, sizeof text, "%s %s %s", e.manufacturer, e.head_name, e.mode);
            break;
        default:
            if (head_folder() && e.name[0]) {
                PersonalitySummary summary{};
                // Just the entry under the cursor is read from disk for this line. A file that
                // can't be read still shows its name.
                if (read_personality_summary(entry_file_path(st, e).c_str(), summary))
                    std::snprintf(text, sizeof text, "%s    %s    %i chans", e.name, summary.description,
                                  int(summary.channel_total));
                else
                    std::snprintf(text, sizeof text, "%s", e.name);
            } else if (wave_folder() && e.name[0]) {
                FxWave wave{};
                read_wave_file_summary(entry_file_path(st, e).c_str(), nullptr, nullptr, &wave);
                std::snprintf(text, sizeof text, "%s    %s", e.name, wave.name);
            } else {
                std::snprintf(text, sizeof text, "%s", e.name);
            }
        }
    }
    std::snprintf(w->message, sizeof w->message, "%s", text);
}

// Works cell by cell and keeps nothing between calls: in a folder of heads the description, tag
// and error columns read the entry's file separately. A column with nothing to show still ends in
// put, with an empty text.
void details_cell(const FileManagerState& st, const FileEntry& e, uint32_t column, WindowCell* cell) {
    char text[200] = "";
    switch (column) {
    case 0: std::snprintf(text, sizeof text, "%s", e.name); break;
    case 1:
        std::snprintf(text, sizeof text, "%s",
                      QDateTime::fromSecsSinceEpoch(e.modified).toString("dd/MM/yyyy hh:mm:ss").toUtf8().constData());
        break;
    case 2: std::snprintf(text, sizeof text, "%u", unsigned(e.size)); break;
    case 3: std::snprintf(text, sizeof text, "%s", e.extension); break;
    case 4:
        if (head_folder()) {
            PersonalitySummary summary{};
            if (read_personality_summary(entry_file_path(st, e).c_str(), summary)) {
                char description[sizeof summary.description];
                std::snprintf(description, sizeof description, "%s", summary.description);
                // The description is shortened before the channel count is appended, so a long one
                // does not push the count off the end.
                cut_at(description, 34);
                std::snprintf(text, sizeof text, "%s (%i)", description, int(summary.channel_total));
            }
        } else if (wave_folder()) {
            FxWave wave{};
            read_wave_file_summary(entry_file_path(st, e).c_str(), nullptr, nullptr, &wave);
            std::snprintf(text, sizeof text, "%s", wave.name);
        } else {
            put_icon_of_file(cell, e.name);
        }
        break;
    case 5:
        if (head_folder()) {
            // The shared pointer is held while h is in use, since h points into the index.
            const std::shared_ptr<HeadIndex> index = head_index();
            const HeadIndexEntry* h = find_head_index_entry_by_file(*index, e.name);
            PersonalitySummary summary{};
            // L, C and F come from the file's own summary, U and P from the head index, so either
            // source may be lacking and the other still shows. A live and film head that is loaded
            // reads "LFP".
            const uint32_t tags = read_personality_summary(entry_file_path(st, e).c_str(), summary) ? summary.filters : 0;
            const uint32_t flags = h ? h->flags : 0;
            std::snprintf(text, sizeof text, "%s%s%s%s%s", (tags & fm_tag_live) ? "L" : "", (tags & fm_tag_club) ? "C" : "",
                          (tags & fm_tag_film) ? "F" : "", (flags & head_flag_user_tag) ? "U" : "",
                          (flags & head_flag_loaded) ? "P" : "");
        }
        break;
    case 6:
        if (head_folder()) {
            uint32_t channels = 0, faults = 0;
            // The cell stays empty both for a file without faults and for one that can't be read.
            if (read_personality_file_info(entry_file_path(st, e).c_str(), nullptr, 0, &channels, &faults, nullptr) && faults)
                std::snprintf(text, sizeof text, "%s",
                              ("<ERR> " + analysis_flag_codes(faults) + " (" + std::to_string(channels) + ")").c_str());
        }
        break;
    default: break;
    }
    put(cell, text);
}

// Fills a cell of the views that are not tables. Views other than the list show a class, a group
// or a head field and return early; the list view shows the file name, trimmed step by step, with
// its icon.
void grid_cell(const FileManagerState& st, uint32_t item, const FileEntry& e, WindowCell* cell) {
    char text[200] = "";
    const bool icons = std::strstr(st.folder, "icons") != nullptr, fx = std::strstr(st.folder, "fx") != nullptr;
    if (st.view != fm_view_list) {
        // Item 9 reads "class 10", and Enter on it filters by "icon0a": both count from 1, but the
        // filter is in hex, as in the file names.
        if (icons && item < 256) std::snprintf(text, sizeof text, "class %i", int(item) + 1);
        else if (fx && item < 8) std::snprintf(text, sizeof text, "%s", e.name);
        else if (st.view == fm_view_simple) {
            char prefix[160];
            group_prefix(prefix, sizeof prefix, e.name);
            std::snprintf(text, sizeof text, "%s", prefix);
        } else if (st.view == fm_view_manufacturers) std::snprintf(text, sizeof text, "%s", e.manufacturer);
        else if (st.view == fm_view_heads) std::snprintf(text, sizeof text, "%s", e.head_name);
        else if (st.view == fm_view_modes) std::snprintf(text, sizeof text, "%s", e.mode);
        else if (e.mode[0]) std::snprintf(text, sizeof text, "%s", (std::string(e.manufacturer) + " " + e.head_name + " " + e.mode).c_str());
        else std::snprintf(text, sizeof text, "%s", (std::string(e.manufacturer) + " " + e.head_name).c_str());
        if (!(icons && item < 256)) cut_at(text, 25);
        put(cell, text);
        return;
    }
    // Only this pointer moves forward; the entry keeps its full name. With the filter "Sine",
    // "Sine slow.wve" is shown as "slow.wve".
    const char* name = e.name;
    // Inside a name group the common prefix is not repeated.
    if (std::strlen(st.name_filter) >= 2)
        if (const char* blank = std::strrchr(name, ' ')) name = blank + 1;
    // Pixel-map waves listed by their FX class drop the "pix" every one of them starts with.
    if (std::strcmp(st.name_filter, "fx") == 0 && strncasecmp(name, "pix", 3) == 0) name += 3;
    std::snprintf(text, sizeof text, "%s", name);
    cut_at(text, 79);
    // The text ends at its first dot, so "a.b.wve" shows as "a".
    if (st.mode_flags & chooser_hide_extensions)
        if (char* dot = std::strchr(text, '.')) *dot = 0;
    // When the maker is known, head name and mode replace the trimmed file name.
    if (head_folder() && e.manufacturer[0]) std::snprintf(text, sizeof text, "%s %s", e.head_name, e.mode);
    if (wave_folder()) {
        // A star marks a wave whose flag word has bit 0 set.
        uint32_t icon = 0;
        const bool starred = read_wave_file_summary(entry_file_path(st, e).c_str(), nullptr, &icon, nullptr) & 0x1;
        // The cut comes before the star is added, so a long name can't lose its star.
        cut_at(text, 25);
        if (starred) std::strncat(text, "*", sizeof text - std::strlen(text) - 1);
        if (icon) {
            cell->media = icon;
            cell->cell_flags |= cell_picture;
        }
    }
    put_icon_of_file(cell, e.name);
    put(cell, text);
}

// Takes the search row, not an index: row 4 is numbers[0] and row 10 is numbers[6]. Rows below 4
// belong to search_text.
int search_number(const HeadSearch& s, uint32_t row) { return s.numbers[row - 4]; }

const char* search_text(const HeadSearch& s, uint32_t row) {
    switch (row) {
    case 0: return s.whole_name;
    case 1: return s.manufacturer;
    case 2: return s.head_name;
    default: return s.mode;
    }
}

// An empty line, or a number outside 0 to 4, keeps the present order; text that is not a number
// reads as 0 and selects order 0. The number is taken before the command line is cleared.
void answer_sort_prompt(int id) {
    FileManagerState& st = file_manager_state();
    const int n = command_line_text[0] ? std::atoi(command_line_text) : -1;
    if (n >= 0 && n <= 4) st.sort_mode = uint16_t(n);
    close_select_dialog();
    clear_message();
    clear_command_line();
    st.needs_reread = true;
    mark_window_dirty(id);
}

// The mode list's answer: a mode of the chosen head, or back to its heads.
void answer_mode_prompt(int id) {
    FileManagerState& st = file_manager_state();
    close_select_dialog();
    // An empty answer means no mode was picked: the head is forgotten and the list of heads comes
    // back.
    if (!command_line_text[0]) {
        st.chosen_head_name[0] = 0;
        set_file_manager_view(id, fm_view_heads);
        mark_window_dirty(id);
        return;
    }
    const int choice = std::atoi(command_line_text);
    clear_command_line();
    // The list is read before any entry is looked up, because the index passed on must fit the
    // entries as they now stand.
    read_folder(id);
    // The cursor's entry is the fallback, used when the choice is out of range or no entry is
    // found for it.
    int entry = file_manager_cursor_entry(id);
    if (choice >= 0 && choice < int(st.mode_choices.size())) {
        int found = 0;
        if (find_mode_entry(&found, st.chosen_manufacturer, st.chosen_head_name, choice)) entry = found;
    }
    if (entry >= 0) file_manager_choose_entry(id, entry);
}

// A folder entry opened: down into it, or up with "..".
void open_folder(int id, const char* name) {
    FileManagerState& st = file_manager_state();
    ConsoleWindow* w = console_window(id);
    if (std::strcmp(name, ".") == 0) {
        // Opening "." stands for the current folder itself: in manager mode it is passed on as an
        // Enter key press, otherwise it does nothing.
        if (st.mode_flags & chooser_manager_mode) apply_command_to_selection(id, 13 | window_key_press);
        return;
    }
    if (std::strcmp(name, "..") == 0) {
        file_manager_up_level(id);
    } else {
        if (!is_plain_file_name(name)) return;
        char next[400];
        // An empty folder and "./" are both the top, so "fx" opened there gives "fx", while "slow"
        // opened in "fx" gives "fx/slow".
        if (st.folder[0] && std::strcmp(st.folder, "./") != 0) std::snprintf(next, sizeof next, "%s/%s", st.folder, name);
        else std::snprintf(next, sizeof next, "%s", name);
        // The path is built in a larger buffer and measured first, so a refused one leaves the
        // current folder, filter and cursor untouched.
        if (std::strlen(next) >= sizeof st.folder) {
            post_command_line_message("Folder path too long", true);
            return;
        }
        std::snprintf(st.folder, sizeof st.folder, "%s", next);
        // Each drive remembers its own folder beside the current one.
        std::snprintf(st.drive == 1 ? st.usb_folder : st.hard_drive_folder, sizeof st.folder, "%s", st.folder);
    }
    // Filter and cursor belonged to the folder just left; going up with ".." passes here too.
    st.name_filter[0] = 0;
    w->cursor = w->first_item = 0;
    w->repaint_all = 1;
    st.needs_reread = true;
    mark_window_dirty(id);
}

}  // namespace

// The order matters: the folder is read, the item count follows from the entries, the cursor is
// fitted to that count, and only then can the info line ask which entry the cursor is on.
void file_manager_title(int id) {
    ConsoleWindow* w = console_window(id);
    FileManagerState& st = file_manager_state();
    if (!w) return;
    w->flags &= ~window_flag_busy_overlay;
    w->flags |= window_flag_message_band;
    // While a library job runs the list is left as it was. needs_reread is not touched, so the
    // reading takes place in the first pass after the job.
    if (head_library_job_busy()) {
        w->flags |= window_flag_busy_overlay;
        return;
    }
    if (!st.caller_window) return;
    w->item_count = 0;
    if (st.view != fm_view_search) w->rows = 0;
    const bool reread = st.needs_reread && st.view != fm_view_search;
    if (reread) {
        read_folder(id);
        st.needs_reread = false;
    }
    const uint32_t n = uint32_t(st.entries.size());
    if (st.view == fm_view_details) {
        w->rows = n;
        // Items are cells here: 12 entries in seven columns make 84.
        w->item_count = fm_details_columns * n;
    } else if (st.view == fm_view_search) {
        w->rows = fm_search_rows;
        w->columns = 2;
        w->item_count = 2 * fm_search_rows;
    } else {
        w->item_count = n;
    }
    clamp_cursor(w);
    // Done only after a new reading. On every pass it would pull the cursor back to the current
    // file whenever the operator moved it.
    if (reread && st.current_file[0]) cursor_on_current_file(id, st);
    file_manager_encoder_legend(id, 400);
    // Captions of the last table view would otherwise remain in a view that sets none.
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    if (st.view == fm_view_details)
        for (int k = 0; k < 7; ++k) std::snprintf(w->column_titles[k], 40, "%s", details_titles[k]);
    if (st.view == fm_view_search) {
        std::snprintf(w->column_titles[0], 40, "%s", "Parameter");
        std::snprintf(w->column_titles[1], 40, "%s", "Value");
    }
    char title[200];
    std::snprintf(title, sizeof title, st.drive == 1 ? "FILE MANAGER (usb drive: %s)" : "FILE MANAGER (hard drive: %s)",
                  st.folder);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
    info_line(id, w, st);
}

void file_manager_item_text(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    const FileManagerState& st = file_manager_state();
    // Emptied before any return below, so a cell that gets no text doesn't keep an old one.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->media = 0;
    if (!w || item >= w->item_count) {
        cell->colour = 0;
        cell->cell_flags &= uint16_t(~cell_drawn);
        return;
    }
    // Every item of the list is a drawn cell, an empty one too (a details column without text).
    cell->colour = 2;
    cell->cell_flags |= cell_drawn;
    if (st.view == fm_view_search) {
        // Two cells make a row: item 9 is row 4, column 1, the value beside "Number of channels".
        const uint32_t row = item / 2, column = item % 2;
        if (row >= fm_search_rows) return;
        if (column == 0) {
            put(cell, search_rows[row]);
            cell->colour = 3;
        } else if (row < 4) {
            put(cell, search_text(st.search, row));
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%i", search_number(st.search, row));
            put(cell, text);
        }
        return;
    }
    const uint32_t entry = st.view == fm_view_details ? item / fm_details_columns : item;
    if (entry >= st.entries.size()) return;
    const FileEntry& e = st.entries[entry];
    // Entries that are not regular files stand out in the colour of the search captions.
    if (!e.regular) cell->colour = 3;
    if (st.view == fm_view_details) details_cell(st, e, item % fm_details_columns, cell);
    else grid_cell(st, item, e, cell);
}

// A single mode adds nothing to the name. With more, each is appended whole or not at all, and the
// first that would take the text past 999 bytes ends the list.
std::string head_preview_text(const char* manufacturer, const char* head_name, const HeadModeList& list) {
    std::string text = std::string(manufacturer) + " " + head_name;
    if (list.mode_count <= 1) return text;
    for (uint16_t k = 0; k < list.mode_count; ++k) {
        const HeadModeEntry& m = list.modes[k];
        const std::string more = std::string("    ") + m.mode + " (" + m.summary + ")";
        if (text.size() + more.size() > 999) break;
        text += more;
    }
    return text;
}

// Returns 1 when it has painted the header and 0 when there is nothing to preview: another view,
// no entry under the cursor, or no mode list.
int paint_head_preview(int id, QPainter* painter) {
    const FileManagerState& st = file_manager_state();
    const ConsoleWindow* w = console_window(id);
    const int at = file_manager_cursor_entry(id);
    if (!w || !painter || st.view != fm_view_heads || at < 0) return 0;
    const FileEntry& e = st.entries[size_t(at)];
    // The extension is cut from a copy, as the entry itself must keep its file name. Just a final
    // ".hed" goes, case aside: "Spot.v2.HED" becomes "Spot.v2".
    char file[sizeof e.name];
    std::snprintf(file, sizeof file, "%s", e.name);
    if (char* dot = std::strrchr(file, '.'); dot && strcasecmp(dot, ".hed") == 0) *dot = 0;
    // The list is owned here until free_head_mode_list below; a return added in between has to
    // free it as well.
    HeadModeList* list = build_head_mode_list(file);
    if (!list) return 0;
    const std::string text = head_preview_text(st.chosen_manufacturer, e.head_name, *list);
    const QRect area(0, 0, w->client_width, w->client_height);
    // The button face, with black text on the light schemes and white on the black one.
    painter->fillRect(area, scheme_colour(SchemeRole::background));
    painter->setPen(setup_value(opt_colour_scheme) ? Qt::black : Qt::white);
    painter->drawText(area, Qt::AlignLeft | Qt::TextWordWrap, QString::fromUtf8(text.c_str()));
    draw_head_wheel_icons(*painter, *list, 30, w->client_width);
    free_head_mode_list(list);
    return 1;
}

// The icons of all wheels lie in one array, and the counts say how many belong to each wheel. at
// therefore runs on from wheel to wheel while k starts again, and the loop stops at the array's
// end even if the counts add up to more.
int draw_head_wheel_icons(QPainter& painter, const HeadModeList& list, int y, int width) {
    constexpr int size = 16, pitch = 19, group_gap = 10;
    int x = 0, drawn = 0;
    uint32_t at = 0;
    for (uint16_t count : list.wheel_icon_counts) {
        for (uint16_t k = 0; k < count && at < std::size(list.wheel_icons); ++k, ++at) {
            // An icon that would cross the right edge starts a new row. At a width of 100 the
            // fifth sits at 76 and ends at 92; the sixth would end at 111 and wraps.
            if (x + size > width) {
                x = 0;
                y += pitch;
            }
            // An icon that can't be drawn still takes its place in the row but is left out of the
            // returned count.
            if (draw_cell_icon(painter, QRect(x, y, size, size), list.wheel_icons[at], true)) ++drawn;
            x += pitch;
        }
        if (count) x += group_gap;
    }
    return drawn;
}

void find_typed_entry(int id) {
    FileManagerState& st = file_manager_state();
    // While a prompt is open the command line holds its answer, not a name to look for.
    if (st.pending_prompt || !command_line_text[0]) return;
    // Any sort order but 0 and 4 is given up for 0, and the list is read at once so that the
    // search below runs over the new order.
    if (st.sort_mode != 0 && st.sort_mode != 4) {
        st.sort_mode = 0;
        read_folder(id);
    }
    const size_t n = std::min<size_t>(std::strlen(command_line_text), 159);
    // Compares the start of the text, case aside, and stops at the first match in list order.
    // Without a match the window stays where it is.
    for (size_t i = 0; i < st.entries.size(); ++i)
        if (strncasecmp(shown_text(st, st.entries[i]), command_line_text, n) == 0) {
            window_scroll_to(id, uint32_t(st.view == fm_view_details ? i * fm_details_columns : i));
            return;
        }
}

// Answers 1 to every message, including those it does nothing with.
int file_manager_window_proc(int id, int message, uint16_t code, int parameter) {
    FileManagerState& st = file_manager_state();
    if (message == message_focus) {
        file_manager_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // Key releases are ignored. The low 16 bits are the key: 13 is Enter, and 186 closes the
        // chooser without a choice.
        if (!(parameter & window_key_press)) return 1;
        if ((parameter & 0xffff) == 13) file_manager_enter(id);
        else if ((parameter & 0xffff) == 186) close_file_chooser(false);
        return 1;
    case command_soft_button:
    case command_held_released: file_manager_button(id, parameter); return 1;
    case command_encoder: file_manager_encoder_turned(id, parameter); return 1;
    case command_operation_pending: snapshot_copy_source(); return 1;
    case command_cursor_moved:
        // In this view the header shows the head under the cursor, so a cursor move has to repaint
        // more than the cells.
        if (st.view == fm_view_heads) console_window(id)->repaint_all = 1;
        mark_window_dirty(id);
        return 1;
    case command_cancel:
        // Dropped before closing, or the next Enter would be taken as the answer to a prompt that
        // is gone.
        st.pending_prompt = 0;
        close_file_chooser(false);
        return 1;
    case command_file_manager_entry: {
        const ConsoleWindow* w = console_window(id);
        if (st.view == fm_view_search) return 1;
        // In the first five details columns, Name to Description, typed text becomes the
        // whole-name search and narrows the list; an empty line removes that search. In Tag,
        // Errors and the other views it moves to a matching entry instead.
        if (st.view == fm_view_details && w && w->cursor % fm_details_columns <= 4) {
            std::snprintf(st.search.whole_name, sizeof st.search.whole_name, "%.159s", command_line_text);
            // The cast is needed because std::tolower is undefined for negative values, which the
            // bytes of UTF-8 letters can be where char is signed.
            for (char* p = st.search.whole_name; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
            read_folder(id);
        } else {
            find_typed_entry(id);
        }
        mark_window_dirty(id);
        return 1;
    }
    default: return 1;
    }
}

// Returns 1 when Enter was used here and 0 when there was nothing to act on; the choosing calls
// pass on their own result. An open prompt comes first, then the views that lead down to another
// view, then the entry itself.
int file_manager_enter(int id) {
    FileManagerState& st = file_manager_state();
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    if (st.pending_prompt) {
        if (st.pending_prompt == fm_prompt_sort) {
            // Cleared before the answer is handled, so that a prompt raised during the handling is
            // not wiped out afterwards.
            st.pending_prompt = 0;
            answer_sort_prompt(id);
        } else if (st.pending_prompt == fm_prompt_mode) {
            st.pending_prompt = 0;
            answer_mode_prompt(id);
        } else {
            file_manager_answer_prompt(id);
        }
        return 1;
    }
    const int at = file_manager_cursor_entry(id);
    switch (st.view) {
    case fm_view_manufacturers:
        if (at < 0) return 0;
        clear_message();
        std::snprintf(st.chosen_manufacturer, sizeof st.chosen_manufacturer, "%s", st.entries[size_t(at)].manufacturer);
        set_file_manager_view(id, fm_view_heads);
        mark_window_dirty(id);
        return 1;
    case fm_view_heads: {
        if (at < 0) return 0;
        clear_message();
        std::snprintf(st.chosen_head_name, sizeof st.chosen_head_name, "%s", st.entries[size_t(at)].head_name);
        set_file_manager_view(id, fm_view_modes);
        // Run now and not at the next paint: it reads the entries of the modes view, which the
        // lines below rely on.
        file_manager_title(id);
        const int count = build_mode_choices(st.chosen_manufacturer, st.chosen_head_name);
        // With fewer than two modes there is nothing to ask, so the first entry is taken directly.
        if (count < 2) return st.entries.empty() ? 0 : file_manager_choose_entry(id, 0);
        st.pending_prompt = fm_prompt_mode;
        // The dialog reads its choices while it is open: they go into its own list.
        begin_select_choices();
        // The index k is the number that answer_mode_prompt later checks against mode_choices.
        for (int k = 0; k < count; ++k) add_select_choice(st.mode_choices[size_t(k)].text, k, 0);
        open_select_dialog_current(id, "Select mode", nullptr);
        return 1;
    }
    case fm_view_simple: {
        if (at < 0) return 0;
        const FileEntry& e = st.entries[size_t(at)];
        if (std::strstr(st.folder, "icons") && at < 255) {
            std::snprintf(st.name_filter, sizeof st.name_filter, "icon%02x", at + 1);
        } else if (std::strstr(st.folder, "fx") && at < 8) {
            std::snprintf(st.name_filter, sizeof st.name_filter, "%s", "fx");
            st.fx_class = at;
        } else {
            // The group is the part before the first blank: "Sine slow.wve" filters by "Sine". A
            // name without a blank is grouped by its first letter, which may be several bytes long
            // in UTF-8.
            const char* blank = std::strchr(e.name, ' ');
            if (blank) std::snprintf(st.name_filter, sizeof st.name_filter, "%.*s", int(blank - e.name), e.name);
            else std::snprintf(st.name_filter, sizeof st.name_filter, "%.*s", first_letter_bytes(e.name), e.name);
        }
        set_file_manager_view(id, fm_view_list);
        mark_window_dirty(id);
        return 1;
    }
    default: break;
    }
    if (!st.caller_window) return 0;
    // Has to come before the test of at, which is -1 throughout the search view. Enter here is
    // passed to the selected cell with the set mode on.
    if (st.view == fm_view_search) {
        command_mode |= mode_set;
        return apply_command_to_selection(id, 13 | window_key_press);
    }
    if (at < 0) return 0;
    const FileEntry& e = st.entries[size_t(at)];
    // The head views list heads and not folders, so their entries are chosen whatever regular
    // says. The range test needs these views to stay next to each other in number.
    if (e.regular || (st.view >= fm_view_manufacturers && st.view <= fm_view_all_heads))
        return file_manager_choose_entry(id, at);
    // Outside the details view the folder is the name its cell shows.
    open_folder(id, st.view == fm_view_details ? e.name : cursor_cell_text(id));
    return 1;
}

#pragma once
// The FILE MANAGER (window 18): browses the data folder and a removable drive in eight views,
// hands the entry under the cursor to the file actions and operations, or, opened as a chooser by
// another window, back to that window as its command line followed by an Enter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FxWave;

class QString;

struct WindowCell;
class QPainter;

inline constexpr int FILE_MANAGER_WINDOW = 18;

// Opening flags (the chooser's contract with its callers).
enum ChooserFlags : uint16_t {
    chooser_hide_extensions = 0x1,
    chooser_manager_mode = 0x2,
    chooser_simple_or_heads = 0x4,
    chooser_sort_date = 0x8,
    chooser_sort_name = 0x10,
    chooser_clear_name_filter = 0x20,
    chooser_media_server_heads = 0x40,
    chooser_head_from_command_line = 0x80,
    chooser_folders_pass_filter = 0x100,
    chooser_start_path_filter = 0x200,
    chooser_keep_search = 0x400,
};

enum FileManagerView : uint16_t {
    fm_view_list = 0,
    fm_view_simple = 1,
    fm_view_details = 2,
    fm_view_manufacturers = 3,
    fm_view_heads = 4,
    fm_view_modes = 5,
    fm_view_all_heads = 6,
    fm_view_search = 7,
};

enum FileManagerPrompt : int16_t {
    fm_prompt_none = 0,
    fm_prompt_drive = 1,
    fm_prompt_extension = 2,
    fm_prompt_folder_name = 3,
    fm_prompt_sort = 4,
    fm_prompt_send_confirm = 7,
    fm_prompt_send_console = 8,
    fm_prompt_mode = 10,
    fm_prompt_remove_heads = 11,
    fm_prompt_old_revisions = 12,
};

inline constexpr uint32_t fm_tag_live = 0x1, fm_tag_club = 0x2, fm_tag_film = 0x4;
inline constexpr uint32_t fm_tag_patched = 0x40000000u, fm_tag_user = 0x80000000u;
inline constexpr int fm_details_columns = 7;
inline constexpr int fm_search_rows = 11;

struct FileEntry {
    char name[160];
    char manufacturer[50];
    char head_name[50];
    char mode[50];
    uint32_t size;
    uint32_t modified;   // seconds
    bool regular;        // a folder is not
    char extension[4];
};

struct HeadSearch {
    char whole_name[160];
    char manufacturer[50];
    char head_name[16];
    char mode[50];
    uint16_t numbers[7];   // channel count, intensity, shutter, pan, tilt, cyan/red, magenta/green
};
bool head_search_active(const HeadSearch& s);

struct ModeChoice {
    int32_t value;   // entry index
    char key[16];    // the mode text, 15 characters
    char text[40];
};

struct FileManagerState {
    int32_t caller_window = 0;
    uint16_t mode_flags = 0;
    char folder[160] = {};
    char hard_drive_folder[160] = {};
    char usb_folder[160] = {};
    char last_start_folder[160] = {};
    int16_t drive = 0;   // 0 hard drive, 1 removable drive
    char ext_filter[160] = {};
    char name_filter[160] = {};
    int32_t fx_class = 0;
    uint16_t view = 0;
    uint16_t previous_view = 0;
    uint16_t sort_mode = 0;
    int16_t pending_prompt = 0;
    uint32_t head_filter = 0;
    char chosen_manufacturer[160] = {};
    char chosen_head_name[50] = {};
    HeadSearch search = {};
    char current_file[16] = {};   // the wave the chooser opens on: its file takes the cursor ("" none)
    std::vector<FileEntry> entries;
    std::vector<FileEntry> copy_entries;
    char copy_folder[160] = {};
    int16_t copy_drive = 0;   // the drive the snapshot was taken on (1: the USB drive)
    char chosen_file[160] = {};
    int16_t chosen_on_usb = 0;
    bool needs_reread = true;
    uint16_t icon_step = 1;
    int32_t saved_first_visible[8] = {};
    int32_t saved_cursor[8] = {};
    std::vector<ModeChoice> mode_choices;
};
FileManagerState& file_manager_state();
// The removable drive's top folder: the mounted removable file system chosen, or empty.
extern char usb_drive_root[160];
// The mount points of the removable file systems, in mount order (drive letter A is the first).
std::vector<std::string> removable_drive_roots();
bool drive_ready(const char* root);

// --- the window
void init_file_manager_window(int id);
int file_manager_record_item(int id, uint32_t item);
void set_file_manager_view(int id, uint16_t view);
void file_manager_title(int id);
void file_manager_item_text(int id, uint32_t item, WindowCell* cell);
int file_manager_window_proc(int id, int message, uint16_t code, int parameter);
int paint_head_preview(int id, QPainter* painter);
struct HeadModeList;
// The preview's text: the manufacturer and head, then, for a head of several modes, each mode
// with its summary, within 999 characters.
std::string head_preview_text(const char* manufacturer, const char* head_name, const HeadModeList& list);
// The wheel icons of a head's mode list from y on, 16 pixels square and 19 apart, 10 pixels more
// between the wheels, wrapping 19 pixels lower at width. Icons the cache does not know are left
// out. How many were drawn.
int draw_head_wheel_icons(QPainter& painter, const HeadModeList& list, int y, int width);
int file_manager_enter(int id);
// The entry under the cursor (item / 7 in the details view); -1 for none.
int file_manager_cursor_entry(int id);
// "<folder>/<name>", or the name alone in the working folder.
void file_manager_entry_path(char* out, size_t size, const char* folder, const char* name);
void find_typed_entry(int id);

// --- buttons and encoders
void file_manager_soft_buttons(int id);
int file_manager_button(int id, int button);
int file_manager_encoder_turned(int id, int encoder);
void file_manager_encoder_legend(int id, int encoder);
void step_name_filter(int id, bool forward);
void file_manager_up_level(int id);

// --- the folder model
int read_folder(int id);
bool matches_file_type(const char* name, const char* pattern);
int compare_by_name(const FileEntry& a, const FileEntry& b);
int compare_by_date(const FileEntry& a, const FileEntry& b);
int compare_by_size(const FileEntry& a, const FileEntry& b);
int compare_by_type(const FileEntry& a, const FileEntry& b);
int compare_by_head_name(const FileEntry& a, const FileEntry& b);
// The group prefix of the simple view: up to the last blank, else the first character.
// The bytes of a name's first letter (a UTF-8 character), 0 for an empty name.
int first_letter_bytes(const char* name);
void group_prefix(char* out, size_t size, const char* name);
int build_mode_choices(const char* manufacturer, const char* head_name);
int find_mode_entry(int* out, const char* manufacturer, const char* head_name, int choice);

// --- the file actions (selecting an entry in manager mode)
int file_manager_select_item(int id, uint32_t item);
void refresh_after_copy(bool success);
void reindex_after_head_copy(bool success);
// A new head or icon library, software or patch in place: the console shuts down and starts
// again on it.
void restart_after_copy(bool success);
// Where the console's system folders (/etc/corvanesw, /opt/corvane, /etc/init.d) lie: empty for
// the machine's own; tests place them under a scratch folder.
void set_software_install_root(const QString& root);

// --- the file operations
int file_manager_remove_item(int id, uint32_t item);
int file_manager_set_item(int id, uint32_t item);
int file_manager_copy_item(int id, uint32_t destination, uint32_t source);
int file_manager_move_item(int id, uint32_t destination, uint32_t source);
int snapshot_copy_source();
// Answers the pending typed prompt with the command line; 1 when one was pending.
int file_manager_answer_prompt(int id);
// Asks for a value: answers at once when the command line holds text, else opens the keyboard.
void file_manager_ask(int id, int16_t prompt, const char* question);
int check_show_round_trip(const char* path);
// The show check of the entry under the cursor (encoder button 401).
int file_manager_check_cursor_show(int id);
int file_manager_remove_folder(int id);
// Opens the confirm dialog for a prompt answered with "Y".
int file_manager_ask_confirm(int id, int16_t prompt, const char* question);
int file_manager_send_to_network(int id);
int file_manager_toggle_user_tag(int id);
// The head index rebuilt from the heads folder on the library worker.
int start_recreate_index_job();
// Re-expands the packed heads into the heads folder and reloads the index (EXPAND HEADS).
int start_regen_heads_job();
// Deletes the library's head files and expands the pack afresh.
int start_remove_heads_job();
int check_all_shows();

// --- the chooser
int open_file_chooser(int caller, const char* start, const char* filter, int flags);
// The FX wave the next chooser shows as the current one: the cursor opens on its file (null: none).
void set_file_chooser_current(const FxWave* wave);
int close_file_chooser(bool accept);
int get_chosen_file(char* buffer);
// Called by SETUP before it writes to the removable drive; nothing needs readying here. 1.
int file_manager_before_save();
// The chooser's last choice no longer names the file being worked on (a load asked from
// elsewhere): it is not taken for one from the removable drive.
void forget_chosen_file();
// Chooses the entry under the cursor (a file: handed back, or acted on in manager mode).
int file_manager_choose_entry(int id, int entry);

// Back to the state after start (tests and a program restart).
void reset_file_manager_state();

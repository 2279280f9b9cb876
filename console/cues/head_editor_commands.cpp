// The HEAD EDITOR's soft buttons and encoder buttons, the dialog chain behind its head-file
// commands (choose, new, save, save as, reload, CSV import and export), the attribute test and
// the push of a saved or reloaded head type to its patched heads.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "console/cues/head_editor_parts.h"
#include "console/cues/store_window.h"
#include "core/net/item_sync.h"
#include "core/files/head_library_reports.h"
#include "core/engine/engine_builders.h"
#include "core/services/file_access.h"
#include "core/files/head_library_compare.h"
#include "core/files/head_mode_copy.h"
#include "core/files/head_mode_list.h"
#include "core/files/fixture_catalogues.h"
#include "core/files/head_type_exchange.h"
#include "core/files/multi_head_batch.h"
#include "core/files/library_files.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/show_file_hooks.h"
#include "core/heads/builtin_heads.h"
#include "core/output/gdtf_placeholders.h"
#include "core/heads/head_index.h"
#include "core/heads/multi_head_conversion.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_palettes.h"
#include "core/show/group_seam.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/icon_assignment.h"
#include "console/windows/item_operations.h"
#include "console/windows/icon_assignment.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/platform/clock.h"

namespace {

constexpr uint32_t confirmation_requests_option = 45;   // 1: never ask
constexpr int patch_window_id = 3;

// Shorthand for the one state the editor's parts share. Its pending field ties a dialog opened
// here to the branch of head_editor_answer that handles the reply, and its cursor pointers refer
// into the head type being shown.
HeadEditorState& st() { return head_editor_state(); }

bool skip_questions() { return setup_value(confirmation_requests_option) == 1; }

// Asks the question, or answers it "Y" at once when questions are skipped (or none is needed).
void ask(int id, uint32_t pending, const char* question) {
    // Set before either path, because head_editor_answer picks its branch by it, and without a
    // question that call happens right here and not after a dialog.
    st().pending = pending;
    if (!question || skip_questions()) {
        set_command_line_text("Y");
        head_editor_answer(id, 13);
        return;
    }
    open_confirm_dialog(id, question);
}

// Accepts "y" in either case. Other text, including an empty answer, counts as a refusal and posts
// the message, so callers can simply return.
bool yes(const std::string& answer) {
    if (strcasecmp(answer.c_str(), "Y") == 0) return true;
    show_message("Not confirmed", true);
    return false;
}

void choose_file(int id, const char* filter, int flags) {
    // The chooser is a hook of the console and may not be installed; the call then does nothing.
    if (auto open = window_hooks().open_file_chooser) open(id, heads_folder_path().c_str(), filter, flags);
}

// The file a chooser handed back (or a name typed) when it lies directly in the heads folder.
bool heads_folder_file(const std::string& chosen, char* out, size_t size) {
    // Emptied first, so that a refused name leaves an empty path. reload_head relies on an empty
    // path meaning that there is nothing to read.
    out[0] = 0;
    const std::string folder = heads_folder_path();
    std::string name = chosen;
    // A chooser hands back a full path and a keyboard a bare name. Taking off the folder prefix
    // brings both to the same form, and a path into a subfolder still contains a slash afterwards
    // and so fails the plain name test.
    if (name.compare(0, folder.size() + 1, folder + "/") == 0) name.erase(0, folder.size() + 1);
    // The 2 covers the slash and the terminator. With a folder of 20 characters and a buffer of
    // 160, a name of 138 just fits and one of 139 is refused, not cut short.
    if (!is_plain_file_name(name.c_str()) || name.size() + folder.size() + 2 > size) {
        post_command_line_message("File must be in the heads folder", true);
        return false;
    }
    std::snprintf(out, size, "%s/%s", folder.c_str(), name.c_str());
    return true;
}

// The head file of a name typed or stored in a show: a plain name in the heads folder only.
bool head_file_of(const char* name, char* out, size_t size) {
    if (head_file_path(name, out, size)) return true;
    post_command_line_message("Head file names must be plain file names", true);
    return false;
}

// Clears the head type held in the state and the cursor pointers, which may refer into one that
// has been released, before the buttons are built for the new one.
void show_edited_head(int id) {
    st().personality = nullptr;
    head_editor_forget_cursor();
    head_editor_soft_buttons(id);
}

// The common end of the commands that load a head type: it becomes the current one together with
// its path. The edited and stale marks go because memory now matches the file.
void choose_loaded(int id, Personality* loaded, const char* path) {
    current_personality = loaded;
    // Reloading the current file hands its own path: no copy onto itself.
    if (path != current_head_file_path)
        std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", path);
    head_type_edited = head_index_stale = false;
    show_edited_head(id);
}

void open_chosen_file(int id, const std::string& chosen) {
    st().pending = head_pending_none;
    char path[160];
    // The name is checked before the previous head type is let go, so a refused file leaves the
    // current choice as it was.
    if (!heads_folder_file(chosen, path, sizeof path)) return;
    Personality* previous = current_personality;
    // Cleared before the release below, so the global does not point at freed memory. If the load
    // then fails it stays null and no head type is chosen.
    current_personality = nullptr;
    // A head type still in use stays in memory; only one that nothing uses is released.
    if (previous && !personality_in_use(previous)) release_unused_personality(previous, false);
    if (ctrl_held()) copy_head_file_plain(path);
    Personality* loaded = load_personality(path, nullptr);
    if (!loaded) {
        clear_command_line();
        return;
    }
    choose_loaded(id, loaded, path);
    char text[200];
    std::snprintf(text, sizeof text, "Chose %s", path);
    show_message(text, false);
}

void save_head(int id) {
    Personality* p = current_personality;
    if (!p) return;
    // Sorting puts the ranges in order before they are written and before patched heads take the
    // head type.
    sort_personality_ranges(p);
    mark_window_dirty(id);
    // The patched heads take the edits before the file is written, so a refused name or a failed
    // write does not take the edits back from them.
    apply_head_type_to_patched_heads(p);
    mark_window_dirty(patch_window_id);
    char path[160];
    if (!head_file_of(personality_file_name(p), path, sizeof path)) return;
    ++p->file_version;
    p->save_date = int32_t(platform::wall_time_s());
    // A file that could not be written is not the chosen one: RELOAD still reads the last good one.
    char previous[sizeof current_head_file_path];
    // The path is switched for the write and put back on failure, so it has to be copied out
    // first.
    std::memcpy(previous, current_head_file_path, sizeof previous);
    std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", path);
    if (!save_personality_file(path, p)) {
        std::memcpy(current_head_file_path, previous, sizeof previous);
        post_command_line_message("Save head failed", true);
        return;
    }
    // The index entry is refreshed just when an edit has marked it stale, so the mark must be
    // cleared after this line.
    if (head_index_stale) refresh_head_index_for_file(path);
    vis_update_flags |= layout_items_changed;
    head_type_edited = head_index_stale = false;
    show_message("Saved head", false);
}

// Writes the current head type under a new name, then drops it and loads the written file as the
// current one. The steps depend on their order: save the old names, rename, write, put the names
// back, release, load.
void save_as(int id, const char* typed) {
    st().pending = head_pending_none;
    Personality* p = current_personality;
    if (!p) return;
    char name[50];
    // Cut to 49 characters to fit the name fields of the head type, before the path is built, so
    // file and fields agree.
    std::snprintf(name, sizeof name, "%.49s", typed);
    clear_command_line_message();
    char path[160];
    if (!head_file_of(name, path, sizeof path)) return;
    // The file names the head type; the names in memory stay until the new file is loaded.
    char old_path[160], old_file[50], old_maker[50], old_short[16], old_mode[50];
    // The names are put back after the write whether or not it worked. Heads still patched to this
    // head type keep it in memory, and they must go on showing the names they had.
    std::snprintf(old_path, sizeof old_path, "%s", current_head_file_path);
    std::memcpy(old_file, p->file_name, sizeof old_file);
    std::memcpy(old_maker, p->manufacturer, sizeof old_maker);
    std::memcpy(old_short, p->short_name, sizeof old_short);
    std::memcpy(old_mode, p->mode, sizeof old_mode);
    std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", path);
    // Only the head file extension goes: a point in a mode name ("Mode 2.5") is part of it.
    char base[160];
    std::snprintf(base, sizeof base, "%s", name);
    const size_t length = std::strlen(base);
    // "Mode 2.5.hed" becomes "Mode 2.5", and "Mode 2.5" is left alone. The length test keeps a
    // name that is nothing but the extension from becoming empty.
    if (length > 4 && std::strcmp(base + length - 4, ".hed") == 0) base[length - 4] = 0;
    std::snprintf(p->file_name, sizeof p->file_name, "%.49s", base);
    // Manufacturer, short name and mode are derived from the file name here, which is why all
    // three were saved above along with the file name.
    set_personality_names_from_file(p, base);
    head_type_edited = head_index_stale = true;
    const int written = save_personality_file(path, p);
    std::memcpy(p->file_name, old_file, sizeof old_file);
    std::memcpy(p->manufacturer, old_maker, sizeof old_maker);
    std::memcpy(p->short_name, old_short, sizeof old_short);
    std::memcpy(p->mode, old_mode, sizeof old_mode);
    if (!written) {
        // With the old path and names back the editor is still on the old head type. The edited
        // mark stays set, so a later CHOOSE HEAD asks before the changes are lost.
        std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", old_path);
        post_command_line_message("Save head failed", true);
        return;
    }
    // Both pointers are cleared before the release, since p may be freed on the next line and must
    // not be used after it.
    st().personality = nullptr;
    current_personality = nullptr;
    if (!personality_in_use(p)) release_unused_personality(p, false);
    Personality* loaded = load_personality(path, nullptr);
    if (loaded) {
        // The index is refreshed here directly, because choose_loaded clears the stale mark that
        // would otherwise ask for it.
        refresh_head_index_for_file(path);
        vis_update_flags |= layout_items_changed;
        // The new file is the user's own, so the marks go; with them set, SAVE HEAD would ask
        // about overwriting a library head.
        loaded->options &= ~person_library_marks;
        choose_loaded(id, loaded, path);
    } else {
        post_command_line_message("Save failed to reload new head", true);
        // When the written file cannot be read back, the editor returns to the file it had before.
        // If that fails too, no head type is current.
        if (Personality* back = load_personality(old_path, nullptr)) choose_loaded(id, back, old_path);
    }
    head_type_edited = false;
    mark_window_dirty(id);
}

// Writes a copy under the current file's own name. The current path, the file version and the
// edited mark are left alone, so the head still counts as unsaved on the console. A missing head
// type, stick or plain name ends in the same message as a failed write.
void save_to_usb() {
    st().pending = head_pending_none;
    Personality* p = current_personality;
    const char* usb = show_file_hooks.usb_stick_path ? show_file_hooks.usb_stick_path() : nullptr;
    const char* slash = std::strrchr(current_head_file_path, '/');
    const char* name = slash ? slash + 1 : current_head_file_path;
    char path[320];
    if (p && usb && usb[0] && is_plain_file_name(name)) {
        std::snprintf(path, sizeof path, "%s/%s", usb, name);
        if (save_personality_file(path, p)) {
            show_message("Save to USB", false);
            return;
        }
    }
    post_command_line_message("Failed to save to USB", true);
}

// The edited head type read again, in place, from its head file at the current path, which
// patched heads may use: a file of another channel count is refused. A head file renamed in the
// library since it was loaded is found again by the old file name it keeps.
int reload_personality_from_file(Personality* p, const char* current_path) {
    if (!p || !current_path || !current_path[0]) return 0;
    std::string path = current_path;
    // A path that begins with ":/" is a Qt resource and not a file on disk. The exists test would
    // fail for it, so it skips the search for a renamed file.
    const bool resource = path.rfind(":/", 0) == 0;
    char renamed[160], renamed_path[160];
    if (!resource && !std::filesystem::exists(path) && find_head_file_by_old_name(p->old_file_name, renamed) &&
        head_file_path(renamed, renamed_path, sizeof renamed_path) && std::filesystem::exists(renamed_path))
        path = renamed_path;
    // Read into a separate copy first to compare the channel counts. Loading straight into p would
    // already have changed it by the time a difference was noticed.
    Personality* copy = read_personality_file_detached(path.c_str());
    if (!copy) {
        post_command_line_message("Could not find personality", true);
        return 0;
    }
    const bool same = copy->channel_count == p->channel_count;
    free_personality(copy);
    if (!same) {
        post_command_line_message("Personality has different number of channels", true);
        return 0;
    }
    // Passing p loads into the existing record, so the pointers that patched heads hold to it stay
    // valid.
    return load_personality(path.c_str(), p) != nullptr;
}

void reload_head() {
    Personality* p = current_personality;
    if (!p) return;
    clear_command_line();
    char path[160];
    if (head_file_of(personality_file_name(p), path, sizeof path)) {
        // The library's file is extracted into the heads folder first, so that the read below can
        // pick it up from there.
        if (st().restore_from_library) extract_personality_from_library(heads_folder_path().c_str(), personality_file_name(p));
        // The path the head type was chosen from takes precedence over the one built from its file
        // name. If it does not lie in the heads folder the path is left empty and the read is
        // skipped.
        if (current_head_file_path[0] && !heads_folder_file(current_head_file_path, path, sizeof path)) path[0] = 0;
        if (path[0] && reload_personality_from_file(p, path)) {
            head_type_edited = head_index_stale = false;
            post_command_line_message("Reloaded head", false);
        }
    }
    // Runs after a refused or failed reload too, so the patched heads then take the head type as
    // it stands in memory.
    apply_head_type_to_patched_heads(p);
    mark_window_dirty(patch_window_id);
    head_editor_forget_cursor();
}

void import_csv(int id, uint32_t pending, const std::string& chosen) {
    Personality* p = current_personality;
    if (!p) return;
    // Nothing chosen: the CSV file beside the head file, named like it.
    char path[160] = "";
    if (!chosen.empty() && !heads_folder_file(chosen, path, sizeof path)) return;
    head_type_edited = true;
    const ConsoleWindow* w = console_window(id);
    // The import is given the row under the cursor. Cells are numbered across the rows, so with 9
    // columns cursor 37 is row 4. A window without columns counts as row 0, which also avoids a
    // division by zero.
    const uint16_t row = uint16_t(w && w->columns ? w->cursor / w->columns : 0);
    if (pending == head_pending_import_ranges) import_ranges_csv(p, row, path);
    else if (pending == head_pending_import_palettes) import_presets_csv(p, row, path);
    else import_macros_csv(p, row, path);
    clear_command_line();
    head_editor_forget_cursor();
    mark_window_dirty(id);
}

void new_head(int id, const std::string& typed) {
    char name[50];
    std::snprintf(name, sizeof name, "%.49s", typed.c_str());
    clear_command_line_message();
    char path[160];
    if (!head_file_of(name, path, sizeof path)) return;
    // The editor changes over only when the file was written; otherwise it stays as it was, and
    // the two windows are redrawn in both cases.
    if (save_new_personality_file(name, 0)) show_edited_head(id);
    mark_window_dirty(patch_window_id);
    mark_window_dirty(id);
}


// The modes CHOOSE MODE offers, kept until the next CHOOSE MODE.
HeadModeList* mode_list = nullptr;

// The list is owned here and the old one is freed before it is replaced. choose_mode reads the
// entries later, when the reply arrives, so the list has to outlive the dialog.
void replace_mode_list(HeadModeList* list) {
    if (mode_list) free_head_mode_list(mode_list);
    mode_list = list;
}

void offer_modes(int id) {
    Personality* p = current_personality;
    if (!p) return;
    replace_mode_list(build_head_mode_list(personality_file_name(p)));
    // A list of one holds no alternative to choose, so it is treated like no list.
    if (!mode_list || mode_list->mode_count <= 1) {
        post_command_line_message("No other modes", true);
        return;
    }
    begin_select_choices();
    for (uint16_t k = 0; k < mode_list->mode_count; ++k) {
        const HeadModeEntry& e = mode_list->modes[k];
        // A mode named by its channel count ("16ch") says it already.
        const size_t n = std::strlen(e.mode);
        // The text must end in a digit and "ch", and the number it starts with must be the channel
        // count. "16ch" with 16 channels stays as it is, "Basic" becomes "Basic (16)", and "Ext
        // 16ch" gets the count too, since atoi reads 0 from it. An element count is added at the
        // end.
        const bool named = n >= 3 && std::strcmp(e.mode + n - 2, "ch") == 0 && e.mode[n - 3] >= '0' && e.mode[n - 3] <= '9' &&
                           std::atoi(e.mode) == e.channel_count;
        char text[120];
        if (e.element_count) {
            if (named) std::snprintf(text, sizeof text, "%s %i", e.mode, int(e.element_count));
            else std::snprintf(text, sizeof text, "%s (%i) %i", e.mode, int(e.channel_count), int(e.element_count));
        } else if (named) {
            std::snprintf(text, sizeof text, "%s", e.mode);
        } else {
            std::snprintf(text, sizeof text, "%s (%i)", e.mode, int(e.channel_count));
        }
        // The index k is the value the dialog hands back, and choose_mode uses it to find the
        // entry in mode_list.
        add_select_choice(text, k, 0);
    }
    open_select_dialog_current(id, "Choose mode", nullptr);
    st().pending = head_pending_mode_number;
}

// The head file of mode k: the chosen file's name up to its last "_", then the mode's text.
void choose_mode(int id, const std::string& typed) {
    const long k = std::strtol(typed.c_str(), nullptr, 10);
    // The empty text is tested on its own because strtol turns it into 0, which would pick the
    // first mode.
    if (!mode_list || typed.empty() || k < 0 || k >= mode_list->mode_count) {
        post_command_line_message("Invalid mode", true);
        return;
    }
    const char* slash = std::strrchr(current_head_file_path, '/');
    const char* name = slash ? slash + 1 : current_head_file_path;
    const char* cut = nullptr;
    // Searches from the end for the last "_" and sets the cut just behind it, so the underscore is
    // kept. A name whose one underscore is its first character gives no cut.
    for (const char* c = name + std::strlen(name); c > name + 1; --c)
        if (c[-1] == '_') {
            cut = c;
            break;
        }
    if (!cut) {
        post_command_line_message("Invalid mode", true);
        return;
    }
    // From "Ruvire_Dor500_16ch.hed" and the mode "Basic" this makes "Ruvire_Dor500_Basic.hed". The
    // result goes through open_chosen_file and so gets the same checks as a file picked by hand.
    const std::string file = std::string(name, size_t(cut - name)) + mode_list->modes[k].mode + ".hed";
    open_chosen_file(id, file);
}

void regenerate_palettes(const Personality* p) {
    const uint16_t setting = patch_window_options.auto_palettes;
    if (!setting) {
        show_message("Auto Palette options are turned off in Patch", true);
        return;
    }
    for (ChannelSlot* head = patched_head_list; head; head = head->next_patched)
        if (head->personality == p && head->channel == head->head_start) create_auto_palettes_for_head(head->channel, setting);
    mark_all_windows_dirty();
    post_command_line_message("Regenerated palettes for this head", false);
}
}  // namespace

// Copies the channel settings of a head type into the slots of the heads patched with it.
// Attribute and element are taken whole, the flags through a mask, and then the channels are
// linked again and the range is posted to the engine. Call it after the head type has changed; a
// null one is ignored.
void apply_head_type_to_patched_heads(Personality* p) {
    if (!p) return;
    finalise_personality_channels(p);
    // The patch flags that belong to the head type. Bits outside this mask are the head's own and
    // survive the copy below.
    constexpr uint32_t taken = 0xf | channel_invert | channel_instant | channel_slow_encoder |
                               channel_independent_element | channel_not_selectable;
    for (ChannelSlot* head = patched_head_list; head; head = head->next_patched) {
        if (head->personality != p || head->channel != head->head_start) continue;
        for (uint16_t k = 0; k < p->channel_count; ++k) {
            ChannelSlot* s = slot_of(head->channel + k);
            // A head whose channels run past the existing slots is filled as far as they go.
            if (!s) break;
            const PersonalityChannel& c = p->channels[k];
            uint32_t mask = taken;
            // A head's own pan and tilt inversion stays unless the editor changed the head type's.
            if ((s->attribute == 4 || s->attribute == 5) && !st().invert_changed) mask &= ~channel_invert;
            s->patch_flags = (s->patch_flags & ~mask) | (c.type & mask);
            s->attribute = uint32_t(c.attribute);
            s->element = c.element;
        }
        // Linking waits until the inner loop has given the slots their new attributes and
        // elements, as it works on the head as a whole.
        link_head_channels(head->channel);
        engine::engine_post_channel_range(head->channel, p->channel_count);
    }
    // Reset after the loop, so that a changed inversion reaches the last patched head as well as
    // the first.
    st().invert_changed = false;
    // The other consoles of the session (and a linked visualiser) take the edited head type.
    personality_changed(p->id);
}

// Puts a value in the programmer for the given channel of every patched head of this type, found
// by its offset within the head. With the test switched off it changes nothing and still returns
// 1.
int test_head_type_channel(const Personality* p, uint16_t channel, uint8_t value) {
    if (!st().attribute_test || !p) return 1;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality == p && s->head_offset == channel) set_channel_programmer_value(s->channel, value, nullptr);
    return 1;
}

int test_cursor_attribute(int id) {
    const ConsoleWindow* w = console_window(id);
    Personality* p = current_personality;
    if (!st().attribute_test || !w || !p || !w->columns) return 0;
    // The cursor is a single cell number: row times columns plus column.
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    if (!head_editor_find_item(int(row))) return 0;
    if (st().view == head_view_chans && column >= 9 && column <= 12 && st().cursor_owner) {
        const PersonalityChannel& c = st().cursor_owner->channels[st().cursor_channel];
        const uint16_t levels[4] = {c.locate, c.default_level, c.highlight, c.lowlight};
        // The owner is passed and not p, because a row in this view may show a channel of another
        // head type, and the heads to drive are those patched with that one.
        return test_head_type_channel(st().cursor_owner, uint16_t(st().cursor_channel), uint8_t(levels[column - 9] & 0xff));
    }
    if (st().view == head_view_ranges && st().cursor_range) {
        const AttributeRange& r = *st().cursor_range;
        if (column == 3) return test_head_type_channel(p, r.channel, r.low);
        if (column == 4) return test_head_type_channel(p, r.channel, r.high);
        if (column == 8) return range_is_dependent(r) ? test_head_type_channel(p, r.dep_channel, r.dep_value) : 0;
        // Columns without a value of their own test the middle of the range: 10 to 20 gives 15,
        // and 10 to 21 gives 15 as well, since the half is dropped.
        return test_head_type_channel(p, r.channel, uint8_t(r.low + (r.high - r.low) / 2));
    }
    if (st().view == head_view_palettes && st().cursor_palette) {
        const PersonalityPreset& pr = *st().cursor_palette;
        // A palette is tested as a whole, with its entries sent in turn, whichever column the
        // cursor is on.
        for (uint16_t e = 0; pr.entries && e < pr.entry_count; ++e)
            test_head_type_channel(p, uint16_t(pr.entries[e].channel), uint8_t(pr.entries[e].value & 0xff));
        return 1;
    }
    return 0;
}

void head_editor_soft_buttons(int id) {
    // The buttons are shared between the windows, so a window that is not the current one must
    // leave them alone.
    if (current_window_id() != id) return;
    const Personality* p = current_personality;
    const uint16_t view = uint16_t(st().view);
    const bool has_channels = p && personality_channel_count(p) > 0;
    auto both = [&](int b, const char* l1, const char* l2, int style) {
        set_soft_button(b, l1, l2, "", id, b, style);
    };
    // Adds 1 to a button's style when its view is the one on show, turning 2 into 3 or 258 into
    // 259.
    auto cur = [&](uint16_t v) { return view == v ? 1 : 0; };
    both(200, "VIEW", "GENERAL", 2 + cur(head_view_general));
    if (p) both(201, "VIEW", "CHANS", 2 + cur(head_view_chans));
    else both(201, "", "", 0);
    // A master head type without channels of its own offers its list of heads in place of ranges.
    // head_editor_button makes the same choice for button 202, so the two must change together.
    if (p && !has_channels && (p->options & person_master)) both(202, "VIEW", "MULTI", 2 + cur(head_view_multi));
    else if (has_channels) both(202, "VIEW", "RANGES", 2 + cur(head_view_ranges));
    else both(202, "", "", 0);
    if (has_channels) {
        both(203, "VIEW", "PALETTES", view == head_view_palettes ? 3 : 2);
        // Compares view numbers, so the views from CHANS to MULTI must stay next to each other in
        // that order. The same test decides whether button 205 inserts a row.
        const bool grouped = view >= head_view_chans && view <= head_view_multi;
        both(204, "VIEW", "MACROS", 2 + cur(head_view_macros) + (grouped ? 0x100 : 0));
    } else {
        both(203, "", "", 0);
        both(204, "", "", 0);
    }
    if (view >= head_view_chans && view <= head_view_multi) both(205, "INSERT", "", 514);
    else if (p && p->element_entry_count) both(205, "VIEW", "ELEMENTS", 258 + cur(head_view_elements));
    else both(205, "", "", 0);
    set_soft_button_shifted(205, "AUTO", "ICONS", "", id, 205, 514);
    if (p) {
        if (view == head_view_general) both(206, "REGEN", "PALETTES", 514);
        else if (view == head_view_ranges) both(206, "IMPORT", "RANGES", 514);
        else if (view == head_view_palettes) both(206, "IMPORT", "PALETTES", 514);
        else if (view == head_view_macros) both(206, "IMPORT", "MACROS", 514);
        else both(206, "", "", 0);
        if (view == head_view_general || view == head_view_chans) {
            // The option flags decide which conversion is offered: element layouts and repeats go
            // to a duplicate, and a duplicate goes to a multi head. A head type with none of them
            // gets no shifted legend here.
            if (p->options & (person_elements_before | person_elements_after | person_repeat))
                set_soft_button_shifted(206, "CONV", "TO DUP", "", id, 206, 514);
            else if (p->options & person_duplicate)
                set_soft_button_shifted(206, "CONV", "TO MULTI", "", id, 206, 514);
        }
        if (view == head_view_general) {
            both(207, "RELOAD", "HEAD", 258);
            set_soft_button_shifted(207, "RESTORE", "LIB HEAD", "", id, 207, 258);
        } else if (view == head_view_ranges) {
            both(207, "CAPTURE", "RANGE", 258);
        } else if (view == head_view_palettes) {
            both(207, "CAPTURE", "PALETTE", 258);
        } else {
            both(207, "", "", 0);
        }
    } else {
        both(206, "", "", 0);
        both(207, "", "", 0);
    }
    both(208, "CHOOSE", "HEAD", 514);
    set_soft_button_shifted(208, "CHOOSE", "MODE", "", id, 208, 514);
    both(209, "NEW", "HEAD", 258);
    set_soft_button_shifted(209, "SAVE", "TO USB", "", id, 209, 258);
    both(210, "SAVE", "HEAD", 514);
    both(211, "SAVE", "AS", 2);
    set_soft_button_shifted(211, "SAVE", "NEW MODE", "", id, 211, 2);
    for (int b = 212; b < 220; ++b) both(b, "", "", 0);
    // 405 is the window's too: SHIFT 405 exports the head type (CHANS) or converts the library's
    // multi-element heads (GENERAL), and a press reaches only the window a button belongs to.
    // The button faces carry the presses to the window; the legends the turns.
    for (int b : {403, 404, 405, 406, 407}) {
        set_soft_button(b, "", "", "", id, b, 2);
        set_encoder_legend(b, "", "", "", id, b, 0, 0);
        attach_encoder(b, id, b);
    }
    set_soft_button(402, "", "", "", id, 402, 2);
    set_encoder_legend(402, "On / Off", "", "", id, 402, 2, 0);
    attach_encoder(402, id, 402);
    // Passing window 0 leaves these encoders without an owner, so the editor does not claim them.
    for (int b : {400, 401})
        set_encoder_legend(b, "", "", "", 0, b, 0, 0);
    for (int b = 408; b < 420; ++b) set_encoder_legend(b, "", "", "", 0, b, 0, 0);
    // Comes after the encoders have been attached above, because head_editor_encoder_button
    // returns at once for an encoder that this window does not own.
    for (int b = 402; b <= 407; ++b) head_editor_encoder_button(id, b);
    // The window holds the buttons now: windows behind it leave their legends alone.
    reset_encoder_order();
    soft_button_owner_window = id;
}

void head_editor_encoder_button(int id, int button) {
    if (encoder_owner(button, id) != id) return;
    const uint16_t view = uint16_t(st().view);
    const ConsoleWindow* w = console_window(id);
    auto legend = [&](const char* a, const char* b, const char* c, int style, int image) {
        set_encoder_legend(button, a, b, c, id, button, style, image);
    };
    switch (button) {
    case 402: legend("Attr Test", st().attribute_test ? "On" : "Off", "", 2, 0); break;
    case 403: legend("Generate", "Error", "Report", 2, 0); break;
    case 404: {
        if (view == head_view_chans) {
            legend("Import", "GTDF", "", 2, 0);
            break;
        }
        // Outside CHANS this encoder shows the value of the cell under the cursor, with extra as
        // its picture. A cell without a value blanks the legend.
        CellValue v{};
        if (w && head_editor_cell_value(id, w->cursor, v)) legend(v.lines[0], v.lines[1], v.lines[2], 2, int(v.extra));
        else legend("", "", "", 0, 0);
        break;
    }
    case 405:
        if (view == head_view_chans) legend("Export", "GTDF", "", 2, 0);
        break;
    case 406: {
        const char* what = nullptr;
        if (view == head_view_general) {
            // The general view is split into sections, so the cursor row is added to the section's
            // first item to get the item number. Items 89 to 91 are copied as filters and the
            // others as physical data; copy_to_all_modes repeats this test, and the legend must
            // agree with it.
            const int item = w && w->columns ? general_section_first_item(st().section) + int(w->cursor / w->columns) : 0;
            what = item >= 89 && item <= 91 ? "Filters" : "Phys";
        } else if (view == head_view_ranges) {
            what = "Ranges";
        } else if (view == head_view_palettes) {
            what = "Palettes";
        } else if (view == head_view_macros) {
            what = "Macros";
        }
        if (what) legend("Copy", what, "All Modes", 2, 0);
        else legend("", "", "", 0, 0);
        break;
    }
    case 407:
        if (view == head_view_general) legend("Compare", "With", "Lib", 2, 0);
        else legend("", "", "", 0, 0);
        break;
    default: break;
    }
}

namespace {

// COPY ... ALL MODES: what the view copies, over the marked rows (all rows without a block).
void copy_to_all_modes(int id, Personality* p) {
    const uint16_t view = uint16_t(st().view);
    const ConsoleWindow* w = console_window(id);
    uint32_t what = 0, rows = 0;
    if (view == head_view_general) {
        const int item = w && w->columns ? general_section_first_item(st().section) + int(w->cursor / w->columns) : 0;
        what = item >= 89 && item <= 91 ? copy_mode_filters : copy_mode_physical;
    } else if (view == head_view_ranges) {
        what = copy_mode_ranges, rows = p->range_count;
    } else if (view == head_view_palettes) {
        what = copy_mode_palettes, rows = p->preset_count;
    } else if (view == head_view_macros) {
        what = copy_mode_macros, rows = p->macro_count;
    }
    // In the remaining views there is nothing to copy, and the press ends without a message.
    if (!what) return;
    // Both ends are inclusive. Without a marked block the span runs from 0 to the last row, and
    // the test on rows keeps an empty list from wrapping round to a huge number.
    uint32_t first = 0, last = rows ? rows - 1 : 0;
    if (rows && w && w->columns && (w->state & window_selection)) {
        // The block may have been marked in either direction. With 9 columns, an anchor at cell 40
        // and an end at cell 20 give rows 2 to 4. The end is held to the last existing row.
        first = std::min(w->range_anchor, w->range_end) / w->columns;
        last = std::min(std::max(w->range_anchor, w->range_end) / w->columns, rows - 1);
    }
    const int n = copy_data_to_other_modes(p, what, first, last);
    // The current head type may be a different one after the copy. The editor then has to take it
    // up with its path, or the state would still refer to p.
    if (current_personality && current_personality != p) {
        char path[160];
        if (head_file_path(personality_file_name(current_personality), path, sizeof path))
            choose_loaded(id, current_personality, path);
    }
    if (n > 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Copied data to %i other modes", n);
        post_command_line_message(text, false);
    } else {
        post_command_line_message("Could not find any other modes", true);
    }
    mark_window_dirty(id);
}

}  // namespace

int head_editor_button(int id, int button) {
    HeadEditorState& s = st();
    Personality* p = current_personality;
    const bool shift = shift_held();
    const uint16_t view = uint16_t(s.view);
    const ConsoleWindow* w = console_window(id);
    const uint32_t row = w && w->columns ? w->cursor / w->columns : 0;
    // These four buttons use p without a further test, so they are turned away here when no head
    // type is chosen.
    if (!p && (button == 205 || button == 206 || button == 207 || button == 210)) return 0;
    switch (button) {
    case 200: set_head_editor_view(id, head_view_general, 0); break;
    case 201: if (p) set_head_editor_view(id, head_view_chans, 0); break;
    case 202:
        if (!p) break;
        set_head_editor_view(id, !personality_channel_count(p) && (p->options & person_master) ? head_view_multi
                                                                                                 : head_view_ranges, 0);
        break;
    case 203: if (p && personality_channel_count(p)) set_head_editor_view(id, head_view_palettes, 0); break;
    case 204: if (p && personality_channel_count(p)) set_head_editor_view(id, head_view_macros, 0); break;
    case 205:
        if (shift) {
            // The ranges and presets take the icons their names find in the pattern file.
            if (auto_assign_head_icons(p)) {
                mark_window_dirty(id);
                post_command_line_message("Auto generated icons for head", false);
            }
            break;
        }
        if (view == head_view_general) {
            if (p->element_entry_count) set_head_editor_view(id, head_view_elements, 0);
        } else if (view == head_view_chans || view == head_view_ranges) {
            // Channels and ranges share one insert at the cursor row; the views after them, up to
            // MULTI, go through insert_list_item.
            insert_channel_or_range(id, p, row);
        } else if (view <= head_view_multi) {
            insert_list_item(p, view, row);
        }
        head_type_edited = true;
        // An insert can move the lists in memory, so the cached cursor pointers are dropped before
        // the window is drawn again.
        head_editor_forget_cursor();
        mark_window_dirty(id);
        break;
    case 206:
        if (shift && (view == head_view_general || view == head_view_chans)) {
            if ((p->options & (person_elements_before | person_elements_after | person_repeat)) &&
                convert_multi_to_duplicate(p))
                post_command_line_message("Converted head to Duplicate", false);
            else if ((p->options & person_duplicate) && convert_duplicate_to_multi(p))
                post_command_line_message("Converted head to Multi Head", false);
            // A conversion changes the channels and the options, so the cursor is looked up afresh
            // and the buttons, whose shifted legend depends on those options, are rebuilt.
            head_editor_forget_cursor();
            head_editor_soft_buttons(id);
            mark_window_dirty(id);
        } else if (shift) {
            if (view == head_view_ranges) export_ranges_csv(p);
            else if (view == head_view_palettes) export_presets_csv(p);
            else if (view == head_view_macros) export_macros_csv(p);
        } else if (view == head_view_general) {
            regenerate_palettes(p);
        } else if (view == head_view_ranges || view == head_view_palettes || view == head_view_macros) {
            // The kind of import is fixed now, by the view in which the button was pressed. The
            // chooser answers later, and head_editor_answer passes this value on to import_csv.
            s.pending = view == head_view_ranges     ? head_pending_import_ranges
                        : view == head_view_palettes ? head_pending_import_palettes
                                                     : head_pending_import_macros;
            clear_command_line_message();
            choose_file(id, ".csv", 48);
        }
        break;
    case 207:
        if (view == head_view_general) {
            // SHIFT is read at the press and kept in the state, because the reload runs after the
            // answer, when the key may have been let go.
            s.restore_from_library = shift;
            ask(id, head_pending_reload, shift ? "Restore head file from library?" : "Replace show file heads from file?");
        } else if (view == head_view_ranges || view == head_view_palettes) {
            capture_range_or_palette(id, p);
        }
        mark_window_dirty(id);
        break;
    case 208:
        // Without edits the question is null, and ask goes straight on as if "Y" had been typed.
        ask(id, shift ? head_pending_choose_mode : head_pending_choose,
            head_type_edited ? "Chosen head has been edited.  Lose changes?" : nullptr);
        break;
    case 209:
        if (shift) {
            s.pending = head_pending_save_usb;
            save_to_usb();
        } else {
            ask(id, head_pending_new, head_type_edited ? "Chosen head has been edited.  Lose changes?" : nullptr);
        }
        break;
    case 210:
        ask(id, head_pending_save,
            (p->options & person_library_marks) == person_library_marks
                ? "Overwrite library head on console?  Cancel and Save As if unsure."
                : nullptr);
        break;
    case 211:
        if (p) sort_personality_ranges(p);
        mark_window_dirty(id);
        // SHIFT asks for a mode name alone and builds the file name from the head type's own maker
        // and short name; without it the typed text is the whole file name.
        s.pending = shift ? head_pending_mode_name : head_pending_save_as;
        open_keyboard_dialog(id, shift ? "Enter new mode name, e.g. Mode 2" : "Enter new file name, e.g. Ruvire_Dor500_Ovez 4", "");
        break;
    case 402:
        s.attribute_test = !s.attribute_test;
        // The button set is rebuilt because the legend of encoder 402 shows whether the test is
        // on.
        head_editor_soft_buttons(id);
        mark_window_dirty(id);
        break;
    case 403:
        // The check reports on the whole library: its progress and counts go to the command line.
        if (view == head_view_general) write_head_library_reports();
        break;
    case 404:
    case 405:
        if (view == head_view_chans && button == 404 && !shift) {
            clear_command_line_message();
            s.pending = head_pending_gtdf_file;
            choose_file(id, "", 1040);
        }
        if (view == head_view_chans && button == 405 && shift) {
            export_gdtf_head_type(p);
            show_message("Exported GTDF", false);
        }
        // SHIFT + the button in GENERAL: every multi element head of the library as a duplicate.
        if (button == 405 && shift && view == head_view_general) convert_all_multi_heads();
        // The visualisers' fixture catalogues: the Wyg list made, or (SHIFT) both checked.
        if (button == 404 && view == head_view_general) {
            if (!shift) {
                create_wyg_head_list();
            } else {
                check_capture_mapping();
                check_wyg_mapping();
            }
        }
        break;
    case 406:
        if (p) copy_to_all_modes(id, p);
        break;
    case 407:
        if (!p || view != head_view_general) break;
        if (compare_with_library_head(p)) post_command_line_message("Show personality matches", false);
        else post_command_line_message("Mismatch personality", true);
        break;
    default: break;
    }
    return 1;
}

int head_editor_answer(int id, int parameter) {
    HeadEditorState& s = st();
    // Copied out first, since the branches reset s.pending before they are done and two of them
    // still need to know which request was answered.
    const uint32_t pending = s.pending;
    switch (pending) {
    case head_pending_none:
        // With no request open this is ordinary entry in the cells. The command mode falls back to
        // set when none is active, and the command then applies to the selected cells.
        if (!command_mode_active()) command_mode = mode_set;
        apply_command_to_selection(id, uint32_t(parameter));
        mark_window_dirty(id);
        return 1;
    // save_as clears the pending request itself, as does open_chosen_file in the next case.
    case head_pending_save_as: save_as(id, store_take_typed_answer().c_str()); return 1;
    case head_pending_chosen_file: open_chosen_file(id, store_take_typed_answer()); return 1;
    case head_pending_choose:
    case head_pending_new: {
        // The answer is taken before it is judged, so a refusal uses it up as well.
        const std::string answer = store_take_typed_answer();
        s.pending = head_pending_none;
        if (!yes(answer)) return 1;
        clear_command_line_message();
        if (pending == head_pending_choose) {
            // Confirming is only the first step. A new request is set for the second reply, the
            // file or the typed name, and it has to be in place before the chooser or keyboard
            // opens.
            s.pending = head_pending_chosen_file;
            choose_file(id, ".hed", 1045);
        } else {
            s.pending = head_pending_new_name;
            open_keyboard_dialog(id, "Enter new file name, e.g. Martin_Mac500_Mode2", "");
        }
        return 1;
    }
    case head_pending_new_name:
        s.pending = head_pending_none;
        new_head(id, store_take_typed_answer());
        return 1;
    case head_pending_import_ranges:
    case head_pending_import_palettes:
    case head_pending_import_macros:
        s.pending = head_pending_none;
        import_csv(id, pending, store_take_typed_answer());
        return 1;
    case head_pending_reload: {
        const std::string answer = store_take_typed_answer();
        s.pending = head_pending_none;
        if (!current_personality || !yes(answer)) return 1;
        reload_head();
        return 1;
    }
    case head_pending_mode_name: {
        std::string mode = store_take_typed_answer().substr(0, 49);
        s.pending = head_pending_none;
        const Personality* p = current_personality;
        if (!p) return 1;
        char name[200];
        // "Ruvire", "Dor500" and "Mode 2" make "Ruvire_Dor500_Mode 2". An empty mode drops the
        // last underscore too. save_as then keeps the first 49 characters of the result.
        if (mode.empty()) std::snprintf(name, sizeof name, "%s_%s", p->manufacturer, p->short_name);
        else std::snprintf(name, sizeof name, "%s_%s_%s", p->manufacturer, p->short_name, mode.c_str());
        head_index_stale = true;
        save_as(id, name);
        return 1;
    }
    case head_pending_save: {
        const std::string answer = store_take_typed_answer();
        s.pending = head_pending_none;
        if (strcasecmp(answer.c_str(), "Y") == 0) {
            save_head(id);
        } else if (strcasecmp(answer.c_str(), "N") == 0) {
            s.pending = head_pending_mode_name;
            open_keyboard_dialog(id, "Enter new mode name, e.g. My Mode", "");
        } else {
            show_message("Not confirmed", true);
        }
        return 1;
    }
    case head_pending_choose_mode: {
        const std::string answer = store_take_typed_answer();
        s.pending = head_pending_none;
        if (!yes(answer)) return 1;
        // Without a head type there are no modes to offer: the press says so.
        if (!current_personality) {
            show_message("Not confirmed", true);
            return 1;
        }
        offer_modes(id);
        return 1;
    }
    case head_pending_mode_number:
        s.pending = head_pending_none;
        // The reply is the index that offer_modes stored with each choice, not the text of the
        // mode.
        choose_mode(id, store_take_typed_answer());
        return 1;
    case head_pending_gtdf_file: {
        s.pending = head_pending_none;
        const std::string chosen = store_take_typed_answer();
        if (import_gdtf_file(chosen.c_str())) show_message("Imported GTDF file", false);
        else show_message("Failed to import GTDF file", true);
        return 1;
    }
    default:
        // A reply to a request without a branch of its own is still taken and thrown away, so that
        // it is not left over for the next command.
        store_take_typed_answer();
        s.pending = head_pending_none;
        return 1;
    }
}

// The Media view: one row for each of the 50 media servers the console controls, kept in the
// settings record (the entry's words: type, version, head number of the first layer, layer count).
// COPY, MOVE and REM act on whole entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/files/settings_record.h"
#include "core/heads/personality.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/output/artnet.h"
#include "core/programmer/text_helpers.h"
#include "core/show/channel_slots.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_servers.h"
#include "console/windows/confirm_dialog.h"

namespace {

// Shows and edits the media server entries of the settings record as a table. media_cell_text
// draws a cell, media_edit_prompt tells how to ask for its value, and media_set_item stores the
// answer from the command line; the three share the column numbers and must change together. Edits
// write straight into the record, then report the change with media_settings_changed and mark the
// window for redrawing, and a changed head or layer count also links the heads again. The
// thumbnail actions work on one row, and erasing is split into a question and an answer joined by
// setup_state.step.
constexpr int media_window = 28;
// Separate bits of an entry's flags, so one can be changed while the others keep their state.
constexpr uint32_t thumbnails_on = 0x1, live_previews = 0x4;
enum MediaWord { word_type = 0, word_version = 1, word_head = 2, word_layers = 3 };
constexpr uint32_t type_pixmap = media_pixmap, type_stelmar = media_stelmar, last_type = media_last_type;
// Types run from 0 to media_last_type inclusive, hence the extra one.
constexpr size_t type_count = media_last_type + 1;

// The value of each choice equals its index, so a chosen value can be stored directly as the type.
struct TypeChoices {
    SelectChoice list[type_count];
    TypeChoices() {
        for (size_t i = 0; i < type_count; ++i) {
            list[i].value = int(i);
            std::snprintf(list[i].text, sizeof list[i].text, "%s", media_type_long_name(uint32_t(i)));
        }
    }
};
const TypeChoices& type_choices() {
    // Built at the first call and kept for the life of the program, so pointers to the list handed
    // out by media_edit_prompt stay valid.
    static const TypeChoices t;
    return t;
}
const SelectChoice disabled_enabled[] = {{0, "Disabled"}, {1, "Enabled"}};
const SelectChoice no_yes[] = {{0, "No"}, {1, "Yes"}};

// Does not check the row; the public functions reject a row past the table before they come here.
SettingsMediaServer& server(uint32_t row) { return settings_record_state.media_servers[row]; }
uint32_t type_of(const SettingsMediaServer& m) { return m.words[word_type]; }
// Address 0 means the console itself for this one type; for other types it means that no address
// is set.
bool local_server(const SettingsMediaServer& m) { return type_of(m) == type_stelmar && m.address == 0; }
// The pixel mapper and the console's own server have no network link to show.
bool without_link(const SettingsMediaServer& m) { return type_of(m) == type_pixmap || local_server(m); }

// A head number that names no patched head, or one unfit to drive a media server.
bool unfit_head(uint32_t number) {
    // The range and the null index are tested before the lookup, since the number is whatever the
    // operator typed.
    if (number > max_head_number || !head_number_index) return true;
    const uint32_t ch = head_number_index[number];
    const Personality* p = ch ? head_personality(ch) : nullptr;
    if (!p) return true;
    // A head whose type is not a media server passes if it has at least 30 channels: 29 is unfit,
    // 30 is accepted.
    return p->media_server_type == 0 && head_channel_count(ch) < 30;
}

// Head number 0 means none and is not marked. Of two servers with the same head only the later is
// marked: if the 2nd and 5th both use head 100, the 5th gets the mark.
bool head_marked(uint32_t row) {
    const uint32_t number = server(row).words[word_head];
    if (number == 0) return false;
    if (unfit_head(number)) return true;
    for (uint32_t r = 0; r < row; ++r)
        if (server(r).words[word_head] == number) return true;
    return false;
}

// A head of the first 32 layers (consecutive head numbers from the first layer's) is missing.
bool layers_marked(uint32_t row) {
    const SettingsMediaServer& m = server(row);
    // First head 100 with 3 layers checks heads 100, 101 and 102. The limit of 32 also keeps a
    // huge typed count from slowing the drawing of the cell. With no layers nothing is marked.
    for (uint32_t j = 0; j < m.words[word_layers] && j < 32; ++j) {
        const uint32_t number = m.words[word_head] + j;
        if (number == 0 || number > max_head_number || !head_number_index) return true;
        const uint32_t ch = head_number_index[number];
        if (!ch || !head_personality(ch)) return true;
    }
    return false;
}

// The address of the only node whose name holds the type's short name; unchanged otherwise.
void find_node_address(SettingsMediaServer& m) {
    const uint32_t type = type_of(m);
    // The type is checked before its short name is looked up, and type 0 is not searched for.
    if (type == 0 || type > last_type) return;
    uint32_t address = 0;
    if (find_artnet_node_by_name(media_type_short_name(type), &address) == 1) m.address = address;
}

uint32_t flag_from_text(uint32_t flags, uint32_t bit) {
    const char c = command_line_text[0];
    // An empty answer flips the bit: flags 5 with bit 4 become 1.
    if (c == 0) return flags ^ bit;
    // Only the first character counts. Y, E or 1 turns the bit on, which covers "Yes", "Enabled"
    // and the list value 1; any other text turns it off.
    return (c == 'Y' || c == 'y' || c == 'E' || c == 'e' || c == '1') ? flags | bit : flags & ~bit;
}


}  // namespace

// A row or column outside the table returns 0 and leaves the cell untouched. A known column
// returns 1 even when its text stays empty, so old contents are replaced.
int media_cell_text(uint32_t row, uint32_t column, WindowCell* cell) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    const SettingsMediaServer& m = server(row);
    const uint32_t type = type_of(m);
    char text[64] = "";
    int colour = 2;
    switch (column) {
    case 0: std::snprintf(text, sizeof text, "%i", int(row + 1)), colour = 3; break;
    // At most 15 characters of the name are read.
    case 1: std::snprintf(text, sizeof text, "%.15s", m.name); break;
    // A type number beyond the known ones leaves the cell blank, since it has no name.
    case 2: if (type <= last_type) std::snprintf(text, sizeof text, "%s", media_type_long_name(type)); break;
    case 3: std::snprintf(text, sizeof text, "%u", m.words[word_version]); break;
    case 4: std::snprintf(text, sizeof text, "%u%s", m.words[word_head], head_marked(row) ? " !" : ""); break;
    case 5: std::snprintf(text, sizeof text, "%u%s", m.words[word_layers], layers_marked(row) ? " !" : ""); break;
    case 6:
        // The first number shown is the lowest byte of the address: 0x04030201 shows 1 first and 4
        // last. The pixel mapper's cell stays empty.
        if (local_server(m)) std::snprintf(text, sizeof text, "Local");
        else if (type != type_pixmap)
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", m.address & 0xff, (m.address >> 8) & 0xff,
                          (m.address >> 16) & 0xff, m.address >> 24);
        break;
    case 7: if (!without_link(m)) std::snprintf(text, sizeof text, "%s", (m.flags & thumbnails_on) ? "Enabled" : "Disabled"); break;
    case 8: if (!without_link(m)) std::snprintf(text, sizeof text, "%s", (m.flags & live_previews) ? "Yes" : "No"); break;
    case 9: colour = 3; if (!without_link(m)) std::snprintf(text, sizeof text, "%s", media_link_status_text(int(row)).c_str()); break;
    default: return 0;
    }
    setup_cell_style(cell, colour);
    set_cell_text(cell, text);
    return 1;
}

int media_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    const SettingsMediaServer& m = server(row);
    // Emptied before the switch, so a column that sets no prompt does not pass on old text.
    text[0] = 0;
    prompt[0] = 0;
    const PromptOut out{kind, prompt, list, count, choice};
    switch (column) {
    case 0: *kind = prompt_fixed; break;
    case 1: out.ask(prompt_keyboard, "Set server name"); break;
    // A stored type beyond the list preselects entry 0, so the choice stays within the list.
    case 2: out.choose("Set server type", type_choices().list, int(type_count), type_of(m) > last_type ? 0 : int(type_of(m))); break;
    case 3: out.ask(prompt_number, "Set version of server"); break;
    case 4: out.ask(prompt_number, "Set head number of 1st layer"); break;
    case 5: out.ask(prompt_number, "Set number of layers"); break;
    case 6: out.ask(prompt_number, "Set server IP address"); break;
    case 7: out.choose("Enable thumb/live preview connection", disabled_enabled, 2, (m.flags & thumbnails_on) ? 1 : 0); break;
    case 8: out.choose("Live previews", no_yes, 2, (m.flags & live_previews) ? 1 : 0); break;
    case 9: out.ask(prompt_keyboard, ""); break;
    default: return 0;
    }
    return 1;
}

// Tests the user's rights before anything else. Columns that cannot be set return 0 and skip the
// change report at the end.
int media_set_item(uint32_t row, uint32_t column) {
    if (!user_may_modify()) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    if (row >= uint32_t(settings_media_servers)) return 0;
    SettingsMediaServer& m = server(row);
    const char* typed = command_line_text;
    // Tells a bare ENTER from a typed 0, which both give n = 0: in the type column the first steps
    // to the next type, the second sets type 0.
    const bool nothing = typed[0] == 0;
    const uint32_t n = uint32_t(std::strtoul(typed, nullptr, 10));
    switch (column) {
    case 1:
        set_typed_name(m.name, sizeof m.name, typed);
        media_server_name_changed();
        break;
    case 2: {
        // A bare ENTER goes round the types and from the last back to 0; a typed number above the
        // last also gives 0.
        const uint32_t type = nothing ? (type_of(m) >= last_type ? 0 : type_of(m) + 1) : (n > last_type ? 0 : n);
        m.words[word_type] = type;
        // Looks for a node only while no address is set, so changing the type does not replace an
        // address already there.
        if (type != 0 && m.address == 0) find_node_address(m);
        break;
    }
    case 3: m.words[word_version] = n; break;
    // The number must be in the record before linking, as the call is not given it.
    case 4: m.words[word_head] = n; media_table::link_media_server_heads(); break;
    case 5: m.words[word_layers] = n; media_table::link_media_server_heads(); break;
    case 6:
        // Typed text is parsed as the address. A bare ENTER clears it for type 0; for other types
        // it searches the nodes by name and keeps the old address unless exactly one matches.
        if (!nothing) m.address = parse_ip_address(typed);
        else if (type_of(m) == 0) m.address = 0;
        else find_node_address(m);
        break;
    case 7: m.flags = flag_from_text(m.flags, thumbnails_on); break;
    case 8: m.flags = flag_from_text(m.flags, live_previews); break;
    default: return 0;
    }
    media_settings_changed();
    mark_window_dirty(media_window);
    return 1;
}

int media_copy_item(uint32_t destination_row, uint32_t source_row, bool move) {
    if (destination_row >= uint32_t(settings_media_servers) || source_row >= uint32_t(settings_media_servers)) return 0;
    // An entry moved onto itself must not be cleared, so copying and clearing are both skipped.
    if (destination_row != source_row) {
        server(destination_row) = server(source_row);
        if (move) media_server_clear(int(source_row));
    }
    media_table::link_media_server_heads();
    media_settings_changed();
    mark_window_dirty(media_window);
    return 1;
}

// Clears the whole entry, but only from column 0. Other columns change nothing, yet still redraw
// and return 1.
int media_remove_item(uint32_t row, uint32_t column) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    if (column == 0) {
        media_server_clear(int(row));
        media_table::link_media_server_heads();
        media_settings_changed();
    }
    mark_window_dirty(media_window);
    return 1;
}

int media_check_server_action(uint32_t row) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    // A message appears only when the server replies; the redraw below happens either way.
    if (media_table::media_server_check_connection(int(row))) {
        char text[40];
        std::snprintf(text, sizeof text, "Reply from media server %i", int(row + 1));
        show_message(text, false);
    }
    mark_window_dirty(media_window);
    return 1;
}

int media_get_thumbs_action(uint32_t row) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    SettingsMediaServer& m = settings_record_state.media_servers[row];
    // An entry without an address is first looked up by its type's name, so that the connection
    // check has an address to use if one node matches.
    if (m.address == 0) find_node_address(m);
    // Without a connection no thumbnails are requested, and the result is still 1 because the
    // button was handled.
    if (!media_table::media_server_check_connection(int(row))) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "Retrieving all thumbnails for server %i", int(row + 1));
    show_message(text, false);
    media_table::media_server_request_refresh(int(row));
    return 1;
}

// ERASE THUMBS deletes the server's thumbnail folder: it asks first, and acts on the answer for
// the server in the row under the cursor then.
int media_erase_thumbs_action(uint32_t row) {
    if (row >= uint32_t(settings_media_servers)) return 0;
    char question[80];
    std::snprintf(question, sizeof question, "Erase cache for media server %i %.15s?", int(row + 1),
                  settings_record_state.media_servers[row].name);
    // Armed before the dialog opens, so that its answer finds the step waiting.
    setup_state.step = setup_step_erase_thumbs;
    open_confirm_dialog(setup_window_id, question);
    return 1;
}

int media_erase_thumbs_answered(uint32_t row) {
    // Cleared first, so that yes, no and a bad row all end the conversation.
    setup_state.step = 0;
    close_confirm_dialog();
    // The answer is taken before the message line is cleared.
    const bool yes = setup_answered_yes();
    clear_message();
    // The row is checked again because it is passed in anew with the answer and need not be the
    // one named in the question.
    if (!yes || row >= uint32_t(settings_media_servers)) return 1;
    media_server_erase_thumbs(int(row));
    mark_window_dirty(media_window);
    return 1;
}

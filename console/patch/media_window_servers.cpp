// MEDIA's questions about its media banks and server slots: LOAD PICTURE / MOVIE / GIF for a
// pixel-mapper head, the copy of the chosen file into the show's first free bank entry, and the
// answers to a server slot's menu (a pixel mapper or Stelmar server patched or chosen among the
// patched heads, its IP address, thumbnails, removal).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/output/artnet.h"
#include "core/services/file_access.h"
#include "core/services/file_lookup.h"
#include "core/files/library_files.h"
#include "core/files/settings_record.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_state.h"
#include "core/show/keypad_parse.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/text_helpers.h"
#include "core/show/channel_slots.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"
#include "core/services/data_paths.h"
#include "core/services/file_operator.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_servers.h"
#include "console/patch/media_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

#include <QFileInfo>
#include <QString>

namespace {

constexpr uint16_t pending_picture = 1, pending_movie = 2, pending_server_menu = 3, pending_pix_layers = 6,
                   pending_ip = 7, pending_stelmar_head = 8, pending_removal = 9, pending_erase_thumbs = 10,
                   pending_pix_head = 11,
                   pending_pix_head_layers = 12, pending_gif = 13;
constexpr int bank_entries = 1023, gif_entries = 2047;
constexpr uint32_t attr_library = 9;   // "Gobo2": the pixel mapper's library channel
const SelectChoice removal_choices[3] = {{2, "Remove Server and Patch"}, {1, "Remove Server only"}, {0, "Cancel"}};

QString show_folder() { return QString::fromUtf8(show_dir_path()); }

// A movie entry is numbered from 1024 on, past the picture entries.
constexpr int movie_entry_base = 1024;

QString bank_path(const char* form, int n, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, form, n / 256 + 1, n % 256, extension);
    return show_folder() + "/" + QString::fromLatin1(name);
}

// The server slot under the window's cursor, or -1.
int cursor_slot(int window) {
    const ConsoleWindow* w = console_window(window);
    if (!w) return -1;
    const MediaItem it = media_item_kind(window, w->cursor);
    return it.kind == media_kind_server && it.index < uint32_t(media_server_count) ? int(it.index) : -1;
}

void comment(const char* text) { post_command_line_message(text, false); }

uint32_t pix_head_chosen = 0;   // the head picked for a pixel mapper while its layers are asked

// Whether a server slot of the type already holds the head number in its range.
bool held_by_slot(uint32_t type, uint32_t head) {
    for (const SettingsMediaServer& m : settings_record_state.media_servers)
        if (m.words[0] == type && head >= m.words[2] && head < m.words[2] + m.words[3]) return true;
    return false;
}

uint32_t typed_number() {
    const long n = std::strtol(command_line_text, nullptr, 10);
    return n > 0 && n < 65536 ? uint32_t(n) : 0;
}

void ask_layers(int window, uint16_t pending) {
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(window, "Enter number of layers", "");
    get_media_window_state(window).pending_dialog = pending;
}

void offer_pixel_mappers(int window) {
    begin_select_choices();
    int n = 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!personality_is_bitmap(s->personality) || held_by_slot(media_type_pixmap, s->head_number)) continue;
        char text[40];
        std::snprintf(text, sizeof text, "Hd No %u", s->head_number);
        add_select_choice(text, s->head_number, 0);
        ++n;
    }
    if (n) {
        open_select_dialog_current(window, "Select patched Pix Map layers", nullptr);
        get_media_window_state(window).pending_dialog = pending_pix_head;
    } else {
        ask_layers(window, pending_pix_layers);
    }
}

void offer_stelmars(int window, int slot) {
    begin_select_choices();
    int n = 0;
    uint32_t last_universe = 0xFFFFFFFF;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        const Personality* p = s->personality;
        if (!p || strcasecmp(p->manufacturer, "Stelmar") != 0 || !std::strstr(p->mode, "Layer") ||
            held_by_slot(media_type_stelmar, s->head_number))
            continue;
        const uint32_t universe = (s->channel - 1) / 512 + 1;
        if (universe == last_universe) continue;
        last_universe = universe;
        char text[40];
        std::snprintf(text, sizeof text, "Uni %u Hd No %u", universe, s->head_number);
        add_select_choice(text, s->head_number, 0);
        ++n;
    }
    if (n) {
        open_select_dialog_current(window, "Select patched Stelmar", nullptr);
        get_media_window_state(window).pending_dialog = pending_stelmar_head;
        return;
    }
    const uint32_t head = patch_stelmar_server(slot);
    mark_all_windows_dirty();
    media_soft_buttons(window);
    if (!head || !head_number_index || !head_number_index[head]) return;
    char text[80];
    std::snprintf(text, sizeof text, "Patched Stelmar on console Uni %u head no %u", (head_number_index[head] - 1) / 512 + 1,
                  head);
    comment(text);
}

void take_slot(int slot, uint32_t type, const char* name, uint32_t first, uint32_t count) {
    SettingsMediaServer& m = settings_record_state.media_servers[slot];
    m.words[0] = type;
    m.words[1] = 0;
    m.words[2] = first;
    m.words[3] = count;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    show_hooks().link_media_server_heads();
    comment("Selected patched server");
    mark_all_windows_dirty();
}
void refuse(const char* text) { post_command_line_message(text, true); }

void copy_picture() {
    const char* source = command_line_text;
    if (!source[0] || !is_image_file_name(source) || !QFileInfo(QString::fromUtf8(source)).isFile()) {
        show_message("Not a picture file (bmp or jpg)", true);
        return;
    }
    char free_path[160];
    const int n = media_free_bitmap_name(free_path);
    if (n == 0) return;
    const QString extension = QFileInfo(QString::fromUtf8(source)).suffix().toLower();
    const QString dest = bank_path("bitmaps/bitmap%03i-%03i.%s", n, extension.toLatin1().constData());
    const QString bank = QString::number(n / 256 + 1), picture = QString::number(n % 256);
    QPointer<FileOperator> op =
        new_file_copy_queue(QString("Copying @src -> Pic bank %1 Pic %2 : @pc").arg(bank, picture),
                            QString("Assigned picture @src to Pic bank %1 Pic %2").arg(bank, picture),
                            [](bool, file_list_t) { mark_all_windows_dirty(); });
    queue_file_copy(op, dest, QString::fromUtf8(source), true);
    complete_file_queue(op);
}

void copy_movie() {
    const char* source = command_line_text;
    if (strcasecmp(file_extension(source), "vzf") != 0 || !QFileInfo(QString::fromUtf8(source)).isFile()) {
        show_message("Not a Keldwyn movie file (vzf). Use Corvane Media Centre to convert.", true);
        return;
    }
    char free_path[160];
    const int n = media_free_movie_name(free_path) - movie_entry_base;
    if (n < 0) return;
    // The console's one file copy, which says how far a long movie has come.
    if (!copy_file_with_progress(free_path, source)) {
        show_message("Failed to copy movie", true);
        return;
    }
    char text[80];
    std::snprintf(text, sizeof text, "Assigned movie to Movie bank %i Mov %i", n / 256 + 1, n % 256);
    show_message(text, true);
    mark_all_windows_dirty();
}

void copy_gif() {
    const char* source = command_line_text;
    if (strcasecmp(file_extension(source), "gif") != 0 || !QFileInfo(QString::fromUtf8(source)).isFile()) {
        show_message("Not a gif file", true);
        return;
    }
    for (int n = 1; n <= gif_entries; ++n) {
        const QString dest = bank_path("movies/gif%03i-%03i.%s", n, "gif");
        if (file_or_resource_exists(dest)) continue;
        if (!copy_file_with_progress(dest.toUtf8().constData(), source)) {
            show_message("Failed to copy gif", true);
            return;
        }
        char text[64];
        std::snprintf(text, sizeof text, "Saved as gif%03i-%03i.gif", n / 256 + 1, n % 256);
        show_message(text, false);
        return;
    }
}

void fetch_thumbnails(int slot) {
    SettingsMediaServer& m = settings_record_state.media_servers[slot];
    m.flags |= 1;
    show_hooks().set_media_server_entry_address(slot, m.address, true);
    if (show_hooks().media_server_check_connection(slot)) {
        char text[64];
        std::snprintf(text, sizeof text, "Retrieving all thumbnails for server %i", slot + 1);
        comment(text);
        show_hooks().media_server_request_refresh(slot);
    }
    mark_all_windows_dirty();
}

// SETUP opened on its media-server view, through the action executor SETUP's record carries.
void open_setup_media_view() {
    constexpr int setup_window = 4;
    constexpr uint32_t setup_media_view_action = 0x40003;
    send_window_message(setup_window, message_command, command_open, 0);
    const ConsoleWindow* w = console_window(setup_window);
    if (!w || !w->callbacks.runAction) return;
    using SetupAction = int (*)(int, uint32_t, int, int);
    reinterpret_cast<SetupAction>(w->callbacks.runAction)(setup_window, setup_media_view_action, 0, 0);
}

void server_menu(int window, int slot) {
    MediaWindowState& st = get_media_window_state(window);
    if (slot < 0) return refuse("Select a server");
    const long code = std::strtol(command_line_text, nullptr, 10);
    switch (code) {
    case 0: refuse("Cancelled"); break;
    case 11: offer_pixel_mappers(window); break;
    case 12: offer_stelmars(window, slot); break;
    case 0xFFFC:
        set_keyboard_dialog_keypad();
        open_keyboard_dialog(window, "Enter IP address of server", "");
        st.pending_dialog = pending_ip;
        break;
    case 0xFFFD: {
        // A slot without an address takes that of the one Stelmar node answering the polls.
        SettingsMediaServer& m = settings_record_state.media_servers[slot];
        uint32_t address = 0;
        if (!m.address && find_artnet_node_by_name("stelmar", &address) == 1) m.address = address;
        fetch_thumbnails(slot);
        break;
    }
    case 0xFFFB: open_setup_media_view(); break;
    case 0xFFFA:
        // The cache goes only on a yes.
        st.pending_dialog = pending_erase_thumbs;
        open_confirm_dialog(window, "Erase Thumbnail Cache?");
        break;
    case 0xFFFF:
        open_select_dialog(window, "Remove Server Info and Patched Server Heads?", removal_choices, 3, 2, nullptr, nullptr);
        st.pending_dialog = pending_removal;
        break;
    default: break;
    }
}

void set_server_address(int slot) {
    if (slot < 0) return refuse("Invalid server");
    uint32_t address = 0;
    // The address is used to reach the server: only a well-formed one is kept.
    if (!parse_ipv4_strict(command_line_text, &address) || address == 0) return show_message("Invalid IP", true);
    settings_record_state.media_servers[slot].address = address;
    fetch_thumbnails(slot);
    comment("Set IP");
}

void erase_thumbnail_cache(int slot) {
    if (slot < 0) return refuse("Invalid server");
    if (command_line_text[0] != 'Y' && command_line_text[0] != 'y') return refuse("Cancelled");
    if (media_server_erase_thumbs(slot)) comment("Erased thumbnail cache");
    else refuse("No thumbnails to erase");
    mark_all_windows_dirty();
}

void remove_server(int slot) {
    if (slot < 0) return refuse("Invalid Server");
    const long choice = std::strtol(command_line_text, nullptr, 10);
    if (choice != 1 && choice != 2) return refuse("Cancelled");
    SettingsMediaServer& m = settings_record_state.media_servers[slot];
    if (choice == 2) {
        const uint32_t first = m.words[2], count = m.words[3];
        for (uint32_t h = first; h < first + count && head_number_index && h < 65026; ++h)
            if (const uint32_t ch = head_number_index[h]) unpatch_head(ch, true);
    }
    m = SettingsMediaServer{};
    show_hooks().link_media_server_heads();
    comment(choice == 2 ? "Removed Server and Patch" : "Removed Server info");
    mark_all_windows_dirty();
}

// The value of the chosen head's library channel (attribute 9) on the output, or -1.
// The pixel mapper head's library channel: its output, or with programmed its programmer value
// while it is in the programmer. -1 for another head or a head type without that channel.
int library_value(const MediaWindowState& st, bool programmed) {
    if (!st.chosen_channel) return -1;
    uint32_t server = 0;
    if (!media_head_server(st.chosen_channel, &server, nullptr) || media_server_type(server) != media_type_pixmap) return -1;
    const Personality* p = channel_slot_table[st.chosen_channel].personality;
    for (uint16_t i = 0; p && i < p->channel_count; ++i)
        if (p->channels[i].attribute == attr_library && !(p->channels[i].type & channel_fine)) {
            const ChannelSlot& s = channel_slot_table[st.chosen_channel + i];
            if (programmed && (s.selection_flags & SEL_IN_PROGRAMMER)) return s.value;
            return int((channel_readback_values(st.chosen_channel + i) >> 8) & 0xFF);
        }
    return -1;
}

int load_kind(int value) {
    if (value >= 1 && value <= 4) return pending_picture;
    if (value >= 64 && value <= 67) return pending_movie;
    if (value >= 68 && value <= 71) return pending_gif;
    return 0;
}

}  // namespace

int media_free_bitmap_name(char* out_path) {
    out_path[0] = 0;
    for (int n = 1; n <= bank_entries; ++n) {
        const QString jpg = bank_path("bitmaps/bitmap%03i-%03i.%s", n, "jpg");
        if (!file_or_resource_exists(bank_path("bitmaps/bitmap%03i-%03i.%s", n, "bmp")) && !file_or_resource_exists(jpg)) {
            std::snprintf(out_path, 160, "%s", jpg.toUtf8().constData());
            return n;
        }
    }
    return 0;
}

int media_free_movie_name(char* out_path) {
    out_path[0] = 0;
    for (int n = 1; n <= bank_entries; ++n) {
        const QString movie = bank_path("movies/movie%03i-%03i.%s", n, "vzf");
        if (!file_or_resource_exists(movie)) {
            std::snprintf(out_path, 160, "%s", movie.toUtf8().constData());
            return n + movie_entry_base;
        }
    }
    return 0;
}

int media_load_kind(int window) { return load_kind(library_value(get_media_window_state(window), true)); }

int media_load_button(int window) {
    const int value = library_value(get_media_window_state(window), false);
    if (value < 0) return 0;
    // Any bank that is no movie or gif bank takes a picture.
    const int kind = load_kind(value) ? load_kind(value) : pending_picture;
    const QByteArray folder = (show_folder() + (kind == pending_picture ? "/bitmaps/" : "/movies/")).toUtf8();
    get_media_window_state(window).pending_dialog = uint16_t(kind);
    window_hooks().open_file_chooser(window, folder.constData(), "", 16);
    return 1;
}

int media_window_enter(int window, uint32_t key) {
    MediaWindowState& st = get_media_window_state(window);
    const uint16_t pending = st.pending_dialog;
    if (pending == 0 || (command_mode & mode_active_mask)) {
        // A number typed at a key's prompt picks the item first: "3/..." on item 3, the rest kept.
        constexpr uint32_t pointer_enter = 0x400000;
        if (!(command_mode & mode_active_mask) && any_key_pending() && command_line_text[0] && !(key & pointer_enter)) {
            const long n = std::strtol(command_line_text, nullptr, 10);
            if (n >= 1) window_item_visible(window, uint32_t(n - 1));
            strip_to_after_slash(command_line_text);
        }
        apply_command_to_selection(window, key);
        mark_window_dirty(window);
        return 1;
    }
    st.pending_dialog = 0;
    switch (pending) {
    case pending_picture: close_keyboard_dialog(); copy_picture(); break;
    case pending_movie: close_keyboard_dialog(); copy_movie(); break;
    case pending_gif: close_keyboard_dialog(); copy_gif(); break;
    case pending_server_menu: close_select_dialog(); server_menu(window, cursor_slot(window)); break;
    case pending_ip: close_keyboard_dialog(); set_server_address(cursor_slot(window)); break;
    case pending_removal: close_select_dialog(); remove_server(cursor_slot(window)); break;
    case pending_erase_thumbs: close_confirm_dialog(); erase_thumbnail_cache(cursor_slot(window)); break;
    case pending_pix_layers: {
        close_keyboard_dialog();
        const int slot = cursor_slot(window);
        if (slot < 0) {
            refuse("Invalid Server");
            break;
        }
        patch_pixel_map_heads(std::max<uint32_t>(typed_number(), 1), 0, slot);
        media_soft_buttons(window);
        comment("Patched Pixel Mapper");
        mark_all_windows_dirty();
        break;
    }
    case pending_pix_head: {
        close_select_dialog();
        if (cursor_slot(window) < 0) {
            refuse("Invalid Server");
            break;
        }
        pix_head_chosen = typed_number();
        if (!pix_head_chosen) refuse("Cancelled");
        else ask_layers(window, pending_pix_head_layers);
        break;
    }
    case pending_pix_head_layers: {
        close_keyboard_dialog();
        const int slot = cursor_slot(window);
        if (slot < 0) refuse("Invalid Server");
        else take_slot(slot, media_type_pixmap, "Pix", pix_head_chosen, std::max<uint32_t>(typed_number(), 1));
        break;
    }
    case pending_stelmar_head: {
        close_select_dialog();
        const int slot = cursor_slot(window);
        const uint32_t head = typed_number();
        if (slot < 0) refuse("Invalid Server");
        else if (!head) refuse("Cancelled");
        else take_slot(slot, media_type_stelmar, "Stelmar", head, 10);
        break;
    }
    default: break;
    }
    mark_data_windows_dirty();
    return 1;
}

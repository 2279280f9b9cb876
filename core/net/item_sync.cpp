#include "core/net/item_sync.h"

#include "core/files/cue_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/window_ids.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/sync_roles.h"
#include "core/programmer/cue_table.h"
#include "core/show/free_numbers.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const ItemKind item_kinds[item_kind_count] = {
    {"scene", 'S', 2, 1, 5000, true},      {"stack", 'C', 3, 1, 2000, false},
    {"pf", 'F', 4, 0x1000, 0x4fff, false}, {"group", 'G', 5, 1, 5000, false},
    {"bank", 'B', 6, 1, 500, false},       {"text", 'A', 7, 1, 1000, false},
    {"fx", 'X', 8, 1, 1000, false},        {"wave", 'W', 9, 1, 0xffffffff, false},
    {"person", 'P', 15, 1, 0xffffffff, false}, {"autom", 'D', 18, 1, 0xffffffff, false},
    {"curve", 'U', 19, 1, 20, false},      {"grid", 'R', 10, 1, 5100, false},
    {"exec grid", 'M', 11, 1, 100, false}, {"key macro", 'K', 13, 1, 500, false},
    {"view", 'Z', 14, 1, 48, false},       {"item", 'H', 16, 1, 102901, false},
    {"lamp", 'L', 17, 1, 0xffffffff, false},
};

namespace {

constexpr uint32_t opt_show_data_sync_ip = 134;
constexpr uint32_t header_bytes = 36;
int32_t cue_ack[max_cue_number + 1];
// Set while received records load, so that no change hook sends them back.
bool applying = false;

bool is_sync_peer(int n) { return link_is_open(n) && (comms_links[n].link_flags & (link_show_sync | link_visualiser)); }

int master_link() {
    const uint32_t ip = setup_value(opt_show_data_sync_ip);
    return sync_slave() && ip != 0 ? find_link(ip) : -1;
}

Cue* cue_at(uint32_t n) { return n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr; }

// Writes the cue record behind the header of the area; the text length, or -1 when it did not fit.
long write_cue_text(uint8_t* area, const Cue* cue) {
    const size_t capacity = comms_message_limit - 40;
    RecordWriter w;
    show_record_writer_to_memory(w, reinterpret_cast<char*>(area + header_bytes), capacity);
    const int ok = write_cue_record(w, cue, false);
    const size_t n = show_record_bytes_written(w);
    const bool fitted = ok && w.overflow_count == 0 && n + 3 <= capacity;
    show_record_writer_to_memory(w, nullptr, 0);
    return fitted ? long(n) : -1;
}

void fill_header(uint8_t* m, uint16_t flags, int32_t ct, uint32_t id, size_t text_length) {
    put_u16(m + 8, comms_item_sync);
    put_u16(m + 10, flags);
    put_u32(m + 12, item_record_version);
    put_u32(m + 16, uint32_t(ct));
    put_u16(m + 20, uint16_t(id));
    put_u16(m + 22, uint16_t(setup_value(opt_show_file_format)));
    put_u32(m + 24, id);
    put_u32(m + 28, 0);
    put_u32(m + 32, 0);
    std::memset(m + header_bytes + text_length, 0, 3);
}

void refresh_after_cue_load(Cue* cue) {
    cue->flags |= cue_flag_changed;
    recount_cue_references();
    for (uint32_t w : {window_cue_store, window_cue, window_timeline}) request_window_redraw(w);
}

}  // namespace

const ItemKind* item_kind_for_letter(char letter) {
    for (const ItemKind& k : item_kinds)
        if (k.letter == letter) return &k;
    return nullptr;
}

int32_t cue_change_ack(uint32_t n) { return n <= max_cue_number ? cue_ack[n] : -1; }

int send_cue_sync(uint32_t id, uint16_t flags, int origin) {
    Cue* cue = cue_at(id);
    if (!cue || !comms_message_limit) return 0;
    const int32_t ct = int32_t(cue->change_count);
    if (flags & sync_to_master) {
        if (setup_value(opt_country) == 1) {
            show_message("Multiprogramming not supported in US", true);
            return 0;
        }
        const int n = master_link();
        if (n < 0) return 0;
        uint8_t* m = comms_tx_area(n);
        const long text = write_cue_text(m, cue);
        if (text < 0) return 0;
        log_printf("Slave send %s sync %i, ct %i", "scene", int(id), int(ct));
        fill_header(m, flags, ct, id, size_t(text));
        return send_comms_message(n, uint32_t(text) + 39) ? 1 : 0;
    }
    // Every slave gets the same complete message, each in its own link's area.
    const uint8_t* first = nullptr;
    long text = -1;
    int result = 0;
    bool logged = false;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!is_sync_peer(n) || ((flags & sync_not_to_origin) && n == origin)) continue;
        uint8_t* m = comms_tx_area(n);
        if (!first) {
            text = write_cue_text(m, cue);
            if (text < 0) return 0;
            fill_header(m, flags, ct, id, size_t(text));
            first = m;
        } else {
            std::memcpy(m, first, size_t(text) + 39);
        }
        if (!logged) log_printf("Master send %s sync %i, ct %i", "scene", int(id), int(ct));
        logged = true;
        result = send_comms_message(n, uint32_t(text) + 39) ? 1 : 0;
    }
    return result;
}

int cue_changed(uint32_t id) {
    Cue* cue = cue_at(id);
    if (!cue) return 0;
    cue->flags &= uint16_t(~cue_flag_sync_pending);
    if (applying) return 1;
    if (sync_slave()) {
        send_cue_sync(id, sync_to_master);
        return 1;
    }
    ++cue->change_count;
    cue_ack[id] = -1;
    if (sync_master()) send_cue_sync(id, sync_to_slaves);
    return 1;
}

int send_item_command(uint16_t flags, uint16_t kind, uint32_t id, uint16_t value, int32_t ct) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        const bool chosen = (flags & sync_to_master) ? n == master_link() : is_sync_peer(n);
        if (!chosen) continue;
        uint8_t* m = comms_tx_area(n);
        std::memset(m, 0, 40);
        put_u16(m + 8, comms_item_command);
        put_u16(m + 10, flags);
        put_u16(m + 12, kind);
        put_u16(m + 14, uint16_t(id));
        put_u16(m + 16, value);
        put_u32(m + 20, uint32_t(ct));
        put_u32(m + 24, id);
        sent |= send_comms_message(n, 40) ? 1 : 0;
    }
    return sent;
}

int send_cue_removal(uint32_t id) {
    Cue* cue = cue_at(id);
    const int32_t ct = cue ? int32_t(cue->change_count) : 0;
    if (applying) return 1;
    if (sync_slave()) send_item_command(sync_to_master, 2, id, 0, ct);
    else if (sync_master()) send_item_command(sync_to_slaves, 2, id, 0, ct);
    return 1;
}

// A master takes a slave's records only from a trusted show-sync link; a slave only from the
// link of the master it follows.
static bool accepted_from(int link, uint16_t flags) {
    if (link < 0 || link >= comms_link_count || !link_is_open(link)) return false;
    const CommsLink& l = comms_links[link];
    if (flags & sync_to_slaves) {
        const uint32_t ip = setup_value(opt_show_data_sync_ip);
        return sync_slave() && ip != 0 && l.ip == ip;
    }
    return (flags & sync_to_master) && sync_master() && l.trusted && (l.link_flags & link_show_sync);
}

void receive_item_sync(int link, const uint8_t* m, uint32_t length) {
    if (length < 40) return;
    const uint16_t flags = get_u16(m + 10);
    if (!accepted_from(link, flags)) return;
    uint32_t id = get_u32(m + 24);
    if (id == 0) id = get_u16(m + 20);
    const size_t text_length = length - 39;
    // The text ends at its NUL or the message's end, whichever comes first.
    const char* text = reinterpret_cast<const char*>(m + header_bytes);
    const size_t used = strnlen(text, text_length);
    apply_item_sync(get_u32(m + 12), int32_t(get_u32(m + 16)), text, used, flags, id, get_u16(m + 22), link);
    if (flags & sync_refused) {
        char message[40];
        std::snprintf(message, sizeof message, "Sync failed id %i ", int(id));
        show_message(message, true);
        log_printf("%s", message);
        log_trace(28, 13, id, 0);
    }
}

int apply_item_sync(uint32_t version, int32_t ct, const char* text, size_t length, uint16_t flags, uint32_t id,
                    uint16_t format, int link) {
    const bool from_master = !(flags & sync_to_master);
    if (from_master ? !(show_sync_flags & 0x4) : !sync_master()) return 0;
    RecordReader r;
    show_record_reader_from_memory(r, text, length, uint16_t(version), format);
    show_record_begin(r);
    char letters[160];
    bool all_loaded = true;
    while (show_record_read_line(r, letters)) {
        // A console saving the reduced format writes its cues as s records.
        const bool reduced_cue = std::strcmp(letters, "s") == 0;
        const ItemKind* kind = item_kind_for_letter(reduced_cue ? 'S' : letters[0]);
        if (!kind || !kind->built || letters[1] != 0 || id < kind->first_id || id > kind->last_id) continue;
        // The record must be the item the header names: its number is its first field.
        RecordReader peek = r;
        char field[160];
        if (show_record_read_field(peek, field) != 0 || uint32_t(std::strtoul(field, nullptr, 16)) != id) {
            all_loaded = false;
            continue;
        }
        Cue* old = cue_at(id);
        if (!from_master && old && int32_t(old->change_count) != ct) {
            cue_ack[id] = -1;
            log_printf("Fail sync %s %i rcvd ct %i had %i", kind->word, int(id), int(ct), int(old->change_count));
            if (sync_master()) send_cue_sync(id, sync_to_slaves | sync_refused);
            continue;
        }
        applying = true;
        Cue* cue = reduced_cue ? load_reduced_cue_record(r, false, nullptr, true, false)
                               : load_cue_record(r, false, nullptr, true);
        applying = false;
        if (!cue) {
            all_loaded = false;
            continue;
        }
        cue_ack[id] = 0;
        log_printf("Sync %s %i rcvd ct %i", kind->word, int(id), int(ct));
        refresh_after_cue_load(cue);
        if (!from_master) send_cue_sync(id, sync_to_slaves | sync_not_to_origin, link);
    }
    request_data_windows_redraw();
    show_changed_mark = true;
    return all_loaded ? 1 : 0;
}

void receive_item_command(int link, const uint8_t* m, uint32_t length) {
    if (length < 40) return;
    const uint16_t flags = get_u16(m + 10);
    if (!accepted_from(link, flags)) return;
    uint32_t id = get_u32(m + 24);
    if (id == 0) id = get_u16(m + 14);
    const int32_t ct = int32_t(get_u32(m + 20));
    const bool from_master = !(flags & sync_to_master);
    if (get_u16(m + 12) == 2) {
        Cue* cue = cue_at(id);
        if (!cue || !(from_master || int32_t(cue->change_count) == ct)) return;
        applying = true;
        const int removed = remove_cue(id);
        applying = false;
        if (removed && !from_master && sync_master()) send_item_command(sync_to_slaves, 2, id, 0, ct);
        for (uint32_t w : {window_cue_store, window_cue, window_timeline}) request_window_redraw(w);
    }
}

int check_sync_allowed() {
    if (!sync_slave()) return 1;
    if (show_sync_flags & 0x4) {
        if (setup_value(opt_country) != 1) return 1;
        show_message("Action not allowed in US", true);
        return 0;
    }
    show_message("Action not allowed - not synchronised", true);
    log_trace(28, 14, setup_value(opt_show_data_sync_ip), 0);
    return 0;
}

void reset_item_sync() {
    for (int32_t& a : cue_ack) a = 0;
    applying = false;
}

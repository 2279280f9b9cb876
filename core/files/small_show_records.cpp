/*
 * Reads and writes the small records of a show file: views, automations, user curves, users, RDM
 * devices, key macros and show texts. A reader takes its fields in exactly the order its writer
 * prints them, so the two change together, and blocks that only newer files have are read
 * depending on show_file_version. Views and key macros are built aside and enter their table only
 * once the whole record was read without a fault. The tables and the automation list are global
 * state; only the RDM device code takes a lock here. Counts in a record are checked against the
 * field count or the record's end before they drive a loop.
 */
#include "core/files/small_show_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/options_record.h"
#include "core/files/record_fields.h"
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/input/command_line_messages.h"
#include "core/output/rdm_devices.h"
#include "core/output/rdm_queue.h"
#include "core/files/show_file_peek.h"
#include "core/show/cue_table.h"
#include "core/show/dimmer_curves.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
#include "core/show/users.h"

// Head of a singly linked list. New automations join at the tail and the writer walks from the
// head, so the order survives saving and loading.
Automation* automation_list;
// Indexed by the text number itself, hence the one extra element.
ShowText show_text_table[max_show_texts + 1];

namespace {

// Values 1 to 11 of a window entry in the order the record carries them.
uint16_t& entry_value(WindowLayoutEntry& e, int k) {
    // Returning a reference lets the reader and the writer share this one order. From k = 7 on the
    // value is a box parameter: 7 gives box_params[0], 10 gives box_params[3].
    switch (k) {
        case 0: return e.window;
        case 1: return e.state;
        case 2: return e.shape;
        case 3: return e.monitor;
        case 4: return e.view;
        case 5: return e.first_visible;
        case 6: return e.cursor;
        default: return e.box_params[(k - 7) & 3];
    }
}

// The read counter of a file of this version: from version 36 (after 35) the field, 0 as 1.
uint32_t versioned_counter(RecordReader& r) {
    // The field may only be consumed where the file has it: reading it from a version 35 file
    // would swallow the next field and shift all that follow.
    return r.show_file_version > 35 ? loaded_change_count(show_record_read_hex32(r)) : 1;
}

}  // namespace

// Views.

int read_view_record(RecordReader& r, bool replace) {
    // Returns 0 for a bad number or a damaged record. A number already in use without replace
    // returns 1 with the rest of the record unread, so the view in the table wins and loading goes
    // on.
    const uint32_t number = show_record_read_hex32(r);
    if (number == 0 || number > max_stored_views) {
        show_record_parse_error(r, "View out of range");
        return 0;
    }
    // A view being replaced goes only once the new one has been read whole.
    if (window_layout_table[number] && !replace) return 1;
    // The name comes before the counts in the record, so it waits here until the layout can be
    // allocated with its sizes.
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint16_t n = show_record_read_hex(r);
    const uint16_t m = show_record_read_hex(r);
    if (n == 0 && m == 0) {
        // An empty view in place of one: the view is gone.
        if (window_layout_table[number] && !r.record_failed) {
            free_window_layout(window_layout_table[number]);
            window_layout_table[number] = nullptr;
        }
        return 1;
    }
    // A window entry has seven fields in the first block and an extra entry five, so n = 4 and m =
    // 2 ask for 38. Testing this before the allocation keeps a damaged count from deciding the
    // size of the layout.
    if (!record_count_fits(r, uint64_t(n) * 7 + uint64_t(m) * 5, 1, UINT32_MAX)) return 0;
    // The allocator reports "Out of space for view data"; the view is then left out.
    WindowLayout* v = new_window_layout(uint16_t(number), n, m);
    if (!v) return 1;
    std::snprintf(v->name, sizeof v->name, "%s", name);
    // The values of one entry are not stored together: 0 to 6 of all entries come first, 7 to 10
    // after the change counter and the floats at the very end, as the later blocks exist only from
    // versions 39 and 68 on.
    for (uint32_t i = 0; i < n; ++i)
        for (int k = 0; k < 7; ++k) entry_value(v->entries[i], k) = show_record_read_hex(r);
    for (uint32_t i = 0; i < m; ++i) {
        for (uint16_t& a : v->extra_entries[i].a) a = show_record_read_hex(r);
        for (uint32_t& b : v->extra_entries[i].b) b = show_record_read_hex32(r);
    }
    v->change_counter = int32_t(versioned_counter(r));
    if (r.show_file_version >= 39)
        for (uint32_t i = 0; i < n; ++i)
            for (int k = 7; k < 11; ++k) entry_value(v->entries[i], k) = show_record_read_hex(r);
    v->reserved = show_record_read_hex32(r);
    v->monitor_mask = show_record_read_hex(r);
    if (r.show_file_version >= 68)
        for (uint32_t i = 0; i < n; ++i)
            for (float& f : v->entries[i].box_float_params) f = show_record_read_float(r);
    // Until this point the new layout belongs to this function alone, so a failed read frees it
    // and leaves the table as it was.
    if (r.record_failed) {
        free_window_layout(v);
        return 0;
    }
    if (window_layout_table[number]) free_window_layout(window_layout_table[number]);
    window_layout_table[number] = v;
    return 1;
}

// Returns 0 when the number has no view, unlike the curve and text writers, which return 1 then.
// All blocks are written unconditionally, so the file has to state version 68 or later for
// read_view_record to read them back.
int write_view_record(RecordWriter& w, uint32_t number) {
    WindowLayout* v = number >= 1 && number <= max_stored_views ? window_layout_table[number] : nullptr;
    if (!v) return 0;
    // Fifteen characters and the terminator fill the 16-byte name buffer of the reader.
    show_record_printf(w, "Z,%04x,\"%s\",%04x,%04x,\n", number, show_record_text(w, v->name, 15), v->entry_count,
                       v->extra_count);
    for (uint32_t i = 0; i < v->entry_count; ++i) {
        for (int k = 0; k < 7; ++k) show_record_printf(w, "%04x,", entry_value(v->entries[i], k));
        show_record_printf(w, "\n");
    }
    for (uint32_t i = 0; i < v->extra_count; ++i) {
        const WindowLayoutExtra& e = v->extra_entries[i];
        show_record_printf(w, "%04x,%04x,%04x,%08x,%08x,\n", e.a[0], e.a[1], e.a[2], e.b[0], e.b[1]);
    }
    show_record_printf(w, "%08x,\n", uint32_t(v->change_counter));
    for (uint32_t i = 0; i < v->entry_count; ++i) {
        for (int k = 7; k < 11; ++k) show_record_printf(w, "%04x,", entry_value(v->entries[i], k));
        show_record_printf(w, "\n");
    }
    show_record_printf(w, "%08x,%04x,", v->reserved, v->monitor_mask);
    for (uint32_t i = 0; i < v->entry_count; ++i) {
        show_record_printf(w, "\n");
        for (float f : v->entries[i].box_float_params) show_record_printf(w, "%f,", double(f));
    }
    show_record_printf(w, ";\n");
    return 1;
}

// Automations.

namespace {

// Returns null for an unknown id, which remove_automation_record accepts.
Automation* find_automation(uint16_t id) {
    for (Automation* a = automation_list; a; a = a->next)
        if (a->id == id) return a;
    return nullptr;
}

// Null until set; read_automation_record calls it once a record has been read whole.
void (*automation_loaded_sink)(uint16_t) = nullptr;

// Walking the links rather than the entries makes an empty list and a filled one the same case.
Automation* append_automation() {
    Automation* a = new_automation();
    if (!a) return nullptr;
    Automation** link = &automation_list;
    while (*link) link = &(*link)->next;
    *link = a;
    return a;
}

}  // namespace

// There is one sink: a later call replaces the earlier, and null switches the notice off.
void set_automation_loaded_sink(void (*sink)(uint16_t id)) { automation_loaded_sink = sink; }

// Gives the lowest unused id, or -1 when all are taken: with 0, 1 and 3 in the list it gives 2.
// Larger ids in the list are passed over, as they would index beyond the array.
int first_free_automation_id() {
    bool used[max_automations] = {};
    for (const Automation* a = automation_list; a; a = a->next)
        if (a->id < max_automations) used[a->id] = true;
    for (uint32_t i = 0; i < max_automations; ++i)
        if (!used[i]) return int(i);
    return -1;
}

// With neither flag the id in the record is dropped for the lowest free one: id 5 becomes 3 if
// only 0 to 2 are in use. With strict the id is kept and one already in the list is refused. With
// replace the automation of that id is filled anew in place, or created if there is none. Null
// means refused, out of space or damaged.
Automation* read_automation_record(RecordReader& r, bool strict, bool replace) {
    uint16_t id = show_record_read_hex(r);
    Automation* a = nullptr;
    bool created = false;
    // Only ids 0-198 are tracked: a larger one would escape the free-id search and the triggers'
    // run-time state. A file's such automation takes a free id; a synchronised one is refused.
    if (id >= max_automations && replace) {
        show_record_parse_error(r, "Autom id out of range");
        return nullptr;
    }
    if ((strict || replace) && id < max_automations) {
        a = find_automation(id);
        if (a && !replace) {
            show_record_parse_error(r, "Autom already allocated");
            return nullptr;
        }
        // The append can fail; the null is caught below for both branches together.
        if (!a) a = append_automation(), created = true;
    } else {
        const int free_id = first_free_automation_id();
        if (free_id < 0) {
            show_record_parse_error(r, "Out of space for autom");
            return nullptr;
        }
        id = uint16_t(free_id);
        a = append_automation();
        created = true;
    }
    if (!a) return nullptr;
    a->id = id;
    a->trigger = show_record_read_hex(r);
    a->trigger_mode = show_record_read_hex32(r);
    a->trigger_param1 = show_record_read_hex32(r);
    a->trigger_param2 = show_record_read_hex32(r);
    for (uint32_t& t : a->trigger_spare) t = show_record_read_hex32(r);
    show_record_read_text(r, a->name, sizeof a->name);
    a->action_type = show_record_read_hex32(r);
    for (uint32_t& p : a->action_params) p = show_record_read_hex32(r);
    a->action_value = show_record_read_float(r);
    a->change_counter = loaded_change_count(show_record_read_hex32(r));
    // Must still be read, as the text field follows it; the writer puts a zero here.
    show_record_read_hex32(r);   // reserved
    if (r.show_file_version > 76) {
        char text[record_field_capacity];
        show_record_read_text(r, text, sizeof text);
        if (text[0]) {
            std::free(a->text);
            a->text = dup_show_text(text);
        }
    }
    // An automation appended by this call was in the list before its fields were read, so a failed
    // read has to unlink it before freeing it. One that was there earlier stays linked.
    if (r.record_failed && created) {
        for (Automation** link = &automation_list; *link; link = &(*link)->next)
            if (*link == a) {
                *link = a->next;
                break;
            }
        free_automation(a);
    }
    if (r.record_failed) return nullptr;
    // Passes the id the automation ended up with, which can differ from the one in the record.
    if (automation_loaded_sink) automation_loaded_sink(a->id);
    return a;
}

// Compares addresses only, so null or a pointer that is not in the list gives 0 without being
// followed. After a 1 the caller's pointer is dead.
int remove_automation_record(Automation* a) {
    for (Automation** link = &automation_list; *link; link = &(*link)->next)
        if (*link == a) {
            *link = a->next;
            free_automation(a);
            return 1;
        }
    return 0;
}

int remove_automation_record(uint16_t id) { return remove_automation_record(find_automation(id)); }

// The last number is the reserved field, written as zero. A missing text is written as an empty
// one, because the reader expects the field from version 77 on.
int write_automation_record(RecordWriter& w, const Automation* a) {
    if (!a) return 0;
    show_record_printf(w, "D,%04x,%04x,%08x,%08x,%08x,%08x,%08x,\"%s\",\n%08x,%08x,%08x,%f,%08x,%08x,\"%s\";\n\n", a->id,
                       a->trigger, a->trigger_mode, a->trigger_param1, a->trigger_param2, a->trigger_spare[0],
                       a->trigger_spare[1], show_record_text(w, a->name, 15), a->action_type, a->action_params[0],
                       a->action_params[1], double(a->action_value), a->change_counter, 0u,
                       show_record_text(w, a->text ? a->text : ""));
    return 1;
}

int write_all_automation(RecordWriter& w) {
    for (const Automation* a = automation_list; a; a = a->next) write_automation_record(w, a);
    return 1;
}

// User curves.

int read_curve_record(RecordReader& r) {
    const uint32_t number = show_record_read_hex32(r);
    if (number == 0 || number > user_curve_count) return 0;
    // The slot is emptied before the new curve is read, so after a failed record there is no curve
    // under this number.
    free_curve(user_curve_table[number]);
    user_curve_table[number] = nullptr;
    Curve* c = new_curve(uint16_t(number));
    if (!c) return 0;
    show_record_read_text(r, c->name, sizeof c->name);
    for (uint32_t& word : c->words) word = show_record_read_hex32(r);
    const uint32_t points = show_record_read_hex(r);
    // A count above 256 is cut for the curve, but the loop still reads all the fields so that the
    // handles line up: of 300 points 256 are kept and 44 read and dropped. The test for more
    // fields ends the loop early if the count exceeds what the record holds.
    c->point_count = uint16_t(points > 256 ? 256 : points);
    for (uint32_t i = 0; i < points && record_has_more(r); ++i) {
        const uint16_t p = show_record_read_hex(r);
        if (i < 256) c->points[i] = p;
    }
    // Handled like the points, with two fields for each handle: position, then value.
    const uint32_t handles = show_record_read_hex(r);
    c->handle_count = uint16_t(handles > 256 ? 256 : handles);
    for (uint32_t i = 0; i < handles && record_has_more(r); ++i) {
        const uint16_t a = show_record_read_hex(r), b = show_record_read_hex(r);
        if (i < 256) c->handle_x[i] = a, c->handle_value[i] = b;
    }
    // The bytes form a block of their own after all the pairs, one for each handle the record
    // announced, so the loop runs to the uncut count.
    if (r.show_file_version > 66)
        for (uint32_t i = 0; i < handles && record_has_more(r); ++i) {
            const uint8_t b = show_record_read_hex8(r);
            if (i < 256) c->handle_bytes[i] = b;
        }
    c->change_counter = loaded_change_count(show_record_read_hex32(r));
    if (r.record_failed) {
        free_curve(c);
        return 0;
    }
    user_curve_table[number] = c;
    refresh_user_curve_names();
    return 1;
}

// A number without a curve is no failure and returns 1 with nothing written.
int write_curve_record(RecordWriter& w, uint32_t number) {
    const Curve* c = number >= 1 && number <= user_curve_count ? user_curve_table[number] : nullptr;
    if (!c) return 1;
    show_record_printf(w, "U,%04x,\"%s\",%08x,%08x,%08x,%04x,\n", number, show_record_text(w, c->name, 15), c->words[0],
                       c->words[1], c->words[2], c->point_count);
    // Breaks the line after every sixteenth point; the reader goes by the count, which stands
    // before the points.
    for (uint32_t i = 0; i < c->point_count; ++i)
        show_record_printf(w, (i + 1) % 16 ? "%04x," : "%04x,\n", c->points[i]);
    show_record_printf(w, "%04x,\n", c->handle_count);
    for (uint32_t i = 0; i < c->handle_count; ++i)
        show_record_printf(w, (i + 1) % 8 ? "%04x,%04x," : "%04x,%04x,\n", c->handle_x[i], c->handle_value[i]);
    for (uint32_t i = 0; i < c->handle_count; ++i)
        show_record_printf(w, (i + 1) % 8 ? "%02x," : "%02x,\n", c->handle_bytes[i]);
    show_record_printf(w, "%08x;\n", loaded_change_count(c->change_counter));
    return 1;
}

int write_all_curves(RecordWriter& w) {
    for (uint32_t n = 1; n <= user_curve_count; ++n) write_curve_record(w, n);
    return 1;
}

// Users. The password field holds the salted hash ("salt$digest"), never the password; a file
// of older consoles that carries a password as it was typed has it hashed on reading.

namespace {

// True for hexadecimal digits on both sides of exactly one dollar sign. "12ab$9f" passes; "$9f"
// and "12ab$" lack a side, and in "a$b$c" the second dollar sign is no hexadecimal digit.
bool looks_hashed(const char* text) {
    const char* dollar = std::strchr(text, '$');
    if (!dollar || dollar == text || !dollar[1]) return false;
    for (const char* c = text; *c; ++c)
        if (c != dollar && !std::strchr("0123456789abcdefABCDEF", *c)) return false;
    return true;
}

}  // namespace

// Record entry i belongs to user i + 1. Entries are written straight into the user table as they
// are read.
int read_users_record(RecordReader& r) {
    const uint32_t count = show_record_read_hex32(r);
    for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
        UserProfile scratch{};
        // Reading surplus entries into the scratch profile keeps the field position right.
        UserProfile& u = i < max_users ? user_table[i + 1] : scratch;   // users beyond ten are read and dropped
        u.rights = show_record_read_hex32(r);
        show_record_read_text(r, u.name, sizeof u.name);
        char password[record_field_capacity];
        show_record_read_text(r, password, sizeof password);
        u.group = show_record_read_hex(r);
        u.words[0] = show_record_read_hex32(r);
        u.words[1] = show_record_read_hex32(r);
        u.password[0] = 0;
        if (&u == &scratch) continue;
        // A stored hash is taken over unchanged; hashing it a second time would give one that no
        // longer matches the password.
        if (looks_hashed(password)) u.password_hash = password;
        else set_user_password(uint16_t(i + 1), password);
        std::memset(password, 0, sizeof password);
    }
    return 1;
}

// Writes all the slots, unused ones too, because the reader knows a user only by the position in
// the record.
int write_users_record(RecordWriter& w) {
    show_record_printf(w, "u,%04x,\n", max_users);
    for (uint32_t n = 1; n <= max_users; ++n) {
        const UserProfile& u = user_table[n];
        show_record_printf(w, "%08lx,\"%s\",\"%s\",%04x,%08lx,%08lx,\n", static_cast<unsigned long>(u.rights),
                           show_record_text(w, u.name, 15), show_record_text(w, u.password_hash.c_str()), u.group,
                           static_cast<unsigned long>(u.words[0]), static_cast<unsigned long>(u.words[1]));
    }
    show_record_printf(w, ";\n");
    return 1;
}

// RDM devices.

namespace {

// The manufacturer goes above the 32 bits of the device: 0x1234 and 1 give 0x123400000001. uid_of
// is the inverse.
uint64_t uid_number(const RdmUid& uid) { return uint64_t(uid.manufacturer) << 32 | uid.device; }
RdmUid uid_of(uint64_t number) { return RdmUid{uint16_t(number >> 32), uint32_t(number)}; }

}  // namespace

// With restore the device table is rebuilt from the record; with apply the stored personality and
// address are handed to rdm_apply_stored_settings for each device. The record is first read whole
// into a local list, so the table is touched only after it proved complete.
int read_rdm_devices_record(RecordReader& r, bool restore, bool apply) {
    struct Stored {
        uint64_t uid;
        // By the writer's order word_a is the port address, word_b the node address and word_c the
        // footprint.
        uint32_t word_a, universe, flags, word_b;
        uint16_t word_c, address;
        uint8_t personality;
    };
    const uint32_t count = show_record_read_hex32(r);
    if (!record_count_fits(r, count, 8, UINT32_MAX)) return 0;
    std::vector<Stored> devices;
    for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
        Stored d{};
        d.uid = show_record_read_hex64(r);
        d.word_a = show_record_read_hex32(r);
        d.universe = show_record_read_hex32(r);
        d.flags = show_record_read_hex32(r);
        d.word_b = show_record_read_hex32(r);
        d.word_c = show_record_read_hex(r);
        d.personality = uint8_t(show_record_read_hex(r));
        d.address = show_record_read_hex(r);
        devices.push_back(d);
    }
    // A damaged record changes nothing: the devices the console knows stay.
    if (r.record_failed) return 0;
    // Held across the reset and all additions, so that other holders of the lock do not meet a
    // half-filled table. It is recursive, so code called from here may take it again.
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    if (restore) rdm_reset_device_table();
    for (const Stored& d : devices) {
        // The bits of the flags word above 23 are the direct interface port, 0 for Art-Net.
        if (restore) rdm_add_device(d.flags & ~0x40u & 0x00ffffffu, d.universe, d.word_a, uid_of(d.uid), d.word_b, d.flags >> 24);
        if (apply) rdm_apply_stored_settings(d.uid, d.personality, d.address);
        // Looked up after the addition, so a device just restored is found. One that is not in the
        // table has nothing to fill in.
        RdmDevice* known = rdm_find_device(uid_of(d.uid));
        if (!known) continue;
        if (restore) {
            // These three are not among the arguments of rdm_add_device and have to be set
            // afterwards.
            known->personality = d.personality;
            known->dmx_address = d.address;
            known->footprint = d.word_c;
        }
    }
    return 1;
}

// Applies the stored settings but leaves the device table as it is. A negative result of the file
// read is reported as a file that can't be opened and turned into 0.
int load_rdm_settings_from_show(const char* path) {
    const int read = read_show_file_records(path, 'r', [](RecordReader& r) { return read_rdm_devices_record(r, false, true); });
    if (read >= 0) return read;
    post_command_line_message("Can't open show file", true);
    return 0;
}

// An empty table writes no record and returns 0. The port goes into the top byte of the flags
// word, where read_rdm_devices_record takes it off again: port 2 with flags 0x41 is written as
// 02000041.
int write_rdm_devices_record(RecordWriter& w) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    if (rdm_device_table.empty()) return 0;
    show_record_printf(w, "r,%08x,\n", uint32_t(rdm_device_table.size()));
    for (const RdmDevice& d : rdm_device_table)
        show_record_printf(w, "%016llX,%08x,%08x,%08x,%08x,%04x,%04x,%04x,",
                           static_cast<unsigned long long>(uid_number(d.uid())), d.port_address, d.universe,
                           (d.flags & 0x00ffffffu) | (d.port_id << 24), d.node_address, d.footprint, d.personality,
                           d.dmx_address);
    show_record_printf(w, ";\n");
    return 1;
}

// Key macros.

int read_key_macro_record(RecordReader& r, bool replace) {
    // Unlike a view, a macro whose number is in use returns 0 when replace is off.
    const uint32_t number = show_record_read_hex32(r);
    if (number == 0 || number > max_key_macros) return 0;
    // A key macro being replaced goes only once the new one has been read whole.
    if (key_macro_table[number] && !replace) return 0;
    return read_key_macro_fields(r, number);
}

// Reads what follows the number and puts the macro under the given one, replacing any that is
// there. It does not check the number, so the caller must pass one from 1 to max_key_macros.
int read_key_macro_fields(RecordReader& r, uint32_t number) {
    char name[16];
    show_record_read_text(r, name, sizeof name);
    const uint16_t steps = show_record_read_hex(r);
    // Each step has five fields; the count is tested before it sizes the macro.
    if (!record_count_fits(r, steps, 5, 0xffff)) return 0;
    KeyMacro* k = new_key_macro(steps);   // reports running out of space itself
    if (!k) return 1;
    k->number = uint16_t(number);
    std::snprintf(k->name, sizeof k->name, "%s", name);
    k->timing = show_record_read_hex32(r);
    k->trigger_kind = show_record_read_hex(r);
    k->trigger_code = show_record_read_hex(r);
    k->modifier_kind = show_record_read_hex(r);
    k->modifier_code = show_record_read_hex(r);
    // Older files numbered the wing buttons after the front panel's 157.
    const bool old = r.show_file_version <= 60;
    // Up to version 60, kind 1 with code 157 means kind 5 with code 0, and 160 becomes 3. Codes up
    // to 156 stay as they are. The steps below are converted in the same way.
    if (old && k->trigger_kind == 1 && k->trigger_code > 156)
        k->trigger_kind = 5, k->trigger_code = uint16_t(k->trigger_code - 157);
    if (old && k->modifier_kind == 1) k->modifier_kind = 5, k->modifier_code = 0;
    for (uint32_t i = 0; i < steps; ++i) {
        KeyMacroStep& s = k->steps[i];
        s.time = show_record_read_hex32(r);
        s.kind = show_record_read_hex(r);
        s.code = show_record_read_hex(r);
        s.value = show_record_read_hex32(r);
        s.param = show_record_read_hex32(r);
        if (old && s.kind == 1 && s.code > 156) s.kind = 5, s.code = uint16_t(s.code - 157);
    }
    // The extra word exists from version 20 and the counter from version 36; without a stored
    // counter the macro starts at 1.
    if (r.show_file_version >= 20) {
        k->word = show_record_read_hex32(r);
        k->change_counter = r.show_file_version >= 36 ? int32_t(loaded_change_count(show_record_read_hex32(r))) : 1;
    } else {
        k->change_counter = 1;
    }
    if (r.record_failed) {
        free_key_macro(k);
        return 0;
    }
    if (key_macro_table[number]) free_key_macro(key_macro_table[number]);
    key_macro_table[number] = k;
    return 1;
}

// Returns 0 when there is no such macro. The steps are printed ten to a line.
int write_key_macro_record(RecordWriter& w, uint32_t number) {
    const KeyMacro* k = number >= 1 && number <= max_key_macros ? key_macro_table[number] : nullptr;
    if (!k) return 0;
    show_record_printf(w, "K,%04x,\"%s\",%04x,%08x,%04x,%04x,%04x,%04x,\n", number, show_record_text(w, k->name, 15),
                       k->step_count, k->timing, k->trigger_kind, k->trigger_code, k->modifier_kind, k->modifier_code);
    for (uint32_t i = 0; i < k->step_count; ++i) {
        const KeyMacroStep& s = k->steps[i];
        show_record_printf(w, "%08x,%04x,%04x,%08x,%08x,", s.time, s.kind, s.code, s.value, s.param);
        if ((i + 1) % 10 == 0) show_record_printf(w, "\n");
    }
    show_record_printf(w, "%08x,%08x;\n", k->word, loaded_change_count(uint32_t(k->change_counter)));
    return 1;
}

// Show texts.

int read_text_record(RecordReader& r) {
    const uint32_t number = show_record_read_hex32(r);
    char text[record_field_capacity];
    show_record_read_text(r, text, sizeof text);
    if (number > max_show_texts) return 0;
    const uint32_t counter = versioned_counter(r);
    if (r.record_failed) return 0;
    // The copy is made before the old text is freed, so if it fails the old text stays.
    char* copy = dup_show_text(text);
    if (!copy) return 0;
    free_show_text(show_text_table[number].text);
    show_text_table[number].text = copy;
    show_text_table[number].change_counter = counter;
    return 1;
}

// Changes the text but not its change counter. Because the copy comes before the free, the
// argument may even be the text now in the slot.
int replace_show_text(uint32_t number, const char* text) {
    if (number < 1 || number > max_show_texts || !text) return 0;
    char* copy = dup_show_text(text);
    if (!copy) return 0;
    free_show_text(show_text_table[number].text);
    show_text_table[number].text = copy;
    return 1;
}

// Null for a number beyond the table or a slot without text. The table keeps ownership: the
// pointer is good only until that text is replaced or cleared.
const char* show_text(uint32_t number) { return number <= max_show_texts ? show_text_table[number].text : nullptr; }

int write_text_record(RecordWriter& w, uint32_t number) {
    if (number > max_show_texts || !show_text_table[number].text) return 1;
    show_record_printf(w, "A,%04x,\"%s\",%08x;\n", number, show_record_text(w, show_text_table[number].text),
                       loaded_change_count(show_text_table[number].change_counter));
    return 1;
}

// Begins at 1, so slot 0 is not written from here.
int write_all_text_records(RecordWriter& w) {
    for (uint32_t n = 1; n <= max_show_texts; ++n) write_text_record(w, n);
    return 1;
}

// Empties the views, automations, curves, key macros and texts; the users and the RDM devices
// stay. Each slot is set to null along with the free, since the readers take a non-null slot for
// one in use.
void clear_small_show_records() {
    for (WindowLayout*& v : window_layout_table) free_window_layout(v), v = nullptr;
    while (automation_list) {
        // The next pointer has to be fetched before its owner is freed.
        Automation* next = automation_list->next;
        free_automation(automation_list);
        automation_list = next;
    }
    clear_user_curves();
    for (KeyMacro*& k : key_macro_table) free_key_macro(k), k = nullptr;
    for (ShowText& t : show_text_table) {
        free_show_text(t.text);
        t = ShowText{};
    }
}

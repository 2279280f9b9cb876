/*
 * Writes the console's settings as one text record and reads them back from a status file or a
 * show. One ordered table describes the record, and writer and readers both walk it, so a field's
 * place in the table is its place in the file. Plain fields are handled by kind, compound ones by
 * matching write and read cases. A read consumes a field first; then group mask, source and
 * start-up flag decide whether its value is kept. Counts read early size later fields, and rules
 * for old versions run after the last field.
 */
#include "core/files/settings_record.h"

#include "core/files/dmx_input_wings.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/settings_to_engine.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/key_sources.h"
#include "core/input/monitor_table.h"
#include "core/input/shell_state.h"
#include "core/input/touch_input.h"
#include "core/output/keldnet.h"
#include "core/show/password_hash.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>

SettingsRecordState settings_record_state;

namespace {

// A reference, not a copy: sizeof S is therefore the size of the whole global state, which the
// reset relies on.
SettingsRecordState& S = settings_record_state;

// The hook is optional: with none installed the wing table is still filled and nothing further
// happens.
void apply_wing_settings() {
    if (settings_record_hooks.apply_wing_settings) settings_record_hooks.apply_wing_settings();
}
// Optional in the same way; load_settings_record calls it only for states 2 and 4.
void set_ms_state(uint32_t state) {
    if (settings_record_hooks.set_ms_state) settings_record_hooks.set_ms_state(state);
}

// The kind fixes the written form: h16 is four hex digits holding the low 16 bits, h32 eight hex
// digits, text a quoted string, real a %f number, dec a signed decimal. A special field has no
// generic form and goes through the two switches on Special.
enum Kind : uint8_t { h16, h32, text, real, dec, special };
// Groups below 0: -1 always applied, -2 read and dropped.
constexpr int8_t always = -1, dropped = -2;

// Repairs made to a value as it is read; the writer ignores them. The numeric ones are in
// fixed_value, while the two folder fixes and fix_from_41 are handled in read_field.
enum Fix : uint8_t {
    fix_none, fix_level, fix_reduced_rate, fix_clear, fix_icon_size, fix_show_folder, fix_web_port,
    fix_sync_port, fix_detect_time, fix_clear_bit2, fix_from_41, fix_zero_before_42, fix_folder_name,
    fix_osc_tx, fix_osc_rx, fix_sacn_priority, fix_raise_6,
};

// Each of these has one case in write_special and one in read_special. The two must agree field
// for field: a case that reads one value too few or too many shifts everything after it in the
// record.
enum Special : uint8_t {
    sp_line1, sp_universe_flags, sp_wing_count, sp_wings, sp_fader_calibration, sp_zone_words,
    sp_media_servers, sp_remotes, sp_sixteen, sp_unicast_first, sp_keldnet, sp_wing_words,
    sp_unicast_second_and_name, sp_display_words, sp_desk_controls, sp_panel_mode, sp_exec_password,
    sp_monitors, sp_touch_calibrations, sp_hippo_login,
};

// One entry of the record's table. A plain value lives in one place, either a setup option found
// by name or the target of one of the pointers; with neither, the constant is written and whatever
// is read is discarded. The pointers are borrowed, and as the table lasts until the program ends,
// their targets must too.
struct Field {
    Kind kind = h16;
    int8_t group = dropped;
    const char* option = nullptr;
    uint32_t* word = nullptr;
    char* chars = nullptr;
    float* number = nullptr;
    int32_t* signed_word = nullptr;
    // Counted without the terminator: a buffer given through chars must hold size + 1 bytes,
    // because read_field stores with that bound.
    uint16_t size = 0;        // text precision
    uint16_t since = 0;       // first record-format version holding the field
    uint32_t constant = 0;
    // Such a field is stored only from a status file, so loading a show leaves the console's own
    // value in place whatever the mask says.
    bool sensitive = false;   // switches on a network service or changes an address
    bool secret = false;      // written into the status file only
    bool hashed = false;      // a password: only its salted hash is ever written
    bool unkept = false;      // a secret nothing here uses: never written, nor taken from a file
    bool caseless = false;    // a password compared without regard to case: its lower case is hashed
    bool line_end = false;
    bool startup = false;     // kept by the early start-up read
    Fix fix = fix_none;
    Special sp = sp_line1;

    // The modifiers return the object itself so that calls chain on a temporary. The result has to
    // be copied before the full expression ends, which add does by taking its argument by value.
    Field& end() { line_end = true; return *this; }
    Field& net() { sensitive = true; return *this; }
    Field& key() { secret = true; return *this; }
    // Sets both flags: the hash is what gets written, and even that only into the status file.
    Field& password() { secret = hashed = true; return *this; }
    Field& unused_secret() { secret = unkept = true; return *this; }
    Field& caseless_password() { caseless = true; return password(); }
    Field& from(uint16_t v) { since = v; return *this; }
    Field& with(Fix f) { fix = f; return *this; }
    Field& early() { startup = true; return *this; }
};

Field opt(int8_t g, const char* name, Kind k = h16) { Field f; f.kind = k; f.group = g; f.option = name; return f; }
Field opt32(int8_t g, const char* name) { return opt(g, name, h32); }
Field opt_text(int8_t g, const char* name, uint16_t size) { Field f = opt(g, name, text); f.size = size; return f; }
Field opt_real(int8_t g, const char* name) { return opt(g, name, real); }
// Keeps the address of w, so it must be given a long-lived object and not a local.
Field word(int8_t g, uint32_t& w, Kind k = h16) { Field f; f.kind = k; f.group = g; f.word = &w; return f; }
Field word32(int8_t g, uint32_t& w) { return word(g, w, h32); }
Field chars(int8_t g, char* t, uint16_t size) { Field f; f.kind = text; f.group = g; f.chars = t; f.size = size; return f; }
Field real_word(int8_t g, float& v) { Field f; f.kind = real; f.group = g; f.number = &v; return f; }
// The group stays at its default, dropped, so the value in a file is consumed and ignored, even
// when it differs from the constant.
Field constant(uint32_t v, Kind k = h16) { Field f; f.kind = k; f.constant = v; return f; }
Field compound(int8_t g, Special s) { Field f; f.kind = special; f.group = g; f.sp = s; return f; }

// The place of a field that is only read past.
char no_text[1] = "";

// The order of the add calls is the file format. A field put in between others needs from() with
// the version that introduced it, or older records are read one place off from there on. The line
// numbers in the comments count the record's lines, which end where end() is set or where a
// compound writes its own line break.
std::vector<Field> build_fields() {
    std::vector<Field> t;
    auto add = [&t](Field f) { t.push_back(f); };
    // 1-4
    add(compound(always, sp_line1).end());
    add(word(3, S.calibration_level).with(fix_level));
    // Comes early because its count is remembered for the zone words and both unicast fields
    // further down, which carry no count of their own.
    add(compound(0, sp_universe_flags).end());
    add(opt32(4, "IP address").net().early());
    add(constant(0));
    add(opt32(4, "Subnet mask").net().early());
    add(chars(4, S.network_text, 159).net());
    add(word32(4, S.network_word).net().end());
    // A normal load does not store this, but the start-up read does. The raw value is noted in
    // both cases, since records before version 28 need it for display_word.
    add(opt(dropped, "Colour scheme").early());
    // This count also sizes the fader calibration two entries on, so it must be read before both.
    // The wings after it close their own lines and need no end().
    add(compound(1, sp_wing_count).end());
    add(compound(1, sp_wings));
    // 13-16
    add(opt32(9, "Touch screen"));
    add(opt32(3, "Encoders"));
    add(opt32(7, "Faulty faders mask"));
    add(opt(3, "Corvane keyboard mode"));
    add(opt(7, "Corvane Wings and Interfaces").end());
    add(compound(1, sp_fader_calibration).end());
    add(chars(5, S.media_text, 159).early());
    add(opt_text(5, "Reserved", 159).early().end());
    add(opt(9, "Reduced rate output").with(fix_reduced_rate));
    add(word(2, S.playback_option_word));
    // Dropped yet early: the start-up read alone takes the number, held between 6 and
    // max_universes, and a later load leaves it untouched.
    add(word(dropped, S.configured_universes).with(fix_raise_6).early());
    add(constant(0, h32).end());
    add(compound(0, sp_zone_words).end());
    // 18-22
    for (const char* name : {"Serial com port", "Remote trigger type", "Remote trigger action"}) add(opt(7, name));
    add(opt(6, "Timecode frame type"));
    add(opt(6, "Timecode continue frames"));
    add(opt(7, "Audio input"));
    add(opt(7, "Audio max level").end());
    for (const char* name : {"Serial baud rate", "Serial parity", "Serial data bits"}) add(opt(7, name));
    add(opt(7, "Serial stop bits").end());
    add(opt(7, "Serial remote protocol"));
    add(opt(9, "Encoder damping"));
    add(opt(4, "Ethernet remote protocol").net().end());
    add(opt(3, "Run in Execute window"));
    add(chars(3, S.execute_text, 15).end());
    add(opt(8, "Show data sync type").end());
    add(compound(5, sp_media_servers));
    // 24-29
    add(opt(9, "Level above 0 to activate LTP"));
    add(opt(9, "Hysteresis on fader / encoder moves"));
    add(word(8, S.multi_window_flag).with(fix_clear));
    add(word32(8, S.multi_window_address).net());
    add(opt(3, "Icon size").with(fix_icon_size).end());
    // Written as 001d, and passed over on reading.
    add(constant(29));
    add(opt(3, "Country").early().end());
    add(compound(2, sp_remotes));
    for (const char* name : {"Timecode generation", "Timecode decode", "MIDI in type", "MIDI out type", "MIDI out chan"})
        add(opt(6, name));
    add(opt(6, "MIDI in chan").end());
    add(opt(8, "Enable remote control").net());
    add(opt_text(3, "Show file path", 159).with(fix_show_folder).end());
    add(opt(4, "Send to Applications on this PC").net());
    add(word(1, S.wing_option_word));
    add(opt(9, "Extended logging").early());
    add(opt(4, "Web server").net());
    add(opt(4, "Web server port").net().with(fix_web_port).end());
    // 30-34
    add(compound(dropped, sp_sixteen));
    add(opt(4, "Enable remote access").net());
    add(word(7, S.port_words[0]).net().end());
    // The sixteen words fill four lines of four: the line ends fall after i = 4, 8, 12 and 16.
    for (int i = 1; i <= 16; ++i) {
        Field f = word(7, S.port_words[i]).net();
        if (i % 4 == 0) f.end();
        add(f);
    }
    add(opt(7, "Serial touch monitor"));
    for (int i = 0; i < 4; ++i) add(i == 3 ? word(7, S.touch_words[i]).end() : word(7, S.touch_words[i]));
    for (int i = 17; i <= 20; ++i) add(word(7, S.port_words[i]).net());
    add(word(3, S.display_word));
    add(opt32(8, "Playback sync IP").net().end());
    add(opt_text(9, "Map keys to THRU, @, FULL", 15));
    add(opt(9, "Movie buffer frames (0=use default)"));
    add(opt(3, "Force window on external monitor"));
    add(word(3, S.cue_storage_word).end());
    // 35-40
    add(compound(0, sp_unicast_first));
    add(word(7, S.port_words[21]).net());
    add(opt(7, "Playback sync port").net().with(fix_sync_port));
    add(opt32(4, "Show data sync IP").net());
    add(word(8, S.multi_console_words[0]));
    add(word(8, S.multi_console_words[1]).end());
    // For a record older than version 37 this entry is skipped without consuming anything, so the
    // entries behind it still meet their own text. Writing takes no notice of the version and puts
    // the field out every time.
    add(opt(8, "Playback sync type").from(37));
    add(opt(8, "Hot takeover fade type").from(37));
    add(opt(8, "Hot takeover detect time").from(37).with(fix_detect_time));
    add(opt(8, "Hot takeover fade time").from(37).end());
    add(opt(8, "Hot takeover mode"));
    add(opt32(4, "Control net IP address").net());
    add(opt32(4, "Wireless IP address").net());
    add(opt32(7, "Polvane mode"));
    add(opt(3, "Start mode").from(40).end());
    add(opt32(4, "Control net subnet mask").net());
    add(opt32(4, "Wireless subnet mask").net());
    add(opt(4, "Wireless mode").net());
    add(opt(4, "Wireless channel").net());
    add(opt_text(4, "Wireless SSID", 40).net());
    // The wand's key: only its salted hash is kept, which needs more than the 80 characters of
    // the typed key.
    add(opt_text(4, "Wireless key", 159).net().caseless_password());
    add(opt(4, "Wireless encryption").net().end());
    add(opt(6, "MIDI show control type"));
    add(opt(7, "Audio min level"));
    add(opt(3, "Show file format").with(fix_clear_bit2));
    add(opt(3, "Swap Palette and Cursor Page buttons").with(fix_from_41));
    add(opt(6, "Timecode jump detect frames").with(fix_zero_before_42));
    add(opt(9, "Debug mode (Must be 0)").with(fix_zero_before_42).end());
    add(opt_real(3, "Time Zone"));
    add(opt_real(3, "Latitude"));
    add(opt_real(3, "Longitude").end());
    // 41-48
    add(compound(10, sp_keldnet));
    add(compound(1, sp_wing_words).end());
    add(opt(3, "Message Window").from(46).end());
    add(compound(3, sp_display_words).end());
    for (int i = 0; i < 6; ++i) add(i == 5 ? word32(3, S.core_words[i]).from(52).end() : word32(3, S.core_words[i]).from(52));
    add(opt32(3, "Playback sync slave mode").from(54));
    add(opt32(3, "Net session ID").from(54));
    add(chars(3, S.net_session_name, 15).from(54));
    add(opt32(3, "Net session mode").from(54).end());
    add(compound(0, sp_unicast_second_and_name).from(57).end());
    add(word(1, S.last_wing_word).end());
    // 49-56
    add(word32(3, S.line49_words[0]));
    add(word32(3, S.line49_words[1]));
    add(real_word(3, S.line49_floats[0]));
    add(real_word(3, S.line49_floats[1]).end());
    add(word32(3, S.multi_console_state).from(63).end());
    add(opt32(4, "Gateway address").net().end());
    add(opt32(3, "Console mode (advanced settings)"));
    for (int i = 0; i < 3; ++i) add(i == 2 ? word(9, S.hardware_words[i]).end() : word(9, S.hardware_words[i]));
    add(chars(3, S.second_show_folder, 159).with(fix_folder_name).end());
    add(opt(4, "OSC tx port").net().with(fix_osc_tx));
    add(opt(4, "OSC rx port").net().with(fix_osc_rx));
    add(opt32(4, "OSC tx IP (0 = broadcast)").net().end());
    for (int i = 0; i < 4; ++i) add(chars(7, S.port_texts[i], 159));
    add(word32(7, S.port_words[22]));
    add(opt32(4, "OSC mode").net());
    add(opt(4, "sACN transmit priority").with(fix_sacn_priority));
    add(opt32(6, "Timecode backward jumps").end());
    add(opt(8, "Programmer sync mode"));
    add(opt32(4, "Remote tracker protocol").net());
    add(opt32(4, "RDMNet IP address").net());
    add(opt(4, "RDMNet port").net());
    add(opt_text(4, "Web server password", 159).net().password());
    // A key of the wand's own that older records carry: read past and never kept.
    add(chars(4, no_text, 159).net().unused_secret());
    // Whom the console obeys is the operator's choice for this console: never taken from a show.
    add(opt_text(4, "Remote allow list", 159).net().key());
    // The desk controls travel with every show and status file; a record without them keeps the desk.
    add(compound(always, sp_desk_controls));
    // The panel mode the next start comes back to: the console's own, taken only from its status file.
    add(compound(always, sp_panel_mode).end());
    // The execute password as its salted hash, kept by the status file only (older records end
    // before it): the 15 characters of line 21 cannot hold a hash.
    add(compound(group_mode, sp_exec_password).end());
    // The monitors and the touch controllers serving them: this console's own, taken only from
    // its status file; a record without them keeps the table the desktop gave.
    add(compound(always, sp_monitors).end());
    // The touch monitors' and the default source's calibrations after the main screen's of line
    // 1, taken as line 1's are (older records end before them).
    add(compound(always, sp_touch_calibrations));
    // The Hippotizer login, on the calibrations' line (older records end before it).
    add(compound(always, sp_hippo_login).end());
    return t;
}

// Built once, on first use, and constant from then on. cached_option_id depends on the elements
// keeping their addresses and order.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = build_fields();
    return table;
}

// Through the setup table's own lookup, which builds the table on first use: the first settings
// record of a run may come before anything else touched the setup options.
uint32_t option_id(const char* name) { return setup_option_id(name); }

// Finds the entry's index by pointer distance, so f must be an element of fields() itself; a copy
// of a Field would give a meaningless index. The ids are looked up by name once and then kept,
// with 0 standing in for entries that have no option.
uint32_t cached_option_id(const Field& f) {
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v;
        for (const Field& field : fields()) v.push_back(field.option ? option_id(field.option) : 0);
        return v;
    }();
    return ids[size_t(&f - fields().data())];
}

// ---- writing

void put_hex(RecordWriter& w, Kind k, uint32_t v) {
    if (k == h32)
        show_record_printf(w, "%08x,", v);
    else
        show_record_printf(w, "%04x,", v & 0xffff);
}

void put_text(RecordWriter& w, const char* t, int size) { show_record_printf(w, "\"%s\",", show_record_text(w, t, size)); }


// The desk controls in the order the record carries them: lock, displays off, lamp mode, LED,
// display and wing LCD levels, the all-wings contrast, the eight wing contrasts, lamp level,
// volume, mute.
constexpr int desk_control_words = 18;
// Also the number of pairs at the end of the monitors field, so changing it changes the record's
// length and the read of older status files.
constexpr int touch_slot_count = 4;
// Written for a touch slot that serves no monitor. It reads back as 65535, which is no index into
// the screen table, and so gives an unserved slot again.
constexpr unsigned no_touch_monitor = 0xffff;
// Five values for each screen entry, then two resolution codes, then a monitor and a flags word
// for each touch slot. It must match what the sp_monitors case writes, because a read with fewer
// fields is thrown away whole.
constexpr int monitor_fields = screen_table_size * 5 + 2 + touch_slot_count * 2;
constexpr unsigned long max_panel_mode = 18;

// Maps a position in the record to the setting it carries: 9, for instance, is
// wing_lcd_contrast[2]. Position 0, the lock, is not a 16-bit field and gives null, so the two
// callers deal with it before dereferencing; i must stay below desk_control_words.
uint16_t* desk_control_field(int i) {
    PanelLampSettings& p = panel_lamps;
    ConsoleSettings& c = console_settings;
    if (i >= 7 && i < 15) return &p.wing_lcd_contrast[i - 7];
    switch (i) {
        case 1: return &p.backlights_off;
        case 2: return &p.desk_lamp_mode;
        case 3: return &p.led_brightness;
        case 4: return &p.display_brightness;
        case 5: return &p.wing_lcd_brightness;
        case 6: return &c.desk_lcd_contrast;
        case 15: return &p.desk_lamp_level;
        case 16: return &c.desk_volume;
        case 17: return &c.desk_muted;
        default: return nullptr;
    }
}

uint32_t desk_control_word(int i) {
    if (i == 0) return desk_locked ? 1 : 0;
    return *desk_control_field(i);
}

// A value off its range is held at the nearest end; a lamp mode past Always is White.
void set_desk_control_word(int i, uint32_t v) {
    if (i == 0) {
        desk_locked = v != 0;
        return;
    }
    uint16_t& field = *desk_control_field(i);
    if (i == 1 || i == 17) field = v ? 1 : 0;
    else if (i == 2) field = uint16_t(v <= 4 ? v : 0);
    else if (i == 4 || i == 5) field = uint16_t(std::clamp<uint32_t>(v, 1, 127));
    else field = uint16_t(std::min<uint32_t>(v, 127));
}

// The four per-universe fields all use this one count, because the reader applies the count of the
// flags line to the other three. console_universe_count must not change while a record is being
// written.
int written_universe_count() { return std::clamp(console_universe_count, 0, int(max_universes)); }

// Writes the body of a compound field. The closing line break is left to write_settings_record
// when the entry has line_end, except for compounds that lay out several lines themselves. The
// source matters only to the execute password and the Hippotizer login.
void write_special(RecordWriter& w, const Field& f, const char* show_path, SettingsSource source) {
    const int n = written_universe_count();
    switch (f.sp) {
        case sp_line1:
            // The record's letter. read_special starts at the path, so whoever calls a load must
            // already have taken the letter off the reader.
            show_record_printf(w, "T,");
            put_text(w, show_path ? show_path : "", 159);
            uint32_t calibration[4];
            main_touch_calibration_words(calibration);
            for (uint32_t c : calibration) show_record_printf(w, "%04x,", c & 0xffff);
            put_text(w, S.usb_stick_path, 159);
            break;
        case sp_universe_flags:
            show_record_printf(w, "%04x,", n);
            for (int u = 0; u < n; ++u) show_record_printf(w, "%08x,", S.universes.flags[u]);
            break;
        // The full table size is written, used or not, and the wings and the fader calibration
        // then follow with exactly that many entries.
        case sp_wing_count: show_record_printf(w, "%04x,", settings_wing_entries); break;
        case sp_wings:
            for (const SettingsWingEntry& e : S.wings) {
                for (uint32_t v : e.words) show_record_printf(w, "%04x,", v & 0xffff);
                put_text(w, e.name, 15);
                show_record_printf(w, "\n");
            }
            break;
        case sp_fader_calibration:
            for (uint32_t v : S.fader_calibration) show_record_printf(w, "%04x,", v & 0xffff);
            break;
        case sp_zone_words:
            for (int u = 0; u < n; ++u) show_record_printf(w, "%08x,%08x,", S.universes.second[u], S.universes.third[u]);
            break;
        case sp_media_servers:
            show_record_printf(w, "%04x,\n", settings_media_servers);
            for (const SettingsMediaServer& m : S.media_servers) {
                put_text(w, m.name, 15);
                show_record_printf(w, "%08x,%08x,", m.flags, m.address);
                for (uint32_t v : m.words) show_record_printf(w, "%04x,", v & 0xffff);
                for (const auto& t : m.texts) put_text(w, t, 140);
                for (const auto& t : m.short_texts) put_text(w, t, 15);
                show_record_printf(w, "\n");
            }
            break;
        case sp_remotes:
            // The first word is a plain 0 that the reader discards; the second is the entry count.
            show_record_printf(w, "%04x,%04x,\n", 0, settings_remote_entries);
            for (const SettingsRemoteEntry& e : S.remotes)
                show_record_printf(w, "%i,%i,%04x,%04x,%04x,\n", e.x, e.y, e.words[0] & 0xffff, e.words[1] & 0xffff,
                                   e.words[2] & 0xffff);
            break;
        case sp_sixteen:
            // A count and that many zeros keep the place of a field whose contents are no longer
            // taken: the reader steps over as many words as the count says.
            show_record_printf(w, "%04x,", 16);
            for (int i = 0; i < 16; ++i) show_record_printf(w, "%04x,", 0);
            break;
        case sp_unicast_first:
            for (int u = 0; u < n; ++u) show_record_printf(w, "%08x,", universe_unicast_table[u].first);
            break;
        case sp_keldnet: {
            // The console-managed nodes with ports: what the console sends them comes back with it.
            auto listed = [](const KeldnetDevice& d) {
                // Both flag bits have to be set, hence the comparison with the full mask rather
                // than a test for non-zero.
                return (d.flags & (keldnet_in_use | keldnet_managed)) == (keldnet_in_use | keldnet_managed) &&
                       d.port_count > 0;
            };
            // The count stands before the devices in the record, so the table is walked once to
            // count and again to write, with the same test both times.
            uint32_t count = 0;
            for (const KeldnetDevice& d : keldnet_device_table) count += listed(d);
            show_record_printf(w, "%04x,\n", count);
            for (const KeldnetDevice& d : keldnet_device_table) {
                if (!listed(d)) continue;
                // Held to the size of the ports array, so a larger port_count cannot run the loop
                // past its end. The limited number is also the one written, which keeps it equal
                // to the port lines that follow.
                const uint32_t ports = std::min<uint32_t>(d.port_count, keldnet_max_ports);
                show_record_printf(w, "%04x,", d.id);
                put_text(w, d.name, sizeof d.name - 1);
                show_record_printf(w, "%04x,%08x,%04x,%04x,%08x,%08x,", ports, d.flags, d.product, d.mapping, d.address,
                                   d.mask);
                for (uint8_t b : d.mac) show_record_printf(w, "%x,", b);
                show_record_printf(w, "\n");
                for (uint32_t p = 0; p < ports; ++p) {
                    const KeldnetPort& port = d.ports[p];
                    show_record_printf(w, "%04x,", port.number);
                    put_text(w, port.name, sizeof port.name - 1);
                    // Direction and protocol share one word, protocol in the high byte: direction
                    // 1 with protocol 2 is written as 0201, and the reader splits it the same way.
                    show_record_printf(w, "%08x,%04x,%04x,%04x,", port.capability, port.direction | port.protocol << 8,
                                       port.universe, port.node_value);
                    for (uint16_t v : port.values) show_record_printf(w, "%04x,", v);
                    show_record_printf(w, "\n");
                }
            }
            // The mode words come after all the devices, on a line of their own and in the same
            // order, so the reader has to remember where it put each device.
            for (const KeldnetDevice& d : keldnet_device_table)
                if (listed(d)) show_record_printf(w, "%08x,", d.mode_word);
            show_record_printf(w, "\n");
            break;
        }
        case sp_wing_words:
            show_record_printf(w, "%04x,", settings_wing_entries);
            for (uint32_t v : S.wing_words) show_record_printf(w, "%04x,", v & 0xffff);
            break;
        case sp_unicast_second_and_name:
            for (int u = 0; u < n; ++u) {
                show_record_printf(w, "%08x,", universe_unicast_table[u].second);
                put_text(w, S.universe_names[u], 15);
            }
            break;
        case sp_display_words:
            show_record_printf(w, "%i,%i,%04x,%04x,%04x,", int(S.vis_window.x), int(S.vis_window.y), unsigned(S.vis_window.width),
                               unsigned(S.vis_window.height), S.vis_window_word & 0xffff);
            break;
        case sp_desk_controls:
            // The field before this one does not end its line, so the break is written here; the
            // panel mode then follows on the desk controls' line.
            show_record_printf(w, "\n");
            for (int i = 0; i < desk_control_words; ++i) show_record_printf(w, "%04x,", desk_control_word(i));
            break;
        case sp_panel_mode: show_record_printf(w, "%04x,", unsigned(console_settings.remembered_panel_mode)); break;
        case sp_exec_password: {
            // Only a hash is ever written, and only where this console keeps its secrets.
            const bool kept = source == SettingsSource::status_file && is_password_hash(S.exec_password);
            put_text(w, kept ? S.exec_password : "", sizeof S.exec_password - 1);
            break;
        }
        case sp_monitors:
            for (const ScreenEntry& e : screen_table)
                show_record_printf(w, "%i,%i,%04x,%04x,%04x,", int(e.x), int(e.y), unsigned(e.width), unsigned(e.height),
                                   unsigned(e.flags));
            for (uint16_t code : monitor_resolution_codes) show_record_printf(w, "%04x,", unsigned(code));
            for (int slot = 0; slot < touch_slot_count; ++slot) {
                // The record names the monitor and not the touch source; reading turns the monitor
                // back into a source with touch_source_of_monitor.
                const int monitor = monitor_of_touch_source(touch_state.monitor_table[slot]);
                show_record_printf(w, "%04x,%04x,", monitor < 0 ? no_touch_monitor : unsigned(monitor),
                                   unsigned(touch_state.monitor_flags[slot]));
            }
            break;
        case sp_touch_calibrations: {
            uint32_t words[other_touch_calibration_words];
            other_touch_calibration_words_of(words);
            for (uint32_t v : words) show_record_printf(w, "%04x,", v & 0xffff);
            break;
        }
        case sp_hippo_login: {
            // A password the link must send cannot be a hash: it goes only where the console
            // keeps its secrets.
            const bool kept = source == SettingsSource::status_file;
            put_text(w, kept ? S.hippo_user : "", sizeof S.hippo_user - 1);
            put_text(w, kept ? S.hippo_password : "", sizeof S.hippo_password - 1);
            break;
        }
    }
}

// ---- reading

// The last record read held a secret that is never kept (the wireless key): its file must be
// written again without it.
bool read_unkept_secret = false;

// The state of a single read. The first members say what may be kept; the rest carries values from
// early fields to later ones and to apply_old_version_rules. It holds a reference to the reader,
// so it must not outlive it.
struct LoadContext {
    RecordReader& r;
    uint16_t mask;
    SettingsSource source;
    bool startup;
    bool apply_calibration;
    bool merge_media_servers;
    char* show_path_out;
    uint32_t universes_read = 0;
    uint32_t wing_count = 0;
    // Values older files need for later fields, kept whether or not their group loads.
    uint32_t raw_network_word = 0;
    uint32_t raw_colour_scheme = 0;
    uint32_t raw_multi_console_words = 0;

    // Tells whether a group's values are kept. A mask of 0x12 has bits 1 and 4 set, so groups 1
    // and 4 apply. Dropped is negative and fails the last test, and a start-up read refuses every
    // group here because read_field goes by the entry's startup flag instead.
    bool applies(int group) const {
        if (startup) return false;
        if (group == always) return true;
        return group >= 0 && (mask & (1u << group));
    }
};

// The text is read even when it is not wanted, since the reader must move past it. A kept text is
// cut to fit dst, terminator included.
void read_into(RecordReader& r, char* dst, size_t size, bool keep) {
    char text_buffer[record_field_capacity];
    show_record_read_text(r, text_buffer, sizeof text_buffer);
    if (keep) std::snprintf(dst, size, "%s", text_buffer);
}

// Every case consumes its whole field whether or not it keeps it, and checks keep only when
// storing. Entries beyond a table's size are read and dropped for the same reason: the next field
// must start in the right place.
void read_special(LoadContext& c, const Field& f) {
    RecordReader& r = c.r;
    const bool keep = c.applies(f.group);
    switch (f.sp) {
        case sp_line1: {
            char path[record_field_capacity];
            show_record_read_text(r, path, sizeof path);
            // The caller's buffer must have room for 160 bytes. The path is handed back whatever
            // the mask, as the field is not tied to a group.
            if (c.show_path_out) std::snprintf(c.show_path_out, 160, "%s", path);
            uint32_t cal[4];
            for (uint32_t& v : cal) v = show_record_read_hex(r);
            // Calibration is governed by the caller's flag alone and not by the mask; the other
            // touch calibrations near the record's end follow the same flag.
            if (c.apply_calibration && !c.startup) set_main_touch_calibration_words(cal);
            read_into(r, S.usb_stick_path, sizeof S.usb_stick_path, !c.startup);
            break;
        }
        case sp_universe_flags:
            c.universes_read = show_record_read_hex(r);
            // A count past the console's universes would take the fields after the flags (the
            // addresses among them) as flags: the record has failed here.
            if (c.universes_read > max_universes) {
                show_record_parse_error(r, "Number out of range");
                c.universes_read = 0;
                return;
            }
            for (uint32_t u = 0; u < c.universes_read; ++u) {
                uint32_t v = show_record_read_hex32(r);
                // A universe marked for hot takeover is loaded with its output off, even if the
                // record has both bits set.
                if (v & universe_hot_takeover) v &= ~universe_output_enabled;
                if (keep && u < max_universes) S.universes.flags[u] = v;
            }
            break;
        case sp_wing_count: c.wing_count = show_record_read_hex(r); break;
        case sp_wings:
            for (uint32_t i = 0; i < c.wing_count; ++i) {
                SettingsWingEntry e{};
                for (uint32_t& v : e.words) v = show_record_read_hex(r);
                show_record_read_text(r, e.name, sizeof e.name);
                // An entry whose first word is 0 gets 8, the value a full reset gives it.
                if (e.words[0] == 0) e.words[0] = 8;
                if (keep && i < settings_wing_entries) S.wings[i] = e;
            }
            // Called once, after the whole table has been filled, so the hook does not see a mix
            // of old and new entries.
            if (keep) apply_wing_settings();
            break;
        case sp_fader_calibration:
            // The number of values comes from the wing count read earlier. A value of 0 or above
            // 126 becomes 70, the reset value; 126 itself is kept.
            for (uint32_t i = 0; i < c.wing_count; ++i) {
                uint32_t v = show_record_read_hex(r);
                if (v == 0 || v > 126) v = 70;
                if (keep && i < settings_wing_entries) S.fader_calibration[i] = v;
            }
            break;
        case sp_zone_words:
            for (uint32_t u = 0; u < c.universes_read; ++u) {
                // The sub-net word first, then the net and zone word.
                uint32_t second = show_record_read_hex32(r), third = show_record_read_hex32(r);
                if (keep && u < max_universes) {
                    S.universes.second[u] = second;
                    S.universes.third[u] = third;
                }
            }
            break;
        case sp_media_servers: {
            uint32_t count = show_record_read_hex(r);
            int next = 0;
            for (uint32_t i = 0; i < count; ++i) {
                SettingsMediaServer m{};
                show_record_read_text(r, m.name, sizeof m.name);
                // Clears bits 1, 3, 4 and 8, so those flags are not carried over from a file.
                m.flags = show_record_read_hex32(r) & ~0x11au;
                m.address = show_record_read_hex32(r);
                for (uint32_t& v : m.words) v = show_record_read_hex(r);
                for (auto& t : m.texts) show_record_read_text(r, t, sizeof t);
                for (auto& t : m.short_texts) show_record_read_text(r, t, sizeof t);
                if (!keep) continue;
                // When merging, a slot counts as taken if its first word or its address is
                // non-zero, and the search moves on to the next free one. With slots 0 and 2
                // taken, two servers of the record land in 1 and 3. Without merging they fill the
                // table from slot 0, and slots past the record's count stay as they were. Servers
                // that find no slot are dropped.
                if (c.merge_media_servers)
                    while (next < settings_media_servers &&
                           (S.media_servers[next].words[0] != 0 || S.media_servers[next].address != 0))
                        ++next;
                if (next < settings_media_servers) S.media_servers[next++] = m;
            }
            break;
        }
        case sp_remotes: {
            show_record_read_hex(r);
            uint32_t count = show_record_read_hex(r);
            for (uint32_t i = 0; i < count; ++i) {
                SettingsRemoteEntry e{};
                e.x = show_record_read_int(r);
                e.y = show_record_read_int(r);
                for (uint32_t& v : e.words) v = show_record_read_hex(r);
                if (keep && i < settings_remote_entries) S.remotes[i] = e;
            }
            break;
        }
        case sp_sixteen: {
            uint32_t count = show_record_read_hex(r);
            for (uint32_t i = 0; i < count; ++i) show_record_read_hex(r);
            break;
        }
        case sp_unicast_first:
            for (uint32_t u = 0; u < c.universes_read; ++u) {
                uint32_t v = show_record_read_hex32(r);
                if (keep && u < max_universes) universe_unicast_table[u].first = v;
            }
            break;
        case sp_keldnet: {
            uint32_t count = show_record_read_hex(r);
            // The old devices go before the new ones are read, so a record listing none leaves the
            // table empty.
            if (keep)
                for (KeldnetDevice& d : keldnet_device_table) d = KeldnetDevice{};
            int loaded = 0;
            std::vector<int> slot_of;   // the table entry each device of the record went to, -1 none
            // The count comes from the file, so the loop also stops when the record runs out and a
            // huge number cannot keep it going.
            for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
                slot_of.push_back(-1);
                KeldnetDevice d{};
                d.id = uint16_t(show_record_read_hex(r));
                show_record_read_text(r, d.name, sizeof d.name);
                const uint32_t ports = show_record_read_hex(r);
                d.flags = show_record_read_hex32(r) & ~keldnet_online;   // online again when it announces
                d.product = uint16_t(show_record_read_hex(r));
                d.mapping = uint16_t(show_record_read_hex(r));
                d.address = show_record_read_hex32(r);
                d.mask = show_record_read_hex32(r);
                for (uint8_t& b : d.mac) b = uint8_t(show_record_read_hex8(r));
                // Only the kind whose configuration the console manages is kept.
                const bool with_ports = d.product == keldnet_product_five_port && (d.flags & keldnet_managed);
                // Goes by the record's own port count, not the limited one, so surplus ports are
                // consumed and the next device starts at its own line.
                for (uint32_t p = 0; p < ports && record_has_more(r); ++p) {
                    KeldnetPort port{};
                    port.number = uint8_t(show_record_read_hex(r));
                    show_record_read_text(r, port.name, sizeof port.name);
                    port.capability = show_record_read_hex32(r);
                    const uint32_t kind = show_record_read_hex(r);
                    port.direction = uint8_t(kind & 0xff);
                    port.protocol = uint8_t(kind >> 8);
                    port.universe = uint16_t(show_record_read_hex(r));
                    port.node_value = uint16_t(show_record_read_hex(r));
                    for (uint16_t& v : port.values) v = uint16_t(show_record_read_hex(r));
                    if (p < uint32_t(keldnet_max_ports)) d.ports[p] = port;
                }
                d.port_count = uint16_t(std::min<uint32_t>(ports, keldnet_max_ports));
                // A device that is not kept leaves its slot_of entry at -1. If the second of three
                // is refused, slot_of is 0, -1, 1, and the third mode word still reaches table
                // entry 1.
                if (keep && with_ports && loaded < keldnet_device_capacity) {
                    slot_of.back() = loaded;
                    keldnet_device_table[loaded++] = d;
                }
            }
            for (uint32_t i = 0; i < count && record_has_more(r); ++i) {
                const uint32_t v = show_record_read_hex32(r);
                if (i < slot_of.size() && slot_of[i] >= 0) keldnet_device_table[slot_of[i]].mode_word = v;
            }
            if (keep) {
                // Sorting has to wait until the mode words are in, because slot_of holds positions
                // in the unsorted table.
                sort_keldnet_devices();
                keldnet_state.network_window_changed = true;
            }
            break;
        }
        case sp_wing_words: {
            uint32_t count = show_record_read_hex(r);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t v = show_record_read_hex(r);
                if (keep && i < settings_wing_entries) S.wing_words[i] = v;
            }
            break;
        }
        case sp_unicast_second_and_name:
            for (uint32_t u = 0; u < c.universes_read; ++u) {
                uint32_t v = show_record_read_hex32(r);
                char name[16];
                show_record_read_text(r, name, sizeof name);
                if (keep && u < max_universes) {
                    universe_unicast_table[u].second = v;
                    std::snprintf(S.universe_names[u], sizeof S.universe_names[u], "%s", name);
                }
            }
            break;
        case sp_display_words: {
            int32_t x = show_record_read_int(r), y = show_record_read_int(r);
            uint32_t words[3];
            for (uint32_t& v : words) v = show_record_read_hex(r);
            if (keep) {
                // A place off the 16-bit range is held at its edge.
                S.vis_window.x = int16_t(std::clamp(x, int32_t(INT16_MIN), int32_t(INT16_MAX)));
                S.vis_window.y = int16_t(std::clamp(y, int32_t(INT16_MIN), int32_t(INT16_MAX)));
                S.vis_window.width = uint16_t(words[0]);
                S.vis_window.height = uint16_t(words[1]);
                S.vis_window_word = words[2] & 0xffff;
            }
            break;
        }
        case sp_desk_controls:
            // Records of older files end before the desk: whatever they lack stays as it is.
            for (int i = 0; i < desk_control_words && record_has_more(r); ++i) {
                char text[record_field_capacity];
                // An empty text together with record_ended is the end of the record and not a
                // field. Without that test the end of a short record would be taken as a 0 for the
                // next control.
                if (show_record_read_field(r, text) != 0 || (r.record_ended && !text[0])) break;
                if (keep) set_desk_control_word(i, uint32_t(std::strtoul(text, nullptr, 16)));
            }
            break;
        case sp_panel_mode: {
            char text[record_field_capacity];
            if (!record_has_more(r) || show_record_read_field(r, text) != 0 || (r.record_ended && !text[0])) break;
            const unsigned long mode = std::strtoul(text, nullptr, 16);
            // A show's panel mode is read past, and a number above the limit leaves the remembered
            // mode unchanged instead of being clamped.
            if (keep && c.source == SettingsSource::status_file && mode <= max_panel_mode)
                console_settings.remembered_panel_mode = uint16_t(mode);
            break;
        }
        case sp_exec_password: {
            // Older records end after the panel mode: the read then meets only the record's end.
            char text[record_field_capacity] = "";
            const bool present = record_has_more(r) && show_record_read_field(r, text) == 0 &&
                                 !(r.record_ended && !text[0]);
            // With another source, or with the group not asked for, the present password stays as
            // it is; the clearing below happens only for a status file.
            if (!keep || c.source != SettingsSource::status_file) break;
            // A missing or damaged store gives no password, never one of its own.
            S.exec_password[0] = 0;
            if (!present)
                log_printf_plain("The status file keeps no execute password: none is set");
            else if (is_password_hash(text) && std::strlen(text) < sizeof S.exec_password)
                std::snprintf(S.exec_password, sizeof S.exec_password, "%s", text);
            else if (text[0])
                log_printf_plain("The status file's execute password is damaged: none is set");
            break;
        }
        case sp_monitors: {
            // Older records end before the monitors; one cut short among them changes nothing.
            int32_t v[monitor_fields];
            int n = 0;
            for (; n < monitor_fields && record_has_more(r); ++n) {
                // The first two of each five are signed decimal, the rest hex. Fields 5 and 6 are
                // the second entry's x and y, field 7 its width; after the screens everything is
                // hex.
                const bool coordinate = n < screen_table_size * 5 && n % 5 < 2;
                v[n] = coordinate ? show_record_read_int(r) : int32_t(show_record_read_hex(r));
                if (r.record_ended) break;   // the record's end, not a field
            }
            if (n < monitor_fields || r.record_failed || !keep || c.source != SettingsSource::status_file) break;
            const int32_t* p = v;
            for (ScreenEntry& e : screen_table) {
                e.x = int16_t(std::clamp(p[0], int32_t(INT16_MIN), int32_t(INT16_MAX)));
                e.y = int16_t(std::clamp(p[1], int32_t(INT16_MIN), int32_t(INT16_MAX)));
                e.width = uint16_t(p[2]);
                e.height = uint16_t(p[3]);
                e.flags = uint16_t(p[4]);
                p += 5;
            }
            for (uint16_t& code : monitor_resolution_codes) {
                // A code outside the known range becomes 0.
                code = *p < monitor_resolution_code_count ? uint16_t(*p) : 0;
                ++p;
            }
            for (int slot = 0; slot < touch_slot_count; ++slot, p += 2) {
                // A slot naming no monitor of the table serves none.
                const bool served = p[0] < screen_table_size;
                // A slot without a monitor gets source 0 but still takes its flags word.
                touch_state.monitor_table[slot] = served ? touch_source_of_monitor(p[0]) : 0;
                touch_state.monitor_flags[slot] = uint16_t(p[1]);
            }
            break;
        }
        case sp_touch_calibrations: {
            uint32_t words[other_touch_calibration_words];
            // The calibrations are applied as a complete set: if fewer words than expected could
            // be read, the present ones remain.
            const int n = show_record_read_hex_words(r, words, other_touch_calibration_words);
            if (n == other_touch_calibration_words && c.apply_calibration && !c.startup)
                set_other_touch_calibration_words(words);
            break;
        }
        case sp_hippo_login: {
            char user[record_field_capacity] = "", password[record_field_capacity] = "";
            const bool present = record_has_more(r) && show_record_read_field(r, user) == 0 && !(r.record_ended && !user[0]) &&
                                 record_has_more(r) && show_record_read_field(r, password) == 0;
            // Both fields must have been read, and from a status file; otherwise the current login
            // stands. An empty password is accepted as it is, while an empty user falls back to
            // the reset value.
            if (!present || !keep || c.startup || c.source != SettingsSource::status_file) break;
            std::snprintf(S.hippo_user, sizeof S.hippo_user, "%s", user[0] ? user : "hippo");
            std::snprintf(S.hippo_password, sizeof S.hippo_password, "%s", password);
            break;
        }
    }
}

bool folder_exists(const char* path) {
    // An empty path counts as no folder, and so does a path that leads to a plain file.
    struct stat st;
    return path[0] && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Brings a number read from a file into a usable range, in some cases depending on the record's
// version. A sACN priority of 0 becomes 100 and one of 250 becomes 200; a detect time of 66
// becomes 166 while 67 stays. A reduced rate of 0 becomes 20 up to version 33 and is left at 0
// after that.
uint32_t fixed_value(const Field& f, uint32_t v, uint16_t version) {
    switch (f.fix) {
        case fix_level: return (v < 1 || v > 126) ? 70 : v;
        case fix_reduced_rate: return (v == 0 && version <= 33) ? 20 : v;
        case fix_clear: return 0;
        case fix_icon_size: return v ? v : 1;
        case fix_web_port: return v ? v : 8080;
        case fix_sync_port: return v ? v : 6553;
        case fix_detect_time: return v < 67 ? 166 : v;   // below 66.6666 ticks
        case fix_clear_bit2: return v & ~4u;
        case fix_zero_before_42: return version < 42 ? 0 : v;
        case fix_osc_tx: return v ? v : 9000;
        case fix_osc_rx: return v ? v : 8000;
        case fix_sacn_priority: return v == 0 ? 100 : std::clamp<uint32_t>(v, 1, 200);
        case fix_raise_6: return std::clamp<uint32_t>(v, 6, max_universes);
        default: return v;
    }
}

// Reads one entry and stores it if allowed. The value is consumed before keep is looked at, so a
// refused field still moves the reader on. A start-up read keeps only the entries marked early; a
// normal one goes by the group.
void read_field(LoadContext& c, const Field& f) {
    RecordReader& r = c.r;
    const uint16_t version = r.show_file_version;
    bool keep = c.startup ? f.startup : c.applies(f.group);
    // Overrides both the mask and the always group: a show cannot switch on a network service or
    // change an address.
    if (f.sensitive && c.source != SettingsSource::status_file) keep = false;
    if (f.fix == fix_from_41 && version < 41) keep = false;
    const uint32_t id = f.option ? cached_option_id(f) : 0;
    switch (f.kind) {
        case special: read_special(c, f); return;
        case text: {
            char t[record_field_capacity];
            // The limit follows the entry: a field of size 15 gets 16 bytes with the terminator,
            // even though the local buffer is larger.
            show_record_read_text(r, t, std::min<size_t>(sizeof t, size_t(f.size) + 1));
            // A folder that does not exist on this machine is replaced by "show". The disk is
            // looked at only when the value will be kept.
            if (f.fix == fix_show_folder && keep && !folder_exists(data_path_utf8(t))) {
                std::snprintf(t, sizeof t, "show");
            }
            if (f.fix == fix_folder_name && !t[0]) std::snprintf(t, sizeof t, "show");
            // Noted even when the field's group or source is refused, because what matters is that
            // the file holds the text.
            if (f.unkept && t[0]) read_unkept_secret = true;
            // Leaving here for an unkept entry is essential: its chars points at the single byte
            // of no_text, and the store below would write up to 160 bytes into it.
            if (!keep || f.unkept) return;
            if (f.option)
                set_setup_text_value(id, t);
            else
                std::snprintf(f.chars, size_t(f.size) + 1, "%s", t);
            return;
        }
        case real: {
            float v = show_record_read_float(r);
            if (!keep) return;
            if (f.option)
                set_setup_float_value(id, v);
            else
                *f.number = v;
            return;
        }
        case dec: {
            int32_t v = show_record_read_int(r);
            if (keep) *f.signed_word = v;
            return;
        }
        case h16:
        case h32: {
            uint32_t v = f.kind == h32 ? show_record_read_hex32(r) : show_record_read_hex(r);
            v = fixed_value(f, v, version);
            // These raw values are noted before the keep test, since a version rule may need a
            // field whose own group was not loaded. They are recognised by the address of the word
            // they belong to.
            if (f.word == &S.network_word) c.raw_network_word = v;
            // The two words are or-ed together, so the result is non-zero if either of them is.
            if (f.word == &S.multi_console_words[0] || f.word == &S.multi_console_words[1]) c.raw_multi_console_words |= v;
            if (f.option && id == opt_colour_scheme) c.raw_colour_scheme = v;
            if (c.startup && keep && f.word == &S.configured_universes) {
                S.configured_universes = v;
                return;
            }
            if (!keep) return;
            if (f.option)
                set_setup_value(id, v);
            else if (f.word)
                *f.word = v;
            return;
        }
    }
}

}  // namespace

// Filled in by whoever uses the record; the wrappers at the top test each hook before calling it.
SettingsRecordHooks settings_record_hooks;

// Puts the record's own state and the unicast table to their defaults. Setup options live
// elsewhere and are not touched.
void reset_settings_record_state() {
    // Clearing by bytes requires SettingsRecordState to stay a plain structure: a member such as
    // std::string would be destroyed by it. The non-zero defaults have to be set after this line.
    std::memset(&S, 0, sizeof S);
    std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
    S.calibration_level = 70;
    S.configured_universes = 64;
    // A wing made a DMX-input wing reads a whole wing's 24 channels until told otherwise.
    for (SettingsWingEntry& e : S.wings) e.words[0] = 8, e.words[wing_entry_count] = 24;
    for (uint32_t& v : S.fader_calibration) v = 70;
    S.line49_words[0] = 0xffff;   // the report options: everything
    S.vis_window = vis_window_default_geometry;
    std::snprintf(S.second_show_folder, sizeof S.second_show_folder, "show");
    std::snprintf(S.hippo_user, sizeof S.hippo_user, "hippo");
}

// Unlike the full reset, this leaves the first word at 0 instead of 8, and it does not touch the
// entries' names.
void reset_wing_settings_entries() {
    for (SettingsWingEntry& e : S.wings) {
        for (uint32_t& v : e.words) v = 0;
        e.words[wing_entry_count] = 24;
    }
}

namespace {
// Its constructor sets the defaults before main runs. It has to stand below settings_record_state,
// as objects in one source file are constructed in the order of their definitions.
struct InitialState {
    InitialState() { reset_settings_record_state(); }
} initial_state;
}  // namespace

// Walks the table and writes every entry in the present format, with no gaps for older versions.
// Given the same state, a show and a status file differ in the entries marked secret, the execute
// password and the Hippotizer login, which only the status file holds.
void write_settings_record(RecordWriter& w, const char* show_path, SettingsSource source) {
    for (const Field& f : fields()) {
        const uint32_t id = f.option ? cached_option_id(f) : 0;
        switch (f.kind) {
            case special: write_special(w, f, show_path, source); break;
            case text: {
                const char* t = f.option ? setup_text_value(id) : f.chars;
                // Blanked before the hashing below, so the secret's hash does not reach a show
                // either.
                if (f.unkept || (f.secret && source != SettingsSource::status_file)) t = "";
                // Declared outside the block below because t points into it until put_text has
                // run.
                std::string hash;
                if (f.hashed) {
                    std::string typed = t;
                    // Only a typed password is lowered. A text that is already a hash must keep
                    // its letters as they are, or it would no longer be the same hash.
                    if (f.caseless && is_typed_password(t))
                        for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
                    t = (hash = stored_password(typed.c_str())).c_str();
                }
                put_text(w, t, f.size);
                break;
            }
            case real:
                show_record_printf(w, "%f,", double(f.option ? setup_float_value(id) : *f.number));
                break;
            case dec: show_record_printf(w, "%i,", *f.signed_word); break;
            case h16:
            // The order of choice is option, word, constant, so an entry with neither of the first
            // two writes its constant.
            case h32: put_hex(w, f.kind, f.option ? setup_value(id) : f.word ? *f.word : f.constant); break;
        }
        if (f.line_end) show_record_printf(w, "\n");
    }
    // The semicolon closes the record; the last table entry has already ended its line.
    show_record_printf(w, ";\n");
}

namespace {

// Fills in what older records lacked or held in another field. It needs the noted raw values and
// the universe count, so it runs after all fields, and each rule still asks whether its group was
// loaded.
void apply_old_version_rules(const LoadContext& c) {
    const uint16_t version = c.r.show_file_version;
    const uint32_t universes = std::min<uint32_t>(c.universes_read, max_universes);
    if (version <= 21 && c.applies(group_dmx_io)) {
        const uint32_t nibble = c.raw_network_word & 15;
        // The low four bits of the old network word go into both halves of the top byte: with 3, a
        // second word of 00000005 becomes 33000005. Only universes the record held are changed.
        for (uint32_t u = 0; u < universes; ++u)
            S.universes.second[u] = (S.universes.second[u] & 0x00ffffff) | nibble << 24 | nibble << 28;
    }
    if (version < 28 && c.applies(group_mode)) S.display_word = c.raw_colour_scheme;
    // Either of the two old words being non-zero is enough to choose type 4.
    if (version <= 42 && c.applies(group_multi_console) && c.raw_multi_console_words)
        set_setup_value(opt_show_data_sync_type, 4);
    if (version <= 49 && c.applies(group_dmx_io)) {
        // Files of that age knew 32 universes; the others get the console's defaults.
        for (uint32_t u = 32; u < max_universes; ++u) {
            // Worked through for u = 33: 33 % 16 is 1, so the flags are 01100011; 33 / 16 is 2, so
            // the second word is 22000000. Both halves of a byte carry the same digit.
            S.universes.flags[u] = 0x1100000 + (u % 16) * 17;
            S.universes.second[u] = (u / 16) << 24 | (u / 16) << 28;
            S.universes.third[u] = 0;
            universe_unicast_table[u] = {};
        }
    }
}

// Reads the fields in order; false when one failed, and then no field after it was applied (they
// would be read from the wrong places).
bool read_fields(LoadContext& c) {
    const uint16_t version = c.r.show_file_version;
    for (const Field& f : fields()) {
        // The record has no such field, so nothing is read and the current value stays.
        if (f.since && version < f.since) continue;
        read_field(c, f);
        // Fields already stored are not rolled back, so after a failure the settings may be a mix
        // of the record's values and the earlier ones.
        if (c.r.record_failed) break;
    }
    // Taken before the skip, so the result speaks for the fields alone.
    const bool ok = !c.r.record_failed;
    // Runs after a failure too, and also passes over whatever follows the last entry of the table.
    show_record_skip_record(c.r);
    return ok;
}

}  // namespace

// Loads the groups named in mask and returns 1, or 0 if a field failed. On 0 the version rules and
// the engine update are left out, though fields before the failure may already be stored.
// show_path_out may be null; otherwise it needs room for 160 bytes and is emptied first.
int load_settings_record(RecordReader& r, char* show_path_out, uint16_t mask, SettingsSource source,
                         bool apply_calibration, bool merge_media_servers) {
    if (show_path_out) show_path_out[0] = 0;
    read_unkept_secret = false;
    LoadContext c{r, mask, source, false, apply_calibration, merge_media_servers, show_path_out};
    // These are remembered because reading the fields overwrites them, and the steps below may
    // have to put them back.
    const uint32_t multi_console_state_before = S.multi_console_state;
    const uint32_t line49_second_before = S.line49_words[1];
    const float floats_before[2] = {S.line49_floats[0], S.line49_floats[1]};
    if (!read_fields(c)) return 0;
    const uint16_t version = r.show_file_version;
    if (c.applies(group_mode)) {
        // The stored scheme belongs to another screen: the console keeps its own, the one its
        // operator chose (the start-up read of the status file brings that back).
        if (version < 46) set_setup_value(option_id("Message Window"), 1);
        // A zero report word means the record brought nothing useful for this line: the word gets
        // its default and the other three values return to what they were before the load.
        if (S.line49_words[0] == 0) {
            S.line49_words[0] = 0xffff;
            S.line49_words[1] = line49_second_before;
            S.line49_floats[0] = floats_before[0];
            S.line49_floats[1] = floats_before[1];
        }
        // Other states are stored without calling the hook.
        if (version >= 63 && (S.multi_console_state == 2 || S.multi_console_state == 4))
            set_ms_state(S.multi_console_state);
        if (version < 63) S.multi_console_state = multi_console_state_before;
    }
    // Must come before the settings are posted, so that the engine gets the corrected universe
    // words and not the raw ones.
    apply_old_version_rules(c);
    // Whatever the record says and whatever the mask is, a successful load ends with this option
    // at 0.
    set_setup_value(option_id("Console mode (advanced settings)"), 0);
    // Loads that leave the network group out change the stored values but do not post them from
    // here.
    if (c.applies(group_network)) post_settings_to_engine();
    return 1;
}

// The early read of the status file. The mask is 0 and startup is set, so only entries marked
// early are stored; no compound field is, and neither the version rules nor the engine update run.
// Naming the status file as source is what lets the IP address and subnet mask through.
int load_startup_settings(RecordReader& r) {
    LoadContext c{r, 0, SettingsSource::status_file, true, false, false, nullptr};
    return read_fields(c) ? 1 : 0;
}

// Answers for the most recent load_settings_record, which clears the flag before it reads. Ask
// before the next load, or the answer is lost.
bool settings_record_held_unkept_secret() { return read_unkept_secret; }

/*
 * Receives OSC datagrams, carries out the messages in them and reports exec item and playback
 * states back. A datagram passes the source check, is split if it is a bundle, and has its address
 * cut into segments; the first segment picks a handler, which runs command text, presses an exec
 * item, posts a MIDI event or sets the feedback mode. Feedback compares current states with the
 * values cached in OscFeedback. Handlers that change a playback or press an item update that
 * cache, and run_osc_stage receives before it ticks the feedback, so that a sender does not get
 * its own change echoed.
 */
#include "core/remote/osc_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/input/core_startup.h"
#include "core/input/command_line_messages.h"
#include "core/input/input_events.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/programmer/playback_levels.h"
#include "core/remote/automations.h"
#include "core/remote/osc_heads.h"
#include "core/remote/osc_output.h"
#include "core/remote/remote_text.h"
#include "core/remote/remote_trust.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"


namespace {

OscExecStateSource exec_state_source = nullptr;

// The outputs are cleared first, so a caller that ignores the result reads an item of unknown
// state as off.
bool exec_item_state(uint16_t grid, uint32_t item, int32_t& value, float& fraction) {
    value = 0;
    fraction = 0;
    return exec_state_source && exec_state_source(grid, item, &value, &fraction);
}

constexpr uint32_t one_second_ticks = 34;   // more than 33.3333 ticks
constexpr int execute_window = 27;
constexpr uint32_t exec_item_fader = 0x100, exec_item_signed_step = 0x800;

// Macros, cue stacks, cues, FX, groups and the palettes show whether they are on in their store
// windows.
bool has_state_window(uint32_t kind) { return (kind >= 1 && kind <= 8) || kind == 15; }

// The '+' is needed for the "pb+exec" feedback mode. A space, '-' or '_' in a segment makes the
// whole address fail.
bool segment_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+';
}

// Walks an address from its start; a match moves the position on only when it succeeds. The
// end is the message's length: the address's NUL (or anything past the length) ends it.
struct OscAddressCursor {
    const OscMessage& message;
    size_t start = 0, end = 0, position = 0, number_start = 0;

    explicit OscAddressCursor(const OscMessage& m) : message(m), end(m.length) {}
    // Reads as NUL past the end, so the scanning loops stop there without a bounds check of their
    // own.
    char at(size_t i) const { return i < end ? char(message.start[i]) : 0; }
    static bool ends_segment(char c) { return c == 0 || c == ',' || c == '/'; }

    // '/' characters, then a run of letters, digits and '+' ended by '/', NUL or ','; a run of
    // digits may go on with '.' and at least one digit (the X.Y of /pb/N/X.Y).
    bool segment(std::string& out) {
        // Scans with a copy, so a failed match leaves position where it was for at_end to judge.
        size_t p = position;
        while (at(p) == '/') ++p;
        const size_t first = p;
        while (segment_char(at(p))) ++p;
        const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
        // In "/pb/3/12.5" the run "12" goes on to "12.5". In "go.5" the run is not all digits, so
        // the scan stays on the '.' and the segment is refused below.
        if (at(p) == '.' && p > first && is_digit(at(p + 1))) {
            bool all_digits = true;
            for (size_t i = first; i < p; ++i) all_digits = all_digits && is_digit(at(i));
            if (all_digits)
                for (++p; is_digit(at(p));) ++p;
        }
        if (p == first || !ends_segment(at(p))) return false;
        out.assign(reinterpret_cast<const char*>(message.start) + first, p - first);
        if (!out.empty() && out.find_first_not_of("0123456789") == std::string::npos) number_start = first;
        comma_after = at(p) == ',';
        position = p;
        return true;
    }
    bool comma_after = false;   // the last segment ended at a comma
    // Only '/' characters left before the NUL or a ','.
    bool at_end() const {
        // Slashes at the end are ignored: "/pb/1/" is the same address as "/pb/1".
        size_t p = position;
        while (at(p) == '/') ++p;
        return at(p) == 0 || at(p) == ',';
    }
};

// The address's segments up to its NUL or a ','; false when a segment holds another character.
// A segment ended by a ',' keeps that ',' at its end, so that it is no number.
bool split_address(const OscMessage& m, std::vector<std::string>& segments) {
    OscAddressCursor cursor(m);
    std::string segment;
    while (cursor.segment(segment)) segments.push_back(cursor.comma_after ? segment + ',' : segment);
    return cursor.at_end();
}

// An empty string is no number, which also turns away addresses such as "x3" as ROWxCOLUMN, where
// the part before the x is missing.
bool digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A segment as a name or text: without the ',' that ended it.
std::string segment_text(const std::string& s) {
    return !s.empty() && s.back() == ',' ? s.substr(0, s.size() - 1) : s;
}

// Decimal digits with saturation at a value no address needs.
uint32_t number_of(const std::string& s) {
    // The caller has checked that there are only digits. Once v is above 100000000 further digits
    // are ignored, so the largest result is 1000000009 and the 32 bits cannot overflow.
    uint32_t v = 0;
    for (char c : s) v = v > 100000000 ? v : v * 10 + uint32_t(c - '0');
    return v;
}

// The format may hold up to three %u conversions; arguments it does not use are ignored.
void run_text(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    run_osc_remote_text(text);
}

// Two segments set a level, three name an action. The range 1-10 is checked for levels only; the
// actions pass the number on as it came.
bool dispatch_playback(const std::vector<std::string>& s, OscMessage& m) {
    if (s.size() < 2 || !digits(s[1])) return false;
    const uint32_t n = number_of(s[1]);
    if (s.size() == 2) {
        if (n < 1 || n > 10) return false;
        // -1 means no usable number: nothing is run, yet the message counts as handled.
        const int level = osc_arg_level100(m);
        if (level >= 0) {
            run_text("%u,%uL", n, uint32_t(level));
            // Level 0 also releases the playback: for playback 3 the texts are "3,0L" and then
            // "3R".
            if (level == 0) run_text("%uR", n);
        }
        osc_feedback().note_playback_level(int(n));
        return true;
    }
    if (s.size() != 3) return false;
    // A message without an argument counts as on, so the bare address "/pb/3/go" works. Off
    // matters to flash alone; the other actions ignore it, so letting a button go does not fire
    // them twice.
    const bool on = osc_arg_bool(m);
    const std::string what = segment_text(s[2]);
    if (what == "flash") {
        on ? run_text("%u,100L", n) : run_text("%u,0L%uR", n, n);
    } else if (what == "go") {
        if (on) run_text("%uG", n);
    } else if (what == "pause") {
        if (on) run_text("%uS", n);
    } else if (what == "release") {
        if (on) run_text("%uR", n);
    } else {
        // What is left must be a cue number X.Y with digits on both sides of the dot.
        const size_t dot = what.find('.');
        if (dot == std::string::npos || dot == 0 || !digits(what.substr(0, dot)) || !digits(what.substr(dot + 1)))
            return false;
        std::string fraction = what.substr(dot + 1);
        uint32_t hundredths = number_of(fraction);
        // A single decimal means tenths: "12.5" gives 50 and runs "3,12,50J" on playback 3, the
        // same as "12.50", while "12.05" gives 5.
        if (fraction.size() == 1) hundredths *= 10;
        if (on) run_text("%u,%u,%uJ", n, number_of(what.substr(0, dot)), hundredths);
    }
    return true;
}

// Names are compared over at most 16 characters, since a full field need not end in NUL. The
// lowest-numbered grid wins when two share a name.
ExecGrid* grid_named(const std::string& name) {
    for (uint32_t g = 1; g <= max_exec_grids; ++g)
        if (exec_grid_table[g] && name == std::string(exec_grid_table[g]->name, strnlen(exec_grid_table[g]->name, 16)))
            return exec_grid_table[g];
    return nullptr;
}

}  // namespace

bool osc_exec_item(OscMessage& m, uint32_t grid_number, const std::string& grid_name, uint32_t row, uint32_t item,
                   const std::string& item_name) {
    ExecGrid* grid = grid_number ? (grid_number <= max_exec_grids ? exec_grid_table[grid_number] : nullptr)
                                 : grid_named(grid_name);
    // A missing grid, like an empty cell or unknown item below, still returns true: the address
    // was understood, there is just nothing to press.
    if (!grid || !grid->cells) return true;
    const uint32_t cells = uint32_t(grid->rows) * grid->columns;
    uint32_t index = item;
    if (row) {
        // Indexes are 1-based and run along the rows: row 2, column 3 of a grid with 10 columns is
        // (2 - 1) * 10 + 3 = 13.
        index = (row - 1) * grid->columns + item;
    } else if (!item) {
        // The loop ends at the first match, because index is then no longer 0; when no name
        // matches, index stays 0 and is turned away below.
        for (uint32_t i = 0; i < cells && !index; ++i)
            if (grid->cells[i] && item_name == std::string(grid->cells[i]->name, strnlen(grid->cells[i]->name, 16)))
                index = i + 1;
    }
    if (index == 0 || index > cells || !grid->cells[index - 1]) return true;
    // The order of the cases matters: an item with the step flag is treated as a step even if it
    // is also a fader, and a fader with a numeric argument skips the latching test.
    const uint32_t flags = grid->cells[index - 1]->flags;
    const bool numeric = osc_arg_numeric(m);
    char typed[16];
    if (flags & exec_item_signed_step) {
        // An item that steps by the typed amount: +2 for true, -2 for false.
        if (!numeric) return true;
        std::snprintf(typed, sizeof typed, "%i", osc_arg_bool(m) ? 2 : -2);
        set_command_line_text(typed);
    } else if ((flags & exec_item_fader) && numeric) {
        int level = osc_arg_level100(m);
        // The ends snap, so a controller that stops just short still reaches them: 2 becomes 0, 98
        // becomes 100 and 50 stays.
        level = level < 3 ? 0 : level > 97 ? 100 : level;
        std::snprintf(typed, sizeof typed, "%i", level);
        set_command_line_text(typed);
    } else if (numeric && has_state_window(grid->cells[index - 1]->kind)) {
        // A latching switch: an item that is on is pressed only by false, one that is off only by
        // true.
        int32_t value = 0;
        float fraction = 0;
        exec_item_state(grid->id, index, value, fraction);
        // An item that is on (value 1, or 256 for a fader at full) and a true argument agree, so
        // there is nothing to press. Without a numeric argument this test is not reached, and the
        // message presses the item whatever its state.
        if ((value != 0) == osc_arg_bool(m)) return true;
    }
    // The hook takes a 0-based cell, while the index here and in the feedback is 1-based.
    call_hook(SubsystemHook::exec_item_press, execute_window, grid->id, int(index - 1));
    show_message("", false);
    call_hook(SubsystemHook::mark_window_dirty, execute_window);
    osc_feedback().note_exec_item(grid->id, index);
    return true;
}

namespace {

// /exec/ITEM or /exec/GRID/ITEM: a grid by number or name (grid 1 without one); an item by index,
// by ROWxCOLUMN or by name.
bool dispatch_exec(const std::vector<std::string>& s, OscMessage& m) {
    if (s.size() < 2 || s.size() > 3) return false;
    uint32_t grid_number = 1;
    std::string grid_name;
    if (s.size() == 3) {
        // Grid "0" ends up as a name, because osc_exec_item takes number 0 to mean a search by
        // name.
        grid_number = digits(s[1]) ? number_of(s[1]) : 0;
        if (!grid_number) grid_name = segment_text(s[1]);
    }
    const std::string& item = s.back();
    const size_t x = item.find_first_of("Xx");
    // A plain non-zero number is an index. "0" falls through to the name search, as does "2x0".
    if (digits(item) && number_of(item) != 0) return osc_exec_item(m, grid_number, grid_name, 0, number_of(item), "");
    // ROWxCOLUMN with both parts non-zero; anything else is a name.
    if (x != std::string::npos && digits(item.substr(0, x)) && digits(item.substr(x + 1))) {
        const uint32_t row = number_of(item.substr(0, x)), column = number_of(item.substr(x + 1));
        if (row && column) return osc_exec_item(m, grid_number, grid_name, row, column, "");
    }
    return osc_exec_item(m, grid_number, grid_name, 0, 0, segment_text(item));
}

// Text in the address is limited to the characters a segment may hold; anything with a comma,
// space or other sign has to come as a string argument. An address segment takes precedence over
// the argument.
bool dispatch_rpc(const std::vector<std::string>& s, OscMessage& m) {
    std::string text;
    if (s.size() >= 2) {
        text = segment_text(s[1]);
    } else if (const char* argument = osc_next_string(m)) {
        text.assign(argument, strnlen(argument, osc_remote_text_max));
    }
    if (!text.empty()) run_osc_remote_text(text.c_str());
    return true;
}

bool dispatch_midi(const OscMessage& m) {
    uint8_t b[4];
    if (!osc_arg_midi(m, b)) return true;
    // OSC 'm': port, status, data 1, data 2.
    const uint8_t status = b[1];
    // The MIDI time code quarter frame is accepted but not posted.
    if (status == 0xf1) return true;
    const uint8_t bytes[4] = {status, b[2], b[3], 0};
    // The first argument is the low half of the status plus 1: status 0x92 gives 3.
    post_midi_event(uint32_t(status & 0x0f) + 1, 0, 4, bytes);
    return true;
}

// Upper and lower case are the same here. An unknown word leaves the mode as it is but still
// counts as handled. set_mode takes exec first, then playback.
bool dispatch_feedback(const std::vector<std::string>& s) {
    if (s.size() != 2) return false;
    std::string mode;
    for (char c : segment_text(s[1])) mode += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (mode == "off") osc_feedback().set_mode(false, false);
    else if (mode == "pb+exec") osc_feedback().set_mode(true, true);
    else if (mode == "pb") osc_feedback().set_mode(false, true);
    else if (mode == "exec") osc_feedback().set_mode(true, false);
    return true;
}

// Playbacks are numbered from 1 here and from 0 in get_playback_level.
int32_t main_playback_level(int n) { return int32_t(get_playback_level(uint16_t(n - 1))); }

}  // namespace

bool osc_receive_enabled() {
    // The port is tested as 16 bits, so a setting of 65536 counts as no port.
    return console_role == 0 && (setup_value(opt_osc_mode) & 2) && uint16_t(setup_value(opt_osc_rx_port)) != 0;
}

int dispatch_osc_message(OscMessage& m) {
    // This also turns away a bundle nested in a bundle, since it begins with '#'.
    if (!m.start || m.length == 0 || m.start[0] != '/') return 0;
    const char* address = reinterpret_cast<const char*>(m.start);
    // Automations come first, so one of them can take over an address that the table below would
    // handle.
    if (osc_automations(m, address, strnlen(address, m.length))) return 1;
    std::vector<std::string> s;
    if (!split_address(m, s) || s.empty()) return 0;
    const std::string head = segment_text(s[0]);
    if (head == "pb") return dispatch_playback(s, m);
    if ((head == "swap" || head == "dbo") && s.size() == 1) {
        // On runs "3,1V" for swap and "2,1V" for dbo, off the same with 0; a missing argument
        // counts as on.
        run_text(head == "swap" ? "3,%uV" : "2,%uV", osc_arg_bool(m) ? 1 : 0);
        return 1;
    }
    if (head == "exec") return dispatch_exec(s, m);
    if (head == "rpc") return dispatch_rpc(s, m);
    if (head == "midi" && s.size() == 1) return dispatch_midi(m);
    if (head == "feedback") return dispatch_feedback(s);
    return 0;
}

int dispatch_osc_datagram(const uint8_t* data, size_t length) {
    OscMessage m;
    if (is_osc_bundle(data, length)) {
        // Elements start at byte 16, after the 8 bytes of "#bundle" with its NUL and the 8 bytes
        // of the time tag.
        OscBundle bundle{data, length, 16};
        // Every element acts now, whatever time the bundle names.
        (void)osc_bundle_time_tag(bundle);
        int handled = 0;
        while (next_bundle_element(bundle, m)) handled += dispatch_osc_message(m) ? 1 : 0;
        return handled;
    }
    if (parse_osc_message(m, data, length) < 0) return 0;
    return dispatch_osc_message(m) ? 1 : 0;
}

int receive_osc() {
    if (!osc_receive_enabled() || !osc_socket().open()) return 0;
    int handled = 0;
    uint8_t buffer[osc_datagram_max];
    // Bounded, so a flood of datagrams cannot hold the GUI thread in this stage.
    for (int i = 0; i < osc_datagrams_per_pass; ++i) {
        uint32_t source = 0;
        const int n = receive_datagram(osc_socket().handle(), buffer, sizeof buffer, &source, nullptr);
        if (n < 0) break;
        // A refused datagram still uses up one of the pass's turns, so refused senders cannot
        // prolong the loop.
        if (!remote_source_trusted(source)) {
            log_refused_peer(source, "OSC message");
            continue;
        }
        handled += dispatch_osc_datagram(buffer, size_t(n));
    }
    return handled;
}

OscFeedback& osc_feedback() {
    static OscFeedback f;
    return f;
}

void OscFeedback::set_mode(bool exec_on, bool playback_on) {
    exec = exec_on;
    playback = playback_on;
    const uint32_t now = engine::engine_tick.load();
    // The tick is stored on each call, sent or not, so calls that keep coming less than 34 ticks
    // apart do not repeat the full report. The unsigned difference stays right when the tick
    // counter wraps.
    if (!mode_set_before || now - last_mode_tick >= one_second_ticks) {
        if (exec) send_exec_feedback(true);
        if (playback) send_playback_feedback(true);
    }
    mode_set_before = true;
    last_mode_tick = now;
}

void set_osc_exec_state_source(OscExecStateSource source) { exec_state_source = source; }

bool exec_item_feedback_value(uint16_t grid, uint32_t item, int32_t& value, float& fraction) {
    const ExecGrid* g = grid >= 1 && grid <= max_exec_grids ? exec_grid_table[grid] : nullptr;
    if (!g || !g->cells || item == 0 || item > uint32_t(g->rows) * g->columns || !g->cells[item - 1]) return false;
    const uint32_t kind = g->cells[item - 1]->kind;
    // Narrower than has_state_window: kind 15 latches when pressed but gets no feedback.
    if (kind < 1 || kind > 8) return false;
    return exec_item_state(grid, item, value, fraction);
}

OscExecSlot* OscFeedback::exec_slot(uint32_t grid, uint32_t item) {
    if (grid < 1 || grid > osc_feedback_grids || item < 1 || item > osc_feedback_items) return nullptr;
    if (!exec_slots) exec_slots = new OscExecSlot[osc_feedback_grids * osc_feedback_items];
    // Grid 2, item 5 is slot (2 - 1) * 1600 + 5 - 1 = 1604. The range check above keeps the index
    // inside the 16000 slots.
    return &exec_slots[(grid - 1) * osc_feedback_items + item - 1];
}

void OscFeedback::send_exec_feedback(bool all) {
    for (uint16_t grid = 1; grid <= osc_feedback_grids; ++grid) {
        const ExecGrid* g = exec_grid_table[grid];
        if (!g || !g->cells) continue;
        const uint32_t items = std::min<uint32_t>(uint32_t(g->rows) * g->columns, osc_feedback_items);
        for (uint32_t item = 1; item <= items; ++item) {
            int32_t value = 0;
            float fraction = 0;
            if (!exec_item_feedback_value(grid, item, value, fraction)) continue;
            OscExecSlot* slot = exec_slot(grid, item);
            // The cell's pointer is compared too, so a different item placed in the cell is
            // reported even when its value is equal. A fresh slot holds null and so counts as
            // changed.
            const bool changed = slot->item != g->cells[item - 1] || slot->value != value;
            if (!changed && !all) continue;
            slot->item = g->cells[item - 1];
            slot->value = value;
            char text[48];
            std::snprintf(text, sizeof text, "/exec/%u/%u,%f", unsigned(grid), unsigned(item), double(fraction));
            send_osc_text(text);
        }
    }
}

void OscFeedback::note_exec_item(uint16_t grid, uint32_t item) {
    int32_t value = 0;
    float fraction = 0;
    // The range and cell checks come before the table is read again below.
    if (grid > osc_feedback_grids || !exec_item_feedback_value(grid, item, value, fraction)) return;
    OscExecSlot* slot = exec_slot(grid, item);
    // Only an item already cached follows; none is made here.
    if (slot && slot->item == exec_grid_table[grid]->cells[item - 1]) slot->value = value;
}

void OscFeedback::reset() {
    // The array goes first, because the assignment overwrites the pointer to it. Both feedback
    // modes are off afterwards.
    delete[] exec_slots;
    *this = OscFeedback{};
}

void OscFeedback::send_playback_feedback(bool all) {
    for (int n = 1; n <= 10; ++n) {
        const int32_t level = main_playback_level(n);
        if (!all && level == playback_levels[n - 1]) continue;
        playback_levels[n - 1] = level;
        char text[40];
        // Level 128 on playback 3 is sent as "/pb/3,0.500000".
        std::snprintf(text, sizeof text, "/pb/%d,%f", n, double(level) / 256.0);
        send_osc_text(text);
    }
}

void OscFeedback::note_playback_level(int n) {
    if (n >= 1 && n <= 10) playback_levels[n - 1] = main_playback_level(n);
}

void OscFeedback::tick() {
    // The caches stand still while transmit is off, so what differs then goes out on the first
    // tick after it is on again.
    if (!osc_transmit_enabled()) return;
    if (exec) send_exec_feedback(false);
    if (playback) send_playback_feedback(false);
}

int run_osc_stage() {
    const int handled = receive_osc();
    osc_feedback().tick();
    send_osc_heads();
    return handled;
}

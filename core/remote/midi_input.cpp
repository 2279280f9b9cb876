/*
 * Turns MIDI received by the console into actions. Channel messages go through the note
 * automations first and then through a map of byte patterns to remote text, which is loaded from a
 * file at the first message that needs it. MIDI Show Control bodies are reduced to a cue and a
 * list number, then drive a cue, a stack test or the first playback. Quarter frames build up a
 * timecode over eight calls, and clocks press a remote key, both keeping their place in one shared
 * record between calls. Accepted messages are also remembered so that the status text can show the
 * last one.
 */
#include "core/remote/midi_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/remote_trigger.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/show_heap.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/output/artnet.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/time_format.h"
#include "core/remote/automations.h"
#include "core/files/small_show_records.h"
#include "core/remote/remote_text.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"

LastMidiMessage last_midi_message;

namespace {

constexpr size_t midi_line_buffer = 10000;


// Decoder state kept between calls: the piece number expected next, the four data bits of the
// pieces so far, and the key number the next MIDI clock will send.
struct QuarterFrames {
    uint8_t next = 0;
    uint8_t pieces[8] = {};
    uint8_t clock_toggle = 0;
};
QuarterFrames quarter_frames;

// A message too long for the record leaves the previous one standing, so the status text never
// shows a cut message.
void remember(const uint8_t* bytes, size_t length) {
    if (length > last_midi_message_max) return;
    std::memcpy(last_midi_message.bytes, bytes, length);
    last_midi_message.length = uint16_t(length);
}

bool is_note_status(uint8_t s) { return s >= 0x80 && s <= 0x9f; }

// Pads to two digits and grows to three when needed: 5 gives "05", 60 gives "60", 144 gives "144".
void append_byte_value(std::string& out, uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, v > 99 ? "%u" : "%02u", unsigned(v));
    out += text;
}

// Each line of the file, or each piece of a line longer than the line buffer.
// Lines as the line buffer takes them: a longer line goes on in the next read.
template <typename Each>
void for_each_map_line(FILE* in, Each each) {
    char line[midi_line_buffer];
    while (std::fgets(line, sizeof line, in)) each(line, std::strlen(line));
}

// 1 when the file opened (the table then holds its lines, or stays null when the show memory
// had no room), 0 when it did not.
int read_map_file(const std::string& path, bool& loaded) {
    // The file is read twice: the first pass counts the lines so that one block of the right size
    // can be taken, the second fills it. Both passes must split lines the same way, which is why
    // they share for_each_map_line.
    FILE* in = fopen_utf8(path.c_str(), "rb");
    if (!in) return 0;
    uint32_t lines = 0;
    for_each_map_line(in, [&](const char*, size_t) { ++lines; });
    std::rewind(in);
    const size_t size = size_t(lines) * sizeof(MidiMapEntry);
    void* block = alloc_show_memory(size);
    if (!block) {
        std::fclose(in);
        // Returning 1 without setting loaded ends the search in load_midi_table, which then
        // reports 0; no other file name is tried after a lack of memory.
        return 1;
    }
    std::memset(block, 0, size);
    auto* entries = static_cast<MidiMapEntry*>(block);
    uint32_t count = 0;
    for_each_map_line(in, [&](const char* text, size_t length) {
        // The block is raw memory, so entries are constructed in place. The bound keeps the write
        // inside the block should the file have grown between the two passes.
        if (count < lines) new (&entries[count++]) MidiMapEntry(parse_midi_map_line(text, length));
    });
    std::fclose(in);
    // The table is published only once it is filled, because non-null entries are what
    // handle_midi_input takes as "loaded".
    midi_map_table = MidiMapTable{entries, count};
    loaded = true;
    return 1;
}

}  // namespace

MidiMapEntry parse_midi_map_line(const char* line, size_t length) {
    MidiMapEntry e;
    uint32_t value = 0;
    bool written = false;
    auto store = [&] {
        // Pattern bytes past midi_pattern_max are dropped, so the pattern then matches on its
        // first 20 bytes.
        if (e.pattern_length < midi_pattern_max) e.pattern[e.pattern_length++] = uint8_t(value);
        value = 0;
        written = false;
    };
    for (size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            // The mask keeps the running value within a byte, so 300 becomes 44 rather than
            // overflowing.
            value = (value * 10 + uint32_t(c - '0')) & 0xff;
            written = true;
        } else if (c == ',') {
            store();
        } else if (c == '"') {
            // The last number needs no comma before the quote. When the comma is there, written is
            // already false and no extra 0 byte is added.
            if (written) store();
            size_t n = 0;
            for (size_t k = i + 1; k < length && line[k] != '"'; ++k)
                if (n < midi_template_size - 1) e.command[n++] = line[k];
            e.command[n] = 0;
            return e;
        } else {
            // Any other character, a blank included, counts as a written value. A blank between
            // the last comma and the quote therefore adds a 0 byte to the pattern.
            written = true;
        }
    }
    return e;
}

MidiMapTable midi_map_table;

// Tries all four names in the show directory before the same names relative to the working
// directory. The order of the names is their priority, and the first file that opens ends the
// search.
int load_midi_table() {
    static const char* const names[] = {"usermidimap.txt", "usermiditable.txt", "miditable.txt", "midimap.txt"};
    bool loaded = false;
    for (const char* name : names)
        if (read_map_file(std::string(show_dir_path()) + "/" + name, loaded)) return loaded ? 1 : 0;
    for (const char* name : names)
        if (read_map_file(name, loaded)) return loaded ? 1 : 0;
    return 0;
}

// May be called with nothing loaded, as freeing null does nothing. The next message that gets as
// far as the map loads it again.
void reset_midi_map() {
    std::free(midi_map_table.entries);
    midi_map_table = MidiMapTable{};
}

// The pattern is a prefix: a longer message still matches, a shorter one does not, and an empty
// pattern matches everything.
bool midi_entry_matches(const MidiMapEntry& entry, const uint8_t* bytes, size_t length) {
    if (length < entry.pattern_length) return false;
    for (size_t k = 0; k < entry.pattern_length; ++k) {
        if (entry.pattern[k] == bytes[k]) continue;
        // Only the first byte of a note pattern ignores the channel: 0x90 matches 0x95 but not
        // 0x85. Other statuses, such as controllers, must match exactly, channel included.
        if (k == 0 && is_note_status(entry.pattern[0]) && (entry.pattern[0] >> 4) == (bytes[0] >> 4)) continue;
        return false;
    }
    return true;
}

// With the bytes 144, 60, 5 the command "%1/%2" becomes "60/05".
std::string expand_midi_template(const char* command, const uint8_t* bytes, size_t length) {
    std::string out;
    for (size_t i = 0; command[i]; ++i) {
        if (command[i] != '%') {
            out += command[i];
            continue;
        }
        const char d1 = command[i + 1];
        if (d1 >= '0' && d1 <= '9') {
            size_t k = size_t(d1 - '0');
            ++i;
            // A second digit belongs to the index, so "%12" means byte 12 and not byte 1 followed
            // by a "2".
            if (command[i + 1] >= '0' && command[i + 1] <= '9') k = k * 10 + size_t(command[++i] - '0');
            // A reference past the end of the message adds nothing.
            if (k < length) append_byte_value(out, bytes[k]);
        } else {
            // Any other "%" stands for the status byte; the character after it is plain text,
            // a second "%" included.
            if (length > 0) append_byte_value(out, bytes[0]);
            // With "%" as the last character d1 is the terminator; stepping over it would let the
            // loop read past the text.
            if (d1) out += command[++i];
        }
    }
    return out;
}

int handle_midi_test_text(const char* text, size_t length) {
    uint8_t bytes[220];
    size_t count = 0;
    uint32_t value = 0;
    for (size_t i = 0; text && i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Characters that are neither digits nor separators are passed over without ending the
            // number, so "1x2," gives 12.
            value = value * 10 + uint32_t(c - '0');
        } else if (c == ',' || c == ' ' || c == 0) {
            // Separators past the buffer are ignored.
            if (count < sizeof bytes) bytes[count++] = uint8_t(value);
            value = 0;
        }
    }
    handle_midi_input(0, bytes, count);
    return 1;
}

int handle_midi_input(uint32_t channel, const uint8_t* bytes, size_t length) {
    // The board test comes before the setup checks, so messages show up there even with MIDI input
    // switched off.
    if (board_test_active) {
        char text[80];
        auto b = [&](size_t k) { return unsigned(k < length ? bytes[k] : 0); };
        std::snprintf(text, sizeof text, "Board test mode.  MIDI %02x %02x %02x chan %u", b(0), b(1), b(2), unsigned(channel));
        post_command_line_message(text, false);
        call_hook(SubsystemHook::board_test_midi_step);
        return 1;
    }
    const uint32_t in_type = setup_value(opt_midi_in_type);
    // Input type 2 accepts a single channel; other types except 0 accept them all.
    if (in_type == 0 || (in_type == 2 && channel != setup_value(opt_midi_in_chan)) || length == 0 || !bytes) return 0;
    // Remembered only after the checks above, so the status text leaves out messages refused by
    // the setup.
    remember(bytes, length);
    log_trace(24, bytes[0], length > 1 ? bytes[1] : 0, length > 2 ? bytes[2] : 0);
    // While the show has MIDI-note automations they take every message and the map is not read.
    if (midi_note_automations(channel, bytes, length)) return 1;
    // A failed load leaves entries null, so the next message tries the files again.
    if (!midi_map_table.entries) load_midi_table();
    if (!midi_map_table.entries) {
        post_command_line_message("Could not load miditable", true);
        return 0;
    }
    // The search does not stop at a match: all matching entries run, in file order. The result is
    // 1 even when none matched.
    for (uint32_t i = 0; i < midi_map_table.count; ++i) {
        const MidiMapEntry& e = midi_map_table.entries[i];
        if (!midi_entry_matches(e, bytes, length)) continue;
        const std::string text = expand_midi_template(e.command, bytes, length);
        run_remote_command_text(text.c_str());
    }
    return 1;
}

// Reads ASCII numbers separated by NULs, cue first and list second; the second NUL ends the
// reading. "12.5", NUL, "3" gives cue 12.5 and list 3, the unfinished last number going to the
// list because one NUL was seen. An empty body gives 0 for both.
int parse_msc_cue_numbers(const uint8_t* bytes, size_t length, float& cue, float& list) {
    cue = list = 0;
    double v = 0, scale = 0;
    int nuls = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b == 0) {
            if (nuls++ == 0) {
                cue = float(v);
            } else {
                list = float(v);
                return 1;
            }
            v = 0;
            scale = 0;
        } else if (b >= '0' && b <= '9') {
            // A scale of 0 means no decimal point yet. After it the scale is the weight of the
            // next digit: 0.1, then 0.01.
            if (scale == 0) {
                v = v * 10 + (b - '0');
            } else {
                v += (b - '0') * scale;
                scale /= 10;
            }
        } else if (b == '.') {
            scale = 0.1;
        }
    }
    (nuls == 0 ? cue : list) = float(v);
    return 1;
}

int handle_msc_test_text(const char* text, size_t length) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    uint8_t bytes[220];
    size_t count = 0;
    // Pairs by position, high nibble first; an unpaired last character and pairs past the buffer
    // are dropped.
    for (size_t i = 0; text && i + 1 < length && count < sizeof bytes; i += 2)
        bytes[count++] = uint8_t(nibble(text[i]) * 16 + nibble(text[i + 1]));
    handle_msc_input(bytes, count);
    return 1;
}

int handle_msc_input(const uint8_t* bytes, size_t length) {
    // Byte 1, the device ID, is not compared, so messages for any device are taken. At least one
    // byte must follow the command.
    if (!bytes || length <= 5 || bytes[0] != 0x7f || bytes[2] != 0x02) return 0;
    // Done before the command format is checked, so messages for other kinds of equipment still
    // appear in the status text.
    if (length < 100) remember(bytes, length);
    if (bytes[3] != 0x01) return 0;
    const uint8_t command = bytes[4];
    // GO and RESUME start; every other command, a timed GO too, stops. A timed GO carries its five
    // time bytes before the numbers.
    const bool start = (command & 0xfd) == 1;
    const uint16_t level = start ? 255 : 0;
    float q = 0, s = 0;
    if (command >= 1 && command <= 3) parse_msc_cue_numbers(bytes + 5, length - 5, q, s);
    if (command == 4 && length > 10) parse_msc_cue_numbers(bytes + 10, length - 10, q, s);
    // Numbers past the tables never reach a conversion to an integer.
    if (q >= max_cue_number + 1 || s >= max_cue_stack_number + 1) return 0;
    const uint32_t mode = setup_value(opt_msc_type);
    uint32_t stack = 0;
    bool playback_mode = false;
    if (s > 0) {
        // A list below 1 names stack 0, which no show holds.
        if (s < 1) return 0;
        // The fraction is dropped: list 2.7 addresses stack 2.
        stack = uint32_t(s);
    } else if (mode == 1) {
        stack = 1;
    } else if (mode == 2 && playback_state.stack[0] && playback_state.stack[0]->number) {
        stack = playback_state.stack[0]->number;
        // From here the message steers playback 0 itself instead of running a test of the stack.
        playback_mode = true;
    }
    // No list and no stack from the setup: the cue number addresses the cue table directly, with
    // its fraction dropped. The result stays 0 because 1 stands for a step found in a stack.
    if (stack == 0) {
        const uint32_t n = uint32_t(q);
        if (n >= 1 && n <= max_cue_number && cue_table[n]) test_cue(n, level, false);
        return 0;
    }
    const CueStack* st = stack <= max_cue_stack_number ? cue_stack_table[stack] : nullptr;
    if (!st) return 0;
    // Without a cue number the whole stack is switched. Commands whose numbers are not parsed end
    // here too when the setup supplies a stack.
    if (q == 0) {
        test_cue_stack(stack, level, false);
        return 0;
    }
    int found = -1;
    for (uint16_t i = 0; st->steps && i < st->step_count && found < 0; ++i)
        if (cue_id_equal(st->steps[i].cue_id, q)) found = i;
    if (found < 0) return 0;
    if (!playback_mode) {
        // The test has to be set first, since the playback looked up next is the one that runs it;
        // the step is then placed on that playback.
        test_cue_stack(stack, level, false);
        int p = -1;
        if (get_stack_test_playback(stack, &p) && p >= 0) set_playback_step(uint16_t(p), uint16_t(found), false);
        return 1;
    }
    if (start) {
        // Activated only when it is not yet running, so a GO to another cue just moves the step.
        if (!playback_state.active[0]) activate_playback(0, false, 0);
        set_playback_step(0, uint16_t(found), false);
    } else {
        release_playback(0, false, false);
    }
    return 1;
}

// Each message carries a piece number in the high four bits and data in the low four. Pieces 0 to
// 7 must arrive in order; the eighth completes the time.
bool decode_mtc_quarter_frame(uint8_t status, uint8_t data) {
    if (status != 0xf1) return false;
    QuarterFrames& q = quarter_frames;
    const uint8_t piece = data >> 4;
    if (piece > 7 || piece != q.next) {
        // The piece that breaks the order is dropped as well, even a piece 0, so collecting
        // resumes with the next piece 0.
        q.next = 0;
        return true;
    }
    q.pieces[piece] = data & 0x0f;
    if (piece < 7) {
        ++q.next;
        return true;
    }
    q.next = 0;
    const uint8_t* p = q.pieces;
    // Each field comes as a low and a high piece: seconds 17 arrive as 1 and 1, giving 1 + 16.
    // Piece 7 holds the top hour bit in bit 0 and the rate index in the two bits above.
    const uint32_t frames = p[0] + (p[1] & 1) * 16u, seconds = p[2] + (p[3] & 3) * 16u;
    const uint32_t minutes = p[4] + (p[5] & 3) * 16u, hours = p[6] + (p[7] & 1) * 16u;
    static const uint32_t rates[] = {24, 25, 30, 30};
    const uint32_t fps = rates[(p[7] >> 1) & 3];
    // Frames count from 0: a frame number equal to the rate is no frame.
    if (minutes > 59 || seconds > 59 || frames >= fps) return true;
    // A second counts 100 at any frame rate, with the frame number in the last two digits:
    // 01:02:03 frame 4 gives 4 + 300 + 12000 + 360000 = 372304.
    const uint32_t value = frames + seconds * 100 + minutes * 6000 + hours * 360000;
    engine::receive_timecode_frame(int32_t(value));
    if (setup_value(opt_timecode_generation) == 3) send_artnet_timecode(value, int(setup_value(opt_frame_type)));
    return true;
}

void reset_mtc_decoder() {
    // The stored pieces need no clearing, because all eight are written again before the next time
    // is built.
    quarter_frames.next = 0;
    quarter_frames.clock_toggle = 0;
}

int handle_midi_clock(uint8_t status) {
    if (status != 0xf8) return 0;
    const uint32_t t = setup_value(opt_remote_trigger_type);
    if (t >= 4 && t <= 6) handle_remote_key(quarter_frames.clock_toggle, 2);
    // Flips on every clock, whatever the trigger type, so successive clocks alternate between keys
    // 0 and 1.
    quarter_frames.clock_toggle ^= 1;
    return 1;
}

void format_last_midi_message(char* out, size_t size) {
    const LastMidiMessage& m = last_midi_message;
    const uint8_t* b = m.bytes;
    if (m.length == 0 || size == 0) return;
    if (m.length >= 6) {
        if (b[0] == 0x7f && b[2] == 0x02)
            std::snprintf(out, size, "MSC %02x%02x%02x%02x%02x%02x", b[3], b[4], b[5], b[6], b[7], b[8]);
        else
            std::snprintf(out, size, "Rx %02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    } else if (m.length <= 3 && !midi_map_table.entries && !automation_list) {
        // Stands in for the bytes of a short message while there is neither a map nor an
        // automation list to act on it.
        std::snprintf(out, size, "No map file");
    } else if (m.length >= 3) {
        if (b[0] >= 0x90 && b[0] <= 0x9f) std::snprintf(out, size, "NON %i %i", b[1], b[2]);
        else if (b[0] >= 0x80 && b[0] <= 0x8f) std::snprintf(out, size, "NOF %i %i", b[1], b[2]);
        else std::snprintf(out, size, "Rx %02x%02x%02x", b[0], b[1], b[2]);
    } else if (m.length == 2) {
        std::snprintf(out, size, "Rx %02x%02x", b[0], b[1]);
    } else {
        std::snprintf(out, size, "Rx %02x", b[0]);
    }
}

// The first case that applies wins: simulation, then the decode sources 4 and 3, then generation,
// MIDI alone and received timecode. When none applies the text stays empty.
void format_timecode_status(char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    char t[40];
    format_timecode(t, sizeof t, uint32_t(engine::timecode_value.load()));
    // Starts empty because format_last_midi_message writes nothing before the first message.
    char m[40] = "";
    format_last_midi_message(m, sizeof m);
    const uint32_t decode = setup_value(opt_timecode_decode), generation = setup_value(opt_timecode_generation);
    const uint32_t in_type = setup_value(opt_midi_in_type), out_type = setup_value(opt_midi_out_type);
    // Simulation switched on, whether it runs or stands.
    if (engine::timecode_state.load() & 0x4) {
        std::snprintf(out, size, "SIMTC <%s>", t);
    } else if (decode == 4) {
        std::snprintf(out, size, generation == 3 ? "RE WTC <%s>" : "WTC <%s>", t);
    } else if (decode == 3) {
        std::snprintf(out, size, "ATC <%s>", t);
    } else if (generation == 1 || generation == 2 || decode == 0 || decode == 1 || decode == 5 || in_type || out_type) {
        if (generation == 1 || generation == 2) {
            std::snprintf(out, size, "GEN TC <%s>", t);
        } else if (decode == 2) {
            if (in_type) std::snprintf(out, size, "MIDI <%s>", m);
            else if (out_type) std::snprintf(out, size, "MIDI <>");
        } else {
            const char* prefix = generation == 3 ? "RE TC " : "TC ";
            // With generation 3, decode 1, MIDI input on and a map loaded, the note 90 3c 64 gives
            // "RE TC <...> NON 60 100".
            if (in_type || out_type) std::snprintf(out, size, "%s<%s> %s", prefix, t, in_type ? m : "");
            else std::snprintf(out, size, "%s<%s>", prefix, t);
        }
    }
}

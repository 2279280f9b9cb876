/*
 * Runs the macro texts of cue steps. run_step_macro_text first hands texts for OSC, raw bytes,
 * audio and grid feeds to their own handlers by their opening letters, then splits the rest into
 * tokens and calls run_step_command for each number under the current letter. That switch drives
 * playbacks, tests, key macros, lamps, pages and timecode. Commands that name a playback generally
 * leave it in macro_playback, which the K command reads afterwards, so the order of commands in a
 * text matters.
 */
#include "core/programmer/step_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/input/console_log.h"
#include "core/input/key_macros.h"
#include "core/input/panel_lamps.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/remote_transport.h"
#include "core/output/serial_ports.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/engine/engine_timecode.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/playback_clock.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/show/keypad_parse.h"

// A zero-based index, while typed playback numbers count from 1. It keeps its value between texts,
// so a K can act on a playback that an earlier text named.
uint16_t macro_playback = 0;

namespace {

struct Token {
    bool number;
    float value;   // numbers
    char symbol;   // letters (upper case) and + , / : >
};

// D, N, X, Y and Z are left out because they only have a meaning at the start of a text, where
// run_step_macro_text deals with them before tokenizing. Found later, they make the whole text
// unreadable.
bool command_letter(char c) {
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    return (u >= 'A' && u <= 'C') || (u >= 'E' && u <= 'M') || (u >= 'O' && u <= 'W');
}

// False when the text holds a character outside the language or too many tokens.
bool tokenize(const char* text, std::vector<Token>& out) {
    bool pending = false, decimals = false;
    float number = 0, scale = 1, wing_base = 0;
    // Ends the number being read, if there is one, and resets the state for the next. It must run
    // before a symbol is stored so that tokens keep the order of the text.
    auto flush = [&]() {
        if (pending) out.push_back({true, wing_base + number, 0});
        pending = decimals = false;
        number = 0, scale = 1, wing_base = 0;
    };
    for (const char* s = text; *s; ++s) {
        const char c = *s;
        // A space does not end a number: "1 2" reads as 12.
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            if (decimals) {
                scale /= 10;
                number += float(c - '0') * scale;
            } else {
                number = number * 10 + float(c - '0');
            }
            pending = true;
        } else if (c == '.') {
            decimals = pending = true;
        } else if (c == '-') {
            // Wing notation: "2-5" is the fifth playback of wing 2.
            const float w = pending ? number : 0;
            // The base is added to the digits that follow: "2-5" gives 10 + 24 + 5 = 39, and both
            // "1-5" and "-5" give 15. Clearing pending means a wing without a following number
            // yields no token.
            wing_base = w <= 1 ? 10 : std::round(10 + (w - 1) * 24);
            number = 0, scale = 1, decimals = false, pending = false;
        } else if (c == '+' || c == ',' || c == '/' || c == ':' || c == '>' || command_letter(c)) {
            flush();
            out.push_back({false, 0, char(std::toupper(static_cast<unsigned char>(c)))});
        } else {
            return false;
        }
        // Checked after each character, so a long text stops soon after the limit instead of
        // growing the list to its end. The check after the last flush covers a number that ends
        // the text.
        if (out.size() > size_t(max_step_tokens)) return false;
    }
    flush();
    return out.size() <= size_t(max_step_tokens);
}

bool valid_playback(float v) { return v >= 1 && v <= playback_count; }
// Call only after valid_playback: 0 would wrap to 65535. Fractions are cut, so 3.7 names playback
// 3, index 2.
uint16_t playback_of(float v) { return uint16_t(v) - 1; }

// Full is 256 here, and fractions are cut: 50 gives 128, 33 gives 84, and anything above 100 stays
// at 256.
uint16_t percent_level(float pct) { return uint16_t(std::clamp<float>(std::trunc(pct * 256 / 100), 0, 256)); }

// The fader level is kept on the playback side and in the engine, so both are told.
void set_fader(uint16_t q, uint16_t level) {
    set_playback_fader_level(q, level);
    engine::move_fader(q, level);
}

// K, L and M: levels up to 100 per cent scale to 255.
void set_fader_percent(uint16_t q, float v) {
    // Full is 255 on this path, not the 256 of percent_level: 50 gives 127.
    const uint16_t level = v <= 100 ? uint16_t(std::max<float>(v, 0) * 255 / 100) : 255;
    set_fader(q, level);
}

// The first match wins when steps share an id. A null stack gives -1, so callers need not test for
// one.
int step_with_id(const CueStack* s, float id) {
    for (uint16_t i = 0; s && s->steps && i < s->step_count; ++i)
        if (cue_id_equal(s->steps[i].cue_id, id)) return i;
    return -1;
}

void go_command(uint16_t p, int n, float v, float b, float c, float d) {
    if (v == 0) {
        // G0/1[/time[/layer]]: GO once the player layer's time has passed the target.
        if (n >= 2 && b == 1) {
            // The wait is set on p, the playback running the text, not on a named one. Layers are
            // typed 1-8 and stored 0-7: G0/1/500/3 stores time 500 and layer 2, and any other
            // layer falls back to 0.
            playback_state.media_wait_flags[p] = (playback_state.media_wait_flags[p] & ~0x40) | 0x20;
            playback_state.media_wait_time[p] = n == 2 ? 0 : uint32_t(std::max<float>(c, 0));
            playback_state.media_wait_layer[p] = (n == 4 && d >= 1 && d <= 8) ? uint8_t(d - 1) : 0;
        }
        return;
    }
    if (!valid_playback(v)) return;
    const uint16_t q = playback_of(v);
    if (!playback_state.stack[q]) return;
    macro_playback = q;
    if (n == 1) {
        if (playback_state.active[q]) {
            go_playback(q);
        } else {
            update_playback_output_level(q);
            activate_playback(q, false, 0);
        }
        return;
    }
    // The playback starts before the step is looked up, so an id that matches no step still leaves
    // it running.
    if (!playback_state.active[q]) activate_playback(q, false, 0);
    const int i = step_with_id(playback_state.stack[q], b);
    if (i < 0) return;
    // With a third value of 1 the step is only lined up as the next one, both here and in the
    // engine; no jump is made and a fourth value is ignored.
    if (n >= 3 && c == 1) {
        playback_state.pending_step[q] = uint16_t(i);
        engine::engine_post_playback_control(q, uint16_t(i), pc_set_next, 0);
    } else if (n >= 4) {
        // The fourth value is the jump's fade, read as a typed fade time would be.
        char text[32];
        std::snprintf(text, sizeof text, "%f", double(std::max<float>(d, 0)));
        TimingEntry entry{};
        parse_timing_text(text, &entry);
        set_playback_step_timed(q, uint16_t(i), entry.time);
    } else {
        set_playback_step(q, uint16_t(i), false);
    }
}

// A time of a step command in hundredths: one value counts whole seconds; more are a time written
// with "/" between its parts.
uint32_t command_time(int n, float v, float b, float c, float d) {
    // A single value skips the text parser: 2.5 becomes 250, and zero or less becomes 0.
    if (n <= 1) return v <= 0 ? 0 : uint32_t(std::lround(double(v) * 100));
    char text[64];
    // %g writes whole numbers without decimals, so 1 and 30 reach the parser as "1/30".
    if (n == 2) std::snprintf(text, sizeof text, "%g/%g", double(v), double(b));
    else if (n == 3) std::snprintf(text, sizeof text, "%g/%g/%g", double(v), double(b), double(c));
    else std::snprintf(text, sizeof text, "%g/%g/%g/%g", double(v), double(b), double(c), double(d));
    return parse_time_hundredths(text, false);
}

// The panel modules' timecode generator takes hhmmssff at the "Timecode frame type" rate.
uint32_t panel_timecode_of(uint32_t hundredths) {
    const uint32_t type = setup_value(opt_frame_type);
    const uint32_t rate = type == 1 || type == 2 ? 30 : type == 3 ? 24 : 25;
    const uint32_t seconds = hundredths / 100, frames = hundredths % 100 * rate / 100;
    return (seconds / 3600 % 100) * 1000000 + (seconds / 60 % 60) * 10000 + (seconds % 60) * 100 + frames;
}

}  // namespace

// p is the playback whose text is running; v usually names the target. n tells which of b, c and d
// were typed, since the missing ones arrive as 0. Letters without a case do nothing.
void run_step_command(uint16_t p, char letter, int n, float v, float b, float c, float d) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'A':
        if (!valid_playback(v)) return;
        macro_playback = playback_of(v);
        // The level is set before the activation below, so an idle playback starts at it; one
        // already active only has its fader moved.
        if (n == 2) set_fader(macro_playback, percent_level(b));
        if (!playback_state.active[macro_playback] && playback_state.stack[macro_playback])
            activate_playback(macro_playback, false, 0);
        return;
    case 'B':
        if (v == 0) stop_all_key_macros();
        else if (v >= 1 && v <= 500 && key_macro(uint32_t(v))) trigger_key_macro(uint16_t(v), true, -1);
        return;
    case 'C':
        if (!valid_playback(v)) return;
        macro_playback = playback_of(v);
        select_playback(macro_playback);
        return;
    case 'E':
        // Without a level of its own, the test takes the output level of the playback running the
        // text.
        if (v >= 1 && v <= max_cue_stack_number && cue_stack_table[uint32_t(v)])
            test_cue_stack(uint32_t(v), n == 2 ? percent_level(b) : playback_state.output_level[p], false);
        return;
    case 'F':
        if (v >= 1 && v <= max_cue_stack_number) test_cue_stack(uint32_t(v), 0, false);
        return;
    case 'G': go_command(p, n, v, b, c, d); return;
    case 'H':
        if (v == 1) lamp_on_off(1);
        else if (v == 2) reset_all_heads();
        else if (v == 3) lamp_on_off(0);
        else if (v == 4) note_user_activity();
        else if ((v == 5 || v == 6) && n == 2 && b >= 1 && b <= 32)
            playback_hooks().set_zone_universes(v == 5 ? 0 : 1, 1u << (int(b) - 1));
        return;
    case 'I':
        if (playback_state.stack[p]) set_playback_internal_timecode(p, command_time(n, v, b, c, d));
        return;
    case 'O': engine::request_timecode_jump(int32_t(command_time(n, v, b, c, d))); return;
    case 'P':
        if (v == 0) step_page(0, key_next_page);
        else if (v >= 1 && v <= max_page_number) change_page(0, uint16_t(v));
        return;
    case 'Q': {
        const uint32_t t = command_time(n, v, b, c, d);
        // The engine takes the target in hundredths and the panel modules take the same time as
        // hhmmssff, so both start from one value.
        engine::request_timecode_jump(int32_t(t));
        send_timecode_to_modules(true, true, panel_timecode_of(t));
        return;
    }
    case 'V':
        if (v >= 1 && v <= 48) call_hook(SubsystemHook::recall_window_layout, int(v));
        return;
    case 'W': send_timecode_to_modules(v != 0, false, 0); return;
    case 'J': {
        const int i = step_with_id(playback_state.stack[selected_playback], v);
        if (i >= 0) set_playback_step(selected_playback, uint16_t(i), false);
        return;
    }
    case 'K':
        if (playback_state.stack[macro_playback]) set_fader_percent(macro_playback, v);
        return;
    case 'L':
        if (playback_state.stack[selected_playback]) set_fader_percent(selected_playback, v);
        return;
    case 'M': set_fader_percent(p, v); return;
    case 'R': {
        if (v != 0 && !valid_playback(v)) return;
        // R0 releases the playback running the text and leaves macro_playback as it was.
        const uint16_t q = v == 0 ? p : playback_of(v);
        if (v != 0) macro_playback = q;
        release_playback(q, false, false);
        return;
    }
    case 'S': {
        if (!valid_playback(v)) return;
        const uint16_t q = macro_playback = playback_of(v);
        if (!playback_state.stack[q]) return;
        // A running step is paused; otherwise the playback goes back a step. The flag is cleared
        // either way, so a second S on a paused playback steps back.
        if (playback_state.step_running[q]) pause_playback(q);
        else back_playback_step(q);
        playback_state.step_running[q] = 0;
        return;
    }
    case 'T': {
        if (!valid_playback(v)) return;
        const uint16_t q = macro_playback = playback_of(v);
        if (!playback_state.active[q] && playback_state.stack[q]) {
            // Raised to full before activation so the stack comes up at full; a playback already
            // active keeps its level.
            set_fader(q, 256);
            activate_playback(q, false, 0);
        }
        return;
    }
    case 'U': {
        if (!valid_playback(v)) return;
        const uint16_t q = macro_playback = playback_of(v);
        set_fader(q, 0);
        release_playback(q, false, false);
        return;
    }
    default:
        return;
    }
}

int send_step_bytes(char kind, const char* text) {
    uint8_t bytes[256];
    const size_t n = parse_byte_list(text, bytes, sizeof bytes);
    if (n == 0) return 1;
    if (kind == 'X') {
        write_serial_port(bytes, uint16_t(n));
    } else if (kind == 'Y') {
        queue_remote_bytes(bytes, n);
    } else {
        // "Requested chan only": a note on or off goes out on the configured channel.
        const uint32_t channel = setup_value(opt_midi_out_channel);
        // The mask ignores only bit 4, so just 0x80 and 0x90 match, a note off or on with channel
        // nibble 0. A text that names another channel keeps it. Configured channel 5 turns 0x90
        // into 0x94.
        if (setup_value(opt_midi_out_type) == 2 && channel >= 1 && channel <= 16 && (bytes[0] & ~0x10u) == 0x80)
            bytes[0] = uint8_t((bytes[0] & 0xf0) | (channel - 1));
        send_midi_to_modules(bytes, int(n));
    }
    return 1;
}

namespace {

// "PXg/l": the media feed of grid g (1-10) on at level l per cent, off at 0.
int run_grid_feed_text(const char* numbers) {
    int grid = 0, level = 0;
    // The shortest valid text is three characters, such as "1/5", and both numbers must be read.
    if (std::strlen(numbers) < 3 || std::sscanf(numbers, "%d/%d", &grid, &level) != 2 || grid < 1 || grid > 10) return 0;
    call_hook(SubsystemHook::set_grid_media_feed, grid, level);
    return 1;
}

}  // namespace

int run_step_macro_text(uint16_t p, const char* text) {
    if (!text || !text[0] || p >= playback_count) return 0;
    const char first = char(std::toupper(static_cast<unsigned char>(text[0])));
    // The slash is passed on with the OSC text. An opening K is claimed here, so the fader command
    // K has to follow something else, as in "A5 K50".
    if (first == 'K') return text[1] == '/' ? call_hook_text(SubsystemHook::send_osc_text, text + 1) : 0;
    if (first == 'X' || first == 'Y' || first == 'N') return send_step_bytes(first, text + 1);
    // The playback's sound player takes the rest.
    if (first == 'D') return call_hook_text(SubsystemHook::run_step_audio_text, text + 1, p);
    if (text[0] == 'P' && text[1] == 'X') return run_grid_feed_text(text + 2);
    const char* start = text;
    if (first == 'Z') {
        // Only what follows the last Z of either case is run: "ZintroZG1" runs G1. The search
        // starts after the opening Z, so a text with no second one is not taken.
        const char* last = std::strrchr(text + 1, 'Z');
        const char* last_lower = std::strrchr(text + 1, 'z');
        if (!last || (last_lower && last_lower > last)) last = last_lower;
        if (!last) return 0;
        start = last + 1;
    }
    std::vector<Token> tokens;
    // The whole text is read before anything runs, so one bad character stops all of its commands.
    // It still counts as taken.
    if (!tokenize(start, tokens)) return 1;
    char letter = 0;
    float previous_number = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.number) {
            float values[4] = {t.value, 0, 0, 0};
            int count = 1;
            // Looks ahead for the "/" values and passes over other numbers, "+" and ">", so a list
            // shares the values at its end: "A1+2/50" runs A1/50 and A2/50. A letter, comma or
            // colon ends the search.
            for (size_t j = i + 1; j < tokens.size();) {
                const Token& a = tokens[j];
                if (a.number || a.symbol == '+' || a.symbol == '>') {
                    ++j;
                } else if (a.symbol == '/' && j + 1 < tokens.size() && tokens[j + 1].number) {
                    if (count < 4) values[count] = tokens[j + 1].value;
                    // Counting goes on past the four values kept; n is capped at 4 below.
                    ++count;
                    j += 2;
                } else {
                    break;
                }
            }
            const bool range = i > 0 && !tokens[i - 1].number && tokens[i - 1].symbol == '>';
            if (letter) {
                const int n = std::min(count, 4);
                if (range) {
                    // The start of a range already ran as a number of its own, so this begins one
                    // above it: "A3>6" runs 3, then 4, 5 and 6. A falling range runs nothing more.
                    for (float k = std::floor(previous_number) + 1; k <= t.value; ++k)
                        run_step_command(p, letter, n, k, values[1], values[2], values[3]);
                } else {
                    run_step_command(p, letter, n, t.value, values[1], values[2], values[3]);
                }
            }
            previous_number = t.value;
        } else if (t.symbol == ',' || t.symbol == ':') {
            // Ends the letter's reach: numbers after this run nothing until another letter comes.
            letter = 0;
        } else if (t.symbol == '/') {
            // The look-ahead has already used the value after the slash. Without this skip,
            // "A1/50" would also run A50.
            ++i;
        } else if (t.symbol != '+' && t.symbol != '>') {
            letter = t.symbol;
        }
    }
    return 1;
}

int run_step_macro(uint16_t p, uint16_t step) {
    const CueStack* s = p < playback_count ? playback_state.stack[p] : nullptr;
    if (!s || !s->steps || step >= s->step_count || !s->steps[step].macro_text) return 0;
    return run_step_macro_text(p, s->steps[step].macro_text);
}

int run_first_step_commands(uint16_t p) {
    const CueStack* s = p < playback_count ? playback_state.stack[p] : nullptr;
    // Only a playback standing at its first step qualifies.
    if (!s || !s->steps || s->step_count == 0 || playback_state.current_step[p] != 0) return 0;
    const char* text = s->steps[0].macro_text;
    // The text runs in full once an O is met with only digits, ".", "/" or ":" before it. Any
    // other character first, a space included, ends with 0 and nothing run: "G1O5" stops at the G.
    for (const char* c = text; c && *c; ++c) {
        if (*c == 'O' || *c == 'o') {
            run_step_macro_text(p, text);
            return 1;
        }
        if (*c != '.' && *c != '/' && *c != ':' && !(*c >= '0' && *c <= '9')) return 0;
    }
    // Reached when the text is null, empty or made only of digits and time separators. The result
    // stays 0 because no macro text ran.
    playback_hooks().run_step_bang_text(p, 0);
    return 0;
}

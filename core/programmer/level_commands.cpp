/*
 * Turns typed keypad text into intensity levels, head and group selections and changes to playback
 * cues. execute_level_command splits the text into tokens, marks the wanted numbers in a table and
 * passes the matching channels to set_intensity_level, which picks the destination: the current
 * playback's cues, the park levels or the programmer. select_from_command_line uses the same
 * symbols for selecting and hands over to execute_level_command when it meets an '@'. Both share
 * the element sub-selection in selection_state, which each clears before reading a new command,
 * except when a level command starts with '@'.
 */
#include "core/programmer/level_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/head_lookup.h"
#include "core/show/keypad_parse.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

namespace {

// The cast matters: isdigit is undefined for a negative char.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

void error(const char* text) { show_message(text, true); }

void invalid_char(char c) {
    char text[32];
    std::snprintf(text, sizeof text, "Invalid char %c", c);
    error(text);
}

// Moves the caller's pointer past the digits. The flag is set for "05" but not for a lone "0", and
// later keeps a single digit from being read as tens.
uint32_t read_number(const char*& c, bool* leading_zero) {
    uint32_t v = 0;
    *leading_zero = c[0] == '0' && digit(c[1]);
    while (digit(*c)) {
        // Once the value reaches 100000000 further digits are skipped without being added, so the
        // largest result is 999999999 and the 32-bit value cannot wrap.
        if (v < 100000000u) v = v * 10 + static_cast<uint32_t>(*c - '0');
        ++c;
    }
    return v;
}

// No range check, unlike slot_of: the caller must pass a channel inside the table.
ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

uint8_t clamp_byte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Takes the ends in either order and cuts the range at the table's size. With on false it takes
// marks away again, which is how "-" ranges work.
void mark_range(std::vector<uint8_t>& marks, uint32_t from, uint32_t to, bool on) {
    const uint32_t lo = from < to ? from : to, hi = from < to ? to : from;
    for (uint32_t n = lo; n <= hi && n < marks.size(); ++n) marks[n] = on;
}

// Reselects the marked heads from one head number to another (both already checked to be head
// numbers), walking in the typed direction.
void reselect_marked_range(const uint8_t* marks, uint32_t from, uint32_t to) {
    if (to >= from) {
        for (uint32_t n = from; n <= to; ++n)
            if (marks[n]) reselect_head_by_number(n);
    } else {
        // The test against 1 ends the downward walk before the unsigned counter could wrap below
        // 0.
        for (uint32_t n = from; n >= to && n >= 1; --n)
            if (marks[n]) reselect_head_by_number(n);
    }
}

// A range reaching past the element table stops at its end: a long typed number would otherwise
// be walked one by one.
void mark_elements(uint32_t from, uint32_t to, bool on) {
    uint32_t lo = from < to ? from : to, hi = from < to ? to : from;
    // Element 0 cannot be marked. A range lying wholly past the table ends up with lo above hi and
    // marks nothing.
    if (lo < 1) lo = 1;
    if (hi > element_flag_count - 1) hi = element_flag_count - 1;
    for (uint32_t e = lo; e <= hi; ++e) selection_state.element_subselection[e] = on;
}

std::string percent_comment(const char* typed) {
    char text[1100];
    std::snprintf(text, sizeof text, "Selected head %s (%i%%)", typed, dmx_percent_table[get_selected_heads_output_level()]);
    return text;
}

Cue* current_cue_of(CueStack* stack, uint32_t step) {
    if (step >= stack->step_count) return nullptr;
    const uint16_t n = stack->steps[step].cue_number;
    return n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
}

// Gives the stack just when it can be edited: playback 0 to 201, with steps, and a current step
// inside them. Callers can therefore use current_step as an index.
CueStack* edited_stack(int32_t playback) {
    if (playback < 0 || playback >= 202) return nullptr;
    CueStack* s = playback_state.stack[playback];
    if (!s || !s->steps || s->step_count == 0 || s->current_step >= s->step_count) return nullptr;
    return s;
}

// Adds a channel entry to a cue by replacing the cue with one a size larger. The header (name,
// flags, group times, FX list, counters) moves over whole; the entry arrays are the new cue's.
Cue* cue_with_entry(uint16_t number, uint32_t ch, uint8_t value) {
    Cue* old = cue_table[number];
    const uint32_t n = old->entry_count;
    // Times are carried over when there is one for each entry; otherwise the new cue is made
    // without channel times.
    const bool timed = old->channel_times && old->channel_time_count == n;
    Cue* grown = new_cue(old->number, n + 1, timed ? n + 1 : 0);
    if (!grown) return nullptr;
    // Held in locals because copying the whole old cue below overwrites the new cue's array
    // pointers with the old ones. They are put back right after, together with the new counts.
    CueEntry* entries = grown->entries;
    CueTimeEntry* times = grown->channel_times;
    std::memcpy(entries, old->entries, n * sizeof(CueEntry));
    entries[n] = {ch, value, 0, 0};
    if (timed) std::memcpy(times, old->channel_times, n * sizeof(CueTimeEntry));
    *grown = *old;
    grown->entries = entries;
    grown->entry_count = n + 1;
    grown->channel_times = times;
    grown->channel_time_count = timed ? n + 1 : 0;
    // The FX list now belongs to the new cue. It is unhooked here so that freeing the old cue does
    // not take it along.
    old->fx_list = nullptr;
    old->fx_count = 0;
    free_cue(old);
    // The old cue is gone at this point, so callers must go on with the returned pointer. When
    // new_cue fails, the function has returned earlier with the old cue still in the table.
    cue_table[number] = grown;
    return grown;
}

// Each head number of a range is looked up among the patched heads, so a range stops at the
// highest number patched.
uint32_t highest_patched_head_number() {
    uint32_t highest = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->head_offset == 0 && s->head_number > highest) highest = s->head_number;
    return highest;
}

// Whether selecting goes with the level command.
bool selecting_on(bool others_to_zero) { return console_settings.select_heads_on_keypad_intensity || others_to_zero; }

}  // namespace

// Sets one channel's intensity and returns 1 when the channel was accepted, 0 when it was refused.
// Callers may pass every channel of a head: those that do not lead to an attribute 0 channel drop
// out here.
int set_intensity_level(uint32_t ch, int32_t value, const TimingEntry* times, bool remove, bool relative, bool park,
                        bool all_steps) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    // Refuses linked entries themselves, channels the current user may not control and elements
    // outside the sub-selection, before anything is changed.
    if ((s->selection_flags & SEL_VDIM_ENTRY) || !current_user_may_control_channel(ch) || !channel_in_element_selection(ch))
        return 0;
    uint32_t target = ch;
    // For attribute 16 the level goes to the channel in vdim_link. Without a coarse channel for
    // attribute 0 and without a link, the head's attribute group is activated and this call sets
    // no level. A head that does have one goes on just for a channel with both a link and a
    // non-zero element.
    if (s->attribute == 16) {
        if (s->patch_flags & 0x2000008) return 0;
        const bool own_intensity = s->personality->coarse_channel_of[0] != no_channel_index;
        if (!own_intensity) {
            if (!s->vdim_link) {
                activate_head_attribute_group(ch, 1);
                return 0;
            }
            target = s->vdim_link;
        } else {
            if (!s->vdim_link || !s->element) return 0;
            target = s->vdim_link;
        }
    }
    ChannelSlot* t = slot_of(target);
    if (!t || t->attribute != 0) return 0;

    uint16_t playback = 0;
    // The current playback comes first, so while there is one, neither park levels nor programmer
    // values are touched.
    if (get_current_playback(&playback)) {
        if (remove) remove_channel_from_playback_cues(target, playback, all_steps);
        else set_channel_in_playback_cues(target, value, playback, relative, all_steps);
    } else if (park) {
        // A channel that may not be parked is passed over quietly, and the call still returns 1.
        if (!(t->selection_flags & SEL_NO_PARK)) {
            t->park_level = relative ? clamp_byte(t->park_level + value) : clamp_byte(value);
            send_parked_channels_to_engine();
        }
    } else if (relative) {
        // The signed difference is passed on unclamped, since the result depends on the value the
        // channel has now; an absolute level is clamped to 0 to 255 first.
        adjust_channel_programmer_value(target, value);
    } else {
        set_channel_programmer_value(target, clamp_byte(value), times);
    }
    request_window_redraw(7);
    request_window_redraw(2);
    request_window_redraw(3);
    return 1;
}

namespace {

// The stack a playback edits and its steps to change (the current one, or all), when recording is
// allowed.
bool edited_steps(int32_t playback, bool all_steps, CueStack*& stack, uint32_t& first, uint32_t& last) {
    // The steps come back as first up to but not including last: current step 3 gives 3 and 4, all
    // of a ten-step stack 0 and 10. The outputs are meant for use only when the result is true.
    if (!recording_allowed()) {
        error("Action not allowed - recording is disabled");
        return false;
    }
    stack = edited_stack(playback);
    if (!stack) return false;
    first = all_steps ? 0 : stack->current_step;
    last = all_steps ? stack->step_count : stack->current_step + 1u;
    return true;
}

}  // namespace

// Changes the channel's level in the current step's cue or in all steps' cues, adding an entry
// where the channel is not in the cue yet. Playbacks are refreshed once, after the last step.
int set_channel_in_playback_cues(uint32_t ch, int32_t value, int32_t playback, bool relative, bool all_steps) {
    CueStack* stack = nullptr;
    uint32_t first = 0, last = 0;
    if (!edited_steps(playback, all_steps, stack, first, last)) return 0;
    bool changed = false;
    for (uint32_t step = first; step < last; ++step) {
        Cue* cue = current_cue_of(stack, step);
        if (!cue) continue;
        CueEntry* entry = nullptr;
        for (uint32_t i = 0; i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch && cue->entries[i].reference != cue_entry_removed) entry = &cue->entries[i];
        if (entry) {
            entry->level = relative ? clamp_byte(entry->level + value) : clamp_byte(value);
        } else {
            // A relative change over all steps touches just the cues that already hold the
            // channel; otherwise it would be added to each cue in the stack.
            if (all_steps && relative) continue;
            // cue is replaced by the result because cue_with_entry frees the old one; the flags
            // below must go to the new cue.
            cue = cue_with_entry(stack->steps[step].cue_number, ch, clamp_byte(value));  // a new entry counts from 0
            if (!cue) continue;
        }
        cue->flags |= 0x101;
        changed = true;
    }
    if (changed) refresh_playback_stacks();
    return changed ? 1 : 0;
}

// Works in two passes on each cue: the channel's entries are marked as removed, then the arrays
// are closed up. Cues without the channel are left untouched.
int remove_channel_from_playback_cues(uint32_t ch, int32_t playback, bool all_steps) {
    CueStack* stack = nullptr;
    uint32_t first = 0, last = 0;
    if (!edited_steps(playback, all_steps, stack, first, last)) return 0;
    bool changed = false;
    for (uint32_t step = first; step < last; ++step) {
        Cue* cue = current_cue_of(stack, step);
        if (!cue) continue;
        bool found = false;
        for (uint32_t i = 0; i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch) {
                cue->entries[i].reference = cue_entry_removed;
                found = true;
            }
        if (!found) continue;
        // Decided before entry_count changes, since the comparison needs the old count. Times are
        // moved just when they match the entries one for one.
        const bool timed = cue->channel_times && cue->channel_time_count == cue->entry_count;
        uint32_t w = 0;
        // w is the write place and cannot run ahead of i, so copying within the array is sound.
        // Entries marked as removed earlier are swept out as well.
        for (uint32_t i = 0; i < cue->entry_count; ++i) {
            if (cue->entries[i].reference == cue_entry_removed) continue;
            if (timed) cue->channel_times[w] = cue->channel_times[i];
            cue->entries[w++] = cue->entries[i];
        }
        cue->entry_count = w;
        if (timed) cue->channel_time_count = w;
        cue->flags |= 0x101;
        changed = true;
    }
    if (changed) refresh_playback_stacks();
    return changed ? 1 : 0;
}

// Selects heads in the order typed, so that "5>1" selects downwards. The marks already hold the
// result of the whole command: in "1>10-5" head 5 is unmarked and the range skips it. The marks
// table must reach max_head_number.
int select_typed_heads(const KeypadToken* tokens, uint32_t count, const uint8_t* marks) {
    char state = '+';
    bool thru = false, stop_at_next = false;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const KeypadToken& t = tokens[i];
        if (t.op == '-') state = '-', thru = false;
        else if (t.op == '+') state = '+', thru = false;
        else if (t.op == '>') thru = true;
        else if (t.op == '@') stop_at_next = true;
        else if (t.op == 0) {
            // The number after the '@' is a level and not a head, so the walk ends there.
            if (stop_at_next) break;
            if (t.number < 1 || t.number > max_head_number) {
                error("Invalid head no");
                return 1;
            }
            if (state == '+') {
                // previous is 0 until a number has been read; a range without a start then selects
                // just its end head, if marked.
                if (thru && previous) {
                    reselect_marked_range(marks, previous, t.number);
                } else if (marks[t.number]) {
                    reselect_head_by_number(t.number);
                }
            }
            thru = false;
            previous = t.number;
        }
    }
    return 1;
}

// Runs a typed level command. The order of the steps matters: a closing '>' and a leading '*' are
// taken off first, then an '@' is supplied if needed, then the time part is cut away, and what is
// left becomes tokens. Without a level the command goes on as a time setting or a plain selection.
int execute_level_command(bool park) {
    end_programmer_edit();
    TimingEntry times{};
    parse_timing_text(nullptr, &times);
    std::string text = command_line_text;
    bool all_steps = false, dmx_mode = false;
    // A '>' at the very end means all steps and does not reach the tokens: "1@50>" sets head 1 in
    // each cue of the current playback's stack.
    if (!text.empty() && text.back() == '>') {
        all_steps = true;
        text.pop_back();
    }
    // A leading '*' makes the numbers DMX channels. It is removed here, so a '*' token found later
    // chooses the programmer's channels instead.
    if (!text.empty() && text[0] == '*') {
        dmx_mode = true;
        text.erase(0, 1);
    }
    // A level typed without an '@' is meant for the selected heads: "+10" becomes "@+10". With
    // nothing selected it stops here.
    if (text.find('@') == std::string::npos && !text.empty() && (text[0] == '#' || text[0] == '+' || text[0] == '-')) {
        text.insert(0, "@");
        if (count_selected_heads() == 0) {
            error("No heads selected");
            return 0;
        }
    }
    // Text starting with '@' acts on the present selection, so an element sub-selection made
    // earlier stays in force for it.
    if (text.empty() || text[0] != '@') {
        std::memset(selection_state.element_subselection, 0, sizeof selection_state.element_subselection);
        selection_state.element_subselection_active = 0;
    }
    std::string time_text;
    bool has_time = false;
    const size_t at = text.find('@');
    if (at != std::string::npos) {
        // The search starts at the '@', so a '/' or 'T' ahead of it is not taken as a time and
        // fails later as an invalid character. "1@50/3" leaves "1@50" and the time "3"; an empty
        // time counts as "5".
        const size_t cut = text.find_first_of("/T", at);
        if (cut != std::string::npos) {
            time_text = text.substr(cut + 1);
            if (time_text.empty()) time_text = "5";
            text.erase(cut);
            parse_timing_text(time_text.c_str(), &times);
            has_time = true;
        }
    }

    // Tokens.
    std::vector<KeypadToken> tokens;
    bool after_at = false, others_to_zero = false, remove = false, level_exact = false;
    for (const char* c = text.c_str(); *c;) {
        if (*c == ' ') {
            ++c;
        } else if (digit(*c)) {
            bool zero = false;
            const uint32_t v = read_number(c, &zero);
            tokens.push_back({0, v, zero});
        } else if (*c == '#') {
            // '#' stands for full, 100 per cent.
            tokens.push_back({0, 100, true});
            ++c;
        } else if (*c == '.') {
            // Ahead of the '@' a dot introduces elements. After it, two dots mean level 0 and
            // removal of the channel from playback cues, while one dot keeps a single digit as it
            // is, so "@.5" is 5 per cent.
            if (!after_at) {
                tokens.push_back({'.', 0, false});
                ++c;
            } else if (c[1] == '.') {
                tokens.push_back({0, 0, true});
                remove = true;
                c += 2;
            } else {
                level_exact = true;
                ++c;
            }
        } else if (*c == '-' && after_at && c[1] == '-') {
            // Two minus signs after the '@' are not a sign for the level: they ask for
            // zero_programmer_intensities at the end, and they also turn selecting on.
            others_to_zero = true;
            c += 2;
        } else if (std::strchr("+->*@", *c)) {
            if (*c == '@') after_at = true;
            tokens.push_back({*c, 0, false});
            ++c;
        } else {
            invalid_char(*c);
            return 1;
        }
    }
    // A single typed digit after the '@' means tens of per cent.
    for (size_t i = tokens.size(); i-- > 0;) {
        // Looks from the end for the last number and changes that one alone: "1@5" gives 50, while
        // "1@05" stays 5 because of its leading zero, and 0 stays 0.
        if (tokens[i].op != 0) continue;
        bool follows_at = false;
        for (size_t j = i; j-- > 0;)
            if (tokens[j].op == '@') follows_at = true;
        if (follows_at && tokens[i].number >= 1 && tokens[i].number <= 9 && !tokens[i].exact && !level_exact)
            tokens[i].number *= 10;
        break;
    }

    enum class Target { heads, selected, programmer, dmx };
    Target target = dmx_mode ? Target::dmx : Target::heads;
    const bool selecting = selecting_on(others_to_zero);
    const uint32_t channels = patch_channel_count();
    // Indexed by head number, or by channel number in DMX mode; index 0 is a spare so that numbers
    // can be used directly.
    std::vector<uint8_t> marks(static_cast<size_t>(max_head_number) + 1, 0);
    char state = '+';
    bool begins_with_operator = false, element_mode = false, thru = false, level_next = false, have_level = false;
    bool relative = false;
    // Starting at 1 lets a range without a start begin there: ">5" marks 1 to 5.
    uint32_t previous = 1, level = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const KeypadToken& t = tokens[i];
        const bool first = i == 0;
        if (t.op == '*') {
            target = Target::programmer;
        } else if (t.op == '+' || t.op == '-') {
            state = t.op;
            if (first) begins_with_operator = true;
            if (level_next) relative = true;
        } else if (t.op == '.') {
            element_mode = true;
            if (first) target = Target::selected;
        } else if (t.op == '>') {
            thru = true;
            // A '>' with no number after it is an open range, closed here at the end found for the
            // previous number. After the '@' this does not apply.
            if (!level_next && (i + 1 == tokens.size() || tokens[i + 1].op != 0)) {
                const uint32_t end = find_head_number_range_end(previous);
                if (element_mode) mark_elements(previous, end, state == '+');
                else mark_range(marks, previous, end, state == '+');
                thru = false;
            }
        } else if (t.op == '@') {
            // Only a sign after the '@' makes the level negative or relative.
            level_next = true;
            state = '+';
            if (first) target = Target::selected;
        } else {
            if (level_next) {
                // The level ends the walk; tokens after it have no effect.
                level = t.number;
                have_level = true;
                break;
            }
            uint32_t n = t.number;
            if (dmx_mode) {
                if (i + 2 < tokens.size() && tokens[i + 1].op == '.' && tokens[i + 2].op == 0) {
                    const uint32_t u = n, c = tokens[i + 2].number;
                    if (u < 1 || u > console_settings.universe_count) {
                        error("Invalid DMX universe");
                        return 0;
                    }
                    if (c == 0) {
                        error("Invalid DMX channel");
                        return 0;
                    }
                    // Universe 2 channel 5 becomes (2 - 1) * 512 + 5 = 517. Skipping two tokens
                    // keeps the dot from switching to elements.
                    n = (u - 1) * 512 + c;
                    i += 2;
                    element_mode = false;
                }
                if (n < 1 || n > max_head_number) {
                    error("Invalid head no");
                    return 1;
                }
            } else if (element_mode) {
                if (n >= 1 && n < element_flag_count) {
                    if (thru) mark_elements(previous, n, state == '+');
                    else mark_elements(n, n, state == '+');
                }
                thru = false;
                // Heads and elements share previous, so in "1.2>4" the range runs from element 2
                // to 4.
                previous = n;
                continue;
            } else if (n < 1 || n > max_head_number) {
                error("Invalid head no");
                return 1;
            }
            // Later tokens overwrite earlier ones, so "1>10-5" leaves 1 to 10 marked without 5.
            if (thru) mark_range(marks, previous, n, state == '+');
            else marks[n] = state == '+';
            // Heads taken out with '-' are deselected here, because select_typed_heads just adds
            // heads. The upper end is held to the highest patched number to keep the walk short.
            if (!dmx_mode && selecting && state == '-') {
                if (thru) {
                    const uint32_t lo = previous < n ? previous : n;
                    const uint32_t hi = std::min(previous < n ? n : previous, highest_patched_head_number());
                    for (uint32_t h = lo; h <= hi; ++h) deselect_head_by_number(h);
                } else {
                    deselect_head_by_number(n);
                }
            }
            thru = false;
            previous = n;
        }
    }

    if (have_level) {
        if (level > 100) {
            error("Invalid level");
            return 1;
        }
        // A command starting with a number replaces the selection, while one starting with '+' or
        // '-' builds on it. The element flag is put back after deselecting, so that elements typed
        // in this command still count.
        if (selecting && !begins_with_operator && target != Target::selected) {
            const uint32_t keep = selection_state.element_subselection_active;
            deselect_all_heads();
            if (element_mode) selection_state.element_subselection_active = keep;
        }
        // Per cent to DMX level, rounded down: 50 gives 127 and 100 gives 255. With a minus sign
        // 10 becomes -25.
        int32_t value = static_cast<int32_t>(level * 255 / 100);
        if (state == '-') value = -value;
        switch (target) {
        case Target::selected: {
            if (element_mode) subselect_elements(element_flag_count, selection_state.element_subselection);
            for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
                if (s->selection_flags & SEL_EXCLUDED) continue;
                if (channel_in_element_selection(s->channel)) set_intensity_level(s->channel, value, &times, remove, relative, park, all_steps);
                else if (!selection_state.element_subselection_active) remove_channel_from_programmer(s->channel, 0);
            }
            break;
        }
        case Target::dmx:
            for (uint32_t c = 1; c < max_head_number && c <= channels; ++c) {
                if (!marks[c]) continue;
                // A patched channel goes through the usual checks, so one that does not lead to an
                // intensity is left unchanged.
                if (slot(c).personality) set_intensity_level(c, value, &times, remove, relative, park, all_steps);
                else set_channel_test(c, clamp_byte(value));   // driven straight in the output, as a patch test
            }
            break;
        case Target::heads:
            for (uint32_t i = 0; i < patched_channel_count; ++i) {
                const uint32_t c = channel_order_list[i];
                const ChannelSlot& s = slot(c);
                if (s.head_number >= max_head_number || !marks[s.head_number]) continue;   // up to 65024
                // With elements typed, just those elements of the marked heads take part; an
                // element number past the table counts as not chosen.
                if (element_mode && !(s.element < element_flag_count && selection_state.element_subselection[s.element])) continue;
                // Where heads of several types share a number, the type selected last decides
                // which one is meant. If none was selected yet, all of them are set.
                if (!element_mode && (s.selection_flags & SEL_DUPLICATE_NUMBER) && selection_state.last_selected_type &&
                    s.personality->id != selection_state.last_selected_type)
                    continue;
                set_intensity_level(c, value, &times, remove, relative, park, all_steps);
            }
            // Uses the same tokens and marks as the levels above, so the heads are selected in
            // typed order and not in channel order.
            if (selecting) select_typed_heads(tokens.data(), static_cast<uint32_t>(tokens.size()), marks.data());
            break;
        case Target::programmer:
            for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
                if (!(s->selection_flags & SEL_IN_PROGRAMMER) || !programmer_entry(s->channel).in_use) continue;
                // A channel is selected only if its level was accepted, so those refused by the
                // user or element checks stay out of the selection.
                if (set_intensity_level(s->channel, value, &times, remove, relative, park, all_steps) && selecting)
                    select_head(s->channel);
            }
            break;
        }
        if (has_time) {
            // The time text alone is put back on the command line, without heads and level, before
            // the shared command line routine is called.
            set_command_line_text(time_text.c_str());
            set_levels_from_command_line(0x3, 0, 0);
        }
        rebuild_channel_order(false);
        request_all_windows_redraw();
        // A relative change is reported with its sign, such as "+10%", an absolute one as "@50%".
        const char state_char = relative ? state : '@';
        char comment[128];
        uint16_t playback = 0;
        if (get_current_playback(&playback))
            std::snprintf(comment, sizeof comment, "Channels on Playback %s set %c%u%%", playback_name(playback), state_char, level);
        else std::snprintf(comment, sizeof comment, "Levels set %c%u%%", state_char, level);
        show_message(comment, false);
        if (others_to_zero) zero_programmer_intensities();
        return 1;
    }

    // An '@' with a time but no level, such as "1@/3", stores the times on the channels and leaves
    // their values alone.
    if (level_next && has_time) {
        auto store_time = [&](ChannelSlot& s) {
            s.fade_time = times.time;
            s.second_fade_time = times.second_time;
            s.selection_flags |= SEL_FADE_TIMES;
        };
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
            // For the programmer target, just attributes 0 and 1 of channels in use there get the
            // times; for heads, every channel with a marked head number does, subject to the
            // shared number rule.
            if (target == Target::programmer) {
                if ((s->attribute == 0 || s->attribute == 1) && (s->selection_flags & SEL_IN_PROGRAMMER) &&
                    programmer_entry(s->channel).in_use)
                    store_time(*s);
                continue;
            }
            if (s->head_number > max_head_number || !marks[s->head_number]) continue;
            if ((s->selection_flags & SEL_DUPLICATE_NUMBER) && selection_state.last_selected_type &&
                s->personality->id != selection_state.last_selected_type)
                continue;
            store_time(*s);
        }
    }
    // From here on the command is a selection without a level, which is possible only when the
    // option, or "--", has turned selecting on.
    if (!selecting) {
        error("No levels specified");
        return 1;
    }
    if (!begins_with_operator) deselect_all_heads();
    select_typed_heads(tokens.data(), static_cast<uint32_t>(tokens.size()), marks.data());
    if (others_to_zero) zero_programmer_intensities();
    rebuild_channel_order(false);
    request_data_windows_redraw();
    show_message(percent_comment(command_line_text).c_str(), false);
    return 1;
}

// Selects heads or groups from the typed text. Tokens are read in full first, so an invalid
// character stops the command with the heads still selected. Then the numbers are worked out and
// the selection is brought to match. The result is 0 for an empty line and when the text holds an
// '@'.
int select_from_command_line(bool groups) {
    const std::string typed = command_line_text;
    if (typed.empty()) return 0;
    std::memset(selection_state.element_subselection, 0, sizeof selection_state.element_subselection);
    selection_state.element_subselection_active = 0;
    push_undo_state();

    std::vector<KeypadToken> tokens;
    for (const char* c = typed.c_str(); *c;) {
        if (*c == ' ') {
            ++c;
        } else if (digit(*c)) {
            bool zero = false;
            const uint32_t v = read_number(c, &zero);
            tokens.push_back({0, v, zero});
        } else if (*c == '@') {
            // The level command reads command_line_text afresh, so the tokens gathered here are
            // dropped. In park mode it is not run from here.
            if (!park_mode) execute_level_command(false);
            return 0;
        } else if (std::strchr("*+-.>", *c)) {
            tokens.push_back({*c, 0, false});
            ++c;
        } else {
            invalid_char(*c);
            return 1;
        }
    }

    // Group marks left by an earlier command must go first, because the "*" case below keeps just
    // the heads that carry one.
    for (uint32_t c = 1; c <= patch_channel_count(); ++c) slot(c).selection_flags &= ~(SEL_POSITION_MARK | SEL_GROUP_MARK);
    std::vector<uint8_t> set(max_head_number + 1, 0);
    // The set starts as the present selection, so "+5" and "-5" change it; a first number without
    // an operator empties it again.
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0 && s->head_number <= max_head_number) set[s->head_number] = 1;

    char state = '+';
    bool restrict = false, element_mode = false, element_used = false, thru = false, have_operator = false;
    uint32_t previous = 1, last_group = 0;
    bool first_number = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const KeypadToken& t = tokens[i];
        if (t.op == '*') {
            restrict = true;
            have_operator = true;
        } else if (t.op == '+' || t.op == '-') {
            state = t.op;
            have_operator = true;
        } else if (t.op == '.') {
            element_mode = element_used = true;
            state = '+';
            // ".>" at the end of the text means all elements, from 1 to the end of the table.
            if (i + 2 == tokens.size() && tokens[i + 1].op == '>') {
                mark_elements(1, element_flag_count - 1, true);
                break;
            }
        } else if (t.op == '>') {
            thru = true;
            if (!element_mode && (i + 1 == tokens.size() || tokens[i + 1].op != 0)) {
                const uint32_t end = find_head_number_range_end(previous);
                if (!groups) mark_range(set, previous, end, state == '+');
                thru = false;
            }
        } else {
            const uint32_t n = t.number;
            if (element_mode) {
                if (n >= 1 && n < element_flag_count) mark_elements(thru ? previous : n, n, state == '+');
                thru = false;
                previous = n;
                continue;
            }
            // A lone 0 clears the selection; 0 together with other tokens is an invalid head
            // number.
            if (n == 0 && tokens.size() == 1) {
                deselect_all_heads();
                show_message("Deselected all heads", false);
                return 1;
            }
            if (n == 0 || n > max_head_number) {
                error("Invalid head no");
                return 1;
            }
            if (groups) {
                if (first_number && !have_operator) {
                    // A single group number goes to select_group whole. With more tokens the
                    // selection is emptied and built up group by group instead.
                    if (tokens.size() == 1) {
                        select_group(n);
                        last_group = n;
                        first_number = false;
                        previous = n;
                        continue;
                    }
                    deselect_all_heads();
                    state = '+';
                }
                if (thru) {
                    if (n > previous) {
                        // The walk starts next to previous, as that group has been handled
                        // already: "3>6" takes 3 and then 4, 5, 6. Numbers without a group are
                        // passed over.
                        for (uint32_t g = previous + 1; g <= n && g <= max_groups; ++g)
                            if (group_at(g)) add_group_to_selection(g, state == '+', restrict);
                    } else {
                        for (uint32_t g = previous - 1; g >= n && g >= 1; --g)
                            if (group_at(g)) add_group_to_selection(g, state == '+', restrict);
                    }
                } else if (n <= max_groups) {
                    add_group_to_selection(n, state == '+', restrict);
                }
                last_group = n;
            } else {
                if (first_number && !have_operator) {
                    std::fill(set.begin(), set.end(), 0);
                    state = '+';
                }
                if (thru) mark_range(set, previous, n, state == '+');
                else set[n] = state == '+';
            }
            first_number = false;
            thru = false;
            previous = n;
        }
    }

    if (groups) {
        if (restrict) {
            // Channels are collected first and deselected afterwards, since deselecting changes
            // the list being walked. After "*" this leaves just the heads the typed groups have in
            // common with the selection.
            std::vector<uint32_t> drop;
            for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
                if (s->head_offset == 0 && !(s->selection_flags & SEL_GROUP_MARK)) drop.push_back(s->channel);
            for (uint32_t ch : drop) deselect_head(ch);
        }
        const Group* g = group_at(last_group);
        char comment[1100];
        if (g && g->name[0]) std::snprintf(comment, sizeof comment, "Selected Group %s %.16s", typed.c_str(), g->name);
        else std::snprintf(comment, sizeof comment, "Selected Group %s", typed.c_str());
        if (element_used) subselect_elements(element_flag_count, selection_state.element_subselection);
        if (typed[0] != '.') show_message(comment, false);
    } else {
        // Heads that are no longer in the set go first; the walk after this adds and orders the
        // typed ones.
        std::vector<uint32_t> drop;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0 && (s->head_number > max_head_number || !set[s->head_number])) drop.push_back(s->channel);
        for (uint32_t ch : drop) deselect_head(ch);
        // Select in typed order.
        char walk = '+';
        bool walk_thru = false;
        uint32_t prev = 0;
        for (const KeypadToken& t : tokens) {
            // Numbers after a dot are elements, so the walk over heads ends there.
            if (t.op == '.') break;
            if (t.op == '+' || t.op == '-') walk = t.op, walk_thru = false;
            else if (t.op == '>') walk_thru = true;
            else if (t.op == 0) {
                if (t.number < 1 || t.number > max_head_number) {
                    error("Invalid head");
                    return 1;
                }
                if (walk == '+') {
                    if (walk_thru && prev) {
                        // The set is the final result, so a head typed with '+' and taken out by a
                        // later '-' is not selected in between.
                        reselect_marked_range(set.data(), prev, t.number);
                    } else if (set[t.number]) {
                        reselect_head_by_number(t.number);
                    }
                }
                walk_thru = false;
                prev = t.number;
            }
        }
        if (element_used) subselect_elements(element_flag_count, selection_state.element_subselection);
        if (typed[0] != '.') show_message(percent_comment(typed.c_str()).c_str(), false);
    }
    rebuild_channel_order(false);
    request_data_windows_redraw();
    return 1;
}

// Level for a point's distance from the centre of a round zone, falling evenly from 255 in the
// middle to 0 at the edge. The height is ignored. With width 4 the radius is 2, and a point 1 away
// gives 127. Other kinds of item and unknown ids give 0.
uint8_t zone_proximity_level(uint32_t item_id, float x, float, float z) {
    const LayoutItem* item = find_layout_item(item_id);
    if (!item || item->type != 2 || item->kind != 4 || item->model_code != 0x30003) return 0;
    const float r = item->width / 2;
    const float d = std::hypot(x - item->x, z - item->z);
    // The test for a zero radius comes before the division below.
    if (r == 0 || d >= r) return 0;
    return static_cast<uint8_t>((r - d) / r * 255);
}

// Carries typed times over to the form the programmer takes. If neither time was typed, no times
// are passed at all; if just one was, both fields are still copied.
void set_channel_programmer_value(uint32_t ch, uint8_t value, const TimingEntry* times) {
    if (!times || !(times->has_time || times->second_time_given)) {
        // The cast picks the ProgrammerTimes overload; a bare nullptr would fit both and not
        // compile.
        set_channel_programmer_value(ch, value, static_cast<const ProgrammerTimes*>(nullptr));
        return;
    }
    ProgrammerTimes t;
    t.fade_time = times->time;
    t.delay = times->second_time;
    t.spread_fade = t.spread_delay = 1;
    set_channel_programmer_value(ch, value, &t);
}

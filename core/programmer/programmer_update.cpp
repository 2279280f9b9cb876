/*
 * Writes the programmer's values back into the palettes and cues that drive the same channels, or
 * turns them into patch offsets. A request sends the programmer and posts a capture to the engine;
 * the captured words fill two tables indexed by channel, from which the list of choices is built.
 * The answer ticks entries of that list and applies them. Applying reads the same tables again, so
 * what drives a channel is judged by the captured playback and step, not by a new readback. The
 * choices must stay in place until the last lookup and are cleared on every way out of applying.
 */
#include "core/programmer/programmer_update.h"

#include <algorithm>
#include <cstdio>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/show_hooks.h"

bool update_capture_pending = false;
uint32_t delayed_programmer_clear_tick = 0;

namespace {

// Keeps the one-byte selection numbers within 1 to 253, clear of the 255 that the offset entry
// uses.
constexpr size_t max_update_items = 253;
constexpr uint32_t ticks_per_second = 33;
constexpr uint32_t hide_cue_ids_option = 64;   // "Hide Cue Store ids (Qids)"

std::vector<UpdateChoice> choices;
std::vector<uint32_t> readback_words, step_words;   // by channel

// A channel outside the table reads as 0xFF: level 0 and no driving playback.
uint32_t readback_of(uint32_t ch) { return ch < readback_words.size() ? readback_words[ch] : 0xFF; }
uint32_t step_of(uint32_t ch) { return ch < step_words.size() ? step_words[ch] : 0; }

const Palette* palette_of(uint32_t ch) {
    // The top half of the word is the reference, whose bit 15 marks a palette. For example
    // 0x90058003 holds reference 0x9005, level 0x80 and playback 3.
    const uint32_t word = readback_of(ch);
    if (!(word & 0x80000000u)) return nullptr;
    Palette** slot = palette_slot(uint16_t(word >> 16));
    return slot ? *slot : nullptr;
}

// The cue the channel's driving playback plays at its step, with the stack and step.
const Cue* driving_cue(uint32_t ch, const CueStack** stack_out, const CueStep** step_out) {
    const uint32_t q = readback_of(ch) & 0xFF;
    if (q >= uint32_t(playback_count)) return nullptr;
    const CueStack* s = playback_state.stack[q];
    // The low nine bits of the step word are the step index. It dates from the capture, so it is
    // checked against the stack as it stands now, as is the cue number against the table.
    const uint32_t i = step_of(ch) & 0x1FF;
    if (!s || !s->steps || i >= s->step_count || !s->steps[i].cue_number) return nullptr;
    const uint16_t n = s->steps[i].cue_number;
    if (n > max_cue_number || !cue_table[n]) return nullptr;
    if (stack_out) *stack_out = s;
    if (step_out) *step_out = &s->steps[i];
    return cue_table[n];
}

// The pointer goes into the choices vector, so it is valid only until an entry is added or the
// list is cleared.
UpdateChoice* find_choice(uint32_t id) {
    for (UpdateChoice& c : choices)
        if (c.id == id) return &c;
    return nullptr;
}

constexpr uint16_t offset_curve = 16;
constexpr uint32_t offset_in_use = 0x1000;

uint32_t readback_level(uint32_t ch) { return ch ? (readback_of(ch) >> 8) & 0xFF : 0; }

// The offset lives in the channel's curve and low level: a channel with a dimmer curve of its
// own cannot take one without losing that curve.
bool holds_own_curve(const ChannelSlot& s) { return s.curve != 0 && s.curve != offset_curve; }

// Every moved channel that a listed cue plays, with what the programmer moved it by as its
// offset, 16-bit and wrapping.
template <typename Visit>
void each_programmer_offset(Visit visit) {
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
        // A fine channel is skipped here because its value is the low byte of its coarse channel's
        // 16-bit value.
        if (s->patch_flags & patch_fine) continue;
        const Cue* cue = driving_cue(s->channel, nullptr, nullptr);
        if (!cue || !find_choice(cue->number)) continue;
        const ChannelSlot* fine = s->fine_link ? slot_of(s->fine_link) : nullptr;
        int32_t current = int32_t(readback_level(s->channel) << 8 | (fine ? readback_level(fine->channel) : 0));
        const int32_t target = int32_t(uint32_t(s->value) << 8 | (fine ? fine->value : 0));
        // The output read back already holds an earlier offset.
        if (s->curve == offset_curve) current -= s->low_level > 0x7FFF ? int32_t(s->low_level) - 0x10000 : int32_t(s->low_level);
        // Moving from 0x6E00 to 0x6400 gives -0x0A00, stored as 0xF600. On a later update the
        // output 0x6400 less that offset is 0x6E00 again, so offsets do not add up.
        visit(*s, uint16_t((target - current) & 0xFFFF));
    }
}

// The first channel that would take an offset but holds a dimmer curve, 0 when none.
uint32_t curved_offset_channel() {
    uint32_t curved = 0;
    each_programmer_offset([&](const ChannelSlot& s, uint16_t offset) {
        // A zero offset does not count, so a channel with its own curve that was not moved does
        // not block the others.
        if (!curved && offset && holds_own_curve(s)) curved = s.channel;
    });
    return curved;
}

// A null message gives up silently. With the list empty, a late answer finds nothing to apply.
void abandon(const char* message) {
    choices.clear();
    update_capture_pending = false;
    if (message) post_command_line_message(message, true);
}

// The step's text wins over the cue's name, which wins over the bare id; the hide option set to 1
// skips the cue's name. An unnamed stack 4 at id 2.5 without further text reads "CS4 2.50". The
// text is cut to 40 characters.
void cue_choice_text(std::string& out, const CueStack& s, const CueStep& st, const Cue& cue) {
    char text[64];
    const bool named = s.name[0] != 0;
    if (st.text[0])
        named ? std::snprintf(text, sizeof text, "%s %2.2f %s", s.name, double(st.cue_id), st.text)
              : std::snprintf(text, sizeof text, "CS%i %2.2f %s", s.number, double(st.cue_id), st.text);
    else if (cue.name[0] && !setup_option_equals(hide_cue_ids_option, 1))
        named ? std::snprintf(text, sizeof text, "%s %s", s.name, cue.name)
              : std::snprintf(text, sizeof text, "CS%i %s", s.number, cue.name);
    else
        named ? std::snprintf(text, sizeof text, "%s %2.2f", s.name, double(st.cue_id))
              : std::snprintf(text, sizeof text, "CS%i %2.2f", s.number, double(st.cue_id));
    out = std::string(text).substr(0, 40);
}

}  // namespace

// Palettes, marked by bit 15, sort before cues, and each kind runs by ascending number.
bool compare_update_items(const UpdateChoice& a, const UpdateChoice& b) {
    const bool pa = a.id & 0x8000, pb = b.id & 0x8000;
    if (pa != pb) return pa;
    return a.id < b.id;
}

std::vector<UpdateChoice>& update_choices() { return choices; }

// The offset entry is left out of the question because it is in every finished list and would
// otherwise count as a cue or palette.
const char* update_choice_question() {
    bool palettes = false, cues = false;
    for (const UpdateChoice& c : choices)
        if (c.id != offset_patch_choice) (c.id & 0x8000 ? palettes : cues) = true;
    return palettes && cues ? "Update Palettes and Cues?" : palettes ? "Update Palettes?" : "Update Cues?";
}

int request_update_capture() {
    if (blind_mode) {
        post_command_line_message("Update not supported in Blind", true);
        return 0;
    }
    if (!programmer_list_first() && !(programmer_cue && programmer_cue->fx_list)) {
        post_command_line_message("Programmer clear - nothing to update", true);
        return 0;
    }
    request_programmer_update(0);
    request_programmer_update(0);
    const uint32_t count = patch_channel_count();
    // The pending flag goes up only once the engine has accepted the request, so a refused post
    // leaves no capture to wait for.
    if (!engine::engine_post_programmer_capture(1, count, 1)) return 0;
    update_capture_pending = true;
    return 1;
}

// Both tables are rebuilt in full each time, so channels outside the captured range read as not
// driven and nothing survives from an earlier capture. Words beyond the patch are dropped.
void store_update_capture(uint32_t first, const uint32_t* readback, const uint32_t* steps, uint32_t count) {
    const uint32_t end = patch_channel_count() + 1;
    readback_words.assign(end, 0xFF);
    step_words.assign(end, 0);
    for (uint32_t i = 0; i < count && first + i < end; ++i) {
        readback_words[first + i] = readback ? readback[i] : 0xFF;
        step_words[first + i] = steps ? steps[i] : 0;
    }
    build_update_choices();
}

// Widens 16-bit step words to the 32-bit form; a null steps pointer stays null, which puts every
// channel at step 0.
void receive_update_capture(uint32_t first, const uint32_t* readback, const uint16_t* steps, uint32_t count) {
    const std::vector<uint32_t> words = steps ? std::vector<uint32_t>(steps, steps + count) : std::vector<uint32_t>();
    store_update_capture(first, readback, steps ? words.data() : nullptr, count);
}

void build_update_choices() {
    choices.clear();
    if (!programmer_list_first()) {
        abandon("Nothing to Update");
        return;
    }
    std::vector<UpdateChoice> found;
    auto add = [&](uint32_t id) {
        for (const UpdateChoice& c : found)
            if (c.id == id) return;
        found.push_back({id, {}, 0, false});
    };
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
        // One channel can add both its palette and its cue, which lets applying fall back from the
        // one to the other.
        if (const Palette* p = palette_of(s->channel)) add(uint32_t(p->id) | 0x8000);
        if (const Cue* c = driving_cue(s->channel, nullptr, nullptr)) add(c->number);
    }
    if (found.size() > max_update_items) {
        abandon("Too many changes to update");
        return;
    }
    if (found.empty()) {
        abandon("Nothing to Update");
        return;
    }
    static const char* const type_letters[] = {"", "INT", "POS", "COL", "BEAM"};
    for (size_t i = 0; i < found.size(); ++i) {
        UpdateChoice& c = found[i];
        char text[64];
        if (c.id & 0x8000) {
            Palette** slot = palette_slot(uint16_t(c.id));
            const Palette* p = slot ? *slot : nullptr;
            // Bits 12 to 14 give the type and the low twelve bits the number: 0x9005 becomes
            // "INT5".
            const uint32_t type = (c.id >> 12) & 7;
            const char* letters = type <= 4 ? type_letters[type] : "";
            if (p && p->name[0]) std::snprintf(text, sizeof text, "%s%i %s", letters, int(c.id & 0xFFF), p->name);
            else std::snprintf(text, sizeof text, "%s%i", letters, int(c.id & 0xFFF));
        } else {
            const Cue* cue = cue_table[c.id];
            if (cue && cue->name[0]) std::snprintf(text, sizeof text, "%s", cue->name);
            else std::snprintf(text, sizeof text, "Q%03d", int(c.id));
        }
        c.text = std::string(text).substr(0, 40);
        // Numbered before sorting, so this follows the order of discovery and not the position in
        // the list.
        c.selection = uint8_t(i + 1);
    }
    std::stable_sort(found.begin(), found.end(), compare_update_items);
    // The list has to be in place before the next loop, since find_choice searches it.
    choices = std::move(found);
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
        const CueStack* stack = nullptr;
        const CueStep* step = nullptr;
        // Replaces the plain cue text with one naming stack and step. When several stacks play the
        // same cue, the last channel in programmer order decides which is shown.
        if (const Cue* c = driving_cue(s->channel, &stack, &step))
            if (UpdateChoice* item = find_choice(c->number)) cue_choice_text(item->text, *stack, *step, *c);
    }
    // Cues start ticked and palettes do not, so a palette, which other cues may share, changes
    // only when picked.
    for (UpdateChoice& c : choices) c.chosen = !(c.id & 0x8000);
    // Added after sorting, so it stays last whatever its id.
    choices.push_back({offset_patch_choice, "Offset Patch", 255, false});
    call_hook(SubsystemHook::open_update_choices);
}

// Bit i stands for the entry at position i of the sorted list: entry 33 is bit 1 of the second
// word. The bitmap needs a word for every 32 entries begun; null unticks everything.
int answer_update_choices(const uint32_t* bitmap) {
    for (size_t i = 0; i < choices.size(); ++i) choices[i].chosen = bitmap && (bitmap[i / 32] >> (i % 32)) & 1;
    return apply_update();
}

void abandon_update() { abandon(nullptr); }

int apply_update() {
    update_capture_pending = false;
    if (choices.empty()) {
        post_command_line_message("Update aborted", true);
        return 0;
    }
    // A ticked offset entry takes over the whole update: the function returns from this branch,
    // and ticked cues and palettes keep their levels.
    if (const UpdateChoice* offset = find_choice(offset_patch_choice); offset && offset->chosen) {
        // Refused whole, before any channel changes, so the programmer still holds the moves.
        if (const uint32_t curved = curved_offset_channel()) {
            char message[80];
            std::snprintf(message, sizeof message, "Offset Patch refused: channel %u has a dimmer curve", unsigned(curved));
            abandon(message);
            return 0;
        }
        // Runs before the list and the programmer are cleared, because the offsets are worked out
        // from both. A channel back at its unshifted level gets 0, which removes its offset.
        each_programmer_offset([](const ChannelSlot& s, uint16_t by) { set_channel_patch_offset(s.channel, by); });
        choices.clear();
        clear_message();
        clear_programmer(0, false);
        call_hook(SubsystemHook::mark_all_windows_dirty);
        post_command_line_message("Updated patch offsets", false);
        return 1;
    }
    bool changed = false;
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
        if (const Palette* p = palette_of(s->channel)) {
            const UpdateChoice* item = find_choice(uint32_t(p->id) | 0x8000);
            Palette** slot = palette_slot(p->id);
            bool done = false;
            if (item && item->chosen && slot && *slot) {
                Palette& pal = **slot;
                for (uint32_t i = pal.entry_count; i-- > 0 && !done;)
                    if (pal.entries[i].channel == s->channel) {
                        pal.entries[i].level = s->value;
                        done = changed = true;
                    }
            }
            // A channel the chosen palette does not hold falls back to its cue.
            if (done) continue;
        }
        // Also reached when the palette was not ticked; the value then goes into the cue itself.
        const Cue* driving = driving_cue(s->channel, nullptr, nullptr);
        const UpdateChoice* item = driving ? find_choice(driving->number) : nullptr;
        if (!item || !item->chosen) continue;
        Cue* cue = cue_table[driving->number];
        for (uint32_t i = cue->entry_count; i-- > 0;)
            if (cue->entries[i].channel == s->channel) {
                cue->entries[i].level = s->value;
                // The reference is replaced together with the level, so the entry does not go on
                // naming a palette its new level did not come from.
                cue->entries[i].reference = s->programmer_half;
                changed = true;
                break;
            }
    }
    // Runs after all levels are written, so each ticked palette or cue is announced once and not
    // once per channel. The offset entry cannot be ticked here.
    for (const UpdateChoice& c : choices) {
        if (!c.chosen) continue;
        if (c.id & 0x8000) {
            Palette** slot = palette_slot(uint16_t(c.id));
            if (slot && *slot) update_palette_references(*slot, uint16_t(c.id));
        } else if (Cue* cue = c.id <= max_cue_number ? cue_table[c.id] : nullptr; cue && cue->entry_count) {
            cue->flags |= cue_flag_changed;
            playback_hooks().cue_changed(cue->number);
        }
    }
    refresh_playback_stacks();
    choices.clear();
    if (!changed) {
        // Only entries a cue already holds change: a channel it does not hold is not added.
        post_command_line_message("Update aborted", false);
        return 1;
    }
    // The clear is only scheduled, 33 ticks or one second ahead: an update at tick 1000 sets 1033.
    if (programmer_options.update_clears_programmer == 1) delayed_programmer_clear_tick = engine::engine_tick + ticks_per_second;
    post_command_line_message("Update completed", false);
    return 1;
}

// Returns 0 only when the channel's own dimmer curve forbids an offset, and then nothing has been
// changed. An unknown channel counts as done.
int set_channel_patch_offset(uint32_t channel, uint16_t offset) {
    ChannelSlot* s = slot_of(channel);
    if (!s) return 1;
    if (offset) {
        if (holds_own_curve(*s)) return 0;
        s->patch_flags |= offset_in_use;
        s->low_level = offset;
        s->curve = offset_curve;
    } else {
        // Removing an offset touches only a channel that has one, so a dimmer curve and its low
        // level survive.
        if (s->curve != offset_curve) return 1;
        s->patch_flags &= ~offset_in_use;
        s->low_level = 0;
        s->curve = 0;
    }
    // Posted after the slot holds its new curve and low level, and only when one of the branches
    // above wrote them.
    engine::engine_post_channel_range(channel, 1);
    // The peers and visualisers take the channel's patch record with its offset.
    if (auto lamp = show_hooks().lamp_state_changed) lamp(channel);
    return 1;
}

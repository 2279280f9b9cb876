/*
 * Adds an FX to the programmer through a chain of questions, and builds the choice lists they
 * offer. An answer arrives in command_line_text, and st.pending says which question it belongs to,
 * so prog_info_enter can pass it to the right step. The order is wave file, then palettes,
 * attribute or colour system, then element mode, groups and applying. A step whose question isn't
 * needed writes the answer into the command line and calls the next step directly, so that text
 * must be cleared or set before moving on. With nothing pending, Enter sets the selected cells.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/patch/prog_info.h"
#include "core/services/file_access.h"
#include "core/heads/attributes.h"
#include "core/files/fx_records.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

// The first number of each entry comes back as the typed answer and is stored in st.element_mode;
// 0 is also the mode when the question is skipped.
const SelectChoice fx_element_mode_names[3] = {
    {0, "Dup elements"}, {1, "Include elements"}, {2, "Inc elements (synced)"}};

namespace {

// Bits 4 and 5 of the wave's flags hold the palette kind, 0 meaning none.
constexpr uint16_t wave_part_type_mask = 0x30;

constexpr int close_window_key = 186, fx_store_window = 24;

bool typed() { return command_line_text[0] != 0; }

// Text without a number counts as 0. The %i format also takes hex and octal, so "010" reads as 8.
int typed_number() {
    int v = 0;
    return std::sscanf(command_line_text, "%i", &v) == 1 ? v : 0;
}

bool pixel_map(const FxWave* w) { return w && (w->flags2 & wave_pixel_map); }
bool chooses_attribute(const FxWave* w) { return w && (w->flags & wave_single_attribute); }
bool has_part_palettes(const FxWave* w) { return w && (w->flags & wave_palette) && (w->flags & wave_part_type_mask); }

// The typed chooser answer as a wave of the show's fx folder: a path into that folder or a plain
// name in it. Anything that leads elsewhere is refused before a file is opened.
FxWave* load_chosen_wave(bool reload) {
    char folder[512];
    std::snprintf(folder, sizeof folder, "%s/%s", show_dir_path(), "fx");
    std::string name = plain_name_in_folder(command_line_text, folder);
    // The answer may name the folder in its data_path_utf8 form, so a path that doesn't match the
    // plain form is tried against that one.
    if (name.empty()) name = plain_name_in_folder(command_line_text, data_path_utf8(folder));
    if (name.empty()) {
        post_command_line_message("Can't open wve file", true);
        return nullptr;
    }
    // The path is put together from the fixed folder and the bare name; the typed text itself is
    // not opened.
    const std::string path = std::string(folder) + "/" + name;
    return load_wave_file(data_path_utf8(path.c_str()), reload);
}

// A wave loaded for an add or a change is the one the programmer works with: the FX EDITOR
// follows it unless it holds unsaved edits of its own.
void hand_wave_to_fx_editor(const FxWave* wave) {
    if (wave) call_hook(SubsystemHook::choose_fx_wave, wave->id);
    // Runs even when no wave was loaded.
    call_hook(SubsystemHook::fx_editor_detach_fx, 0);
}

// Parts count from 0 but are shown from 1, so part 0 asks for palette 1. The list must be built
// before the dialog opens, as the dialog shows the current choices.
void ask_part_palette(int id, const FxWave* wave, uint16_t part) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Select palette %i to use in FX", part + 1);
    list_palettes_for_wave(wave);
    open_select_dialog_current(id, prompt, nullptr);
}

// Choices of the attribute a choose-attribute wave drives: the first selected head's channels.
void build_attribute_choices() {
    begin_select_choices();
    const ChannelSlot* head = selected_head_list.first ? slot_of(selected_head_list.first->head_start) : nullptr;
    const Personality* p = head ? head->personality : nullptr;
    if (!p) {
        // With no head to go by, the 64 attributes are offered under their general names.
        for (uint32_t a = 0; a < 64; ++a) add_select_choice(attribute_long_name(a), a, 0);
        return;
    }
    for (uint32_t a = 0; a < 64; ++a) {
        if (p->coarse_channel_of[a] != no_channel_index) {
            add_select_choice(p->channels[p->coarse_channel_of[a]].name, a, 0);
        } else if (a == 0) {
            // A head without an attribute 0 channel can still be dimmed through channels with a
            // vdim_link. One such channel is enough for the entry, and the break keeps it from
            // being added twice.
            for (uint32_t k = 0; k < p->channel_count; ++k)
                if (const ChannelSlot* s = slot_of(head->channel + k); s && s->vdim_link) {
                    add_select_choice("Vdim", 0, 0);
                    break;
                }
        }
    }
}

int step_apply(int id);
int step_groups(int id);

// The wave and its attribute are known: the element mode comes next.
int step_wave_loaded(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    // Cleared first, so that the early exits below leave no question open.
    st.pending = prog_pending_none;
    FxWave* wave = st.wave;
    if (!wave) return 1;
    if (chooses_attribute(wave) && !pixel_map(wave)) {
        if (!typed() || wave->attribs != 1 || !wave->attributes) {
            st.zero_size_add = 0;
            post_command_line_message("Failed to add FX", true);
            return 1;
        }
        // The chosen attribute is written into the wave itself. It must be read here, before the
        // command line is reused for the element mode.
        wave->attributes[0] = uint32_t(typed_number());
    }
    st.pending = prog_pending_elements;
    // The question is asked just for waves that aren't pixel maps, when sub elements are present
    // and this isn't a groups add. The answer then enters step_groups through
    // prog_pending_elements.
    if (!pixel_map(wave) && fx_has_sub_element_heads(wave) && !st.groups_add) {
        open_select_dialog(id, "Use FX on head sub elements?", fx_element_mode_names, 3, 0, nullptr, nullptr);
        return 1;
    }
    // An empty line makes step_groups take element mode 0 rather than read the attribute number as
    // a mode.
    set_command_line_text("");
    return step_groups(id);
}

// Step 7: the element mode chosen (or skipped); the groups question next.
int step_groups(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    st.element_mode = typed() ? typed_number() : 0;
    close_select_dialog();
    st.pending = prog_pending_groups;
    if (pixel_map(st.wave)) {
        if (!selection_state.group_selection_active) {
            st.pending = prog_pending_none;
            post_command_line_message("Pixel map FX requires a group to be selected", true);
            return 1;
        }
        // A pixel map runs on groups without asking, so the "yes" is supplied here.
        set_command_line_text("Y");
        return step_apply(id);
    }
    // Groups are worth asking about only with more than one selected and no sub element mode
    // chosen.
    if (selection_state.group_selection_active && count_selected_groups() > 1 && st.element_mode == 0 && st.wave &&
        !st.groups_add) {
        open_confirm_dialog(id, "Use FX on Groups?");
        return 1;
    }
    // Empty text counts as "no" in step_apply.
    set_command_line_text("");
    return step_apply(id);
}

// Step 8: the FX goes into the programmer.
int step_apply(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    close_confirm_dialog();
    // Just a single y or Y agrees; "yes" does not.
    bool on_groups = (command_line_text[0] == 'y' || command_line_text[0] == 'Y') && command_line_text[1] == 0;
    // A groups add counts as agreed, but only while a group is selected and the element mode is 0.
    if (st.groups_add && selection_state.group_selection_active && st.element_mode == 0) on_groups = true;
    st.pending = prog_pending_none;
    if (st.wave) {
        if (apply_fx_to_selected_heads(st.wave, st.zero_size_add, st.part_palettes, st.element_mode, on_groups,
                                       uint16_t(st.attr_choice), uint32_t(st.extra_choice)))
            post_command_line_message("Added FX", false);
        else
            clear_command_line();   // the reason it could not stays said
        // The view is switched with no FX remembered, and scroll_to_fx asks for the new one to be
        // brought into sight.
        st.fx = nullptr;
        prog_info_set_view(id, prog_view_fx);
        st.scroll_to_fx = 1;
        prog_info_soft_buttons(id);
        // The playback start mode keeps its FX in the FX store: the window gives way to it.
        if (start_flags.playback_start_mode) {
            post_window_message(id, message_command, command_key, window_key_press | close_window_key);
            post_window_message(fx_store_window, message_command, command_open, 0);
        }
    } else {
        post_command_line_message("Could not load FX file", true);
    }
    // Both settings hold for one add and are reset whether or not it worked.
    st.zero_size_add = st.groups_add = 0;
    return 1;
}

// Step 1: the chooser gave the wave file.
int step_file_chosen(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    FxWave* wave = load_chosen_wave(st.reload != 0);
    hand_wave_to_fx_editor(wave);
    st.wave = wave;
    st.pending = prog_pending_wave_loaded;
    // Answers left from an earlier add must not leak into this one.
    std::memset(st.part_palettes, 0, sizeof st.part_palettes);
    st.attr_choice = st.extra_choice = 0;
    if (!wave) {
        st.pending = prog_pending_none;
        return 1;
    }
    if (has_part_palettes(wave) && fx_wave_part_count(wave)) {
        st.part_index = 0;
        if (list_palettes_for_wave(wave)) {
            st.pending = prog_pending_part_palette;
            ask_part_palette(id, wave, 0);
        } else {
            st.pending = prog_pending_none;
            post_command_line_message("No matching palettes", true);
        }
        return 1;
    }
    if (chooses_attribute(wave) && !pixel_map(wave)) {
        show_message("", false);
        build_attribute_choices();
        // With fewer than two attributes there is nothing to ask. A single one is entered as if
        // typed; with none the text stays empty and step_wave_loaded reports the failure.
        if (select_choice_count() < 2) {
            char text[16] = "";
            if (select_choice_count() == 1) std::snprintf(text, sizeof text, "%i", select_choices()[0].value);
            set_command_line_text(text);
            return step_wave_loaded(id);
        }
        open_select_dialog_current(id, "Select attribute to apply FX to", nullptr);
        return 1;
    }
    // A pixel-map FX drives one of the colour systems the group's heads have: asked when there are
    // several; a group with one drives that one (else a white-only group would get an RGB FX).
    if (pixel_map(wave)) {
        set_command_line_text("");   // the chooser's answer is not a colour system's code
        if (list_colour_mix_types()) {
            st.pending = prog_pending_colour_systems;
            open_select_dialog_current(id, "Choose attributes to apply FX to", nullptr);
            return 1;
        }
        // list_colour_mix_types puts the code on the command line when it finds exactly one
        // system, and this picks it up.
        if (typed()) st.attr_choice = typed_number();
    }
    set_command_line_text("");
    return step_wave_loaded(id);
}

// Step 6: a palette for the next part.
int step_part_palette(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    // An empty answer ends the whole add, not just this part.
    if (!typed()) {
        st.pending = prog_pending_none;
        st.groups_add = 0;
        post_command_line_message("Cancelled", false);
        return 1;
    }
    const int v = typed_number();
    // Choices are numbered from 1 and stored from 0, so 5 is kept as 4. Zero and negative numbers
    // become 0, and the limit matches the ten entries that may be written.
    if (st.part_index < 10) st.part_palettes[st.part_index++] = v > 0 ? uint32_t(v - 1) : 0;
    clear_message();
    close_select_dialog();
    if (st.part_index < fx_wave_part_count(st.wave)) {
        defer_select_dialog(16);
        ask_part_palette(id, st.wave, st.part_index);
        return 1;
    }
    st.groups_add = 0;
    st.pending = prog_pending_wave_loaded;
    set_command_line_text("");
    return step_wave_loaded(id);
}

}  // namespace

// Fills the shared choice list with palettes that suit the wave and returns how many there are.
// The list is emptied first, so after a 0 it holds no choices from an earlier question.
int list_palettes_for_wave(const FxWave* wave) {
    begin_select_choices();
    if (!has_part_palettes(wave)) return 0;
    // Wave palette kinds 1 position, 2 colour, 3 beam are palette types 2, 3 and 4.
    const int kind = (wave->flags & wave_part_type_mask) >> 4;
    // has_part_palettes has ruled out kind 0, so the index stays within 0 to 2. Flag bits 0x20
    // give kind 2 and the letter C.
    const char letter = "PCB"[kind - 1];
    const bool any_selected = selected_head_list.first != nullptr;
    int count = 0;
    for (int n = 0; n < palette_slots; ++n) {
        const Palette* p = palette_tables[kind][n];
        if (!p || !p->entry_count) continue;
        // With nothing selected a palette qualifies if it has entries. Otherwise one of its
        // entries must lie on a channel of a selected head, matched by head_start.
        bool holds = !any_selected;
        for (const ChannelSlot* s = selected_head_list.first; s && !holds; s = s->next_selected)
            for (uint32_t k = 0; k < p->entry_count && !holds; ++k)
                holds = slot_of(p->entries[k].channel) && slot_of(p->entries[k].channel)->head_start == s->head_start;
        if (!holds) continue;
        char text[48];
        // Slot 4 of the colour table is shown as "C5" followed by up to 15 bytes of its name, and
        // its choice value is 5.
        std::snprintf(text, sizeof text, "%c%i %.15s", letter, n + 1, p->name);
        add_select_choice(text, uint32_t(n + 1), 0);
        ++count;
    }
    return count;
}

// Offers the colour systems and single attributes found on the heads of the first selected group.
// Returns 1 if there are several to ask about. A single one goes to the command line instead and
// gives 0, as do no match and no group.
int list_colour_mix_types() {
    const Group* group = selection_state.group_selection_active ? group_at(nth_selected_group(0)) : nullptr;
    if (!group) return 0;
    begin_select_choices();
    bool present[64] = {};
    for (uint32_t m = 0; m < group->member_count; ++m) {
        const uint32_t head = group->members[m];
        const uint32_t n = head_channel_count(head);
        // One head with the attribute is enough; the members need not share it.
        for (uint32_t k = 0; k < n; ++k)
            if (const ChannelSlot* s = slot_of(head + k); s && s->personality && s->attribute < 64) present[s->attribute] = true;
    }
    constexpr uint32_t cyan = 16, magenta = 17, yellow = 18, white = 19, amber = 27;
    struct Choice {
        std::string text;
        uint32_t code;
    };
    std::vector<Choice> choices;
    // Cyan, magenta and yellow count only as a complete set, which is offered as RGB. With white
    // added the list gains RGBW, and with white and amber also RGBA and RGBAW.
    if (present[cyan] && present[magenta] && present[yellow]) {
        choices.push_back({"RGB", 0});
        if (present[white]) choices.push_back({"RGBW", 10});
        if (present[white] && present[amber]) choices.push_back({"RGBA", 8}), choices.push_back({"RGBAW", 9});
        if (present[amber] && !present[white]) choices.push_back({"RGBA", 8});
    }
    // Attributes that stand alone are coded from 32 up, clear of the system codes 0 to 10. White,
    // attribute 19, becomes 51. A lone cyan, magenta or yellow is left out.
    for (uint32_t a = 0; a < 64; ++a)
        if (present[a] && a != cyan && a != magenta && a != yellow) choices.push_back({attribute_long_name(a), 32 + a});
    for (const Choice& c : choices) add_select_choice(c.text.c_str(), c.code, 0);
    if (choices.size() == 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%i", int(choices[0].code));
        set_command_line_text(text);
    }
    return choices.size() > 1 ? 1 : 0;
}

// Handles Enter: passes the answer to the step named by st.pending, or treats the key as a SET
// when no question is open. Returns 1 in the cases handled here and otherwise the step's own
// result.
int prog_info_enter(int id, int key) {
    ProgInfoState& st = prog_info_state_of(id);
    switch (st.pending) {
    case prog_pending_add_file: return step_file_chosen(id);
    case prog_pending_wave_loaded: return step_wave_loaded(id);
    case prog_pending_part_palette: return step_part_palette(id);
    case prog_pending_elements: return step_groups(id);
    case prog_pending_groups: return step_apply(id);
    case prog_pending_colour_systems:
        // The answer is taken before the dialog closes and the next step uses the command line for
        // itself.
        st.attr_choice = typed_number();
        clear_message();
        close_select_dialog();
        st.pending = prog_pending_wave_loaded;
        return step_wave_loaded(id);
    case prog_pending_reorder: prog_info_reorder_choice(id); return 1;
    case prog_pending_update_choice: prog_info_answer_update_choice(id); return 1;
    case prog_pending_change_file: {
        st.pending = prog_pending_none;
        FxWave* wave = load_chosen_wave(false);
        hand_wave_to_fx_editor(wave);
        FxInstance* fx = prog_info_current_fx(id);
        if (fx) {
            // A wave that failed to load ends in the same message as one that doesn't fit the
            // instance.
            if (wave && replace_instance_wave(fx, wave)) {
                request_programmer_update(0);
                post_command_line_message("FX changed", false);
            } else {
                post_command_line_message("FX not compatible", true);
            }
        }
        return 1;
    }
    default: break;
    }
    // Nothing pending: Enter is a SET of the selected cells.
    const bool plain = !command_mode_active();
    // SET mode is switched on just for this call. If the user already has a command active, that
    // command is applied and its mode bits are left alone.
    if (plain) command_mode |= mode_set;
    apply_command_to_selection(id, uint32_t(key));
    if (plain) command_mode &= uint16_t(~mode_set);
    mark_window_dirty(id);
    return 1;
}

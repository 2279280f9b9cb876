/*
 * Decides what can be edited in a cell of the patch window and carries out the edit.
 * patch_edit_prompt looks at the cursor's cell and hands back the kind of input, the prompt, the
 * current name or the choice list, while patch_set_item applies the command line text to one cell.
 * Both turn an item number into view, row, column and channel through cell_of, and both pass the
 * Vis view on to its own functions. When several cells are set in one go, set_cell_item and
 * source_run carry the run from cell to cell, so the first cell has to be applied before the ones
 * that follow it.
 */
#include "console/patch/patch_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "core/net/item_sync.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/heads/gel_table.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/input/setup_options.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/programmer.h"
#include "core/show/selection.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

// Setting the tag stores the typed number itself in the slot, so these values are what a show
// holds. The rows may stand in another order, because patch_edit_prompt finds the current row by
// value.
const SelectChoice patch_colour_tags[patch_colour_tag_count] = {
    {0, "None"},      {16711680, "Red"},    {65408, "Green"},   {255, "Blue"},        {65535, "Cyan"},
    {16744703, "Magenta"}, {16753920, "Orange"}, {13353215, "Pink"}, {16639, "Light blue"}, {16776960, "Yellow"}};
const SelectChoice patch_hang_types[patch_hang_type_count] = {
    {0, "Normal"},   {1, "Bottom rear"},       {2, "Bottom front"},
    {515, "Top rear"}, {516, "Top front face up"}, {260, "Top front face forwards"},
    {5, "Top boom"}, {6, "Bottom boom"}};
const SelectChoice patch_shapes[patch_shape_count] = {
    {0, "None"},          {1, "Yoke Spot"},     {2, "Yoke Wash"},          {3, "Yoke Beam"},
    {4, "Yoke LED"},      {6, "Yoke LED Rings"}, {5, "Yoke Matrix"},       {7, "Yoke Multiple Tilts"},
    {16, "Box"},          {17, "Scanner"},       {19, "Profile"},          {20, "String"},
    {18, "Par64 Long Nose"}, {23, "Par64 Short Nose"}, {22, "Par56 Long Nose"}, {21, "Par56 Short Nose"},
    {24, "4 Lite DWE Square"}};
// Row and value have to stay equal here: patch_edit_prompt passes the mode straight on as the
// chosen row, and set_merge_mode uses it to index its flag table and to step to the next mode.
const SelectChoice patch_merge_modes[patch_merge_mode_count] = {{0, "Norm"},  {1, "Copy"}, {2, "In"},    {3, "Over"},
                                                                {4, "Merge"}, {5, "Mult"}, {6, "Mul-In"}};

const char* patch_choice_name(const SelectChoice* table, int count, int32_t value) {
    // The row found is compared with the value once more, so a value the table lacks gives an
    // empty string and not the text of some other row. The count is tested before the row is read.
    const int k = find_value_table_index(table, uint16_t(count), value);
    return count > 0 && table[k].value == value ? table[k].text : "";
}

uint16_t head_hang_type(const ChannelSlot& s) { return s.window_half[1]; }
uint32_t& channel_colour_tag(ChannelSlot& s) { return s.window_word[0]; }

// The head's slot that carries the coarse channel of an attribute. With a head starting at channel
// 101 and a pan index of 2 this is channel 103. Null when the head has no personality, the type
// lacks the attribute, or the index lies past the head's own channels, which would otherwise reach
// into the next head.
ChannelSlot* head_offset_channel(uint32_t ch, int attribute) {
    const uint32_t first = head_base_channel(ch);
    const ChannelSlot* head = slot_of(first);
    if (!head || !head->personality) return nullptr;
    const uint16_t index = head->personality->coarse_channel_of[attribute];
    return index == no_channel_index || index >= head_channel_count(first) ? nullptr : slot_of(first + index);
}


int channel_merge_mode(const ChannelSlot& s) {
    // The order of the tests matters: 0xc00 holds both the bit of Merge and the bit of In, so Over
    // has to be ruled out before either single bit is tested. 0x100000 turns In into Mul-In
    // (0x100400 gives 6). Without the two lower bits it only counts together with a source, giving
    // Mult, and a source with no bits at all is Copy. set_merge_mode writes the same coding.
    const uint32_t f = s.patch_flags;
    if ((f & 0xc00) == 0xc00) return 3;
    if (f & 0x800) return 4;
    if (f & 0x400) return (f & 0x100000) ? 6 : 2;
    if (s.extra_source) return (f & 0x100000) ? 5 : 1;
    return 0;
}

namespace {

// The numbers leave through patch_edit_prompt's kind as plain ints, so its callers depend on them.
// prompt_fixed marks cells that take no text, such as the test column, and comes with an empty
// prompt.
enum PromptKind : int { prompt_text = 0, prompt_value = 1, prompt_choose = 2, prompt_fixed = 4 };
constexpr int attribute_pan = 4, attribute_tilt = 5;
constexpr int intensity_window_id = 7;

const SelectChoice no_yes[2] = {{0, "No"}, {1, "Yes"}};
const SelectChoice dup_ind[2] = {{0, "Dup"}, {1, "Ind"}};
// The row equals the stored curve number, since patch_edit_prompt passes the curve on as the
// chosen row. patch_set_item accepts the same range, 0 to 16.
const SelectChoice curves[17] = {{0, "Linear"},  {1, "Square"},  {2, "Inv S law"}, {3, "S law"},   {4, "User 1"},
                                 {5, "User 2"},  {6, "User 3"},  {7, "User 4"},    {8, "User 5"},  {9, "User 6"},
                                 {10, "User 7"}, {11, "User 8"}, {12, "User 9"},   {13, "User 10"}, {14, "Limit"},
                                 {15, "Offset"}, {16, "Off Nowrap"}};

struct Cell {
    uint16_t view;
    uint32_t row, column;
    uint32_t channel;   // the row's channel (Channels view) or the head's first channel
};

// Splits an item number into its cell. With 13 columns, item 30 is row 2, column 4, and in the
// Channels view that row is channel 3, as rows count from 0 and channels from 1. False when the
// window is missing, has no columns, the item is past its end, or the row has no head; out may be
// partly filled by then.
bool cell_of(uint32_t item, Cell& out) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0 || item >= w->item_count) return false;
    out.view = w->view & 0xff;
    out.row = item / w->columns;
    out.column = item % w->columns;
    out.channel = out.view == patch_view_channels ? out.row + 1 : patch_cell_head(out.view, item);
    return out.channel != 0;
}

// patch_set_item stores the cell here before it calls a setter, because the setters ask first_cell
// whether a run of cells starts or continues.
uint32_t set_cell_item = 0;   // the cell SET works on

bool first_cell() { return patch_first_cell(set_cell_item); }

// Every channel of the head that carries the attribute (-1: every channel).
template <typename F>
void each_head_channel(uint32_t ch, int attribute, F f) {
    // Any channel of the head will do as ch, as the walk always starts at the head's first
    // channel. Channels without a slot are skipped.
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    for (uint32_t k = 0; k < n; ++k)
        if (ChannelSlot* s = slot_of(first + k); s && (attribute < 0 || int(s->attribute) == attribute)) f(*s);
}

void set_head_name(uint32_t ch, const char* text) {
    each_head_channel(ch, -1, [&](ChannelSlot& s) {
        // The name goes on every channel of the head, even when it was typed on a single channel's
        // cell in the Channels view. It is cut to 15 characters, and empty text clears it.
        std::snprintf(s.text, sizeof s.text, "%.15s", text);
        lamp_state_changed(s.channel);
    });
    mark_all_windows_dirty();
}

// The swap flag of the head's first pan channel.
bool swapped(uint32_t ch) {
    bool found = false, on = false;
    each_head_channel(ch, attribute_pan, [&](ChannelSlot& s) {
        if (!found) on = (s.patch_flags & patch_pan_tilt_swap) != 0;
        found = true;
    });
    return on;
}

// Typed non-zero sets, 0 clears, empty toggles; the first channel decides the toggle.
void set_invert(uint32_t ch, int attribute, const char* text) {
    // For empty text the whole head is looked at first: one inverted channel of the attribute is
    // enough to make the toggle clear all of them. The new state is settled before the first flag
    // changes, so channels that differed end up alike.
    bool any = false;
    each_head_channel(ch, attribute, [&](ChannelSlot& s) { any |= (s.patch_flags & patch_inverted) != 0; });
    const bool on = text[0] ? std::atof(text) != 0 : !any;
    each_head_channel(ch, attribute, [&](ChannelSlot& s) {
        if (on) s.patch_flags |= patch_inverted;
        else s.patch_flags &= ~patch_inverted;
        engine::engine_post_channel(s.channel);
        lamp_state_changed(s.channel);
    });
}

// A merge mode on one channel: the typed text's first character, or the next mode for empty text.
void set_merge_mode(ChannelSlot& s, const char* text) {
    int mode = (channel_merge_mode(s) + 1) % patch_merge_mode_count;
    // Only the first character counts. Text starting with M picks Merge, so Mult and Mul-In need
    // their digits 5 and 6. Other text, "0" included, gives Norm. Empty text keeps the next mode
    // from above, and after 6 comes 0.
    if (text[0]) {
        const char c = text[0];
        mode = c >= '1' && c <= '6' ? c - '0' : (c == 'C' || c == 'c') ? 1 : (c == 'I' || c == 'i') ? 2
             : (c == 'M' || c == 'm') ? 4 : (c == 'O' || c == 'o') ? 3 : 0;
    }
    static const uint32_t mode_flags[patch_merge_mode_count] = {0, 0, 0x400, 0xc00, 0x800, 0x100000, 0x100400};
    // All three mode bits are cleared first, or a change from Over to In would leave 0x800 behind
    // and still read as Over.
    s.patch_flags = (s.patch_flags & ~uint32_t(0x100c00)) | mode_flags[mode];
    // Norm and Copy have the same flags, none, and differ only by the source. Norm must therefore
    // drop it, or the channel would read back as Copy. The other modes need one, and a channel
    // without a source gets itself until another is typed.
    if (mode == 0) s.extra_source = 0;
    else if (!s.extra_source) s.extra_source = s.channel;
}

// Min and max: a percentage on intensity channels, a DMX value on the others, as 8.8 fixed point.
void set_level_limit(ChannelSlot& s, bool high, const char* text) {
    // Typing 50 on an intensity channel gives 50 * 255 * 256 / 100 = 32640, which is 127.5 in 8.8.
    // On other channels 50 is a DMX value and gives 50 * 256 = 12800. Full is 65280 either way,
    // from 100 percent or from 255.
    const double v = std::atof(text);
    double fixed = s.attribute == 0 ? v * 255 * 256 / 100 : v * 256;
    (high ? s.high_level : s.low_level) = uint16_t(typed_whole(fixed, 0, 0xffff));
}

// Swap: the pan channels take 0x200, the tilt channels 0x4200; a multi-part head without either
// swaps on its first channel. Typed non-zero sets, 0 clears, empty toggles.
void set_swap(uint32_t ch, const char* text) {
    // The present state is read before anything is written: from the first pan channel, or from
    // the head's first channel when there is neither pan nor tilt. The flags are then set or
    // cleared alike on all channels concerned, and link_head_channels runs last so that it works
    // on the finished flags.
    const uint32_t first = head_base_channel(ch);
    bool pan = false, any = false;
    each_head_channel(ch, attribute_pan, [&](ChannelSlot& s) {
        if (!pan) any = (s.patch_flags & patch_pan_tilt_swap) != 0;
        pan = true;
    });
    bool tilt = false;
    each_head_channel(ch, attribute_tilt, [&](ChannelSlot&) { tilt = true; });
    ChannelSlot* head = slot_of(first);
    if (!pan && !tilt && head) any = (head->patch_flags & patch_pan_tilt_swap) != 0;
    const bool on = text[0] ? std::atof(text) != 0 : !any;
    auto apply = [on](ChannelSlot& s, uint32_t bits) {
        if (on) s.patch_flags |= bits;
        else s.patch_flags &= ~bits;
    };
    each_head_channel(ch, attribute_pan, [&](ChannelSlot& s) { apply(s, patch_pan_tilt_swap); });
    each_head_channel(ch, attribute_tilt, [&](ChannelSlot& s) { apply(s, patch_pan_tilt_swap | patch_tilt_pan_swap); });
    // A head with neither swaps on its first channel when it is multi-part or its type asks for it.
    const bool swaps_first = head && ((head->patch_flags & patch_multipart) ||
                                      (head->personality && (head->personality->options2 & person2_pan_invert)));
    if (!pan && !tilt && swaps_first) apply(*head, patch_pan_tilt_swap);
    link_head_channels(first);
}

// Pan or tilt offset in degrees on the offset channel, as the "Off Nowrap" curve's signed offset
// (in the low limit); 0 or empty text takes such an offset away. The offset lives in the curve's
// own fields, so a channel with another curve is refused rather than losing it.
bool set_offset(ChannelSlot& s, int attribute, const char* text) {
    // Only a non-zero offset is refused on a channel with another curve. Typing 0 there leaves the
    // curve and its limits as they are and still counts as done.
    const double v = std::atof(text);
    const uint16_t range = attribute == attribute_pan ? s.personality->pan_range : s.personality->tilt_range;
    if (v != 0 && s.curve != 0 && s.curve != 16) {
        char message[80];
        std::snprintf(message, sizeof message, "Offset refused: channel %u has a dimmer curve", unsigned(s.channel));
        post_command_line_message(message, true);
        return false;
    }
    if (v != 0) {
        // The offset is a share of the full 16-bit travel. With a range of 540 degrees, 135 gives
        // 135 * 65536 / 540 = 16384, stored as 16385, and -135 gives -16384, stored as 49152. A
        // type without a range counts 128 steps per degree. The bounds -65536 and 65534 are chosen
        // so that adding 65536 or 1 still fits the 16-bit limit.
        const long offset = long(typed_whole(range ? v * 65536 / range : v * 128, -65536, 65534));
        s.curve = 16;
        s.patch_flags |= patch_curve_set;
        s.low_level = uint16_t(offset + (v < 0 ? 65536 : 1));
    } else if (s.curve == 16) {
        // Curve, limit and patch_curve_set are taken back together, since the flag is set exactly
        // when a curve other than 0 is stored, as in the curve column of patch_set_item.
        s.curve = 0;
        s.low_level = 0;
        s.patch_flags &= ~patch_curve_set;
    }
    return true;
}

// Independent elements: every channel of element 2 and up; typed non-zero sets, 0 clears, empty toggles.
void set_independent_elements(uint32_t ch, const char* text) {
    // As with invert, one independent channel makes empty text clear them all. Element 1 and
    // channels without an element are neither counted nor changed.
    bool any = false;
    each_head_channel(ch, -1, [&](ChannelSlot& s) { any |= s.element > 1 && (s.patch_flags & patch_independent); });
    const bool on = text[0] ? std::atof(text) != 0 : !any;
    each_head_channel(ch, -1, [&](ChannelSlot& s) {
        if (s.element <= 1) return;
        if (on) s.patch_flags |= patch_independent;
        else s.patch_flags &= ~patch_independent;
    });
    link_head_channels(head_base_channel(ch));
}

// The head's own address (Heads column 1, DMX column 4): typed text patches or moves it there;
// empty text on a head without output offers the first free address for its type.
int set_head_address(uint16_t view, ChannelSlot& head) {
    const char* text = command_line_text;
    if (!text[0]) {
        if (!(head.patch_flags & patch_no_output)) {
            set_window_operation_message(view == patch_view_dmx ? "Enter 0 or 'u' to unpatch from DMX address"
                                                                : "Enter 'u' to unpatch from DMX address");
            return 1;
        }
        // The search starts at the first address of the filtered universe, which is counted from
        // 0: universe 2 starts at 2 * 512 + 1 = 1025. Without the filter it starts at address 1.
        const uint32_t from = patch_shared.universe_filter ? uint32_t(patch_shared.filter_universe) * 512 + 1 : 1;
        const uint32_t at = find_free_address(from, head.personality);
        if (!at) {
            set_window_operation_message("Enter 'p' to patch to last used DMX address");
            return 1;
        }
        char typed[24];
        // Address 1030 becomes "3-6": 1029 / 512 + 1 and 1029 % 512 + 1. It is put into the
        // command line so that the offered address takes the same way through move_head_from_text
        // as a typed one.
        std::snprintf(typed, sizeof typed, "%i-%i", int((at - 1) / 512 + 1), int((at - 1) % 512 + 1));
        set_command_line_text(typed);
    }
    const int moved = move_head_from_text(&head, first_cell());
    // The following cells continue from the address this one set.
    if (ConsoleWindow* w = console_window(patch_window_id)) w->state &= ~window_first_item;
    patch_state.head_numbers_changed = true;
    mark_window_dirty(patch_window_id);
    return moved;
}

// DMX columns 5 to 9: the head's extra addresses 1 to 5.
int set_extra_address(ChannelSlot& head, uint32_t index) {
    // Empty text changes nothing here; it only tells how to unpatch when the extra address is in
    // use. The index runs from 0 to 4.
    if (!command_line_text[0]) {
        if (head.extra_addresses[index]) set_window_operation_message("Enter 'u' to unpatch from DMX address");
        return 1;
    }
    const int done = set_extra_address_from_text(&head, index, first_cell());
    mark_window_dirty(patch_window_id);
    return done;
}

// "From": the source channel a channel copies or merges. The first cell of a SET reads the typed
// address: absolute, the cells take it and the addresses after it by the step ("a/step"); with a
// trailing "/" the cells' sources move by the difference to the first cell's own channel.
struct SourceRun {
    uint32_t next = 0;
    uint32_t step = 1;
    bool relative = false;
    int64_t difference = 0;
};
// Lives on between calls of patch_set_item. The first cell of a SET overwrites it through
// begin_source_run, and the later cells rely on what that cell left here.
SourceRun source_run;

void begin_source_run(uint32_t own_channel) {
    uint32_t address = 0, step = 0;
    int slash = 0, plus = 0, step_given = 0, plain = 0;
    parse_patch_address_text(command_line_text, &address, &step, &slash, &plus, &step_given, &plain);
    source_run = SourceRun{};
    source_run.relative = slash != 0;
    if (source_run.relative) {
        // If the first cell's own channel is 101 and 201 is typed with the trailing slash, the
        // difference is 100. A source of 150 then becomes 250. Channels that still have themselves
        // as source, as a fresh merge mode leaves them, each move to their own number plus 100.
        source_run.difference = int64_t(address) - int64_t(own_channel);
        return;
    }
    // A plain number counts within the filtered universe: with filter universe 1, typing 20 means
    // address 532. The relative case has returned before this, so its difference is not shifted.
    if (plain && patch_shared.universe_filter) address += uint32_t(patch_shared.filter_universe) * 512;
    source_run.next = address;
    // A step of 0 stands for none typed. What comes next then depends on the cell:
    // set_channel_source goes on by one channel, set_head_source by the head's channel count.
    source_run.step = step_given ? step : 0;
}

// A source is taken only inside the patch.
void take_source(ChannelSlot& s, int64_t source) {
    // A source outside the range leaves the old one in place and reports nothing.
    if (source > 0 && source < int64_t(patch_channel_count())) s.extra_source = uint32_t(source);
}

void set_channel_source(ChannelSlot& s) {
    if (first_cell()) begin_source_run(s.channel);
    if (source_run.relative) return take_source(s, int64_t(s.extra_source) + source_run.difference);
    take_source(s, source_run.next);
    // An address of 0 does not advance, so the whole run stays at 0 and take_source leaves the
    // sources as they are.
    if (source_run.next) source_run.next += source_run.step ? source_run.step : 1;
}

void set_head_source(uint32_t ch) {
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    ChannelSlot* head = slot_of(first);
    if (!head) return;
    if (first_cell()) begin_source_run(first);
    if (source_run.relative) {
        // The move is worked out from the first channel's source alone, and the rest of the head
        // is laid out behind it in sequence. Sources that were scattered within the head become
        // consecutive.
        const int64_t from = int64_t(head->extra_source) + source_run.difference;
        if (from <= 0) return;
        for (uint32_t k = 0; k < n; ++k)
            if (ChannelSlot* s = slot_of(first + k)) take_source(*s, from + k);
        return;
    }
    // A head whose first channel carries 0x10 takes one address on every channel.
    const bool same = (head->patch_flags & 0x10) != 0;
    for (uint32_t k = 0; k < n; ++k)
        if (ChannelSlot* s = slot_of(first + k)) take_source(*s, int64_t(source_run.next) + (same ? 0 : k));
    // A typed 201 gives a head of 4 channels the sources 201 to 204, and the next head starts at
    // 205. With a step of 10 it starts at 211.
    if (source_run.next) source_run.next += source_run.step ? source_run.step : n;
}

uint8_t test_level() {
    // Held at 255, because a larger level would wrap when narrowed to 8 bits.
    const uint16_t level = direct_test_level();
    return uint8_t(level > 255 ? 255 : level);
}

// Column 0 of the Channels view: a patched channel goes into the programmer at the test level, or
// out of it again.
int test_channel_in_programmer(ChannelSlot& s) {
    // With tests disabled the cell still reports 1, so the press counts as handled although
    // nothing changed.
    if (setup_tests_disabled()) return 1;
    if (s.selection_flags & SEL_IN_PROGRAMMER) remove_channel_from_programmer(s.channel, 0);
    else set_channel_programmer_value(s.channel, test_level(), nullptr);
    mark_window_dirty(intensity_window_id);
    mark_window_dirty(patch_window_id);
    return 1;
}

// Column 0 of the Heads and DMX views: the head is tested (or leaves the programmer) and selected,
// alone unless selecting adds.
int test_and_select_head(uint16_t view, uint32_t ch) {
    if (setup_tests_disabled()) return 1;
    const uint32_t first = head_base_channel(ch);
    bool in_programmer = false;
    // One channel in the programmer is enough for the whole head to count as tested, and it is
    // then taken out instead of being tested. The selection below is separate from this: unless
    // selecting adds, the head ends up selected even when it has just left the programmer.
    each_head_channel(first, -1, [&](ChannelSlot& s) { in_programmer |= (s.selection_flags & SEL_IN_PROGRAMMER) != 0; });
    if (in_programmer) remove_head_elements_from_programmer(first);
    else test_head(first);
    if (head_select_is_additive()) {
        toggle_head_selection(first);
    } else {
        deselect_all_heads();
        select_head(first);
    }
    mark_data_windows_dirty();
    if (view == patch_view_dmx) mark_window_dirty(intensity_window_id);
    return 1;
}

// Unpatched channels of the Channels view: column 0 toggles a direct test level, column 4 moves
// the head with the typed number here.
int set_unpatched_channel(uint32_t ch, uint32_t column) {
    if (column == 0) {
        toggle_channel_test(ch, test_level());
        mark_window_dirty(patch_window_id);
        return 1;
    }
    if (column != 4) return 0;
    const long n = std::strtol(command_line_text, nullptr, 10);
    // A number outside 1 to max_head_number is turned into 0 before any lookup, and the cell then
    // returns 0 without moving anything.
    const uint32_t head = n >= 1 && n <= long(max_head_number) ? find_head_channel_by_number(uint32_t(n)) : 0;
    if (!head) return 0;
    // The patch test is held off while the head moves. There must be no return between this and
    // resume_patch_test, or the test would stay suspended.
    suspend_patch_test();
    const int moved = move_head_to_address(head_base_channel(head), ch, false);
    resume_patch_test();
    // Done only when the move succeeded, as a refused move leaves the patch as it was.
    if (moved == 1) rebuild_patch_indexes();
    mark_window_dirty(patch_window_id);
    return moved;
}

int set_head_number(ChannelSlot& head) {
    if (!set_head_number_from_text(&head, first_cell())) return 0;
    patch_state.head_numbers_changed = true;
    return 1;
}

// Channels view column 4: a renumbered head also gets its type's groups when auto palettes asks.
int renumber_head(ChannelSlot& head) {
    if (!set_head_number(head)) return 0;
    // The line holds the next number, so that SET on the next head's cell continues the count.
    if (!patch_address_state.relative) {
        // If head 12 was just numbered with a step of 5, the line now reads "17"; without a step
        // it reads "13". A relative entry is left in the line unchanged, since it applies to each
        // head as it stands.
        char next[16];
        const int32_t step = patch_address_state.step ? patch_address_state.step : 1;
        std::snprintf(next, sizeof next, "%i", int(int64_t(head.head_number) + step));
        set_command_line_text(next);
    }
    if ((patch_window_options.auto_palettes & 0x3) && head.personality) create_head_type_groups(head.personality);
    return 1;
}

}  // namespace

// Returns 1 with the kind and prompt filled, or 0 when the cell has no editor. list, count and
// choice are set only for choose cells, and text only for name cells, so the caller has to give
// them starting values. prompt and text must each hold 200 characters.
int patch_edit_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, char* text) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (w && (w->view & 0xff) == patch_view_vis) return patch_vis_edit_prompt(kind, prompt, list, count, choice, text);
    Cell c{};
    if (!w || !cell_of(w->cursor, c)) return 0;
    // The prompt names the cursor row's head as the row lookup finds it now.
    if (c.view != patch_view_channels) c.channel = patch_row_head(c.view, c.row);
    if (!c.channel) return 0;
    const ChannelSlot* s = slot_of(c.channel);
    // Rows without a head type get no prompt, although patch_set_item still accepts columns 0 and
    // 4 for them in the Channels view.
    if (!s || !s->personality) return 0;
    ChannelSlot* head = slot_of(head_base_channel(c.channel));
    auto set = [&](int k, const char* p) {
        *kind = k;
        std::snprintf(prompt, 200, "%s", p);
        return 1;
    };
    auto choose = [&](const char* p, const SelectChoice* table, int n, int current) {
        *list = table;
        *count = n;
        *choice = current;
        return set(prompt_choose, p);
    };
    // Tested before the general columns because simple mode gives 8 to 13 another meaning:
    // visualiser placement instead of swap, merge, source and offsets. patch_set_item makes the
    // same test ahead of its own switch.
    if (c.view == patch_view_heads && c.column >= 8 && c.column <= 13 && patch_simple_mode()) {
        static const char* const placements[6] = {"Set object pos x", "Set object pos y", "Set object pos z",
                                                  "Set object rot x", "Set object rot y", "Set object rot z"};
        return set(prompt_value, placements[c.column - 8]);
    }
    if (c.view == patch_view_channels) {
        switch (c.column) {
        case 3: std::snprintf(text, 200, "%s", s->text); return set(prompt_text, "Set chan name");
        case 4: return set(prompt_value, "Set head no");
        case 5: return set(prompt_value, "Set min");
        case 6: return set(prompt_value, "Set max");
        case 7: return choose("Set Curve", curves, 17, s->curve <= 16 ? s->curve : 0);
        case 8: return choose("Set Invert", no_yes, 2, (s->patch_flags & patch_inverted) ? 1 : 0);
        case 9: return choose("Set merge", patch_merge_modes, patch_merge_mode_count, channel_merge_mode(*s));
        // A source can be edited only once the channel has one. Choosing a merge mode first
        // provides it, as set_merge_mode fills in the channel itself.
        case 10: return s->extra_source ? set(prompt_value, "Set input chan") : 0;
        default: return c.column <= 12 ? set(prompt_fixed, "") : 0;
        }
    }
    // DMX cells from column 4 on end here, so the switch below sees only columns 0 to 3 of that
    // view. Those differ from the Heads view, where the address takes column 1 and moves the head
    // number to column 2.
    if (c.view == patch_view_dmx && c.column >= 4)
        return c.column <= 9 ? set(prompt_value, "Set DMX address (universe-channel)") : 0;
    switch (c.column) {
    case 0: return set(prompt_fixed, "");
    case 1: return c.view == patch_view_heads ? set(prompt_value, "Set DMX address (universe-channel)")
                                              : set(prompt_value, "Set head no");
    case 2:
        if (c.view == patch_view_heads) return set(prompt_value, "Set head no");
        std::snprintf(text, 200, "%s", s->text);
        return set(prompt_text, "Set head name");
    case 3:
        if (c.view == patch_view_dmx) return set(prompt_text, "Set gel");
        return choose("Set col tag", patch_colour_tags, patch_colour_tag_count,
                      find_value_table_index(patch_colour_tags, patch_colour_tag_count, int32_t(channel_colour_tag(*head))));
    case 4:
        std::snprintf(text, 200, "%s", s->text);
        return set(prompt_text, "Set head name");
    case 5: return set(prompt_text, "Set gel");
    case 6:
    case 7: {
        bool any = false;
        each_head_channel(c.channel, c.column == 6 ? attribute_pan : attribute_tilt,
                          [&](ChannelSlot& x) { any |= (x.patch_flags & patch_inverted) != 0; });
        return choose(c.column == 6 ? "Set pan invert" : "Set tilt invert", no_yes, 2, any ? 1 : 0);
    }
    default: break;
    }
    if (c.view == patch_view_dmx) return 0;
    switch (c.column) {
    case 8: return choose("Set swap", no_yes, 2, swapped(c.channel) ? 1 : 0);
    case 9: return choose("Set merge", patch_merge_modes, patch_merge_mode_count, channel_merge_mode(*head));
    case 10: return head->extra_source ? set(prompt_value, "Set input chan") : 0;
    case 14:
        return choose("Set shape (Enter for default)", patch_shapes, patch_shape_count,
                      find_value_table_index(patch_shapes, patch_shape_count, head_plot_shape(*head)));
    case 11:
    case 12:
        if (!head_offset_channel(c.channel, c.column == 11 ? attribute_pan : attribute_tilt)) return 0;
        return set(prompt_value, c.column == 11 ? "Set pan offset" : "Set tilt offset");
    case 15: return set(prompt_value, "Set beam angle in degrees");
    case 16:
        return choose("Set hang type", patch_hang_types, patch_hang_type_count,
                      find_value_table_index(patch_hang_types, patch_hang_type_count, head_hang_type(*head)));
    case 17: {
        bool any = false;
        each_head_channel(c.channel, -1, [&](ChannelSlot& x) { any |= x.element > 1 && (x.patch_flags & patch_independent); });
        return choose("Set independent elements", dup_ind, 2, any ? 1 : 0);
    }
    default: return 0;
    }
}

// Applies the command line text to one cell. Returns 0 when the cell is refused or cannot be set;
// 1 may also mean that the press was handled with only a hint. The checks run from general to
// special: the slave and recording locks, unpatched channels, the user's rights, then the column's
// setter.
int patch_set_item(uint32_t item) {
    if (const ConsoleWindow* w = console_window(patch_window_id); w && (w->view & 0xff) == patch_view_vis)
        return patch_vis_set_item(item);
    Cell c{};
    if (!cell_of(item, c)) return 0;
    set_cell_item = item;
    // Column 0 tests and selects without changing the patch, which is why this lock and the next
    // leave it alone.
    if (c.column != 0 && !not_following_master()) {
        post_command_line_message("Change of patch data not allowed in slave mode", true);
        return 0;
    }
    if (c.column != 0 && !recording_allowed()) {
        post_command_line_message("Change of patch data not allowed - recording disabled", true);
        return 0;
    }
    ChannelSlot* s = slot_of(c.channel);
    // Has to come before the personality check, which would turn such a channel away.
    if (s && !s->personality && c.view == patch_view_channels) return set_unpatched_channel(c.channel, c.column);
    if (!s || !s->personality) return 0;
    if (!current_user_may_control_channel(c.channel)) {
        post_command_line_message("Not allowed for current User", true);
        return 0;
    }
    const char* text = command_line_text;
    ChannelSlot* head = slot_of(head_base_channel(c.channel));
    if (c.column == 0) return c.view == patch_view_channels ? test_channel_in_programmer(*s) : test_and_select_head(c.view, c.channel);
    // Name and head number act on the whole head and return at once, as they do their own
    // refreshing. The cells that break change this one channel and share the engine and lamp
    // updates after the switch.
    if (c.view == patch_view_channels) {
        switch (c.column) {
        case 3: set_head_name(c.channel, text); return 1;
        case 4: return renumber_head(*head);
        case 5:
        case 6: set_level_limit(*s, c.column == 6, text); break;
        case 9: set_merge_mode(*s, text); break;
        case 10: set_channel_source(*s); break;
        case 7: {
            // Empty text steps to the next curve, and after 16 the result 17 falls back to 0. Text
            // that is not a number reads as 0, Linear.
            const long typed = text[0] ? std::strtol(text, nullptr, 10) : long(s->curve) + 1;
            s->curve = uint16_t(typed < 0 || typed > 16 ? 0 : typed);
            if (s->curve) s->patch_flags |= patch_curve_set;
            else s->patch_flags &= ~patch_curve_set;
            break;
        }
        case 8:
            if (text[0] ? std::atof(text) != 0 : !(s->patch_flags & patch_inverted)) s->patch_flags |= patch_inverted;
            else s->patch_flags &= ~patch_inverted;
            break;
        default: return 0;
        }
        engine::engine_post_channel(c.channel);
        lamp_state_changed(c.channel);
        mark_window_dirty(patch_window_id);
        return 1;
    }
    if (c.view == patch_view_dmx && c.column >= 4 && c.column <= 9)
        return c.column == 4 ? set_head_address(c.view, *head) : set_extra_address(*head, c.column - 5);
    // Takes every column from 8 on in simple mode. The value column - 8 is 0 to 2 for position and
    // 3 to 5 for rotation. A head without a visualiser item and empty text both give 0.
    if (c.view == patch_view_heads && c.column >= 8 && patch_simple_mode()) {
        // Simple console mode: columns 8-13 move or turn the head's visualiser item.
        LayoutItem* item = c.column <= 13 ? find_head_layout_item(head_base_channel(c.channel)) : nullptr;
        if (!item || !text[0]) return 0;
        patch_vis_move_or_turn(*item, c.column - 8, text);
        mark_window_dirty(patch_window_id);
        return 1;
    }
    switch (c.column) {
    case 1:
        if (c.view == patch_view_dmx) return set_head_number(*head);
        return set_head_address(c.view, *head);
    case 2:
        if (c.view == patch_view_heads) return set_head_number(*head);
        set_head_name(c.channel, text);
        return 1;
    case 4:
        if (c.view == patch_view_heads) {
            set_head_name(c.channel, text);
            return 1;
        }
        return 0;
    case 6:
    case 7:
        if (c.view != patch_view_heads) return 0;
        set_invert(c.channel, c.column == 6 ? attribute_pan : attribute_tilt, text);
        mark_window_dirty(patch_window_id);
        return 1;
    default: break;
    }
    const uint32_t first = head_base_channel(c.channel), n = head_channel_count(c.channel);
    const bool heads = c.view == patch_view_heads;
    if ((heads && c.column == 5) || (!heads && c.column == 3)) {
        // Empty text keeps the present gel, unlike the number columns below, where it counts as 0.
        if (!text[0]) return 1;
        const uint16_t gel = parse_gel_number(text);
        each_head_channel(c.channel, -1, [&](ChannelSlot& x) { x.gel = gel; });
        slave_patch_refused();
        mark_all_windows_dirty();
        return 1;
    }
    if (!heads) return 0;
    // Empty text reads as 0 here, so the colour tag, shape, beam angle and hang type are reset by
    // it. The columns handed the raw text treat empty on their own, mostly as a toggle or a step.
    const long typed = std::strtol(text, nullptr, 10);
    switch (c.column) {
    case 3:
        each_head_channel(c.channel, -1, [&](ChannelSlot& x) {
            channel_colour_tag(x) = uint32_t(typed);
            lamp_state_changed(x.channel);
        });
        mark_all_windows_dirty();
        return 1;
    case 8: set_swap(c.channel, text); break;
    // With empty text each channel steps on from its own mode, so channels that differed before
    // still differ afterwards.
    case 9: each_head_channel(c.channel, -1, [&](ChannelSlot& x) { set_merge_mode(x, text); }); break;
    case 10: set_head_source(c.channel); break;
    case 11:
    case 12: {
        ChannelSlot* offset = head_offset_channel(c.channel, c.column == 11 ? attribute_pan : attribute_tilt);
        if (!offset) return 0;
        if (!set_offset(*offset, c.column == 11 ? attribute_pan : attribute_tilt, text)) return 0;
        break;
    }
    case 17: set_independent_elements(c.channel, text); break;
    // Only the low byte is kept: 300 would be stored as 44. Shape and beam angle sit on the head's
    // first channel, not on each channel as the tag does.
    case 14: head_plot_shape(*head) = uint8_t(typed & 0xff); slave_patch_refused(); mark_window_dirty(patch_window_id); return 1;
    case 15:
        head_beam_angle(*head) = uint16_t(typed >= 0 && typed <= 179 ? typed : 0);
        slave_patch_refused();
        mark_window_dirty(patch_window_id);
        return 1;
    case 16:
        set_head_mount(first, uint32_t(typed < 0 ? 0 : typed));
        slave_patch_refused();
        mark_window_dirty(patch_window_id);
        return 1;
    default: return 0;
    }
    // Reached by the columns that break: swap, merge, source, offsets and independent elements.
    // They can touch any channel of the head, so the whole range is posted. A missing offset
    // channel or a refused offset has returned before, with nothing changed.
    engine::engine_post_channel_range(first, n);
    for (uint32_t k = 0; k < n; ++k) lamp_state_changed(first + k);
    mark_window_dirty(patch_window_id);
    return 1;
}

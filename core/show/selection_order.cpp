/*
 * Rearranges the selected heads, or walks them in another order without touching the selection.
 * The reorders copy the head starts into collected, permute them into reordered, then clear the
 * selection and pick the heads again through select_head, which brings their virtual dimmers back.
 * begin_ordered_selection uses the same arrays but lays the channels out in one shared cursor,
 * through which next_ordered_selection steps. Starting a walk inside another therefore ends the
 * outer one.
 */
#include "core/show/selection_order.h"

#include <QRandomGenerator>

#include <algorithm>

#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/selection.h"

namespace {

// Work arrays of one entry per console channel: the reorders allocate nothing.
uint32_t collected[max_channel_count + 1];
uint32_t reordered[max_channel_count + 1];
// Channels that a selected head links to: they are visited with that head, not again on their own.
uint8_t linked_mark[max_channel_count + 1];

// In order_as_selected mode, current follows the live chain. The other modes read the copy in
// channels, whose order later changes to the selection do not disturb.
struct OrderedSelectionCursor {
    uint32_t mode;
    uint32_t channels[max_channel_count + 1];
    uint32_t count;
    uint32_t position;
    ChannelSlot* current;
};
OrderedSelectionCursor ordered_selection_cursor;

// Qt's generator of the calling thread (the GUI thread's), seeded once when the main window starts.
QRandomGenerator& shuffle_generator() {
    thread_local QRandomGenerator generator(1);
    return generator;
}

uint32_t collect_head_starts(bool with_vdim_entries) {
    uint32_t n = 0;
    for (ChannelSlot* s = selected_head_list.first; s && n <= max_channel_count; s = s->next_selected) {
        if (s->head_offset != 0) continue;
        if (!with_vdim_entries && (s->selection_flags & SEL_VDIM_ENTRY)) continue;
        collected[n++] = s->channel;
    }
    return n;
}

// Takes from the front and the back in turn. For n = 5, places 0 to 4 read from 0, 4, 1, 3, 2, so
// A B C D E becomes A E B D C.
uint32_t outside_in_source(uint32_t j, uint32_t n) { return j % 2 == 0 ? j / 2 : n - 1 - (j - 1) / 2; }

void outside_in(const uint32_t* in, uint32_t* out, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) out[j] = in[outside_in_source(j, n)];
}

void inverse_outside_in(const uint32_t* in, uint32_t* out, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) out[outside_in_source(j, n)] = in[j];
}

void inside_out(const uint32_t* in, uint32_t* out, uint32_t n) {
    // The lower middle when n is even. The sources are 2, 3, 1, 4, 0 for n = 5 and 1, 2, 0, 3 for
    // n = 4.
    const uint32_t middle = n ? (n - 1) / 2 : 0;
    for (uint32_t j = 0; j < n; ++j) out[j] = in[j % 2 == 0 ? middle - j / 2 : middle + 1 + (j - 1) / 2];
}

void shuffle(const uint32_t* in, uint32_t* out, uint32_t n) {
    // 0 marks a free place, which works because head channels start at 1. From a taken place the
    // search goes up to the end, then from 0 towards a; fewer than n places are filled at that
    // point, so one is found.
    std::fill(out, out + n, 0u);
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t a = shuffle_generator().generate() % n;
        uint32_t place = a;
        while (place < n && out[place]) ++place;
        if (place == n)
            for (place = 0; place < a && out[place]; ++place) {
            }
        out[place] = in[j];
    }
}

void reselect_in_order(const uint32_t* order, uint32_t n) {
    deselect_all_heads();
    for (uint32_t i = 0; i < n; ++i) select_head(order[i]);
}

template <typename F>
void reorder(F order) {
    const uint32_t n = collect_head_starts(false);
    if (n == 0) {
        deselect_all_heads();
        return;
    }
    order(collected, reordered, n);
    reselect_in_order(reordered, n);
}

}  // namespace

void reverse_selection() {
    reorder([](const uint32_t* in, uint32_t* out, uint32_t n) { std::reverse_copy(in, in + n, out); });
}

void order_selection_outside_in() { reorder(outside_in); }
void undo_outside_in() { reorder(inverse_outside_in); }
void shuffle_selection() { reorder(shuffle); }
// A seed of 0 is replaced by 1.
void seed_selection_shuffle(uint32_t seed) { shuffle_generator().seed(seed ? seed : 1); }
// Draws from the generator that shuffle uses, so each key also moves the next shuffle on.
uint32_t next_shuffle_key() { return shuffle_generator().generate(); }

void step_selection_order() {
    // The reorders reselect, which resets the state; it is kept here.
    const uint16_t state = selection_state.selection_order_state;
    // Starting from A B C D E in state 0, four steps give E D C B A, then A E B D C, then C D B E
    // A, then the first order again. Each case first reverses, which in states 1 and 3 undoes the
    // step before.
    switch (state) {
    case 0:
        reverse_selection();
        break;
    case 1:
        reverse_selection();
        order_selection_outside_in();
        break;
    case 2:
        reverse_selection();
        break;
    default:
        reverse_selection();
        undo_outside_in();
        break;
    }
    selection_state.selection_order_state = static_cast<uint16_t>((state + 1) % 4);
}

int set_selection_order(uint32_t mode) {
    if (mode > order_random) return 0;
    if (mode == order_random) {
        // Shuffling reselects and so resets the state to 0; writing it back lets later steps go on
        // from where the cycle stood.
        const uint16_t state = selection_state.selection_order_state;
        shuffle_selection();
        selection_state.selection_order_state = state;
        return 1;
    }
    // Four steps bring the state back to where it began, so the guard ends the loop after one full
    // cycle.
    for (int guard = 0; guard < 4 && selection_state.selection_order_state != mode; ++guard) step_selection_order();
    return 1;
}

ChannelSlot* begin_ordered_selection(uint32_t mode) {
    OrderedSelectionCursor& c = ordered_selection_cursor;
    c.mode = mode;
    c.count = 0;
    c.position = 0;
    c.current = nullptr;
    if (mode == order_as_selected) {
        c.current = selected_head_list.first;
        return c.current;
    }
    const uint32_t n = collect_head_starts(true);
    // Marks virtual dimmers that come with a selected channel, so the loop over the heads does not
    // visit them twice. One that nothing selected links to stays a head of its own.
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->vdim_link && s->vdim_link <= max_channel_count) linked_mark[s->vdim_link] = 1;
    switch (mode) {
    case order_reversed:
        std::reverse_copy(collected, collected + n, reordered);
        break;
    case order_outside_in:
        outside_in(collected, reordered, n);
        break;
    case order_inside_out:
        inside_out(collected, reordered, n);
        break;
    default:
        shuffle(collected, reordered, n);
        break;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const ChannelSlot* head = slot_of(reordered[i]);
        if (!head || ((head->selection_flags & SEL_VDIM_ENTRY) && linked_mark[head->channel])) continue;
        const uint32_t channels = head->personality ? head->personality->channel_count : 1;
        uint32_t linked = 0;
        for (uint32_t k = 0; k < channels && head->channel + k <= patch_channel_count(); ++k) {
            if (c.count > max_channel_count) break;
            c.channels[c.count++] = head->channel + k;
            // The first link found in the head is visited after its channels: a head on 10 to 12
            // linked to 600 gives 10, 11, 12, 600.
            if (!linked) linked = channel_slot_table[head->channel + k].vdim_link;
        }
        if (linked && c.count <= max_channel_count) c.channels[c.count++] = linked;
    }
    // The same walk takes the marks off again, leaving the array all zero for the next call.
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->vdim_link && s->vdim_link <= max_channel_count) linked_mark[s->vdim_link] = 0;
    if (c.count == 0) return nullptr;
    c.current = slot_of(c.channels[0]);
    return c.current;
}

ChannelSlot* next_ordered_selection() {
    OrderedSelectionCursor& c = ordered_selection_cursor;
    if (c.mode == order_as_selected) {
        c.current = c.current ? c.current->next_selected : nullptr;
        return c.current;
    }
    // At the end, position is set to count, so further calls keep returning null.
    if (c.position + 1 >= c.count) {
        c.position = c.count;
        c.current = nullptr;
        return nullptr;
    }
    c.current = slot_of(c.channels[++c.position]);
    return c.current;
}

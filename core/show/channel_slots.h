#pragma once
// The patch: one slot per DMX channel, numbered (universe - 1) x 512 + channel from 1. A head is a
// run of consecutive slots; the patched and selected lists are threaded through the slots.
#include <cstddef>
#include <cstdint>

#include "core/heads/personality.h"

struct FxInstance;

// patch_flags bits.
constexpr uint32_t patch_kind_mask = 0x3;
constexpr uint32_t patch_coarse = 0x4;
constexpr uint32_t patch_fine = 0x8;
constexpr uint32_t patch_group_mask = 0x30;
constexpr uint32_t patch_inverted = 0x100;
constexpr uint32_t patch_pan_tilt_swap = 0x200;
constexpr uint32_t patch_curve_set = 0x1000;
constexpr uint32_t patch_colour_mix = 0x2000;
constexpr uint32_t patch_tilt_pan_swap = 0x4000;
constexpr uint32_t patch_pixmap_std = 0x10000;
constexpr uint32_t patch_no_output = 0x40000;
constexpr uint32_t patch_extra_address = 0x80000;
constexpr uint32_t patch_pixmap_fx = 0x200000;
constexpr uint32_t patch_multipart = 0x400000;
constexpr uint32_t patch_first_part = 0x800000;
constexpr uint32_t patch_main_part = 0x1000000;
constexpr uint32_t patch_24bit = 0x2000000;
constexpr uint32_t patch_element_follower = 0x4000000;
constexpr uint32_t patch_user_reserved = 0x8000000;
constexpr uint32_t patch_element_leader = 0x10000000;
constexpr uint32_t patch_master_intensity = 0x20000000;
constexpr uint32_t patch_independent = 0x40000000;

// selection_flags bits.
constexpr uint32_t SEL_SELECTED = 0x1;
constexpr uint32_t SEL_IN_PROGRAMMER = 0x2;
constexpr uint32_t SEL_PATCHED_LIST = 0x10;
constexpr uint32_t SEL_EXCLUDED = 0x20;
constexpr uint32_t SEL_FADE_TIMES = 0x40;
constexpr uint32_t SEL_POSITION_MARK = 0x800;
constexpr uint32_t SEL_LAST_SELECTION = 0x1000;
constexpr uint32_t SEL_DUPLICATE_NUMBER = 0x2000;
constexpr uint32_t SEL_NO_PARK = 0x200000;
constexpr uint32_t SEL_VDIM_ENTRY = 0x400000;
constexpr uint32_t SEL_GROUP_MARK = 0x800000;

constexpr uint32_t max_head_number = 65025;
constexpr uint32_t head_lookup_size = 32513;

struct ChannelSlot {
    ChannelSlot* next_patched;
    ChannelSlot* next_in_programmer;
    ChannelSlot* next_selected;
    Personality* personality;
    uint16_t head_offset;
    uint32_t head_start;
    uint32_t order_position;
    uint32_t channel;
    uint32_t head_number;
    uint32_t patch_flags;
    uint32_t attribute;
    uint32_t pair_link;
    uint32_t extra_source;
    uint32_t fine_link;
    uint32_t vdim_link;
    uint16_t element;
    uint16_t low_level;
    uint16_t high_level;
    uint16_t curve;
    uint16_t gel;
    uint8_t display_marks[2];
    FxInstance* programmer_fx;
    uint32_t selection_flags;
    uint32_t programmer_word;
    uint16_t programmer_half;
    uint8_t value;
    uint8_t park_level;
    uint16_t fade_time, second_fade_time;
    uint16_t locate_value, default_value, high_light, low_light;
    uint32_t extra_addresses[5];
    uint32_t scratch_index;
    uint32_t previous_vdim_link;
    uint16_t part_number;
    uint16_t window_half[3];
    uint32_t window_word[2];
    uint8_t window_bytes[8];
    char text[32];
    // Multi-console control: link + 1 of the slave that controls the channel, 0 nobody; and of
    // the slave whose programmer owns it, with 0x10 and 0x20 for the kind of request.
    uint16_t channel_owner;
    uint32_t prog_owner;
};

// Sized once for the console's channel count; slot 0 is never used.
extern ChannelSlot* channel_slot_table;
// Counts every emptying of the table (a reallocation may hand back the same address): lists kept
// elsewhere that thread through the slots compare it to know theirs are gone.
extern uint32_t channel_slot_generation;
extern ChannelSlot* patched_head_list;
extern uint32_t patched_head_count;
extern uint32_t patched_channel_count;
extern uint32_t* head_start_order;
extern uint32_t* patched_channel_order;
extern uint32_t* channel_order_list;
extern bool channel_order_changed;
// Every channel of every selected head in selection order, linked through next_selected.
struct SelectedHeadList {
    ChannelSlot* first = nullptr;
    ChannelSlot* last = nullptr;
};
extern SelectedHeadList selected_head_list;
extern uint32_t* head_number_index;    // 65026 entries
extern uint32_t head_lookup_table[head_lookup_size];
extern uint16_t universe_in_use[200];
extern uint16_t patch_sort_mode;
// Bit 0: the patch changed (the grids follow); bit 1 (patch_changed_layout): a slave's patch or
// 3D layout was changed from outside it.
extern uint16_t patch_changed;
constexpr uint16_t patch_changed_layout = 0x2;
extern uint16_t patch_batch_active;

// Allocates the table and its order arrays for the current universe count, unpatched; again
// after the universe count changed. False with the start-up messages when memory runs out.
bool allocate_channel_slots();
// The channel count the table was sized for (0 before allocation).
uint32_t patch_channel_count();
// Empties the whole patch (every slot unpatched, lists empty).
void reset_channel_slots();

inline bool valid_channel(uint32_t ch) { return ch >= 1 && ch <= patch_channel_count(); }
inline ChannelSlot* slot_of(uint32_t ch) { return valid_channel(ch) ? &channel_slot_table[ch] : nullptr; }

// A head's plot data lives in its first slot: shape (0 the head type's), beam angle in degrees (0
// the head type's). A pan or tilt channel's patch offset is its curve 16 with the offset, a
// fraction of the attribute's range, in its low level (0 none).
inline uint8_t& head_plot_shape(ChannelSlot& s) { return s.window_bytes[0]; }
inline uint8_t head_plot_shape(const ChannelSlot& s) { return s.window_bytes[0]; }
inline uint16_t& head_beam_angle(ChannelSlot& s) { return s.window_half[0]; }
inline uint16_t head_beam_angle(const ChannelSlot& s) { return s.window_half[0]; }
constexpr uint16_t patch_offset_curve = 16;
inline uint16_t channel_patch_offset(const ChannelSlot& s) { return s.curve == patch_offset_curve ? s.low_level : 0; }

// The patched list keeps ascending channel order; the insert resumes from the last insert.
void link_head_into_patched_list(uint32_t ch);
void remove_channel_from_patched_list(uint32_t ch);

// Head queries.
uint32_t head_base_channel(uint32_t ch);
uint32_t head_part_base_channel(uint32_t ch);
uint32_t head_element_base_channel(uint32_t ch);
uint32_t head_channel_count(uint32_t ch);
Personality* head_personality(uint32_t ch);
uint32_t head_part_count(uint32_t ch);
uint32_t head_element_count(uint32_t ch);
uint32_t channel_element_index(uint32_t ch);
// 1-based: the element of a channel of a head counted by element numbers, or the part of a
// channel of a multi-part head; 0 for any other channel.
uint32_t head_part_number(uint32_t ch);
// The number a window shows for a head: "%i", "%i.%i" for an element (with element_flag, else
// "%i.") or for a part of a multi-part head; empty for a channel without a head type.
void format_head_number(uint32_t ch, char* out, size_t size, bool element_flag);
int head_parts_share_number(uint32_t ch);
int set_head_number(uint32_t ch, uint32_t n, bool same_number);
uint32_t head_virtual_dimmer_channel(uint32_t ch);
// The first channel of the head whose colour channels a virtual dimmer head (starting at ch)
// drives; 0 when ch starts no virtual dimmer or nothing links to it.
uint32_t virtual_dimmer_owner(uint32_t ch);
uint32_t next_free_head_number(uint32_t from);
uint32_t last_patched_channel();
uint32_t count_universe_unflagged_channels(uint32_t universe);
uint32_t count_flagged_heads();
uint32_t channel_output_address(uint32_t ch);
uint32_t channel_input_address(uint32_t ch);
int remove_channel_from_fx(uint32_t ch, FxInstance* fx);

// Rebuilds.
int rebuild_patch_indexes();
// Counts the rebuilds: a view that derives data from the patch rebuilds it when this moved.
extern uint32_t patch_index_generation;
void rebuild_channel_order(bool copy);
int rebuild_head_lookup_table();
void restore_multipart_marks();
int mark_master_intensity(uint32_t ch);
void mark_all_master_intensities();

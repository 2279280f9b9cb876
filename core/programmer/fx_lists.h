#pragma once
// FX lists of cues and of the programmer: copies of instances, filters that keep a copy to the
// heads it should cover, the per-channel FX marks of the programmer, and removing, splitting and
// merging instances as heads and cues change. The tracking marks decide what a record in
// programmer tracking mode includes. GUI thread.
#include <cstddef>
#include <cstdint>

struct Cue;
struct FxChannelEntry;
struct FxInstance;

// FxInstance::options bit: already recorded in tracking mode.
constexpr uint16_t fx_handed_over = 0x40;

// A new unlinked copy with the same capacity (null when memory runs out).
FxInstance* copy_fx_instance(const FxInstance* fx);
// A copy with room for max(n, entry count) entries.
FxInstance* copy_fx_instance_sized(const FxInstance* fx, uint32_t n);
// Dest's list becomes copies of source's FX; only_new skips (and then marks) handed-over FX;
// filter keeps each copy to the selected heads. Returns the number copied.
int copy_fx_list(Cue* source, Cue* dest, bool only_new, bool filter);
// The same, only when the source has FX: a destination's own list stays otherwise. 1.
int copy_fx_list_if_any(Cue* source, Cue* dest, bool only_new, bool filter);
// True when entries remain.
bool filter_fx_to_selected_heads(FxInstance* fx);
bool filter_fx_against_programmer(FxInstance* fx);

// Where the last plain record into a stack went (stack 0: none remembered).
struct RecordPosition {
    uint16_t stack = 0;
    uint16_t step = 0;
};
extern RecordPosition last_record_position;

int clear_tracking_marks();
// 1 when the tracking marks were cleared before a record into (stack, step).
int reset_tracking_before_record(uint16_t stack, uint16_t step);

// 1 when fx is one of the holder's FX (also for a null fx); 0 for a null or FX-less holder.
int cue_has_fx_instance(const Cue* holder, const FxInstance* fx);
// Both run on groups with the same wave and share a group: only one of them can drive it.
bool same_grid_fx(const FxInstance& a, const FxInstance& b);
int remove_programmer_fx_instance(FxInstance* fx);
int remove_head_from_fx(FxInstance* fx, uint32_t channel, bool clear_marks);
// The same, 0 for a null instance or channel 0.
int remove_head_from_fx_checked(FxInstance* fx, uint32_t channel, bool clear_marks);
// 1 when a programmer FX held the channel (its head leaves that FX).
int release_channel_fx(uint32_t channel);
// Takes the channel out of every programmer FX and frees the FX left empty; 1 when an FX changed.
int remove_programmer_fx_channel(uint32_t channel);
void clear_programmer_fx();
int remove_fx_by_wave_name(const char* wave_name, uint32_t channel, int update_mode);
// REMOVE with FX: the programmer FX leave every selected head that is not excluded; the engine is
// told and the operator sees what went.
int release_fx_of_selected_heads();
int remove_fx_from_list(Cue* holder, FxInstance* fx);
void clear_fx_list(Cue* holder);
// 0 when the list is full (a sixteenth instance) or memory runs out.
int split_fx_by_selection(Cue* holder);
int split_fx_by_selection_in_all_cues();
int merge_same_wave_fx(Cue* holder);
// 0 when the programmer has no FX.
int relink_programmer_fx_marks();
// The number of instances in the cues that took the instance's size; each cue that took it is
// announced once (cue_changed).
int propagate_fx_size(const FxInstance* fx);
// The groups an FX on groups plays on, "%i" then "+%i" per head block, ending once the text is
// longer than 34 characters; empty for any other FX.
void format_fx_group_list(const FxInstance* fx, char* out, size_t size);
// A changed group: the engine takes its new members once, and the programmer and every cue with
// a group FX over it go to the engine again.
int refresh_group_fx(uint32_t group);

// The programmer FX entry the selection stands for: with the programmer's first FX on groups, its
// first entry whose group exists and is selected; otherwise the entry, in its own instance, of the
// first selected channel that is not excluded and runs a programmer FX. Null when there is none.
FxChannelEntry* find_selected_programmer_fx_entry();

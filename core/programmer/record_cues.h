#pragma once
// Recording the programmer into a cue: a new cue (or an overwrite), a merge of the programmer into
// an existing cue, or the removal of the programmer's channels from one. Which channels take part
// follows the record options and, in tracking mode, whether a channel changed since its last record.
#include <cstdint>

#include "core/programmer/attribute_filter.h"
#include "core/show/group_seam.h"

struct Cue;

// The record mode is shared with the group store: 0 record, 1 merge, 2 remove.
inline uint16_t& record_mode = record_options.record_mode;
// 0 "Default", 1 "Active", 2 "All of head", 3 "Selected heads"; 5 and 6 belong to the copy window.
extern uint16_t record_channel_option;
extern bool record_entire_state;
extern bool include_fx_only;
extern bool record_cue_only;
extern bool record_multi_step;
extern uint16_t last_recorded_cue;

// The programmer attribute filter (its mask is programmer_attribute_filter.filter): while on,
// only channels whose attribute bit is set in the mask take part.
extern bool programmer_filter_on;
struct ChannelSlot;
// Whether the filter, and the attribute keys held at the command, let the channel take part.
bool passes_programmer_filter(const ChannelSlot& s);

constexpr int included_cue_lamp = 60;
constexpr uint16_t cue_max_fx = 15;

// 1 on success; 0 on refusal, allocation failure, or a merge that ran out of FX room (the cue is
// then stored with the FX that fitted).
int record_into_cue(uint32_t n, int overwrite);
// The snapshot icon of a new cue; 0 when icons are off or no visualiser can take a picture.
uint32_t request_cue_snapshot_icon(uint32_t options);
// The delays and fades of a cue's time block (group times, FX times, longest times).
void copy_time_block(Cue& to, const Cue& from);
// The record options, the last recorded cue and the attribute filter to their first values.
void reset_programmer_command_state();

#pragma once
// Applying an FX wave to the selected heads as a programmer FX instance, and the per-channel
// parameters of an instance: phase offsets spread over the heads (parts, segments, directions),
// speed, crossfade, size, run and double-speed bits. GUI thread.
#include <cstddef>
#include <cstdint>

struct FxWave;
struct FxInstance;
struct FxChannelEntry;

// Raised whenever an instance joins or leaves the programmer (read by the programmer sync).
extern bool programmer_fx_list_changed;

// The programmer holds at most this many FX instances.
constexpr uint16_t max_programmer_fx = 15;

// FxChannelEntry::options bits.
constexpr uint16_t fx_entry_run = 0x2;
constexpr uint16_t fx_entry_zero_size = 0x4;
constexpr uint16_t fx_entry_reverse = 0x8;
constexpr uint16_t fx_entry_invert = 0x10;
constexpr uint16_t fx_entry_double = 0x40;
constexpr uint16_t fx_entry_head_start = 0x8000;

// compute_fx_step_sizes change mask.
enum : uint32_t {
    fx_change_speed = 0x1,
    fx_change_xfade = 0x2,
    fx_change_size = 0x4,
    fx_change_offsets = 0x8,
    fx_change_run = 0x20,
    fx_change_zero_size = 0x40,
    fx_change_direction = 0x80,
    fx_change_relative = 0x100,
    fx_change_double = 0x200,
    fx_change_all_attributes = 0xF000,
};

// Element modes of add_programmer_fx.
enum : int { fx_elements_segments = 0, fx_elements_parts = 2, fx_elements_none = 1 };

// 1 when an instance was added to the programmer; 0 with the reason on the command line. values
// (ten words) may be null.
int add_programmer_fx(FxWave* wave, int zero_size, const uint32_t* values, int element_mode, bool groups,
                      uint16_t mix_code, uint32_t user_value);
// The same for the operator's commands: the new FX goes to the engine with the programmer at once.
int apply_fx_to_selected_heads(FxWave* wave, int zero_size, const uint32_t* values, int element_mode, bool groups,
                               uint16_t mix_code, uint32_t user_value);
// The instance goes last in the programmer's FX list, marked changed for the programmer sync.
void append_programmer_fx(FxInstance* fx);
// A copy of a kept FX (an undo state's, an engine snapshot's) on the show's wave, keeping only
// the channels still patched, each now driven by the copy; nullptr when the copy cannot be made.
// The caller appends it.
FxInstance* copy_fx_onto_patched_heads(const FxInstance* fx, FxWave* wave);
// 1, or 0 for a null instance.
int compute_fx_step_sizes(FxInstance* fx, uint32_t change_mask, int32_t delta);
// Mode 4 is random order (element heads only); otherwise selection order. 1 when the order changed.
// 1 when a selected element head has a cell (element above 1) that the wave drives, directly or,
// for intensity, through a colour cell's virtual intensity: the FX may then run over the cells.
int fx_has_sub_element_heads(const FxWave* wave);
// Mode 4 on an element head: its blocks of entries in a random order (result 0).
constexpr int random_fx_order = 4;
int reorder_fx_heads(FxInstance* fx, int mode);
// The selection becomes the heads (or groups) the instance drives.
int select_fx_heads(FxInstance* fx);
// The first character on the command line sets run / stop / double speed; an empty command line
// toggles run. 32 (toggled) or 544.
int set_fx_speed_type(FxInstance* fx);
int set_entry_speed_type(FxChannelEntry* entry);
void format_fx_speed_type(char* out, size_t size, const FxInstance* fx);
void format_entry_speed_type(char* out, size_t size, const FxChannelEntry* entry);

#pragma once
// The FX EDITOR window (29): one FX wave, its 23 parameters (GENERAL) and its steps per head and
// attribute (CHANS, with a preview graph of the cursor row), and the wave files it chooses,
// creates, saves, reloads and removes in the show's "fx" folder.
#include <cstdint>

class QPainter;
struct FxWave;
struct SelectChoice;
struct WindowCell;

inline constexpr int fx_editor_window_id = 29;
enum FxEditorView : uint16_t { fx_view_general = 0, fx_view_chans = 1 };
enum FxEditorPending : uint16_t {
    fx_pending_save_as = 1, fx_pending_choose_file = 2, fx_pending_choose_check = 3, fx_pending_new_name = 4,
    fx_pending_new_check = 5, fx_pending_reload = 6, fx_pending_remove = 8, fx_pending_remove_all = 9,
    fx_pending_extract = 10,
};
// FxWave::flags bits the editor shows beside those of the wave list (core/programmer/fx_waves.h).
inline constexpr uint16_t wave_random = 0x4, wave_add_plus = 0x8, wave_add_minus = 0x40, wave_use_width = 0x1000,
                          wave_one_shot = 0x2000, wave_colour_base = 0x4000, wave_inbuilt = 0x8000;
// FxWave::flags2 bit.
inline constexpr uint16_t wave_auto_invert_rgb = 0x1;

struct FxEditorState {
    uint16_t shown = 0;   // id of the wave shown, 0 none (waves are looked up, never held)
    uint16_t view = 0;
    bool edited = false;
    bool inbuilt_unlocked = false;
    bool encoder_edit = false;
    uint16_t pending = 0;
};
FxEditorState& fx_editor_state();

// The wave chosen for editing (null when none or when it has gone from the wave list).
FxWave* chosen_fx_wave();
void choose_fx_wave(const FxWave* wave);
FxWave* fx_editor_shown_wave();
// "Ramp" ... "Inv Damp" for 0-8, the user curves' names for 20-39, else "".
const char* fx_curve_name(uint32_t curve);
// 0 "Normal", 1 "Plus", 2 "Minus", 3 "Abs".
int fx_add_mode(const FxWave& wave);

void fx_editor_init(int id);
void fx_editor_set_view(int id, uint16_t view, int argument);
void fx_editor_draw_title(int id);
void fx_editor_item_text(int id, uint32_t item, WindowCell* cell);
int fx_editor_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int* value,
                     char* text);
int fx_editor_set(int id, uint32_t item);
int fx_editor_encoder(int id, int encoder);
void fx_editor_encoder_legend(int id);
int fx_editor_draw_graph(int id, QPainter* painter);
// 0 when force is 0 and nothing is chosen or the shown wave has unsaved edits; else the shown wave
// is dropped (the next title takes the chosen one) and 1.
int fx_editor_detach_fx(int force);
// The show's "fx/<name>.wve" becomes the editor's wave (the editor lets go of the FX it showed) and
// runs on the selected heads with the palettes of slots 0-2 (colours, may be null); the programmer
// then goes out with the given fade (ticks). 0 when the file does not load or no FX was added.
int apply_fx_wave_file(const char* name, const uint32_t* colours, int fade);

int fx_editor_window_proc(int id, int message, uint16_t code, int parameter);
void fx_editor_soft_buttons(int id);
int fx_editor_button(int id, int button);
int fx_editor_dialog_answer(int id);

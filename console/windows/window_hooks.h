#pragma once
// The calls the window framework makes up into the main window and the tool windows, which sit
// above it. Each is a function pointer a program's wiring fills (apps/<program>/window_wiring.cpp);
// while it is empty the call does nothing and gives the neutral result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QMenu;
struct Curve;
using curve_t = Curve;
struct CurveEditorContents;
struct FxWave;

// name, result, parameters, the subsystem that will own it
#define CORVANE_WINDOW_HOOKS(X)                                                                     \
    /* messages for ids 0, 109 and 740 up; its result is what post and send return */              \
    X(handle_global_window_message, int, (int message, uint16_t code, int parameter), "main window") \
    X(activate_main_window, void, (), "main window")                                                \
    /* the on-screen panel of panel mode 8, after changed output */                                \
    X(redraw_on_screen_panel, void, (), "main window")                                              \
    X(set_panel_mode, void, (int mode), "main window")                                              \
    /* the touch calibration's full-screen targets, from the first step */                          \
    X(show_calibration_dialog, int, (int window, uint16_t step), "main window")                     \
    /* the execute window's grid mode closes the program instead of a window */                    \
    X(request_quit, void, (), "execute window")                                                     \
    /* the EXECUTE-only full screen keeps the playback row while the page shows playbacks */     \
    X(execute_page_shows_playbacks, bool, (), "execute window")                                     \
    X(reload_colour_picker, void, (), "colour picker")                                              \
    /* the COLOUR window's picker button */                                                        \
    X(open_colour_picker, void, (), "colour picker")                                                \
    /* Tools, Sound Input: the choice of the sound-to-light input */                               \
    X(open_sound_input_dialog, void, (), "sound input")                                             \
    /* Tools, Select MIDI Device: the MIDI input port */                                           \
    X(open_midi_device_dialog, void, (), "midi devices")                                            \
    /* the file manager as a chooser for the window; the help window on a topic */                 \
    X(open_file_chooser, int, (int window, const char* folder, const char* filter, int flags), "file manager") \
    /* the FX wave the next file chooser shows as the current one (null none) */                  \
    X(set_file_chooser_current, void, (const FxWave* wave), "file manager")                         \
    X(open_help_topic, int, (const char* topic, int open_window), "help window")                    \
    /* 1 while the patch window copies heads within the patch */                                   \
    X(patch_copy_check, int, (), "patch window")                                                    \
    /* the row of the cue stack window's step with that cue id; 0 when there is none */            \
    X(find_cue_stack_row, int, (float cue_id, uint32_t* row, int exact), "cue stack window")    \
    /* the CUE STACK window shows stack n (the PLAYBACK window's VIEW CUE STACK) */               \
    X(show_stack_in_cue_stack_window, int, (int window, uint32_t n), "cue stack window")          \
    /* the CUE window locked to a cue, from step of stack (0: none); 1 when it shows the cue */    \
    X(show_cue_in_cue_window, int, (uint16_t cue, uint16_t stack, uint16_t step, int times_view), "cue window") \
    /* the 3D visualiser shown (its own window, or console window 36 in the one-window layouts) */ \
    X(show_visualiser, void, (), "main window")                                                     \
    /* the visualiser closed: the engine stops feeding it */                                       \
    X(visualiser_closed, void, (), "main window")                                                   \
    /* Visualiser menu: Use old renderer, Reset Vis position */                                     \
    X(show_old_visualiser, void, (), "main window")                                                 \
    X(reset_visualiser_position, void, (), "main window")                                           \
    X(visualiser_shown, bool, (), "main window")                                                    \
    /* the Ostrel panels make room: the visualiser's window and its console box close */           \
    X(close_visualiser, void, (), "main window")                                                    \
    /* the PATCH window's visualiser button: opened as the main window's ShowVis opens it */       \
    X(open_visualiser, void, (), "main window")                                                     \
    /* Tools, VZF Converter: a movie file chosen, then its conversion for the pixel mapper */      \
    X(open_vzf_converter, void, (), "media player")                                                 \
    /* File, Print Window: the window's contents as a table, headed by the show's base name */     \
    X(open_window_report, void, (int window), "reports")                                            \
    /* File, Print Paperwork: the report dialog on the visualiser's live room */                   \
    X(open_paperwork, void, (), "reports")                                                         \
    /* the curve editor stores a curve: the show's curve record made from what was drawn */       \
    X(fill_curve_from_editor, void, (curve_t& curve, const CurveEditorContents& editor), "reports")  \
    /* the name and colour state of cell `item` of an EXECUTE page, for the wing page panel; 0 when empty */ \
    X(execute_item_cell, int, (uint16_t page, uint32_t item, char* name, size_t name_size, int* state), "execute window") \
    /* the progress overlay and box of the head library job just started */                         \

struct WindowHooks {
#define CORVANE_WINDOW_HOOK_MEMBER(name, result, params, owner) result(*name) params = nullptr;
    CORVANE_WINDOW_HOOKS(CORVANE_WINDOW_HOOK_MEMBER)
#undef CORVANE_WINDOW_HOOK_MEMBER
};

WindowHooks& window_hooks();
void reset_window_hooks();
// The members still empty, by name (the program's wiring test checks them).
void list_unconnected_window_hooks(std::vector<std::string>& out);

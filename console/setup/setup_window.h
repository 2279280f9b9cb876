#pragma once
// The SETUP window (console window 4): the system options, wings, DMX universes, media servers,
// status, monitors and users in seven views, drawn by the core through the window record's
// callbacks, and the conversation that saves, loads and changes shows and settings.
#include <cstddef>
#include <cstdint>

struct WindowCell;

inline constexpr int setup_window_id = 4;

enum SetupView : uint16_t {
    setup_view_settings = 0, setup_view_wings = 1, setup_view_dmx = 2, setup_view_media = 3,
    setup_view_status = 4, setup_view_monitors = 5, setup_view_users = 6,
};
inline constexpr int setup_view_count = 7;
inline constexpr int setup_tab_count = 12;

struct SetupWindowState {
    uint16_t current_view = 0;
    uint16_t last_system_view = 1;   // the view VIEW / SYSTEM returns to
    uint16_t current_tab = 0;        // shared by the Settings and the Status view
    uint16_t step = 0;               // the pending conversation step, 0 = none
    uint32_t step_stamp = 0;         // engine tick the step was armed at, for the cancel rule
    uint16_t login_user = 0;         // the user between the user choice and the password
    uint16_t remote_address_mode = 0;  // lights VIEW WINGS' PROG / REM ADDR
    uint16_t watchdog_off = 0;
    uint16_t load_with_settings = 0;
    uint32_t status_load_flags = 0;  // the settings groups a load takes from the show file
    uint32_t zone_mask = 0;          // the zones a zone action works on, bit z = zone z + 1
    char pending_show_path[160] = {};
};
extern SetupWindowState setup_state;

// One tab of the Settings or Status view: rows [first, end) (the Settings rows come from the
// sections of the option table).
struct SetupTab {
    const char* name;
    uint16_t first, end;
    uint32_t style;
};
extern const SetupTab setup_settings_tabs[setup_tab_count];
struct SetupRows {
    uint16_t first, end;
};
// The option rows a Settings tab shows.
SetupRows setup_settings_tab_rows(int tab);
extern const SetupTab setup_status_tabs[setup_tab_count];

// Fills window id's record as SETUP (title, views, callbacks) and starts it in the Settings view. 1.
int init_setup_window(int id);
int setup_set_view(int id, uint16_t view);
// Item count, columns, headers, encoder values and title of the current view; before a redraw.
int setup_draw_title(int id);
int setup_help_topic(int id, char* topic);
// 1 while the shown view holds values that change by themselves (input statistics, live status).
int setup_needs_refresh();
// "Console mode (advanced settings)" is "Simple".
bool setup_simple_mode();
// The option row the Settings view shows at window row `row` of the current tab.
int setup_option_row(uint32_t row);

// Soft buttons 200-219 and encoders 400-419 of the current view.
int setup_soft_buttons(int id);
int setup_encoder_legend(int id, int encoder);
// Encoder 405 scrolls the window by the rows it turned since the last call; returns 1.
int setup_scroll_by_encoder(int id, int encoder);

// The window procedure: answers, cancels, views, tabs and button presses.
int setup_window_proc(int id, int message, uint16_t code, int parameter);
// 1 when handled or ignored, 0 when refused.
int handle_setup_button(int id, int button);
// Starts the action of code 0x40000-0x40048 on window id. 1.
int execute_setup_action(int id, uint32_t code, int a, int b);
// The main window's menus: opens SETUP and runs the action there.
int run_setup_action(uint32_t code, int a, int b);

// Carries the pending conversation step on with the command-line text as the answer.
int run_setup_step(int id, int key_flags);
int continue_setup_step();

// The conversation's answer is a yes: "Y" in either case.
bool setup_answered_yes();
// Whatever was typed, as a name that stays inside its folder.
void setup_safe_name(char* out, size_t size, const char* typed);
// "<show folder>/<name>.<ext>" in a 160-byte path.
void setup_show_folder_file(char* path, const char* name, const char* ext);
// A step answered with a typed name: the step ends and the keyboard closes; false when nothing was
// typed, else path (160 bytes) is the show folder's file of that name with the extension.
bool setup_typed_show_file(char* path, const char* ext);

// Loads a show file into the emptied show; on failure the console goes on with an empty show
// under a fresh backup name. 1 when it loaded. A show loaded from the removable drive keeps the
// current show path (keep_show_name), so that no later save writes to the drive.
int setup_load_show(const char* path, bool keep_show_name = false);

// The status options a load with the console settings may take ("Select status options, then
// press DONE", all but the network ones ticked); its DONE answers the armed step.
int choose_status_options(int id);
// The import options dialog ("Select import options, then press DONE") over the setup window,
// starting from Patch, Palettes, FX library, Cues, Cue Stacks, Playbacks, Grids, Vis, Merge
// Palettes and All heads.
int choose_import_options();

// The start-up welcome choice of the demo start mode, and its answer (conversation step 55).
int open_welcome_choice();
int welcome_choice_answered();
// The hidden show-outcome choice (SHIFT + ALT and key 31 on the PC keyboard), conversation step
// 44, and its answer: a number above 5 says "Done action", the five choices only clear the line.
inline constexpr uint16_t setup_step_show_outcome = 44;
int open_show_outcome_choice();
int show_outcome_chosen(int choice);
int show_outcome_answered();
// While the heads library is being expanded: "Please wait for the heads to expand." on window id
// and 1, so that an action needing the library stops; else 0.
int wait_for_head_expansion(int id);
// Loads the media-server demo show and opens the MEDIA window.
int load_media_demo_show();
// What runs once the media server's demo show is queued (the main window opens the player's output).
void set_demo_loaded_hook(void (*hook)());

// Applies the wing entries of a loaded settings record to the wing panels and the engine: types,
// fader modes, wing IDs and DMX inputs. The detected-hardware bits stay as the panels set them.
void apply_wing_entries();

// The first remote panel ID of wing 0-7 as SETUP's Wings view sets it; 0 when none is set.
uint32_t wing_remote_start_id(int wing);

// Back to the state after start (tests and a program restart).
void reset_setup_window_state();

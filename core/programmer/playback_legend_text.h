#pragma once
// What a playback shows on its soft button and keys: its title, master kind, stack name, step
// progress and the current, next and following steps, built from the playback state and its
// loaded stack. GUI thread.
#include <cstdint>

struct CueStack;
struct CueStep;

struct playback_legend {
    uint16_t run_state;   // 0 none; 1 running its step's time; 2 halted after its start; 3 halted before; 4 waiting
    uint16_t legend_flags;   // 0x4 the fader must move up to pick up, 0x8 down
    uint16_t fader_value;
    float progress;   // per cent of the current step's time
    int32_t remaining_ms;
    float wait_seconds;
    char title[20];
    char master_text[20];
    char status_text[20];
    char name[20];
    char step_text[20];
    char next_text[20];
    char after_text[20];
    uint16_t legend_mode;   // 1 active, 2 loaded, 5 held; 0x400 selected
    uint16_t selected;
    uint16_t go_lamp, pause_lamp, flash_lamp;
    uint32_t colour;
};

struct StepProgress {
    bool started = false, chase = false, faded = false;
    float progress = 0;
    int32_t remaining_ms = -1;
};
StepProgress step_progress(uint16_t p, const CueStack* stack, uint16_t step);
// The step after st: its next link (its previous one for a chase step running backwards).
uint16_t following_step(const CueStack* s, const CueStep& st);

// 1 when filled (p 0-201).
int build_playback_legend(uint16_t p, playback_legend& out);

struct PlaybackButtonLines {
    char title[44];
    char name[20];
    char step[28];
    char status[20];
    char next[28];
    uint16_t legend_mode, selected, go_lamp, pause_lamp, flash_lamp;
    uint32_t colour;
    uint16_t fader_value;
};
int playback_soft_button_texts(uint16_t p, PlaybackButtonLines& out);

// The key colour of a playback: under "Playback col tags" "Default" a loaded master, LTP or manual
// crossfade stack has its kind's colour; otherwise, and on an empty playback, the default colour.
uint32_t playback_colour_tag(uint16_t p);

// The playback's soft button (playbacks below soft_button_playbacks, and the playbacks of a split
// wing while a panel module is fitted), key lamps and key colours, and wing legend.
void update_playback_legend(uint16_t p);
void update_all_playback_legends();
// Every base-task pass: the main playbacks still showing another page than their group's, and the
// first playbacks of the half-wings once the page banner's time is up.
void refresh_changed_page_legends();
// Full refreshes wait for the next base-task pass.
void mark_playbacks_dirty_now();
void refresh_dirty_legends();
// The page soft buttons: on the compact console the main playbacks' page (600) and the first wing
// half's (601), and with a panel module the two halves of the first split wing (602, 603).
void update_page_soft_buttons();

// The compact console's twelve exec keys: each lamp says whether the item of the key's bank and
// page exists (or is active, selected or has a stack there).
void update_exec_key_lamps();

extern uint16_t soft_button_playbacks;
// Set while the legends show the stacks of the groups' current pages rather than the loaded ones,
// and while legend updates are held off.
extern bool show_current_page_stacks;
extern bool legend_updates_blocked;

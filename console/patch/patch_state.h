#pragma once
// The PATCH window's own state (window 3): its views, its list filters, the pending dialog it
// waits on and the channel or head it tests. One window of this type exists.
#include <cstdint>

inline constexpr int patch_window_id = 3;

enum PatchView : uint16_t { patch_view_channels = 0, patch_view_heads = 1, patch_view_dmx = 2, patch_view_vis = 3 };

// What the window's next Enter answers (the dialog it opened).
enum PatchPending : uint32_t {
    pending_none = 0,
    pending_export_name = 1,      // the export file's name
    pending_import_confirm = 2,   // "Import may overwrite existing patched chans. Is this ok?"
    pending_import_file = 3,      // the import file chooser's answer
    pending_head_file = 4,        // the head-file chooser's answer
    pending_choose_head = 5,      // edit confirmation, then the chooser
    pending_generic_dimmer = 6,   // the library's generic dimmer becomes the chosen type
    pending_rechoose_head = 12,   // the cursor head's type becomes the chosen one
    pending_edit_head = 13,       // as 12, then the HEAD EDITOR opens on it
    pending_renumber = 7,         // how the head numbers are renumbered
    pending_auto_groups = 8,      // which automatic groups are made
    pending_patch_text = 9,       // the typed patch text ("5@2-1")
    pending_sort = 10,            // the order of the Heads and DMX views
    pending_morph = 11,           // morph confirmed: each REC item morphs its head
    pending_clone_confirm = 20,   // "Clone heads (make a copy of the heads)"
    pending_test_show = 22,       // CREATE TEST SHOW: whether the show may go
    pending_test_show_erase = 23, // "Erase current show from memory?" answered
    pending_clone_parts = 25,     // what the clones take along: palettes, cues
    pending_patch_or_level = 14,  // "@" typed without a pending dialog
    pending_import_type = 26,     // "Patch only" or "Patch + Cues" of a USITT ASCII file
    pending_arrange = 27,         // how AUTO ARRANGE lays the head items out
    pending_add_vdim = 28,        // confirmed: each REC item gives its head a virtual dimmer
    pending_head_kind_confirm = 29,   // CHOOSE DIM/MEDIA: edit confirmation, then the kinds
    pending_head_kind = 30,       // which kind of head type is chosen
    pending_first_patch = 31,     // "Auto insert heads into visualiser?"
    pending_stelmar = 35,         // the library's Stelmar media server type
    pending_fit_object = 32,      // the object FIT TO OBJECT hangs the items on
    pending_vis_source = 33,      // what the visualiser shows
    pending_insert_object = 34,   // the type of the object INSERT makes
    pending_hang_type = 36,       // the hang type FIT TO OBJECT gives the heads
    pending_remove_vdim = 39,     // confirmed: each REM item takes its head's virtual dimmer away
    pending_theatre_repatch = 24, // "Repatch existing head with this head no?"
    pending_one_number = 37,      // "Multi element head.  Patch using one head number per head?"
    pending_auto_palettes = 40,   // the automatic palettes of new heads chosen
    pending_vis_patch = 38,       // what the visualiser link does with the patch and selection
};

struct PatchWindowState {
    uint32_t row_cache_position = 0;   // index into head_start_order of the last row found
    uint32_t row_cache_row = 0;
    bool selected_only = false;        // Heads and DMX views list only selected heads
    uint16_t personality_filter = 0;   // Heads view: only heads of this type id; 0 all
    bool test_show_pending = false;
    bool insert_after_choose = false;
    bool head_numbers_changed = false;   // the patch indexes are rebuilt after the command
    bool import_text = false;            // the import reads a USITT ASCII file, else a heads CSV
    uint16_t clone_mode = 0;             // COPY in the head views: 0 copy heads, 1 copy programming, 2 clone
    uint32_t clone_parts = 3;            // the clone choice's bits: 1 "Palettes", 2 "Cues", 4 "Split FX"
    uint32_t auto_palette_bits = 0;      // the auto-palette choice's bits, as the setting holds them
    char import_path[400] = {};
    char chosen_file[160] = {};          // the chosen head type's file in the heads folder
    uint32_t pending = pending_none;
    char saved_command_line[200] = {};
    uint16_t vis_filter = 0;             // Vis view: 0 selected heads, 1 every head item, 2 objects
    uint32_t hang_type = 0;              // the hang type (mount code) FIT TO OBJECT uses
    bool move_attached = true;           // moving an object carries what hangs on it
    uint32_t scroll_to_item = 0;         // a layout item id the Vis view brings into view
};

// Values of the window that other parts of the console read too.
struct PatchWindowShared {
    bool universe_filter = false;   // Heads and DMX views list one universe
    uint16_t filter_universe = 0;   // 0-based; also the Channels view cursor's universe
};

extern PatchWindowState patch_state;
extern PatchWindowShared patch_shared;

// Back to the start-up state (a new show, tests).
void reset_patch_window_state();

// Simple console mode (the setup option "Console mode (advanced settings)" at "Simple"): the
// window keeps to the Heads view, whose columns 8-13 place the heads' visualiser items.
bool patch_simple_mode();

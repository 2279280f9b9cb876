#pragma once
// What the palette windows share: COLOUR (9), POSITION (10), BEAM (8) and the palettes view of
// INTENSITY (7). Each lists the 1024 palettes of one kind (item n is the kind's table slot n,
// shown and numbered n + 1) and drives the selected heads' attributes of that kind with the
// encoders.
//
// A window installs the item callbacks below in its record (install_palette_item_callbacks, or
// only the ones it needs); each callback finds its kind from the window id, so one set serves all
// four windows. Outside the window's palettes view the operations refuse (result 0). The encoder
// helpers take the attribute the window mapped its encoder to, so each window keeps its own
// encoder tables and pages. GUI thread only.
#include <cstddef>
#include <cstdint>

struct ChannelSlot;
struct ConsoleWindowCallbacks;
struct Palette;
struct WindowCell;

inline constexpr int beam_window_id = 8;
inline constexpr int colour_window_id = 9;
inline constexpr int position_window_id = 10;

struct PaletteKind {
    int type;                // 1 intensity, 2 position, 3 colour, 4 beam (the id's type bits)
    int window;              // its console window
    const char* label;       // the item label: "I%i", "P%i", "C%i", "B%i"
    const char* word;        // in messages: "INT", "POS", "COL", "BEAM"
    uint32_t key;            // the window's console key (0: none)
    uint64_t mask;           // the kind's attributes
    uint16_t palettes_view;  // the window view that lists the palettes
};
inline constexpr uint32_t palette_window_items = 1024;
inline constexpr uint64_t all_attributes = ~uint64_t(0);

// The kind of a window 7-10; null for any other window.
const PaletteKind* palette_kind_of_window(int id);
// The palette id (without the reference bit) of a window item: type << 12 | item + 1, the
// programmer's numbering (its tables hold number n in slot n - 1, so item n is slot n).
uint16_t palette_item_id(const PaletteKind& kind, uint32_t item);
// The palette of an item; null when the slot is empty or the item is beyond the table.
Palette* palette_of_item(const PaletteKind& kind, uint32_t item);
// Whether the window shows its palettes view now.
bool palette_view_shown(int id);

// Per window: the current head (first channel of the first selected, not excluded head; COLOUR
// wants one whose type has Cyan), kept as its channel number; the first visible item the soft
// buttons were last labelled from; the encoder page; the last select press (double press).
struct PaletteWindowState {
    uint32_t current_head = 0;
    uint32_t labelled_first_item = 0;
    uint16_t encoder_page = 0;
    uint32_t last_select_item = 0xffffffff;
    uint32_t last_select_tick = 0;
};
PaletteWindowState& palette_window_state(int id);
// Recomputes the current head (every title redraw).
void refresh_palette_current_head(int id, bool needs_cyan);
// The current head, dropped when its channel is no longer a patched head's first channel.
ChannelSlot* palette_current_head(int id);

// The item callbacks.
void palette_cell_text(int id, uint32_t item, WindowCell* cell);
int palette_record_item(int id, uint32_t item);
int palette_set_item(int id, uint32_t item);
int palette_remove_item(int id, uint32_t item);
// INC works on the cursor's palette, whichever item was chosen.
int palette_include_item(int id, uint32_t item);
int palette_select_item(int id, uint32_t item);
int palette_move_item(int id, uint32_t destination, uint32_t source);
int palette_copy_item(int id, uint32_t destination, uint32_t source);
// itemText, recordItem, setItem, removeItem, includeItem, selectItem, moveItem and copyItem.
void install_palette_item_callbacks(ConsoleWindowCallbacks& callbacks);
// Item callbacks of a window whose boxes take no item operation: nothing done, 0.
int window_callback_false(int id, uint32_t item);
int window_callback_false(int id, uint32_t destination, uint32_t source);
// The start of a palette window's init: type name, the palettes list with its column titles and
// item callbacks, fresh window state. The window then sets its own callbacks; null without a record.
ConsoleWindowCallbacks* start_palette_window(int id, const char* type_name);

// Applies palette item n by reference to the selected heads with the typed times; 0 when the
// palette is missing.
int apply_palette_item(int id, uint32_t item);
// Soft buttons 206 up: the items from the first visible one (when the panel has more than six
// soft buttons). item_text fills a cell for an item (null: the palette cells).
void label_palette_item_buttons(int id, void (*item_text)(int id, uint32_t item, WindowCell* cell) = nullptr);
// The first visible item of button 206 + k; -1 for a button that is not one of them.
int64_t palette_button_item(int id, int button);
// 1 when the button is one of those; the palette is applied.
int press_palette_item_button(int id, int button);
// The soft buttons need relabelling when the first visible item moved since the last labelling.
bool palette_first_item_moved(int id);
// Enter: with a pending command a typed number picks item n - 1 and the command runs; without one
// the typed number moves the cursor and the cursor item is selected. typed_item (null: number - 1)
// turns the typed text into an item, or returns -1.
int palette_enter_key(int id, int parameter, int (*typed_item)(int id, const char* text));
// What every palette window's proc answers alike: focus relabels (relabel) and ends an open edit;
// Enter runs palette_enter_key and relabels; a moved cursor relabels when the first item moved.
// true when the message was one of these.
bool palette_window_shared_message(int id, int message, uint16_t code, int parameter, void (*relabel)(int id),
                                   int (*typed_item)(int id, const char* text));
// The attributes an include takes: the programmer attribute filter's while it is on, else all.
uint64_t programmer_filter_mask();
// The message an item operation leaves for the command line (also shown after a plain Enter).
void set_palette_operation_message(const char* text);
// VIEW PALETTE: the cursor's palette in the PALETTE VIEW window.
void show_cursor_palette_in_view(int id);
// The column titles of the palettes list.
void set_palette_column_titles(int id);
// A change of view: the view switched, title and cells redrawn in full, the column titles set.
void switch_palette_window_view(int id, uint16_t view);
// The window title: text and the selection in brackets.
void set_palette_window_title(int id, const char* text);
// The item buttons and the common encoder legends written by a window's relabel.
void label_window_button(int id, int button, const char* line1, const char* line2, int style);

// The attribute the head type gives an encoder entry (palette_no_encoder for none).
inline constexpr uint32_t palette_no_encoder = 255;
uint32_t head_encoder_attribute(const ChannelSlot* head, uint32_t entry);
// Encoder button ids and count.
inline constexpr int first_encoder_button = 400;
int palette_encoder_count();
// The common legend of encoder button id (400-419) for an attribute; written only while the
// window owns the encoder.
void palette_encoder_legend(int id, int encoder, uint32_t attribute);
// Sets the encoder order of the panel layout, attaches the encoders to the window and blanks
// them (before the legends).
void attach_palette_encoders(int id);
// The common turn: REMOVE, SET or MOVE held take the attribute out of the programmer, make it
// active or hard; else the selected heads' attribute moves by the steps. invert: colour
// attributes of RGB heads count the other way.
int palette_encoder_turn(int id, uint32_t attribute, int32_t steps, bool invert);
// The common press (centre: back to the default) and the typed SET on an encoder.
int palette_encoder_press(int id, uint32_t attribute, bool centre);
// REMOVE, SET or MOVE held (the INTENSITY window): the attribute leaves the programmer, becomes
// active or is made hard values for the selected heads; true when one of them was held.
bool held_key_action(uint32_t attribute);
// The typed times of a palette or attribute change on the command line.
struct ProgrammerTimes;
ProgrammerTimes typed_palette_times();

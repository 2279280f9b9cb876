/*
 * Fills panel_item_table with the keys, faders, encoders and frames of one panel mode.
 * build_panel_items empties the table, takes a Frame from the current panel size and window-area
 * metrics, and hands it to the builder of the mode, so those metrics have to be set before the
 * call. The builders work downwards and sideways in pixels with shared helpers, several of which
 * return the height or width they used so that the next block can follow. Table order matters, as
 * the pointer search takes the first item that matches. The item numbers are those that
 * panel_input sends to the console.
 */
#include "console/shell/panel_layouts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "console/shell/halvard_playback_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/windows/panel_layout.h"

namespace {

constexpr int skip = -1;   // an empty cell of a grid

// Entries may leave out short_text; grid then uses text at any size.
struct Key {
    int number;
    const char* text;
    const char* short_text = nullptr;   // the legend on small keys, when it differs
};

// The panel and its window area as the mode's layout sees them.
struct Frame {
    // W and H are the whole panel, L and T the window area's top left corner, AW and AH its size,
    // R the height of its button row and Q that of one encoder row. The initialiser in
    // current_frame relies on this order.
    int W, H, L, T, AW, AH, R, Q;
    int right() const { return L + AW; }
    int bottom() const { return T + AH; }
};

Frame current_frame() {
    const PanelMetrics& m = panel_metrics;
    return {panel_state.width, panel_state.height, m.origin_x,         m.origin_y,
            m.panel_width,     m.panel_height,     m.button_row_height, m.encoder_height};
}

// Window, page and head-selection keys are buttons; the rest are lamp keys.
uint16_t key_kind(int number) {
    // The kind decides about lamps as well: repaint_panel_key looks for PANEL_KEY only, so a
    // number moved into this list no longer repaints when its lamp changes.
    const bool button = (number >= 73 && number <= 78) || (number >= 83 && number <= 88) ||
                        (number >= 99 && number <= 114) || number == 135 || number == 136 || number == 65 ||
                        number == 66 || number == 69 || number == 70 || number == 71 || number == 72 ||
                        number == 34 || number == 36 || (number >= 157 && number <= 166) || number >= 301;
    return button ? PANEL_BUTTON : PANEL_KEY;
}

// The result of add_panel_item is dropped, so items beyond its limit of 299 are left out silently.
// Positions and sizes end up in uint16_t, which means a layout must not produce negative ones.
void add(uint16_t kind, int number, int x, int y, int w, int h, const char* text = "", uint16_t style = 0) {
    add_panel_item(kind, uint16_t(number), style, x, y, w, h, text);
}

void add_key(int number, int x, int y, int w, int h, const char* text, uint16_t style = 0) {
    add(key_kind(number), number, x, y, w, h, text, style);
}

// Keys row by row, columns wide, each w by h, stepping w + gap and h + gap.
void grid(std::initializer_list<Key> keys, int columns, int x, int y, int w, int h, int gap, bool short_legends = false,
          uint16_t style = 0) {
    int i = 0;
    for (const Key& k : keys) {
        // With seven columns the tenth key, i = 9, lands in column 2 of row 1.
        const int col = i % columns, row = i / columns;
        ++i;
        // The index has already moved on, so a skipped entry leaves its cell empty instead of
        // closing the gap.
        if (k.number == skip) continue;
        const char* text = short_legends && k.short_text ? k.short_text : k.text;
        add_key(k.number, x + col * (w + gap), y + row * (h + gap), w, h, text, style);
    }
}
// Counts the gap after the last row too, so the next block can start right at the returned height:
// three rows of 32 with gap 2 give 102.
int grid_height(int rows, int h, int gap) { return rows * (h + gap); }

// The keypad in four columns, ENTER twice as wide; its height.
int keypad(int x, int y, int w, int h, int gap) {
    // Eighteen keys fill four rows and the first two cells of the fifth, which leaves the last two
    // cells free for ENTER.
    grid({{115, "THRU"}, {116, "/"}, {117, "*"}, {118, "-"}, {119, "7"}, {120, "8"}, {121, "9"}, {122, "+"},
          {123, "4"}, {124, "5"}, {125, "6"}, {126, "FULL"}, {127, "1"}, {128, "2"}, {129, "3"}, {130, "@"},
          {131, "0"}, {132, "."}},
         4, x, y, w, h, gap);
    // Spans two cells and the gap between them: with w = 65 and gap 1 it is 131 wide and starts at
    // x + 132, flush with the fourth column.
    add_key(134, x + 2 * (w + gap), y + 4 * (h + gap), 2 * w + gap, h, "ENTER");
    return grid_height(5, h, gap);
}

// The two rows of programming keys, seven wide.
void programming_keys(int x, int y, int w, int h, int gap) {
    // The legends shrink with the key width: at 28 all four are short, at 30 only "blind" is
    // written out, from 32 on all are.
    const char* clear = w >= 32 ? "clear" : "clr";
    const char* move = w >= 32 ? "move" : "mve";
    const char* copy = w >= 32 ? "copy" : "cpy";
    const char* blind = w >= 30 ? "blind" : "blnd";
    grid({{49, "rel"}, {51, "sel"}, {53, clear}, {55, "undo"}, {57, "rem"}, {59, move}, {61, copy},
          {50, "shift"}, {52, blind}, {54, "<--"}, {56, "set"}, {58, "inc"}, {60, "upd"}, {62, "rec"}},
         7, x, y, w, h, gap);
}

void encoder(int number, int x, int y, int size_w, int size_h, uint16_t style, bool letter) {
    static const char* const letters[8] = {"A", "B", "C", "D", "E", "F", "Y", "X"};
    // With letter set the number indexes an array of eight, so only encoders 0 to 7 may ask for
    // one. Note that 6 is Y and 7 is X.
    add(PANEL_ENCODER, number, x, y, size_w, size_h, letter ? letters[number] : "", style);
}

// The top of the encoder beside the window area's encoder row (0 to 3), centred on the row.
int encoder_row_y(const Frame& f, int row, int size) { return f.T + f.R + row * f.Q + (f.Q - size) / 2; }

// One dial encoder beside each of the window area's four encoder rows, in both margins.
void margin_encoders(const Frame& f, int size) {
    for (int k = 0; k < 8; ++k) {
        const int row = k % 4;
        const int y = encoder_row_y(f, row, size);
        // The left encoders are centred in the margin and never start left of 0: a margin of 60
        // with size 40 gives x = 10, a margin of 20 with size 20 gives 0. The right ones keep 2
        // pixels from the window area.
        const int x = k < 4 ? std::max(0, (f.L - size) / 2) : f.right() + 2;
        encoder(k, x, y, size, size, panel_style_dial, true);
    }
}

void mode_buttons(const Frame& f, int mode) {
    const char* touch = mode == 2 ? "Touc2" : mode == 15 ? "ToucR" : "Touch";
    // Four buttons of 40 and 2 pixels of edge make 162. Mode 1 uses 184 to line up with the key
    // block of build_compact and to stay clear of its encoders at the right edge.
    const int x = f.W - (mode == 1 ? 184 : 162);
    // The numbers select a case in panel_release and are not the modes themselves: number 4 leads
    // to mode 8.
    add(PANEL_MODE_BUTTON, 0, x, 2, 40, 20, "Norm");
    add(PANEL_MODE_BUTTON, 1, x + 40, 2, 40, 20, touch);
    add(PANEL_MODE_BUTTON, 4, x + 80, 2, 40, 20, "Simple");
    add(PANEL_MODE_BUTTON, 3, x + 120, 2, 40, 20, "Pellam");
}

void page_buttons(int x, int y, int size, bool short_legends) {
    grid({{72, "next page", "nxt"}, {71, "prev page", "prv"}, {36, "DBO", "dbo"}, {34, "add swap", "a/s"}}, 1, x, y, size,
         size, 2, short_legends);
}

// Where the keys of a playback column stand.
struct Column {
    // key is the side of the square keys, and the y values are the rows. playback_columns,
    // crossfade and masters read the same Column, which keeps their rows level with each other.
    int key, fader_w, fader_h;
    uint16_t fader_style;
    int s_y, go_y, pause_y, fader_y, flash_y;
    bool keys_beside;   // go and pause right of the fader's upper part
};

void playback_columns(const Frame& f, const Column& wanted) {
    Column c = wanted;
    // A narrow window area narrows the columns rather than letting them run into each other.
    const int pitch = f.AW / 10;
    // With AW = 400 the pitch is 40, and 23 + 23 + 4 = 50 does not fit; the fader becomes 40 / 2 -
    // 2 = 18 and the key 40 - 18 - 4 = 18. The change stays in the local copy, so the crossfade
    // and masters keep their wanted size.
    if (c.keys_beside && c.fader_w + c.key + 4 > pitch) {
        c.fader_w = std::max(8, pitch / 2 - 2);
        c.key = std::max(8, pitch - c.fader_w - 4);
    }
    const int width = c.keys_beside ? c.fader_w + 2 + c.key : std::max(c.fader_w, c.key);
    for (int k = 0; k < 10; ++k) {
        // Multiplying before dividing keeps the rounding from adding up: for AW = 805 the last
        // column starts at 724, where nine pitches of 80 would give 720. The second term centres
        // the column in its tenth.
        const int x = f.L + f.AW * k / 10 + (f.AW / 10 - width) / 2;
        const int key_x = c.keys_beside ? x : x + (width - c.key) / 2;
        const int fader_x = c.keys_beside ? x : x + (width - c.fader_w) / 2;
        const int side = x + c.fader_w + 2;
        add(PANEL_FADER, k, fader_x, c.fader_y, c.fader_w, c.fader_h, "", c.fader_style);
        // Each column takes its numbers from four runs: S from 39, GO from 20, pause from 10 and
        // flash from 0, with k added. The fader has number k as well, in the separate numbering of
        // faders.
        add_key(39 + k, key_x, c.s_y, c.key, c.key, "S");
        add_key(20 + k, c.keys_beside ? side : key_x, c.go_y, c.key, c.key, ">");
        add_key(10 + k, c.keys_beside ? side : key_x, c.pause_y, c.key, c.key, "||");
        add_key(k, key_x, c.flash_y, c.key, c.key, "");
    }
}

// The crossfade section at x, the rows as the playback columns have them; its width. Stacked, the
// ">>" and "<<" keys stand above the section instead of beside GO and pause.
int crossfade(int x, const Column& c, bool stacked = false) {
    // One key column when stacked, two otherwise: with fader and keys 23 wide that is 48 or 73.
    // The label above spans the same width.
    const int width = c.fader_w + (stacked ? 1 : 2) * (c.key + 2);
    add(PANEL_LABEL, 0, x, c.s_y, width, c.key, "XFADE");
    add(PANEL_FADER, 12, x, c.fader_y, c.fader_w, c.fader_h, "", c.fader_style);
    const int keys_x = x + c.fader_w + 2;
    const int go_y = c.keys_beside ? c.fader_y : c.go_y;
    const int pause_y = c.keys_beside ? c.fader_y + c.key + 2 : c.pause_y;
    add_key(31, keys_x, go_y, c.key, c.key, ">");
    add_key(30, keys_x, pause_y, c.key, c.key, "||");
    if (stacked) {
        // Takes two key rows above s_y, 50 pixels with keys of 23, so the space to the right of
        // the window area must be free there.
        add_key(37, keys_x, c.s_y - 2 * (c.key + 2), c.key, c.key, ">>");
        add_key(35, keys_x, c.s_y - (c.key + 2), c.key, c.key, "<<");
    } else {
        add_key(37, keys_x + c.key + 2, go_y, c.key, c.key, ">>");
        add_key(35, keys_x + c.key + 2, pause_y, c.key, c.key, "<<");
    }
    add_key(38, x, c.flash_y, c.key, c.key, ">");
    return width;
}

// Sub and grand master at x, 4 pixels taller than the playback faders; their width.
int masters(int x, const Column& c, int taller) {
    // The wider of fader and key plus 6; the function returns two of these, so a block placed
    // after it is already 6 pixels clear.
    const int pitch = std::max(c.fader_w, c.key) + 6;
    const struct {
        int fader, button;
        const char* label;
    } ms[2] = {{11, 33, "SUB"}, {10, 32, "GRAND"}};
    for (int i = 0; i < 2; ++i) {
        const int mx = x + i * pitch;
        // The label is shortened by the amount the fader is raised. With key 23 and taller 4 it
        // ends at s_y + 18, and the fader of a layout with keys beside starts at s_y + 21.
        add(PANEL_LABEL, 0, mx - 2, c.s_y, pitch - 2, c.key - taller - 1, ms[i].label);
        // Raised by taller and lengthened by as much, so its bottom stays level with the playback
        // faders.
        add(PANEL_FADER, ms[i].fader, mx, c.fader_y - taller, c.fader_w, c.fader_h + taller, "", c.fader_style);
        add_key(ms[i].button, mx, c.flash_y, c.key, c.key, "");
    }
    return 2 * pitch;
}

// The playback rows of modes 0 and 10 by the height of the band below the window area.
Column scaled_column(const Frame& f, bool wide, int taller) {
    Column c;
    c.key = wide ? 32 : 23;
    c.fader_w = wide ? 32 : 23;
    c.fader_h = (wide ? 120 : 110) + taller;
    c.fader_style = f.L >= 21 ? panel_style_large : 0;
    c.s_y = f.bottom() + 3;
    c.flash_y = f.H - c.key - 2;
    // Below 260 pixels GO and pause move beside the fader. At exactly 260 the wide keys still
    // stack: the fader starts 105 below the window area, the flash key at 226, and 226 - 2 - 105
    // leaves 119 of the 120 pixels wanted.
    c.keys_beside = f.H - f.bottom() < 260;
    if (c.keys_beside) {
        c.fader_y = c.s_y + c.key + 2;
        c.go_y = c.fader_y;
        c.pause_y = c.fader_y + c.key + 2;
    } else {
        c.go_y = c.s_y + c.key + 2;
        c.pause_y = c.go_y + c.key + 2;
        c.fader_y = c.pause_y + c.key + 2;
    }
    // A low band shortens the faders rather than hiding the flash keys.
    c.fader_h = std::min(c.fader_h, c.flash_y - 2 - c.fader_y);
    return c;
}

// CTRL above SHIFT in both margins. The two sides have different numbers, but either key of a pair
// works the same latch in panel_release.
void ctrl_shift_corners(const Frame& f, int w, int h, const char* ctrl, const char* shift) {
    add_key(80, 0, f.T, w, h, ctrl);
    add_key(79, 0, f.T + h + 2, w, h, shift);
    add_key(81, f.right() + 2, f.T, w, h, ctrl);
    add_key(82, f.right() + 2, f.T + h + 2, w, h, shift);
}

int logo(int x, int y, int w, int h) {
    add(PANEL_LOGO, 0, x, y, w, h);
    // Returns the height only, without the y given, so callers add it to their running position.
    return h;
}

void build_full(const Frame& f) {
    // The encoders step with the panel height and end above the programming keys' frame; on a
    // low panel they shrink to keep their letters clear.
    const int frame_y = f.H - 289;
    // The first term grows from 100 at a height of 746 to 183 at 1080. The second keeps the last
    // encoder 4 pixels above the frame: four pitches, less the 17 a letter takes, have to fit
    // below T + 20. With H = 1080 and T = 100 it is (791 - 4 - 100 - 20 + 17) / 4 = 171, which
    // wins over 183.
    const int pitch = std::min(std::clamp(100 + (f.H - 746) * 83 / 334, 62, 183), (frame_y - 4 - f.T - 20 + 17) / 4);
    // Leaves 17 pixels between encoders for the 15 pixel letter of the next one. From a pitch of
    // 77 on the full size of 60 is reached.
    const int size = std::min(60, pitch - 17);
    for (int k = 0; k < 8; ++k) {
        const int x = k < 4 ? 10 : f.right() + 10;
        const int y = f.T + 20 + (k % 4) * pitch;
        static const char* const letters[8] = {"A", "B", "C", "D", "E", "F", "Y", "X"};
        add(PANEL_LABEL, 0, x + size / 2 - 8, y - 17, 15, 15, letters[k]);
        encoder(k, x, y, size, size, panel_style_dial, false);
    }
    // Only the sizes and keys_beside = false matter in this list; the five zero rows are filled in
    // below, since they depend on the frame.
    Column c{23, 23, 116, 0, 0, 0, 0, 0, 0, false};
    c.s_y = f.bottom() + 3;
    c.go_y = c.s_y + 27;
    c.pause_y = c.s_y + 50;
    c.fader_y = c.s_y + 73;
    c.flash_y = f.H - 27;
    playback_columns(f, c);

    // Grand and sub master in the left margin.
    const int fader_y = f.H - 29 - 116;
    add(PANEL_LABEL, 0, 2, fader_y - 68, 40, 15, "GRAND");
    add(PANEL_LABEL, 0, 42, fader_y - 68, 38, 15, "SUB");
    // Two rows of 23 with gap 2 take 50 pixels from fader_y - 52, so they end just above the
    // master faders.
    grid({{36, "dbo"}, {34, "a/s"}}, 1, 6, fader_y - 52, 28, 23, 2);
    grid({{72, "nxt"}, {71, "prv"}}, 1, 51, fader_y - 52, 28, 23, 2);
    add(PANEL_FADER, 10, 10, fader_y, 23, 116);
    add(PANEL_FADER, 11, 55, fader_y, 23, 116);
    add_key(32, 10, f.H - 27, 23, 23, "");
    add_key(33, 55, f.H - 27, 23, 23, "");

    // Stacked, so the section is only 48 wide and stays clear of the programming keys' frame at
    // right() + 55.
    crossfade(f.right() + 10, c, true);

    // The right part: logo, the window buttons and the head selection.
    const int rx = f.right() + 100;
    int y = f.T + logo(rx, f.T, 139, 81) + 4;
    grid({{111, "prog"}, {112, "out"}, {113, "setup"}, {114, "patch"}, {77, "media"}, {78, "exec"},
          {105, "page"}, {106, "cue stack"}, {107, "cue"}, {108, "play back"}, {109, "stack store"}, {110, "cue store"},
          {162, "vis"}, {163, "plot"}, {164, ""}, {76, "time line"}, {135, "macro"}, {136, "help"}},
         6, rx, y, 32, 32, 2);
    y += grid_height(3, 32, 2) + 2;
    grid({{70, "next head"}, {69, "prev head"}, {65, "locate"}, {64, "high light"}, {63, "fan"}, {68, "odd even"},
          {67, "single"}, {66, "all"}},
         4, rx, y, 48, 32, 2);

    // The programming keys in their frame, with a gap after the third column.
    const int fx = f.right() + 55, fy = frame_y;
    // The frame can come before its keys because find_panel_item skips frames. Its size is eight
    // cells of 30 plus 5 on each side, and two rows plus the same.
    add(PANEL_FRAME, 0, fx, fy, 250, 70);
    // The skipped cell in both rows is the gap after the third key, which is why the grid has
    // eight columns for seven keys a row.
    grid({{49, "rel"}, {51, "sel"}, {53, "clr"}, {skip, ""}, {55, "undo"}, {57, "rem"}, {59, "mve"}, {61, "cpy"},
          {50, "shift"}, {52, "blind"}, {54, "<--"}, {skip, ""}, {56, "set"}, {58, "inc"}, {60, "upd"}, {62, "rec"}},
         8, fx + 5, fy + 5, 30, 30, 0);
    grid({{99, "grp"}, {100, "int"}, {101, "fx"}, {102, "pos"}, {103, "col"}, {104, "bm"}, {73, "lay 1"}, {74, "lay 2"},
          {75, "lay 3"}, {80, "ctrl"}, {92, "^"}, {85, "clse"}, {89, "<"}, {90, "v"}, {91, ">"}},
         3, fx + 5, fy + 75, 30, 30, 0);
    // Starts at 5 + 4 * 30 = 125, under the first key after the gap, with the three-column block
    // to its left.
    keypad(fx + 125, fy + 75, 30, 30, 0);
}

void build_normal(const Frame& f, int mode) {
    const bool wide = f.L >= 21;
    const int encoder_size = f.L <= 20 ? 20 : 40;
    // What the right side has beyond a margin as wide as the left one. The key sizes of mode 0 are
    // derived from it.
    const int M = f.W - 2 * f.L - f.AW;
    const bool touch2 = mode == 10;

    margin_encoders(f, encoder_size);
    const Column c = scaled_column(f, wide, touch2 ? 4 : 0);
    // Uses the faders 4 pixels taller in mode 10 and the plain ones in mode 0, as scaled_column
    // was told above.
    playback_columns(f, c);
    // The page buttons stand at the left edge, clear of the first playback column and the bottom.
    const int first_column = f.L + (f.AW / 10 - (c.keys_beside ? c.fader_w + 2 + c.key : c.key)) / 2;
    const int page = std::min(wide ? 37 : 26, first_column - 2);
    // Level with the faders unless four buttons with their gaps would then run past the bottom
    // edge; in that case the block is moved up to fit.
    page_buttons(0, std::min<int>(c.fader_y, f.H - 4 * (page + 2)), page, f.L < 21);
    const int rx = f.right() + encoder_size + 4;   // the right part, beside the encoders
    const int top = std::max(f.T, 26);             // below the mode buttons

    if (touch2) {
        const int s = wide ? 30 : 20;
        ctrl_shift_corners(f, s, s, "CT", "SH");
        // Twelve rows and the logo share the height below the mode buttons.
        const int bw = wide ? 87 : 59, bh = std::min(wide ? 70 : 46, (f.H - top - 70) / 12 - 1);
        int y = top;
        // The large style does more than change the look: on release panel_release also clicks key
        // 84 for these nine keys.
        grid({{111, "PROG"}, {112, "OUT"}, {76, "TIME LINE"}, {99, "GROUP"}, {100, "INT"}, {101, "FX"}, {102, "POS"},
              {103, "COL"}, {104, "BEAM"}},
             3, rx, y, bw, bh, 1, false, panel_style_large);
        y += grid_height(3, bh, 1);
        // Chosen so that four columns are as wide as three of the keys above: 4 * (65 + 1) = 3 *
        // (87 + 1) = 264, and 4 * 45 = 3 * 60 = 180 when narrow.
        const int kw = wide ? 65 : 44, kh = bh;
        grid({{55, "UNDO"}, {57, "REMOVE"}, {59, "MOVE"}, {61, "COPY"}, {56, "SET"}, {58, "INC"}, {60, "UPDATE"},
              {62, "RECORD"}},
             4, rx, y, kw, kh, 1);
        y += grid_height(2, kh, 1);
        grid({{49, "REL"}, {51, "SEL"}, {53, "CLEAR"}, {50, "SHIFT"}, {52, "BLIND"}, {54, "<--"}}, 3, rx, y, bw, kh, 1);
        y += grid_height(2, kh, 1);
        y += logo(rx, y, 142, 68) + 1;
        keypad(rx, y, kw, kh, 1);
        mode_buttons(f, mode);
        // Mode 10 ends here with a keypad; the crossfade, the masters and the smaller window keys
        // below belong to mode 0 only.
        return;
    }

    const int h = f.AH < 620 ? 25 : (wide ? 37 : 20);
    ctrl_shift_corners(f, wide ? 37 : 20, h, wide ? "CTRL" : "CT", wide ? "SHFT" : "SH");
    // 2 * L + M is the same as W - AW, so frames are drawn once the space beside the window area
    // reaches 370 pixels.
    const bool framed = 2 * f.L + M >= 370;
    // Key width for the six-column block, K below for the seven-column one. Unframed, M up to 200
    // gives the fixed 30 and 28, and M = 250 gives 40 and 34; framed, M = 310 gives 46 and 40.
    const int u = !framed && M <= 200 ? 30 : !framed ? (M - 10) / 6 : (M - 30) / 6;
    const int K = !framed && M <= 200 ? 28 : !framed ? (M - 10) / 7 : (M - 30) / 7;
    // One pixel more for every ten the window area is above 600: a height of 700 gives keys 40
    // high.
    const int v = f.AH <= 600 ? 30 : (f.AH - 600) / 10 + 30;
    const bool s = u <= 31;
    int y = top;
    // Drawn only when the block starts at 43 or lower, otherwise the heading would run into the
    // mode buttons.
    if (y - 22 > 20) add(PANEL_LABEL, 0, rx, y - 17, 6 * u, 15, "WINDOWS");
    // Kept for the frame, which is added after both grids because its height is not known before.
    const int block_y = y;
    grid({{83, "min"}, {84, "max"}, {85, "close", "clse"}, {86, "next"}, {87, "ext"}, {88, "size"},
          {73, "lay 1"}, {74, "lay 2"}, {75, "lay 3"}, {76, "time line", u <= 23 ? "tl" : "time line"}, {77, "media", "med"},
          {78, "exec"}, {111, "prog"}, {112, "out"}, {113, "setup", "set up"}, {114, "patch", "ptch"}, {135, "macro", "mac"},
          {136, "help"}, {105, "page", "pge"}, {106, "cue stack", "cue stac"}, {107, "cue"}, {108, "play back", "pb"},
          {109, "stack store", "stac stor"}, {110, "cue store", "cue stor"}, {99, "group", "grp"}, {100, "int"},
          {101, "fx"}, {102, "pos"}, {103, "col"}, {104, "beam", "bm"}},
         6, rx, y, u, v, 0, s);
    y += grid_height(5, v, 0) + 2;
    // Four keys share the width of the six above: u = 30 gives 45, and 4 * 45 = 180.
    const int hw = 6 * u / 4;
    grid({{70, "next head", "nxt head"}, {69, "prev head", "prv head"}, {65, "locate"}, {64, "high light"}, {63, "fan"},
          {68, "odd even"}, {67, "single"}, {66, "all"}},
         4, rx, y, hw, v, 0, s);
    y += grid_height(2, v, 0);
    if (framed) add(PANEL_FRAME, 0, rx - 3, block_y - 3, 6 * u + 6, y - block_y + 6);
    // The logo stands 4 pixels below the block, and 68 + 8 leaves 4 more under it.
    y += logo(rx, y + 4, 142, 68) + 8;

    // The programming keys below the last encoder, where the whole right part is free.
    const int last_encoder = encoder_row_y(f, 3, encoder_size) + encoder_size;
    // These keys start at right() + 4, which is where the right-hand encoders stand, so they must
    // not begin above the end of the last one.
    y = std::max(y, last_encoder + 4);
    // The same limit as in scaled_column: the heading appears when the band is tall enough for
    // stacked playback keys.
    if (f.H - f.bottom() > 259) {
        add(PANEL_LABEL, 0, f.right() + 2, y, 7 * K, 15, "EDITOR");
        y += 17;
    }
    programming_keys(f.right() + 4, y, K, K, 0);
    if (framed) add(PANEL_FRAME, 0, f.right() + 1, y - 3, 7 * K + 6, 2 * K + 6);

    const int x = f.right() + 6;
    // The inner call adds the crossfade items and returns their width, 73 with keys of 23, so the
    // masters begin 79 pixels after x.
    masters(x + crossfade(x, c) + 6, c, 4);
    mode_buttons(f, mode);
}

void build_touch(const Frame& f, int mode) {
    const bool remote = mode == 15;
    const int bw = f.AW / 12, bh = 43;
    int y = remote ? 0 : 4;
    if (!remote) {
        // Ten keys on a grid of twelfths, started one cell in so that they are centred over the
        // two rows below.
        grid({{79, "SHIFT"}, {80, "CTRL"}, {83, "MIN"}, {84, "MAX"}, {85, "CLOSE"}, {86, "NEXT"}, {87, "EXT"}, {88, "SIZE"},
              {81, "CTRL"}, {82, "SHIFT"}},
             10, f.L + bw, y, bw, bh, 0);
        y += bh;
    }
    grid({{73, "LAYOUT 1"}, {74, "LAYOUT 2"}, {75, "LAYOUT 3"}, {76, "TIME LINE"}, {77, "MEDIA"}, {78, "EXEC"},
          {105, "PAGE"}, {106, "CUE STACK"}, {107, "CUE"}, {108, "PLAY BACK"}, {109, "STACK STORE"}, {110, "CUE STORE"},
          {111, "PROG"}, {112, "OUT"}, {113, "SETUP"}, {114, "PATCH"}, {135, "MACRO"}, {136, "HELP"}, {99, "GROUP"},
          {100, "INT"}, {101, "FX"}, {102, "POS"}, {103, "COL"}, {104, "BEAM"}},
         12, f.L, y, bw, bh, 0);
    const int encoder_size = f.L <= 20 ? 20 : 40;
    margin_encoders(f, encoder_size);

    const bool wide = f.L >= 21;
    const int rx = f.right() + encoder_size + 4;
    // Four columns with their gaps up to 2 pixels from the right edge: with W = 1920 and rx =
    // 1650, 268 / 4 - 1 = 66.
    const int kw = (f.W - rx - 2) / 4 - 1;
    // Counts the grid rows placed below: 2 + 2 + 2 + 1 + 1 + 5 for the keypad is 13, and the
    // remote mode adds the two head-selection rows. Adding or removing a row here means changing
    // this number, or the keypad leaves the panel.
    const int rows = remote ? 15 : 13;   // and the logo, below the mode buttons
    // With H = 768 the share is 672 / 13 - 1 = 50, or 672 / 15 - 1 = 43 in the remote mode. On a
    // high panel the first term caps the keys instead.
    const int kh = std::min(remote ? (wide ? 61 : 40) : (wide ? 70 : 46), (f.H - 26 - 70) / rows - 1);
    y = 26;
    if (remote) {
        grid({{65, "LOCATE"}, {68, "ODD EVEN"}, {64, "HIGH LIGHT"}, {67, "SINGLE"}, {70, "NEXT HEAD"}, {69, "PREV HEAD"},
              {63, "FAN"}, {66, "ALL"}},
             4, rx, y, kw, kh, 1);
        y += grid_height(2, kh, 1);
    }
    grid({{55, "UNDO"}, {57, "REMOVE"}, {59, "MOVE"}, {61, "COPY"}, {56, "SET"}, {58, "INC"}, {60, "UPDATE"}, {62, "RECORD"}},
         4, rx, y, kw, kh, 1);
    y += grid_height(2, kh, 1);
    // Three columns in the width of four: kw = 66 gives 267 / 3 - 1 = 88.
    const int tw = (4 * kw + 3) / 3 - 1;
    grid({{49, "REL"}, {51, "SEL"}, {53, "CLEAR"}, {50, "SHIFT"}, {52, "BLIND"}, {54, "<--"}}, 3, rx, y, tw, kh, 1);
    y += grid_height(2, kh, 1);
    y += logo(rx, y, 142, 68) + 1;
    grid({{96, "PAGE LEFT"}, {97, "HOME"}, {98, "PAGE UP"}, {93, "PAGE RIGHT"}, {94, "END"}, {95, "PAGE DOWN"}}, 3, rx, y, tw,
         kh, 1);
    y += grid_height(2, kh, 1);
    // The remote mode has no top row, so CTRL and CLOSE are offered here. In mode 2 the skipped
    // cell keeps "^" in the middle column, above "v".
    if (remote) grid({{80, "CTRL"}, {92, "^"}, {85, "CLOSE"}}, 3, rx, y, tw, kh, 1);
    else grid({{skip, ""}, {92, "^"}}, 3, rx, y, tw, kh, 1);
    y += grid_height(1, kh, 1);
    grid({{89, "<"}, {90, "v"}, {91, ">"}}, 3, rx, y, tw, kh, 1);
    y += grid_height(1, kh, 1);
    keypad(rx, y, kw, kh, 1);
    mode_buttons(f, mode);
}

void build_compact(const Frame& f) {
    // A step of 66 for encoders 60 high leaves 6 pixels between them. They start at the top edge,
    // independent of the window area.
    for (int k = 0; k < 8; ++k) encoder(k, k < 4 ? 2 : f.W - 22, 2 + (k % 4) * 66, 20, 60, panel_style_dial, true);
    Column c{23, 23, 105, 0, 0, 0, 0, 0, 0, true};
    c.s_y = f.bottom() + 2;
    // One key row below S; pause follows another 25 lower, so both stand beside the upper part of
    // the fader.
    c.fader_y = c.go_y = c.s_y + 25;
    c.pause_y = c.fader_y + 25;
    c.flash_y = f.H - 25;
    playback_columns(f, c);
    // A running x: the crossfade takes 73 plus 6 and the masters 58, which puts the page buttons
    // at right() + 141.
    int x = f.right() + 4;
    x += crossfade(x, c) + 6;
    x += masters(x, c, 4);
    page_buttons(x, c.fader_y, 26, true);

    programming_keys(f.right() + 4, 0, 28, 28, 2);
    // Shares the left edge of the mode buttons, which end at y = 22, and leaves the last 22 pixels
    // of the panel to the encoders: the logo ends at W - 42.
    const int rx = f.W - 184;
    grid({{99, "grp"}, {100, "int"}, {101, "fx"}, {102, "pos"}, {103, "col"}, {104, "bm"}}, 3, rx, 26, 28, 28, 2);
    const int y = 26 + grid_height(2, 28, 2);
    logo(rx, y, 142, 68);
    grid({{70, "nxt head"}, {69, "prv head"}, {65, "locate"}, {64, "high light"}, {63, "fan"}, {68, "odd even"},
          {67, "single"}, {66, "all"}},
         4, rx, y + 70, 30, 30, 2);
    mode_buttons(f, 1);
}

void build_playback_role(const Frame& f) {
    // A quarter of the window area per encoder, each centred in its quarter: a height of 800 gives
    // steps of 200 with 65 pixels above the first.
    const int pitch = f.AH / 4;
    for (int k = 0; k < 8; ++k)
        encoder(k, k < 4 ? 5 : f.right() + 5, f.T + (k % 4) * pitch + (pitch - 70) / 2, 70, 70, panel_style_dial, true);
    const int bw = f.AW / 10;
    // One row of ten above the window area. It starts at T - 50, so the window area has to begin
    // at 50 or lower.
    grid({{99, "GROUP"}, {102, "POS"}, {103, "COL"}, {104, "BEAM"}, {100, "INT"}, {101, "FX"}, {112, "OUT"},
          {106, "CUE STACK"}, {77, "MEDIA"}, {78, "EXEC"}},
         10, f.L, f.T - 50, bw, 45, 0);
}

void build_wand() {
    // This layout has fixed places and does not look at the frame, so it does not follow the panel
    // size.
    logo(150, 10, 142, 68);
    static const char* const numbers[4] = {"1", "2", "3", "4"};
    for (int k = 0; k < 4; ++k) {
        const int x = 55 + 90 * k;
        // Legend k belongs to playback k; set_panel_button_legend repaints it through this number.
        add(PANEL_LEGEND, k, x, 90, 50, 40);
        add_key(39 + k, x, 134, 50, 50, "S");
        add_key(20 + k, x, 188, 50, 50, ">");
        add_key(10 + k, x, 242, 50, 50, "||");
        add(PANEL_FADER, k, x + 2, 296, 45, 300, "", panel_style_large);
        add_key(k, x, 600, 50, 50, "");
        add(PANEL_LABEL, 0, x, 654, 50, 20, numbers[k]);
    }
}

void build_simple(const Frame& f) {
    // A panel up to 700 high gets 24 programmer faders in one row, a higher one 48 in two rows of
    // 160.
    const bool two_rows = f.H > 700;
    const int frame_h = two_rows ? 330 : 160;
    add(PANEL_HEADING, 0, 10, 12, 200, 16, "PROGRAMMER");
    add(PANEL_FRAME, 0, 10, 30, f.W - 30, frame_h);
    // Twenty-five parts: 24 channels and one for the clear key at the end. A width of 1280 gives
    // 49.
    const int pitch = (f.W - 50) / 25;
    for (int n = 0; n < (two_rows ? 48 : 24); ++n) {
        const int x = 28 + (n % 24) * pitch, y = 36 + (n / 24) * 160;
        char channel[4];
        std::snprintf(channel, sizeof channel, "%d", n + 1);
        // Fader and legend numbers run from 13 to 60, the range set_panel_fader_level and
        // set_panel_button_legend treat as shown in this mode only. The level cell counts from 0
        // and stands for channel n + 1.
        add(PANEL_FADER, 13 + n, x, y + 16, 23, 100);
        add(PANEL_LEVEL_CELL, n, x + 1, y, 20, 14);
        add(PANEL_LABEL, 0, x - 4, y + 118, pitch - 4, 14, channel);
        add(PANEL_LEGEND, 13 + n, x - 4, y + 134, pitch - 4, 16);
    }
    // A click on it also makes refresh_panel_level_cells redraw all cells.
    add_key(53, 28 + 24 * pitch, 36, 30, 30, "clr");

    // The show keys left of the window area, the playbacks below both.
    grid({{302, "SAVE SHOW"}, {301, "LOAD SHOW"}, {303, "TEST SHOW"}}, 1, 10, f.T, 40, 40, 2);
    // Below whichever ends lower, the window area or the three show keys with their gaps, 3 * 42 =
    // 126 pixels.
    const int top = std::max(f.bottom(), f.T + 3 * 42) + 4;
    add(PANEL_HEADING, 0, 10, top, 200, 16, "PLAYBACKS");
    const int key = 28, keys_y = top + 18, fader_y = keys_y + 3 * (key + 2);
    const int flash_y = f.H - key - 2;
    // The faders take what is left between the key rows and the flash keys: with H = 1080 and top
    // = 700 they run from 808 to 1048, 240 pixels.
    const int fader_h = flash_y - 2 - fader_y;
    // A negative number leaves the key out; the masters use this and keep only their fader and
    // flash key.
    auto column = [&](int fader, int x, int s, int go, int pause, int flash) {
        add(PANEL_FADER, fader, x, fader_y, 32, fader_h, "", panel_style_large);
        if (s >= 0) add_key(s, x + 2, keys_y, key, key, "S");
        if (go >= 0) add_key(go, x + 2, keys_y + key + 2, key, key, ">");
        if (pause >= 0) add_key(pause, x + 2, keys_y + 2 * (key + 2), key, key, "||");
        add_key(flash, x + 2, flash_y, key, key, "");
    };
    add(PANEL_LABEL, 0, 10, keys_y, 32, key, "GRAND");
    column(10, 10, -1, -1, -1, 32);
    grid({{36, "dbo"}, {34, "a/s"}, {72, "nxt"}, {71, "prv"}}, 1, 48, keys_y, key, key, 2);
    add(PANEL_LABEL, 0, 82, keys_y, 32, key, "SUB");
    column(11, 82, -1, -1, -1, 33);
    const int rx = f.right() + 10;
    // Ten columns from x = 130 that end at least 10 pixels before the right part: rx = 700 gives
    // 56, and 130 + 560 = 690.
    const int playback_pitch = std::min(58, (rx - 140) / 10);
    for (int k = 0; k < 10; ++k) column(k, 130 + k * playback_pitch, 39 + k, 20 + k, 10 + k, k);

    grid({{49, "rel"}, {56, "set"}, {57, "rem"}, {62, "rec"}}, 4, rx, f.T, 32, 32, 2);
    int y = f.T + 36;
    y += logo(rx, y, 142, 68) + 4;
    add(PANEL_HEADING, 0, rx, y, 200, 16, "OUTPUTS");
    y += 18;
    const int ow = std::min(240, f.W - rx - 4);
    add(PANEL_FRAME, 0, rx, y, ow, f.H - y - 4);
    // Inset by 3 on all sides of its frame. refresh_panel_level_cells repaints it whenever a
    // programmer level has changed.
    add(PANEL_OUTPUT_VIEW, 0, rx + 3, y + 3, ow - 6, f.H - y - 10);
}

void build_pellam(const Frame& f) {
    // Three bars, each centred in a third of the width: with W = 900 they are 260 wide and start
    // at 20, 320 and 620.
    for (int k = 0; k < 3; ++k) add(PANEL_BAR, 0, k * f.W / 3 + f.W / 45, 7, f.W / 3 - 2 * (f.W / 45), 5);
}

// The wing section: fifteen columns of wing keys and faders, then the sub master and crossfade.
void wing_section(int x0, int y0, int pitch, int band_h, uint16_t layer, bool wing_keys_for_crossfade) {
    // A band of 250 gives (250 - 8) / 9 = 26 for the key height.
    const int kw = std::min(44, pitch - 4), kh = std::min(30, (band_h - 8) / 9);
    // What five key rows leave: 250 - 5 * 28 - 4 = 106. Four key rows, the fader and the last key
    // then end at 112 + 106 + 2 + 26 = 246, inside the band.
    const int fader_h = std::min(129, band_h - 5 * (kh + 2) - 4);
    // Adds a sixth of a pitch after every five columns: with pitch 37, column 5 is at 191 rather
    // than 185, and 15, used for the crossfade, at 573.
    auto column_x = [&](int w) { return x0 + w * pitch + (w / 5) * (pitch / 6); };
    for (int w = 0; w < 15; ++w) {
        const int x = column_x(w);
        int y = y0;
        add(PANEL_WING_KEY, 60 + w, x, y, kw, kh, "", layer);
        // y is moved inside the call, here and in the three calls that follow, so each row depends
        // on the one before; reordering these lines changes the picture. The numbers run in rows
        // of fifteen, from 0 at the bottom key to 60 at the top.
        add(PANEL_WING_KEY, 45 + w, x, y += kh + 2, kw, kh, "S", layer);
        add(PANEL_WING_KEY, 30 + w, x, y += kh + 2, kw, kh, ">", layer);
        add(PANEL_WING_KEY, 15 + w, x, y += kh + 2, kw, kh, "||", layer);
        add(PANEL_WING_FADER, w, x + (kw - 23) / 2, y += kh + 2, 23, fader_h, "", layer);
        add(PANEL_WING_KEY, w, x, y + fader_h + 2, kw, kh, "", layer);
    }
    const int x = column_x(15);
    const int fh = std::min(156, band_h - 2 * (kh + 2) - 4);
    // Ordinary faders 11 and 12 even on the playback window: they share their levels with the
    // panel, and only the layer differs.
    add(PANEL_FADER, 11, x, y0, 23, fh, "", layer);
    add(PANEL_FADER, 12, x + 27, y0, 23, fh, "", layer);
    if (wing_keys_for_crossfade) {
        // As wing keys these go out by the second key messages. The same numbers are window keys
        // and SHIFT in the other numbering, so the kind has to stay PANEL_WING_KEY.
        const Key keys[5] = {{75, ">"}, {76, "||"}, {77, ">>"}, {78, "<<"}, {79, ">"}};
        for (int i = 0; i < 5; ++i)
            add(PANEL_WING_KEY, keys[i].number, x + 55 + (i % 2) * (kw + 2), y0 + (i / 2) * (kh + 2), kw, kh, keys[i].text, layer);
    } else {
        // Ordinary keys, added without the layer, so this branch fits only a wing section on the
        // panel itself.
        grid({{31, ">"}, {30, "||"}, {37, ">>"}, {35, "<<"}, {38, ">"}}, 2, x + 55, y0, kw, kh, 2);
    }
}

void build_ostrel(const Frame& f, int mode) {
    const int kw = 44, kh = 30, g = 2;
    // The tallest column has eight rows of 32 without the last gap, 254 pixels, so it just fits
    // above the bottom edge.
    const int y0 = f.H - 255;
    int x = 10;
    if (mode == 18) {
        grid({{141, ""}, {142, ""}, {143, ""}, {144, ""}, {145, ""}, {146, ""}, {147, ""}, {148, ""}, {149, ""}, {150, ""},
              {151, ""}, {152, ""}},
             4, x, y0, kw, kh, g);
        // Each block moves x on by its columns and 8 pixels of space, here 192; the blocks after
        // it do not need to know the mode.
        x += 4 * (kw + g) + 8;
    }
    // Only encoders 4 to 7 exist here, in a square with 7 at the top left. They carry no letters.
    encoder(7, x, y0, 60, 60, panel_style_dial, false);
    encoder(6, x + 64, y0, 60, 60, panel_style_dial, false);
    encoder(5, x, y0 + 64, 60, 60, panel_style_dial, false);
    encoder(4, x + 64, y0 + 64, 60, 60, panel_style_dial, false);
    x += 136;
    grid({{68, "ODD EVEN"}, {67, "SINGLE"}, {161, "PAIR"}, {66, "ALL"}, {63, "FAN"}, {64, "HIGH LIGHT"}, {160, "MIR"},
          {65, "LOCATE"}},
         4, x, y0, kw, kh, g);
    grid({{111, "PROG"}, {112, "OUT"}, {113, "SETUP"}, {114, "PATCH"}, {77, "MEDIA"}, {78, "EXEC"}, {109, "STACK STORE"},
          {110, "CUE STORE"}, {105, "PAGE"}, {106, "CUE STACK"}, {107, "CUE"}, {108, "PLAY BACK"}, {162, "VIS"},
          {163, "PLOT"}, {135, "MACRO"}, {136, "HELP"}, {164, "F1"}, {165, "F2"}, {166, "F3"}, {76, "TLINE"}},
         4, x, y0 + 2 * (kh + g) + 4, kw, kh, g);
    x += 4 * (kw + g) + 8;
    grid({{70, "NEXT"}, {69, "PREV"}}, 2, x, y0, kw, kh, g);
    grid({{49, "REL"}, {51, "SEL"}, {53, "CLR"}, {50, "SHIFT"}, {52, "BLIND"}, {54, "<--"}, {99, "GRP"}, {100, "INT"},
          {101, "FX"}, {102, "POS"}, {103, "COL"}, {104, "BEAM"}, {133, "ALT"}, {158, "HEAD"}, {157, "TIME"},
          {80, "CTRL"}, {92, "^"}, {85, "CLOSE"}},
         3, x, y0 + kh + g, kw, kh, g);
    // Row 7 follows the NEXT and PREV row and the six rows of the grid above; it places "v" under
    // "^".
    grid({{89, "<"}, {90, "v"}, {91, ">"}}, 3, x, y0 + 7 * (kh + g), kw, kh, g);
    x += 3 * (kw + g) + 8;
    grid({{55, "UNDO"}, {57, "REM"}, {59, "MOVE"}, {61, "COPY"}, {56, "SET"}, {58, "INC"}, {60, "UPD"}, {62, "REC"}}, 4, x,
         y0, kw, kh, g);
    keypad(x, y0 + 2 * (kh + g) + 4, kw, kh, g);
    x += 4 * (kw + g) + 8;
    logo(x, y0, 139, 81);
    add(PANEL_LABEL, 0, x, y0 + 84, 60, 15, "FADER");
    add_key(36, x, y0 + 100, kw, kh, "DBO");
    add(PANEL_FADER, 10, x + kw + 4, y0 + 100, 23, 140);
    grid({{34, "ADD SWAP"}, {159, "GOTO"}, {32, "TAP"}}, 1, x + kw + 32, y0 + 100, kw, kh, g);
    x += 145;
    grid({{72, "NEXT PAGE"}, {71, "PREV PAGE"}}, 1, x, y0, kw, kh, g);
    add(PANEL_LABEL, 0, x, y0 + 2 * (kh + g), kw, 15, "BUTTON");
    // Extra keys, sent by the second key messages. 80 to 82 would be CTRL and SHIFT as ordinary
    // keys, so add_key must not be used for them.
    add(PANEL_EXTRA_KEY, 81, x, y0 + 2 * (kh + g) + 16, kw, kh, "NEXT PAGE");
    add(PANEL_EXTRA_KEY, 80, x, y0 + 3 * (kh + g) + 16, kw, kh, "PREV PAGE");
    add(PANEL_LABEL, 0, x, y0 + 4 * (kh + g) + 18, kw, 15, "EXEC");
    add(PANEL_EXTRA_KEY, 83, x, y0 + 4 * (kh + g) + 34, kw, kh, "NEXT PAGE");
    add(PANEL_EXTRA_KEY, 82, x, y0 + 5 * (kh + g) + 34, kw, kh, "PREV PAGE");
    x += kw + 10;

    if (mode == 16) {
        // The wing section shares the bottom band: its columns share what the surface leaves.
        const int pitch = std::max(20, (f.W - x - 10) / 21);
        // On a panel 1920 wide x has reached 875, so the pitch is (1920 - 875 - 10) / 21 = 49 and
        // the wing keys get their full width of 44.
        wing_section(x, y0, pitch, 250, 0, false);
    } else {
        // Mode 18 lays the wing out in the band the Halvard playback window keeps free above its
        // playback buttons, on that window's size while it is open.
        int pw = 1920, ph = 1080;
        // The size is read once, while building; after a resize of the playback window the items
        // stay where they are until the next build.
        if (main_window) {
            if (const HalvardPlaybackWindow* playback = main_window->halvardPlaybackWindow()) {
                pw = playback->width();
                ph = playback->height();
            }
        }
        // Fifteen and a half pitches for the columns and their gaps, 145 pixels for the crossfade:
        // 37 and 112 on the designed 1920 pixels.
        const int left = 37 * pw / 1920;
        const int pitch = std::max(20, (pw - left - 145) * 2 / 31);
        // The 260 pixels are the section's 250 and 5 above and below it.
        const int band_top = ph - panel_metrics.lower_row_height - 260;
        // The layer style sends these items to the playback window for painting and keeps them out
        // of the pointer search on the panel.
        wing_section(left, band_top + 5, pitch, 250, panel_style_playback_window, true);
    }
}

}  // namespace

void build_panel_items(int mode) {
    // Only resets the count. The slots are then reused, so a PanelItem pointer obtained earlier
    // refers to a different item after this call.
    clear_panel_items();
    const Frame f = current_frame();
    switch (mode) {
        case 0:
        case 10: build_normal(f, mode); break;
        case 1: build_compact(f); break;
        case 2:
        case 15: build_touch(f, mode); break;
        case 3: build_pellam(f); break;
        case 7: build_playback_role(f); break;
        case 8: build_simple(f); break;
        case 11: build_wand(); break;
        case 12: build_full(f); break;
        case 16:
        case 18: build_ostrel(f, mode); break;
        default: break;   // 4, 5, 6, 9, 13, 14, 17 and above 18 have no items
    }
}

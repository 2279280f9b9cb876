// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/files/small_show_records.h"
#include "core/show/show_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_tables.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/show_records.h"

#include "console/windows/wing_page_status_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_widgets.h"

namespace {

using H = SubsystemHook;

constexpr int header_height = 20;
// Cells 0 to 11 send keys 235 to 246, so these twelve codes must stay consecutive and in cell
// order.
constexpr int first_cell_key = 235;
constexpr uint32_t key_pressed = 0x800000;
// Playbacks count from zero, so cells 0 to 11 stand for playbacks 34 to 45. The control surface
// likewise starts the faders of wing index 1 at 10 + 24 = 34.
constexpr uint16_t first_wing2_playback = 34;
constexpr int strip_height = 14;
constexpr int icon_size = 32;
const QColor grid_grey(0xA0, 0xA0, 0xA0);

// The record names are fixed-size fields: strnlen stops at the field's end, so a name that fills
// it without a terminating zero is still read within bounds.
QString name_of(const char* name, size_t size) { return QString::fromUtf8(name, int(strnlen(name, size))); }

// Drops the alpha byte, so scheme colours have the same 0xRRGGBB form as the literal colours in
// wing_cell_colours.
uint32_t rgb_of(SchemeRole role) { return scheme_colour(role).rgb() & 0xFFFFFF; }

// A cue stack's name, its one cue's name, or its number.
QString stack_name(const CueStack& s) {
    if (s.name[0]) return name_of(s.name, sizeof s.name);
    // The cue number is checked against the table's last index before the lookup, and the cue
    // itself may be null. A stack with several steps skips this and falls through to its number.
    if (s.step_count == 1 && s.steps && s.steps[0].cue_number <= max_cue_number)
        if (const Cue* c = cue_table[s.steps[0].cue_number]; c && c->name[0]) return name_of(c->name, sizeof c->name);
    return QStringLiteral("CS%1").arg(s.number);
}

// Page is zero-based while page_table and playback_page count from 1: page 0, cell 0 reads
// page_table[1].stacks[34]. A page past the last leaves the cell with its label only, without even
// the selection mark.
void fill_wing2_playback(WingPageCell& cell, int page, int i) {
    const uint16_t p = uint16_t(first_wing2_playback + i);
    if (page + 1 > max_page_number) return;
    if (const CueStack* s = page_table[page + 1].stacks[p]) {
        cell.name = stack_name(*s);
        cell.state = 2;
    }
    // The live state replaces the item colour only if the playback is on the page being shown. A
    // stack running from another page therefore leaves this page's cell in state 2, or 0 if
    // nothing is stored there.
    if (playback_page(p) == page + 1) {
        // The first match wins: a playback that is both running and active shows as running, and a
        // test level shows only when neither applies.
        if (playback_state.step_running[p])
            cell.state = 7;
        else if (playback_state.active[p])
            cell.state = 1;
        else if (playback_state.test_level[p])
            cell.state = 3;
    }
    cell.selected_playback = selected_playback == p;
}

// Both indices are one-based on the way in and zero-based in the tables: type 2, number 13 reads
// palette_tables[1][12]. Numbers outside the table leave the cell empty, so the caller need not
// check them.
void fill_palette(WingPageCell& cell, int type, uint32_t n) {
    if (n < 1 || n > uint32_t(palette_slots)) return;
    if (const Palette* pal = palette_tables[type - 1][n - 1]) {
        cell.name = name_of(pal->name, sizeof pal->name);
        cell.icon = pal->icon_id;
        cell.state = 2;
    }
}

}  // namespace

QString wing_page_header(int kind, int page) {
    // Twelve objects to a page, numbered from 1: page 2 gives 25 to 36, the same numbers
    // wing_page_cell puts on its labels.
    const int first = 12 * page + 1, last = 12 * page + 12;
    switch (kind) {
    case wing_page_execute: return QStringLiteral("Exec Page %1").arg(page + 1);
    case wing_page_macros: return QStringLiteral("Macros (%1 to %2)").arg(first).arg(last);
    case wing_page_wing2_playbacks: return QStringLiteral("PB Wing 2 (Page %1)").arg(page + 1);
    case wing_page_groups: return QStringLiteral("Groups (%1 to %2)").arg(first).arg(last);
    case wing_page_positions: return QStringLiteral("Positions (%1 to %2)").arg(first).arg(last);
    case wing_page_colours: return QStringLiteral(" Colours (%1 to %2)").arg(first).arg(last);
    case wing_page_beams: return QStringLiteral(" Beams (%1 to %2)").arg(first).arg(last);
    case wing_page_fx: return QStringLiteral(" FX (%1 to %2)").arg(first).arg(last);
    case wing_page_layouts: return QStringLiteral(" Layouts (%1 to %2)").arg(first).arg(last);
    default: return {};
    }
}

// Collects what one cell shows from the show tables at the moment of the call; nothing is cached
// between calls. A cell with no object behind it keeps its label, an empty name and state 0.
WingPageCell wing_page_cell(int kind, int page, int i) {
    WingPageCell cell;
    // Page 1, cell 0 gives object 13. Numbers start at 1, so the table lookups below need only an
    // upper bound, tested before each table is indexed.
    const uint32_t n = uint32_t(12 * page + i + 1);
    switch (kind) {
    case wing_page_execute: {
        // The execute window names and colours its own items.
        cell.label = QStringLiteral("E%1").arg(i + 1);
        char name[40] = {};
        int state = 0;
        // The hook may be unset, and it takes a 16-bit page counted from 1, so a larger page is
        // turned away rather than cut to 16 bits. The name buffer starts zeroed and its size goes
        // along with it.
        if (auto item_cell = window_hooks().execute_item_cell;
            item_cell && page + 1 <= 0xffff && item_cell(uint16_t(page + 1), uint32_t(i), name, sizeof name, &state)) {
            cell.name = name_of(name, sizeof name);
            cell.state = state ? state : 2;   // an item the window gives no colour has the item colours
        }
        break;
    }
    case wing_page_macros:
        cell.label = QStringLiteral("M%1").arg(n);
        if (n <= max_key_macros && key_macro_table[n]) {
            cell.name = name_of(key_macro_table[n]->name, sizeof key_macro_table[n]->name);
            cell.state = 2;
        }
        break;
    case wing_page_wing2_playbacks:
        cell.label = QStringLiteral("W2-%1").arg(i + 1);
        fill_wing2_playback(cell, page, i);
        break;
    case wing_page_groups:
        cell.label = QStringLiteral("G%1").arg(n);
        if (const Group* g = group_at(n)) {
            cell.name = name_of(g->name, sizeof g->name);
            cell.icon = g->icon;
            // A selected group borrows the colours of an active playback.
            cell.state = group_is_selected(n) ? 1 : 2;
        }
        break;
    case wing_page_positions:
    case wing_page_colours:
    case wing_page_beams: {
        static const char letters[] = {'P', 'C', 'B'};
        // The three palette kinds must stay adjacent and in this order in WingPageKind: positions,
        // colours and beams give offsets 0, 1 and 2, hence letters P, C and B and palette types 2,
        // 3 and 4.
        const int offset = kind - wing_page_positions;
        cell.label = QStringLiteral("%1%2").arg(QChar(letters[offset])).arg(n);
        fill_palette(cell, 2 + offset, n);
        break;
    }
    case wing_page_fx:
        cell.label = QStringLiteral("F%1").arg(n);
        if (n <= max_fx_number && fx_table[n]) {
            cell.name = name_of(fx_table[n]->name, sizeof fx_table[n]->name);
            cell.state = 2;
        }
        break;
    case wing_page_layouts:
        cell.label = QStringLiteral("L%1").arg(n);
        if (n <= max_stored_views && window_layout_table[n]) {
            cell.name = name_of(window_layout_table[n]->name, sizeof window_layout_table[n]->name);
            cell.state = 2;
        }
        break;
    default: break;
    }
    return cell;
}

// On a panel 400 wide and 320 high the cells measure 100 by 100, so the point (250, 130) is column
// 2, row 1: cell 6. The header belongs to no cell.
int wing_page_cell_at(int x, int y, int width, int height) {
    const int column_width = width / 4, row_height = (height - header_height) / 3;
    // A panel too small for one pixel per cell is refused here, which also keeps the divisions
    // below from dividing by zero.
    if (column_width <= 0 || row_height <= 0 || x < 0 || y < header_height) return -1;
    const int cell = x / column_width + ((y - header_height) / row_height) * 4;
    // Integer division can leave spare pixels at the right edge. At width 403, x = 401 gives
    // column 4, which without the column test would count as the first cell of the next row.
    return cell >= 0 && cell < wing_page_cell_count && x / column_width < 4 ? cell : -1;
}

// The cells built in this file use states 0, 1, 2, 3 and 7; other values can arrive through the
// execute item hook, which passes its own state on.
WingCellColours wing_cell_colours(int state) {
    switch (state) {
    case 1: return {rgb_of(SchemeRole::alert_face), rgb_of(SchemeRole::alert_text)};
    case 2: return {rgb_of(SchemeRole::light_face), rgb_of(SchemeRole::text)};
    case 3: return {rgb_of(SchemeRole::dim_face), rgb_of(SchemeRole::dim_text)};
    case 4: return {0x008000, rgb_of(SchemeRole::alert_text)};
    case 5: return {rgb_of(SchemeRole::accent_face), rgb_of(SchemeRole::accent_text)};
    case 7: return {0xFFA500, rgb_of(SchemeRole::alert_text)};
    case 8: return {0x800080, rgb_of(SchemeRole::alert_text)};
    case 9: return {0x00FFFF, 0x000000};
    case 16: return {0x000000, 0xFF0000};
    case 32: return {0x000000, 0xFFFFFF};
    case 48: return {0x000000, 0x00FFFF};
    case 64: return {0x000000, 0x00FF80};
    case 80: return {0x000000, 0x000080};
    case 96: return {0x000000, 0xFF80FF};
    case 112: return {0x000000, 0x606060};
    default:
        // State 0 and unlisted states get the empty cell's face; a negative state differs only in
        // its text colour.
        return {rgb_of(SchemeRole::cell_face), rgb_of(state < 0 ? SchemeRole::foreground : SchemeRole::cell_text)};
    }
}

StatusButton2::StatusButton2(QWidget* panel) : QPushButton(panel) {
    // The table holds the panel weakly, so no destructor has to take the entry out again.
    set_window_widget(wing_page_status_button_id, this);
}

namespace {

void draw_page_summary(QPainter& p, int w, int h) {
    p.setPen(scheme_colour(SchemeRole::text));
    p.drawText(QRect(2, 0, w - 4, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("P%1").arg(call_hook(H::current_page)));
    // A next page of 0 means there is none, and the line is left out.
    if (const int next = call_hook(H::next_page))
        p.drawText(QRect(2, 15, w - 4, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Nxt P%1").arg(next));
    p.drawText(QRect(2, 35, w - 4, 16), Qt::AlignLeft | Qt::AlignTop,
               call_hook(H::add_swap_mode) ? QStringLiteral("Add") : QStringLiteral("Swap"));
    // Zero hides the meter altogether, frame included.
    const int v = call_hook(H::panel_meter_value);
    if (v == 0) return;
    const int c = w / 2;
    const QColor colour = v < 21 ? QColor(Qt::red) : scheme_colour(SchemeRole::text);
    p.setPen(colour);
    // drawRect strokes one pixel beyond the rectangle's right and bottom edges, so it is shrunk by
    // one to keep the frame on the given corners.
    p.drawRect(QRect(QPoint(c - 5, h - 21), QPoint(c + 5, h - 4)).adjusted(0, 0, -1, -1));
    // The bar grows upward by one pixel row for each 8 of the value, from a base of two rows: a
    // value of 80 fills the 12 rows from h - 16 to h - 5.
    p.fillRect(QRect(QPoint(c - 3, h - 6 - v / 8), QPoint(c + 4, h - 5)), colour);
}

void draw_cell(QPainter& p, const QRect& r, const WingPageCell& cell) {
    const WingCellColours colours = wing_cell_colours(cell.state);
    p.fillRect(r, QColor(QRgb(colours.face)));
    QRect label_strip(r.left(), r.top(), r.width(), strip_height);
    if (cell.selected_playback) {
        p.fillRect(label_strip, scheme_colour(SchemeRole::accent_face));
        p.setPen(scheme_colour(SchemeRole::accent_text));
    } else {
        p.setPen(QColor(QRgb(colours.text)));
    }
    p.drawText(label_strip.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, cell.label);
    // The label may have used the accent text colour, so the pen goes back to the state's own
    // colour before the name is drawn.
    p.setPen(QColor(QRgb(colours.text)));
    QRect name_area = r;
    // Icon id 0 means no icon. If the cache has no entry for an id, the name simply keeps the
    // whole cell.
    if (IconEntry* icon = cell.icon ? find_cached_icon(cell.icon) : nullptr) {
        draw_icon(p, QPoint(r.left() + (r.width() - icon_size) / 2, r.top()), icon_size, icon_size, icon,
                  scheme_colour(SchemeRole::background) != QColor(Qt::black), true, false);
        // Moves the top edge only, so the name is centred in what remains below the icon.
        name_area.setTop(r.top() + icon_size);
    }
    p.drawText(name_area, Qt::AlignCenter | Qt::TextWordWrap, cell.name);
}

}  // namespace

void StatusButton2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    set_fractional_dpi_antialiasing(*this, p);
    p.setFont(QApplication::font());
    const int w = width(), h = height();
    QRect face = rect();
    if (!halvard_layout_active()) {
        fill_button_face(p, face, scheme_colour(SchemeRole::light_face), QRectF(face));
        draw_page_summary(p, w, h);
        return;
    }
    draw_soft_button(p, face, 0, 2);
    fill_button_face(p, face, scheme_colour(SchemeRole::light_face), QRectF(face));
    // The kind must be read first, because the page is asked for that kind.
    const int kind = call_hook(H::halvard_wing_page_kind);
    const int page = call_hook(H::halvard_wing_page, kind);
    p.setPen(scheme_colour(SchemeRole::text));
    p.drawText(QRect(0, 0, w, header_height), Qt::AlignCenter, wing_page_header(kind, page));
    // The same division as in wing_page_cell_at. Change both together, or touches will land on
    // other cells than those painted.
    const int column_width = w / 4, row_height = (h - header_height) / 3;
    for (int i = 0; i < wing_page_cell_count; ++i) {
        // QRect built from two points includes both corners. At width 400, cell 0 covers x 1 to 99
        // and cell 1 covers 101 to 199, which leaves column 100 free for the grid line.
        const QRect cell(QPoint((i % 4) * column_width + 1, header_height + (i / 4) * row_height + 1),
                         QPoint((i % 4 + 1) * column_width - 1, header_height + (i / 4 + 1) * row_height - 1));
        draw_cell(p, cell, wing_page_cell(kind, page, i));
    }
    p.setPen(grid_grey);
    p.drawLine(0, header_height, w - 1, header_height);
    for (int row = 1; row < 3; ++row) p.drawLine(0, header_height + row * row_height, w - 1, header_height + row * row_height);
    for (int column = 1; column < 4; ++column)
        p.drawLine(column * w / 4, header_height, column * w / 4, h - 1);
}

void StatusButton2::sendCellKey(const QMouseEvent* event, bool pressed) {
    if (event->button() != Qt::LeftButton) return;
    // Tested before the layout, so a locked desk answers with the message in either layout and no
    // key is sent.
    if (desk_locked) {
        post_command_line_message("Desk is locked", true);
        return;
    }
    if (!halvard_layout_active()) return;
    const QPoint at = event->localPos().toPoint();
    const int cell = wing_page_cell_at(at.x(), at.y(), width(), height());
    if (cell < 0) return;
    // Press and release differ only in the flag: cell 5 sends 0x8000F0 when pressed and 0x0000F0
    // when released.
    const uint32_t key = uint32_t(first_cell_key + cell) | (pressed ? key_pressed : 0);
    dispatch_key(key, 0);
}

// The QPushButton handlers are not called, so the mouse neither emits clicked() nor draws the
// button as held down; the panel acts through its keys alone.
void StatusButton2::mousePressEvent(QMouseEvent* event) { sendCellKey(event, true); }
void StatusButton2::mouseReleaseEvent(QMouseEvent* event) { sendCellKey(event, false); }

// Key events are passed on instead of reaching QPushButton, where Space would click the button.
void StatusButton2::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void StatusButton2::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

/*
 * Holds the one state record of the file manager and shapes the window record for the view being
 * shown. Opening the window and changing the view both end in lay_out_view, which sets the table
 * or list layout and asks for a new reading of the folder; the title pass does that reading later.
 * The other functions answer small questions for the rest of the manager: which entry the cursor
 * is on, how a folder and a name join, and which mounted drives are removable.
 */
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/setup/file_manager.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

char usb_drive_root[160] = "";

namespace {

FileManagerState state;

// "sdb1" -> the whole disk's removable flag in /sys/class/block.
bool device_is_removable(const QByteArray& device) {
    QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    if (name.isEmpty()) return false;
    // A partition has no removable file of its own. Its entry in /sys/class/block is a link into
    // the disk's directory, so ".." leads to the disk: sdb answers by the first path, sdb1 by the
    // second.
    for (const QString& path : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                                QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) return f.read(1) == "1";
    }
    return false;
}

}  // namespace

FileManagerState& file_manager_state() { return state; }

static void lay_out_view(ConsoleWindow* w, uint16_t view);

void reset_file_manager_state() {
    state = FileManagerState{};
    usb_drive_root[0] = 0;
}

// Blank text and zero both mean "not used", so a zero channel number alone does not make a search.
bool head_search_active(const HeadSearch& s) {
    if (s.whole_name[0] || s.manufacturer[0] || s.head_name[0] || s.mode[0]) return true;
    for (uint16_t n : s.numbers)
        if (n) return true;
    return false;
}

// A null or empty folder gives the bare name without a leading slash; "fx" and "a.wve" give
// "fx/a.wve". A path too long for out is cut but still terminated.
void file_manager_entry_path(char* out, size_t size, const char* folder, const char* name) {
    if (folder && folder[0]) std::snprintf(out, size, "%s/%s", folder, name);
    else std::snprintf(out, size, "%s", name);
}

std::vector<std::string> removable_drive_roots() {
    std::vector<std::string> roots;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && device_is_removable(s.device())) roots.push_back(s.rootPath().toStdString());
    return roots;
}

bool drive_ready(const char* root) {
    if (!root || !root[0]) return false;
    QStorageInfo s{QString::fromUtf8(root)};
    return s.isValid() && s.isReady() && QDir(QString::fromUtf8(root)).isReadable();
}

// The details view spends a whole row of cells on one entry, so with seven columns a cursor of 16
// is entry 2. The answer is -1 without a window, in the search view and past the end; callers test
// for it before indexing entries.
int file_manager_cursor_entry(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return -1;
    const uint32_t entry = state.view == fm_view_details ? w->cursor / fm_details_columns : w->cursor;
    if (state.view == fm_view_search) return -1;
    return entry < state.entries.size() ? int(entry) : -1;
}

int file_manager_record_item(int, uint32_t) { return 0; }

void init_file_manager_window(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "FILE MANAGER");
    ConsoleWindowCallbacks& c = w->callbacks;
    c = ConsoleWindowCallbacks{};
    w->paintTitle = &paint_head_preview;
    c.refreshItems = &file_manager_title;
    c.itemText = &file_manager_item_text;
    c.windowProc = &file_manager_window_proc;
    c.recordItem = &file_manager_record_item;
    c.setItem = &file_manager_set_item;
    c.moveItem = &file_manager_move_item;
    c.copyItem = &file_manager_copy_item;
    c.removeItem = &file_manager_remove_item;
    c.selectItem = &file_manager_select_item;
    w->row_height_nominal = w->row_height = 25;
    // The record is made each time the window opens; what the operator chose stays in the state.
    lay_out_view(w, state.view);
}

// Each view gets its own scroll position and cursor back: leave the heads at item 12 and 12 is
// restored on return. The old pair must be saved before the new one overwrites it. A restored
// cursor may lie beyond a list that has since shrunk; clamp_cursor settles that in the title pass.
void set_file_manager_view(int id, uint16_t view) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > fm_view_search) return;
    const uint16_t old = state.view;
    state.previous_view = old;
    state.view = view;
    state.saved_first_visible[old & 7] = int32_t(w->first_item);
    state.saved_cursor[old & 7] = int32_t(w->cursor);
    w->first_item = uint32_t(state.saved_first_visible[view & 7]);
    w->cursor = uint32_t(state.saved_cursor[view & 7]);
    lay_out_view(w, view);
}

static void lay_out_view(ConsoleWindow* w, uint16_t view) {
    // Just the low byte holds the view; the high byte is kept, so 0x0105 with view 2 becomes
    // 0x0102.
    w->view = uint16_t((w->view & 0xff00) | view);
    w->flags &= ~window_flag_column_headings;
    if (view == fm_view_details) {
        static const uint16_t widths[7] = {200, 150, 70, 35, 200, 50, 200};
        w->kind = 1;
        w->rows = 0;
        w->row_height_nominal = w->row_height = 20;
        w->columns = fm_details_columns;
        for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = k < 7 ? widths[k] : 50;
        w->flags |= window_flag_column_headings;
    } else if (view == fm_view_search) {
        w->kind = 1;
        w->rows = fm_search_rows;
        w->columns = 2;
        w->row_height_nominal = w->row_height = 40;
        for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = k < 2 ? 200 : 50;
        w->flags |= window_flag_column_headings;
    } else {
        w->kind = 0;
        w->row_height_nominal = w->row_height = view == fm_view_heads ? 60 : 25;
        // The boxes share the window area's width equally; the test also keeps a zero count out of
        // the division.
        if (w->box_columns)
            for (int k = 0; k < window_max_columns; ++k)
                w->column_widths[k] = w->column_min_widths[k] = uint16_t(panel_metrics.window_area_width / w->box_columns);
        if (w->columns == 0) w->columns = 1;
        w->item_count = 0;
        w->rows = 0;
        w->rebuilt_count = 0xFFFF;
    }
    // The header holds the info line, with the column captions below it in the table views; in
    // the heads view the head preview takes its place.
    w->title_height = view == fm_view_heads ? 30 : view == fm_view_details || view == fm_view_search ? 40 : 20;
    // The entries still belong to the old view. The search view does not read the folder, so there
    // the flag stays set until another view's title pass.
    state.needs_reread = true;
    w->repaint_all = 1;
    w->rebuild_cells = 1;
}

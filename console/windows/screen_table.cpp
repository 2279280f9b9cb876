/*
 * Keeps the table of screens in step with the desktop and answers questions about it.
 * update_screen_geometry is the way in: the Halvard layout writes its fixed pair of screens over
 * the first two entries, while otherwise the desktop's areas replace the whole table, and a filled
 * table is kept unless a rescan is asked for. The lookups read the same table and go by the
 * entries' flags, so it has to be filled before they can find a screen.
 */
#include "console/windows/screen_table.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "console/windows/panel_layout.h"

uint16_t used_screen_total = 0;

namespace {

constexpr uint16_t fitted_and_enabled = monitor_fitted | monitor_enabled;

bool counts(const ScreenEntry& entry) { return (entry.flags & fitted_and_enabled) == fitted_and_enabled; }

// Clamping comes before the cast, since a value beyond 16 bits would otherwise wrap: 40000 becomes
// 32767 here, not -25536.
int16_t coordinate(int value) { return int16_t(std::clamp(value, -32768, 32767)); }
uint16_t extent(int value) { return uint16_t(std::clamp(value, 0, 65535)); }

void halvard_screens() {
    for (int i = 0; i < 2; ++i) {
        ScreenEntry& entry = screen_table[i];
        entry.flags |= fitted_and_enabled;
        entry.y = 0;
        entry.width = 1920;
        entry.height = 1080;
    }
    used_screen_total = (screen_table[2].flags & monitor_enabled) ? 3 : 2;
    // The first screen keeps its side: x 0 puts the second at 1920, x 1920 is left alone, and
    // another value such as 300 moves the first to 1920 and the second to 0.
    if (screen_table[0].x == 0) {
        screen_table[1].x = 1920;
    } else if (screen_table[0].x != 1920) {
        screen_table[0].x = 1920;
        screen_table[1].x = 0;
    }
}

}  // namespace

void record_screen_areas(const QList<QRect>& areas) {
    std::fill(screen_table, screen_table + screen_table_size, ScreenEntry{});
    const int recorded = std::min<int>(areas.size(), screen_table_size);
    for (int i = 0; i < recorded; ++i) {
        const QRect& area = areas[i];
        ScreenEntry& entry = screen_table[i];
        entry.x = coordinate(area.left());
        entry.y = coordinate(area.top());
        // QRect's right edge is the last pixel inside, so 0 to 1919 needs the one added to give
        // 1920.
        entry.width = extent(area.right() - area.left() + 1);
        entry.height = extent(area.bottom() - area.top() + 1);
        entry.flags = fitted_and_enabled;
    }
    if (recorded == 0) screen_table[0] = ScreenEntry{0, 0, 1024, 768, 0};
    screen_table[0].flags |= fitted_and_enabled;
    used_screen_total = 1;
    for (int i = 1; i < screen_table_size; ++i) {
        ScreenEntry& entry = screen_table[i];
        if (entry.flags & monitor_enabled) {
            entry.flags |= monitor_fitted;
            ++used_screen_total;
        } else {
            entry.flags &= uint16_t(~monitor_fitted);
        }
    }
}

QList<QRect> desktop_screen_areas() {
    QList<QRect> areas;
    if (!qGuiApp) return areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

int update_screen_geometry(int rescan) {
    if (halvard_layout_active()) {
        halvard_screens();
        return 1;
    }
    if (rescan == 0 && (screen_table[0].width != 0 || screen_table[0].height != 0)) return 1;
    record_screen_areas(desktop_screen_areas());
    return 1;
}

const ScreenEntry* screen_of_touch_monitor(int source) {
    if (source < 1 || source > 3) return nullptr;
    // Source 1 reads entry 2 in the Halvard layout, the same entry source 2 reads.
    const int monitor = source == 1 && halvard_layout_active() ? 2 : source;
    const ScreenEntry& e = screen_table[monitor];
    if (!(e.flags & monitor_fitted) || e.width == 0 || e.height == 0) return nullptr;
    return &e;
}

int screen_size_of_monitor(int source, int* width, int* height) {
    *width = *height = 0;
    const ScreenEntry* e = screen_of_touch_monitor(source);
    if (!e) return 0;
    *width = e->width;
    *height = e->height;
    return 1;
}

int used_screen_count() {
    const int used = int(std::count_if(screen_table, screen_table + screen_table_size, counts));
    return used == 0 ? 1 : used;
}

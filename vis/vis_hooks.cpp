/*
 * Keeps the one table of callbacks through which the visualiser reaches the program around it, and
 * wraps two of them so that callers need not test for an empty hook.
 */
#include "vis/vis_hooks.h"

#include <QImage>

// Built on the first call, so it can be used even while other static objects are being
// constructed.
VisHooks& vis_hooks() {
    static VisHooks hooks;
    return hooks;
}

void reset_vis_hooks() { vis_hooks() = VisHooks{}; }

void vis_init_module() {}

QImage vis_icon_image(uint32_t iconId) { return vis_hooks().icon_image ? vis_hooks().icon_image(iconId) : QImage(); }

void vis_window_sync_reset() {
    if (vis_hooks().sync_reset) vis_hooks().sync_reset();
}

// Appends to out without clearing it, one name for each tested hook still null.
void list_unconnected_vis_hooks(std::vector<std::string>& out) {
    if (!vis_hooks().read_dmx_frame) out.emplace_back("VisHooks.read_dmx_frame");
    if (!vis_hooks().apply_focus_entries) out.emplace_back("VisHooks.apply_focus_entries");
    if (!vis_hooks().send_focus_line) out.emplace_back("VisHooks.send_focus_line");
    if (!vis_hooks().reload_icon) out.emplace_back("VisHooks.reload_icon");
    if (!vis_hooks().write_snapshot_icon) out.emplace_back("VisHooks.write_snapshot_icon");
    if (!vis_hooks().icon_image) out.emplace_back("VisHooks.icon_image");
    if (!vis_hooks().tracker_record) out.emplace_back("VisHooks.tracker_record");
    if (!vis_hooks().media_live_image) out.emplace_back("VisHooks.media_live_image");
    if (!vis_hooks().open_report_dialog) out.emplace_back("VisHooks.open_report_dialog");
}

/*
 * Keeps the visualiser's options, the console's stored copy in vis_settings and the connected
 * listeners in step. The usual setter returns early on an unchanged value, stores a new one,
 * writes the console's copy where asked to and then signals, so a listener that sets the same
 * value again ends the round. reset works the other way and loads the stored values into the
 * object. vis_get_settings shares one object through a weak pointer, so it lives only as long as
 * some caller holds it.
 */
#include "vis/settings.h"

#include <QTimerEvent>

#include "core/engine/engine_builders.h"
#include "core/files/settings_record.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/show_link_seam.h"
#include "core/show/vis_settings_seam.h"
#include "vis/focus_line.h"
#include "vis/vis_hooks.h"

namespace Vis {

namespace {

// Console window 3 shows the visualiser's settings.
constexpr int vis_settings_window = 3;

// A view or source the operator chose here reaches the peer consoles and the console's window.
void announce_view_change() {
    send_sync_status_to_links();
    call_hook(SubsystemHook::mark_window_dirty, vis_settings_window);
}

}  // namespace

Settings::Settings(QObject* parent) : QObject(parent) {
    // Nobody can be connected yet, so these signals reach no one; new users have to read the
    // fields for the starting values.
    reset();
    // Only a program with a connection check has a heartbeat; the console's settings have none.
    if (vis_hooks().check_connection_state) heartbeatTimer = startTimer(40, Qt::CoarseTimer);
}

void Settings::timerEvent(QTimerEvent* event) {
    if (heartbeatTimer != 0 && event->timerId() == heartbeatTimer) checkConnectionState();
    else QObject::timerEvent(event);
}

bool Settings::isLivePreviewEnabled() const {
    return !isPellix && (!vis_hooks().check_connection_state || connectionState == Synced);
}

void Settings::checkConnectionState() {
    if (auto pass = vis_hooks().check_connection_state) pass(*this);
}

// Only bits in mask may change. With options 0x11, r 0x30 and mask 0x20, the changed bits are 0x20
// and the result is 0x31.
void Settings::setRenderOptions(uint32_t r, uint32_t mask) {
    // Bit 0x2 is replaced by the pair 0x4 and 0x8 and is not stored itself: 0x3 becomes 0xd.
    if ((r & 0x2) && (mask & 0x2)) r = (r & ~0x2u) | 0xc;
    const uint32_t changed = mask & (r ^ renderOptions);
    if (!changed) return;
    renderOptions ^= changed;
    vis_settings.render_options = renderOptions;
    Q_EMIT renderOptionsChanged(renderOptions);
}

// An option of several bits counts as on only when all of them are set: with just 0x4 set,
// switching 0xc on adds 0x8, while switching 0xc off changes nothing. The mask leaves bits 16 and
// up alone.
void Settings::setRenderOption(RenderOption r, bool on) {
    if (r == 0) return;
    if (on) {
        if ((renderOptions & r) == r) return;
        setRenderOptions(renderOptions | r, 0xffff);
    } else {
        if ((renderOptions & r) != r) return;
        setRenderOptions(renderOptions & ~r, 0xffff);
    }
}

void Settings::setReportOptions(ReportOptions r) {
    if (r == reportOptions) return;
    reportOptions = r;
    saved_report_options = r;
    Q_EMIT reportOptionsChanged(r);
}

void Settings::setDMXCameraEnabled(bool on) {
    if (bool(DMXCameraEnabled) == on) return;
    DMXCameraEnabled = on;
    Q_EMIT DMXCameraEnabledChanged(on);
}

void Settings::DMXCameraOn(int32_t pt) {
    setDMXCameraEnabled(true);
    // Saved only on the way in from a view without bit 0x10. From projection 2, calls with 0x10
    // and then 0x11 both leave 2 as the view to return to.
    if ((pt & 0x10) && !(projection & 0x10)) savedProjection = projection;
    setProjection(pt, true);
}

void Settings::DMXCameraOff() {
    setDMXCameraEnabled(false);
    // If another view without bit 0x10 was chosen meanwhile, that choice stays.
    if (projection & 0x10) setProjection(savedProjection, true);
}

void Settings::resetReduceGPUQueue() {
    reduceGPUQueue = 0;
    Q_EMIT reduceGPUQueueChanged(false);
}

// The change signal goes out only on the switch from off to on, but startReducedGPUQueue on every
// call, so a repeated request is still heard.
void Settings::setReduceGPUQueue() {
    if (!reduceGPUQueue) Q_EMIT reduceGPUQueueChanged(true);
    reduceGPUQueue = 1;
    Q_EMIT startReducedGPUQueue();
}

void Settings::setIsPellix(bool b) {
    if (bool(isPellix) != b) {
        isPellix = b;
        Q_EMIT isPellixChanged(b);
        // Must follow the store, because isLivePreviewEnabled reads isPellix.
        Q_EMIT livePreviewEnabledChanged(isLivePreviewEnabled());
    }
    // Tested apart from isPellix, so the menu flag becomes its opposite even when isPellix itself
    // did not change.
    if (bool(showSourceMenu) == b) {
        showSourceMenu = !b;
        Q_EMIT showSourceMenuChanged(!b);
    }
}

// Only the low 16 bits reach the console's copy, and the tick copies that back here, so a
// projection must fit in 16 bits to last.
void Settings::setProjection(int32_t pt, bool updateVosk) {
    if (pt == projection) return;
    projection = pt;
    if (updateVosk) {
        vis_settings.camera_view = uint16_t(pt);
        announce_view_change();
    }
    Q_EMIT projectionChanged(pt);
}

void Settings::setSource(uint16_t s, bool updateVosk) {
    if (s == source) return;
    source = s;
    if (updateVosk) {
        vis_settings.source_state = s;
        // The stored state is what gets posted, so it is written first. A change copied from the
        // console, with updateVosk false, posts nothing.
        engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
        announce_view_change();
    }
    Q_EMIT sourceChanged(s);
}

// Unlike projection and source, brightness is written to the console's copy without an
// announcement to the links or the window.
void Settings::setBeamBrightness(float v, bool updateVosk) {
    if (v == beamBrightness) return;
    beamBrightness = v;
    if (updateVosk) vis_settings.beam_brightness = v;
    Q_EMIT beamBrightnessChanged(v);
}

void Settings::setRoomBrightness(float v, bool updateVosk) {
    if (v == roomBrightness) return;
    roomBrightness = v;
    if (updateVosk) vis_settings.room_brightness = v;
    Q_EMIT roomBrightnessChanged(v);
}

void Settings::resetVisualiser(bool updateVosk) {
    setSource(SourceOutput, updateVosk);
    setProjection(0, updateVosk);
    setRoomBrightness(1.0f, updateVosk);
    setBeamBrightness(0.5f, updateVosk);
    // Sent even when the four values were already at their defaults, so the camera returns in any
    // case.
    Q_EMIT resetCamera();
}

// Does not compare or check the range; its callers do that.
void Settings::storeFocusBaseType(uint8_t t) {
    focusBaseType = t;
    vis_settings.focus_base_type = t;
    Q_EMIT focusBaseTypeChanged(t);
}

void Settings::setFocusBaseType(uint8_t t) {
    if (t == focusBaseType || t > 3) return;
    storeFocusBaseType(t);
}

// Switches between type 2 and the type in use before it: from 1 the first call gives 2 and the
// next gives 1 again. If type 2 was set by another route, the way back is the type last remembered
// here, at first 0.
void Settings::toggleFocusBaseType() {
    if (focusBaseType == 2) {
        if (previousFocusBaseType == 2 || previousFocusBaseType > 3) return;
        storeFocusBaseType(previousFocusBaseType);
        return;
    }
    previousFocusBaseType = focusBaseType;
    storeFocusBaseType(2);
}

void Settings::setFocusBasePalette(uint32_t p) {
    if (p == focusBasePalette) return;
    focusBasePalette = p;
    vis_settings.focus_base_palette = uint16_t(p);
    Q_EMIT focusBasePaletteChanged(p);
}

void Settings::reset() {
    // The defaults come first and the stored values then replace the brightness ones. c refers to
    // the live copy, so passing true here would overwrite the stored brightness before it is read.
    resetVisualiser(false);
    const VisSettings& c = vis_settings;
    setRenderOptions(c.render_options, 0xffff);
    setBeamBrightness(c.beam_brightness, false);
    setRoomBrightness(c.room_brightness, false);
    setReportOptions(ReportOptions(QFlag(saved_report_options)));
    // A stored type above 3 is ignored and the current one stays.
    if (c.focus_base_type != focusBaseType && c.focus_base_type <= 3) {
        focusBaseType = c.focus_base_type;
        Q_EMIT focusBaseTypeChanged(focusBaseType);
    }
    if (c.focus_base_palette != focusBasePalette) {
        focusBasePalette = c.focus_base_palette;
        Q_EMIT focusBasePaletteChanged(focusBasePalette);
    }
    if (DMXCameraEnabled) {
        DMXCameraEnabled = 0;
        Q_EMIT DMXCameraEnabledChanged(false);
    }
    Q_EMIT allSettingsReset();
}

}  // namespace Vis

namespace {
std::weak_ptr<Vis::Settings> settings_holder;
}

std::shared_ptr<Vis::Settings> vis_get_settings() {
    // lock either takes a share in the object or returns null, so it cannot vanish between test
    // and use.
    if (std::shared_ptr<Vis::Settings> live = settings_holder.lock()) return live;
    auto s = std::make_shared<Vis::Settings>();
    settings_holder = s;
    Vis::FocusLineData* line = vis_get_focus_line_data();
    // Connected only when the object is made, so a change reaches the focus line once however many
    // callers share the settings.
    QObject::connect(s.get(), &Vis::Settings::focusBasePaletteChanged, line, &Vis::FocusLineData::reannounce);
    QObject::connect(s.get(), &Vis::Settings::focusBaseTypeChanged, line, &Vis::FocusLineData::reannounce);
    return s;
}

bool vis_settings_exists() { return !settings_holder.expired(); }

int vis_reduce_gpu_queue() {
    if (std::shared_ptr<Vis::Settings> s = settings_holder.lock()) s->setReduceGPUQueue();
    return 1;
}

/*
 * Passes selection between a room's elements and the console, and turns a decoded beam state into
 * what a light element shows. applyState takes in the decode and its overrides; advance then moves
 * a turning gobo and the strobe on by the elapsed time. Both raise the version when they change
 * the beam's shape or gobo angle.
 */
#include "vis/element.h"

#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "vis/room_slots.h"
#include "vis/vis_hooks.h"

#include <algorithm>
#include <cmath>

namespace Vis {

void select_channel_in_console(uint32_t c, bool selected, bool additive) {
    if (c == 0) return;
    if (selected) select_head_and_update(c, additive);
    else deselect_head_and_update(c);
    if (vis_hooks().send_channel_action) vis_hooks().send_channel_action(c, selected ? (additive ? 3 : 2) : 4);
}

void Element::selectInConsole(bool selected, bool additive) { select_channel_in_console(firstChannel(), selected, additive); }

void Element::toggleExclusionInConsole() {
    const uint32_t c = firstChannel();
    if (c == 0) return;
    toggle_head_exclusion(c);
    if (vis_hooks().send_channel_action) vis_hooks().send_channel_action(c, 1);
}

bool Element::setSelectionNumber(uint32_t n) {
    if (n == selectionNumber) return false;
    selectionNumber = n;
    return true;
}

uint32_t Element::refreshSelection() {
    const uint32_t c = firstChannel();
    const uint32_t now = c ? vis_channel_selection_state(c) : 0;
    // The whole word is compared, so a change in another bit is reported too.
    if (now == flags) return (flags & 2) ? 1 : 0;
    flags = now;
    if (flags & 2) return 257;
    selectionNumber = 0;
    return 256;
}

int LightElement::applyState(const AttributeState& s, ElementOverrides& o, bool) {
    intensity = s.intensity * o.intensity;
    colour = QVector3D(s.red, s.green, s.blue);
    const float a = o.beamAngle > 0 ? o.beamAngle : s.beamAngle;
    beamAngle = a;
    if (a != focusedBeamAngle) {
        focusedBeamAngle = a;
        // The distance at which a point source fills the lens at this beam angle: radius 0.1 and
        // 20 degrees give 0.1 / tan 10°, about 0.567. It is worked out again only when the angle
        // changes, so lensRadius must be set first.
        pointSourceDistance = float(lensRadius / std::tan(a / 2 * 0.017453292519943295));
        ++version;
    }
    const float i = std::min(s.iris, 1.0f);
    if (i != iris) iris = i, ++version;
    tilt = s.tilt;
    goboSpeed = s.goboSpeed;
    // While the gobo turns, advance owns the angle and the decoded one is ignored.
    if (goboSpeed == 0 && s.goboAngle != goboAngle) goboAngle = s.goboAngle, ++version;
    float r;
    if (o.shutterSet) {
        lampOn = o.shutterOpen;
        r = o.strobeRate;
    } else {
        lampOn = uint8_t(s.shutterOpen);
        r = s.strobeRate;
    }
    if (r != strobeRate) {
        strobeRate = r;
        strobePeriodMs = r != 0 ? int32_t(1000 / r) : 0;
        strobeReset = 0;
    }
    gobo = s.gobo == gobo_open_code ? 0 : s.gobo;
    return 0;
}

void LightElement::advance(uint32_t ms) {
    if (goboSpeed != 0) {
        // The speed is in turns per second: 0.5 over 20 ms adds 3.6 degrees. The result stays
        // within -180 to 180.
        goboAngle = std::remainder(goboAngle + goboSpeed * float(ms) * 360.0f / 1000.0f, 360.0f);
        ++version;
    }
    elapsedMs += ms;
    if (elapsedMs > 0xFFFF0000u) elapsedMs = 0, strobeCycle = 0;
    if (strobePeriodMs != 0) {
        const int32_t n = int32_t(elapsedMs / uint32_t(strobePeriodMs));
        // Lit only in the call that enters a new period: with a period of 100 ms and steps of 40
        // ms, at 120, 200 and 320 ms.
        if (n > strobeCycle) {
            strobeCycle = n;
            lampOn = 1;
        } else {
            lampOn = 0;
        }
    }
}


}  // namespace Vis

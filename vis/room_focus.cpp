// The room's half of the one selection it shares with the console, and focusing: aiming the
// selected moving heads at a point or along a line, and the pan and tilt other subsystems ask for.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
#include "vis/console_levels.h"
#include "vis/room.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"

namespace Vis {

namespace {

// Both ends of the range pass, while NaN fails both comparisons, so this one test turns away aims
// out of reach, NaN and the -1 that getFocusValue starts from.
bool in_unit(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

// Toggles rather than sets: the flag value 2 marks a selected element, so a target that carries it
// is deselected. With selectFixture the element id is ignored, and element 0, the object itself,
// decides the direction. An unknown id changes nothing.
void Room::selectTarget(uint itemId, uint elementId, bool selectFixture) {
    RoomObject* o = object(itemId);
    if (!o || o->elementCount() == 0) return;
    Element* e = o->elementById(selectFixture ? 0 : elementId);
    if (!e) return;
    const bool select = !(e->flags & 2);
    if (selectFixture) e->setSelected(select, true);
    else e->selectInConsole(select, true);
}

void Room::deselectAll() {
    deselect_all_and_update();
    // The console reads a channel with every action; deselect all names the first.
    if (vis_hooks().send_channel_action) vis_hooks().send_channel_action(1, 5);
}

// Refreshes the elements from the console's selection, then numbers them, then signals. Returns
// true when a target or the room-wide flag changed. changedTargets is a member and is not emptied
// on entry, so targets already queued there are reported too.
bool Room::syncSelection() {
    const bool had = hasCvSelection;
    hasCvSelection = false;
    for (const uint32_t id : objectIds()) {
        RoomObject* o = object(id);
        for (uint32_t i = 0; i < o->elementCount(); ++i) {
            Element* e = o->elementById(i);
            if (!e) continue;
            const uint32_t r = e->refreshSelection();
            // The result packs two answers: a nonzero low byte feeds hasCvSelection, and 0x100
            // queues the target as changed.
            if (r & 0xFF) hasCvSelection = true;
            if (r & 0x100) changedTargets.push_back({id, i});
        }
    }
    // Numbers follow the console's selection order and count just the heads found in the room:
    // with channels 5, 7 and 9 selected and 5 absent, 7 gets 1 and 9 gets 2. Targets under one
    // channel share its number.
    uint32_t n = 1;
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        const auto [first, last] = channelTargets.equal_range(s->channel);
        if (first == last) continue;
        for (auto t = first; t != last; ++t)
            if (RoomObject* o = object(t->second.itemId))
                if (Element* e = o->elementById(t->second.element))
                    if (e->setSelectionNumber(n)) changedTargets.push_back(t->second);
        ++n;
    }
    if (hasCvSelection != had) Q_EMIT hasCvSelectionChanged(hasCvSelection);
    const bool changed = !changedTargets.empty() || hasCvSelection != had;
    if (!changedTargets.empty()) {
        Q_EMIT attributeTargetsStateChanged();
        // Emptied after the signal, so that a directly connected slot can still read which targets
        // changed.
        changedTargets.clear();
    }
    return changed;
}

// The base type picks the pan the aim starts from: locate level, output level, palette level or a
// plain 0.5, which also serves unknown types. The result can lie outside 0 to 1, so callers test
// both values with in_unit.
std::pair<float, float> Room::panTiltWithBase(Element& e, const QVector3D& target, uint8_t type, uint32_t palette) {
    const uint32_t c = e.firstChannel();
    switch (type) {
        case 0:
        case 4: return e.panTiltForPoint(target, true, 0.5);
        case 1: return e.panTiltForPoint(target, false, vis_locate_attribute_level(c, attribute_pan));
        case 2: return e.panTiltForPoint(target, false, vis_output_attribute_level(c, attribute_pan));
        // The stored base palette is the position palette's number - 1.
        case 3: return e.panTiltForPoint(target, false, vis_palette_attribute_level(palette + 1, c, attribute_pan, 0.5f));
        default: return e.panTiltForPoint(target, false, 0.5);
    }
}

// Lists room object ids by their place in the console group. A list with members is kept in the
// RoomGroup and returned as it stands on later calls; an empty one is worked out again each time.
std::vector<uint32_t> Room::groupMembers(uint32_t g) {
    const auto entry = groups.find(g);
    if (entry == groups.end()) return {};
    RoomGroup& group = entry->second;
    if (!group.members.empty()) return group.members;
    const Group* console = g <= max_groups ? group_at(g) : nullptr;
    if (!console || !console->members) return {};
    constexpr uint32_t table_size = 102401;
    // Reverse lookup from channel to place, counted from 1 so that 0 can mean "not in the group".
    // A channel listed twice keeps its later place.
    std::vector<uint32_t> position(table_size, 0);
    for (uint32_t k = 0; k < console->member_count; ++k)
        if (console->members[k] < table_size) position[console->members[k]] = k + 1;
    for (const uint32_t id : objectIds()) {
        for (const uint32_t c : object(id)->firstChannels()) {
            if (c >= table_size || position[c] == 0) continue;
            const uint32_t k = position[c];
            if (std::find(group.members.begin(), group.members.end(), id) == group.members.end()) {
                // Growing with zeros keeps the gaps: members 11, 12 and 13 with 12 not in the room
                // give {id of 11, 0, id of 13}. Callers must expect 0 as an id.
                if (group.members.size() < k) group.members.resize(k, 0);
                group.members[k - 1] = id;
            }
            // The first of an object's channels found in the group settles its place, even if
            // others of its channels are members too.
            break;
        }
    }
    return group.members;
}

void Room::focusSelection(const QVector3D& pos1, const QVector3D& pos2) {
    const std::shared_ptr<Settings> settings = vis_get_settings();
    const uint8_t base_type = settings->focusBaseType;
    const uint32_t base_palette = settings->focusBasePalette;
    struct Entry {
        Element* element;
        uint32_t position;
    };
    std::vector<std::vector<Entry>> lines;
    // By groups, each selected group is a line of its own and spans pos1 to pos2 by itself;
    // otherwise the whole selection forms one line.
    if (programmer_fan.fan_group_mode != 0) {
        for (uint32_t g = 1; g <= max_groups; ++g) {
            const Group* console = group_at(g);
            if (!console || console->selection_order == 0) continue;
            std::vector<Entry> line;
            uint32_t k = 0;
            for (const uint32_t id : groupMembers(g)) {
                RoomObject* o = id ? object(id) : nullptr;
                Element* e = o ? o->elementById(0) : nullptr;
                if (e && e->canFocus()) line.push_back({e, k});
                // Counts absent and unfocusable members too, so they leave a gap in the spread
                // instead of shifting the heads behind them.
                ++k;
            }
            lines.push_back(std::move(line));
        }
    } else {
        // The map sorts by selection number; elements sharing a number take neighbouring positions
        // in object order. Here an element that cannot focus uses up no position.
        std::map<uint32_t, std::vector<Element*>> buckets;
        for (const uint32_t id : objectIds()) {
            RoomObject* o = object(id);
            for (uint32_t i = 0; i < o->elementCount(); ++i)
                if (Element* e = o->elementById(i); e && (e->flags & 2) && e->selectionNumber != 0)
                    buckets[e->selectionNumber].push_back(e);
        }
        std::vector<Entry> line;
        uint32_t k = 0;
        for (const auto& [number, list] : buckets)
            for (Element* e : list)
                if (e->canFocus()) line.push_back({e, k++});
        lines.push_back(std::move(line));
    }
    std::vector<FocusEntry> entries;
    // Spreading by groups with none selected gives no line: nothing was aimed.
    bool ok = !lines.empty();
    const uint32_t blocks = programmer_fan.fan_block_size, wings = programmer_fan.fan_repeat;
    for (const std::vector<Entry>& line : lines) {
        uint32_t m = 0;
        for (const Entry& e : line) m = std::max(m, e.position);
        // The step count is the divisor for the weights. Five heads at 0 to 4 without blocks or
        // wings: 4 steps, weights 0, 0.25, 0.5, 0.75, 1. Six heads with blocks 1: 5 / 2 = 2 steps,
        // weights 0, 0, 0.5, 0.5, 1, 1. Six heads with wings 2: weights 0, 0.5, 1, 0, 0.5, 1.
        uint32_t steps = wings != 0 ? wings : m;
        if (blocks != 0) steps /= blocks + 1;
        for (const Entry& e : line) {
            float w = 0.5f;
            // With no steps, as for a single head at position 0, the division is skipped and the
            // head aims midway between the points.
            if (steps != 0) {
                uint32_t k = e.position;
                if (blocks != 0) k /= blocks + 1;
                if (wings != 0) k %= wings + 1;
                w = float(k) / float(steps);
            }
            const QVector3D target = pos1 + w * (pos2 - pos1);
            const auto [pan, tilt] = panTiltWithBase(*e.element, target, base_type, base_palette);
            // Pan and tilt are added together or not at all. A head out of reach raises the
            // message below, yet the others are still applied.
            if (in_unit(pan) && in_unit(tilt)) {
                vis_add_focus_entries(e.element->firstChannel(), attribute_pan, pan, entries);
                vis_add_focus_entries(e.element->firstChannel(), attribute_tilt, tilt, entries);
            } else {
                ok = false;
            }
        }
    }
    if (!ok) set_command_line_message(focus_failed_message, true);
    if (vis_hooks().apply_focus_entries) vis_hooks().apply_focus_entries(entries.data(), uint32_t(entries.size()));
}

// With equal ends the weight cancels out, so the heads all aim at pos whatever their place in the
// line.
void Room::focusSelection(const QVector3D& pos) { focusSelection(pos, pos); }

// Does not wait for the lock, so an empty list can also mean that the room was busy. Each aim
// starts from the head's output pan, and heads that cannot reach the point are left out.
HeadPanTilts Room::getFocusValues(const QVector3D& pos) {
    HeadPanTilts out;
    if (!lock().try_lock()) return out;
    out.reserve(objects.size());
    for (const uint32_t id : objectIds()) {
        RoomObject* o = object(id);
        for (uint32_t i = 0; i < o->elementCount(); ++i) {
            Element* e = o->elementById(i);
            if (!e || !e->canFocus()) continue;
            const auto [pan, tilt] = panTiltWithBase(*e, pos, 2, 0);
            if (in_unit(pan) && in_unit(tilt)) out.push_back({e->firstChannel(), pan, tilt});
        }
    }
    lock().unlock();
    return out;
}

// On false, *pan and *tilt stay untouched: the lock was busy, the channel has no slot or focusable
// head, or the point is out of reach. Either pointer may be null.
bool Room::getFocusValue(uint32_t chan, float x, float y, float z, uint16_t* pan, uint16_t* tilt) {
    if (!lock().try_lock()) return false;
    const ChannelSlot* s = slot_of(chan);
    std::pair<float, float> value{-1, -1};
    if (s) {
        // Targets are looked up by the head's base channel, so another channel of the head works
        // too: 105 with offset 4 looks up 101.
        const uint32_t head = chan - s->head_offset;
        const auto t = channelTargets.find(head);
        RoomObject* o = t != channelTargets.end() ? object(t->second.itemId) : nullptr;
        Element* e = o ? o->elementById(t->second.element) : nullptr;
        // A head the room cannot aim (a static body, a multi-tilt bar) answers (0, 0): no aim.
        if (e && e->canFocus()) value = panTiltWithBase(*e, QVector3D(x, y, z), 2, 0);
    }
    lock().unlock();
    if (!in_unit(value.first) || !in_unit(value.second)) return false;
    // The range check above makes the product fit 16 bits. The fraction is cut off, so 0.5 gives
    // 32767.
    if (pan) *pan = uint16_t(value.first * 65535);
    if (tilt) *tilt = uint16_t(value.second * 65535);
    return true;
}

}  // namespace Vis

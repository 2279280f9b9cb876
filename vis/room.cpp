/*
 * Holds the contents of one visualiser room and carries them from layout to moving state. A build
 * clears the room, registers head templates, adds objects cloned from them and ends in
 * finishBuild, which indexes channels and signals the result; a room that follows another copies
 * it on that signal. Afterwards attribute states are applied to the elements and advanceElements
 * moves them on by the elapsed time. The destructor and cloneRoom take the mutex themselves, while
 * the other methods here leave locking to their caller.
 */
#include "vis/room.h"

#include <cmath>

#include "core/input/console_log.h"
#include "vis/focus_line.h"
#include "vis/room_slots.h"

namespace Vis {

// Modes other than 2 and 3 keep their rotation. For kind 1 the position is shifted relative to its
// present value, so a second call on the same decoded state would shift it again.
void CameraState::finish(const QVector3D& D) {
    constexpr double rad = 0.017453292519943295, deg = 57.29577951308232;
    if (kind == 1) {
        if (mode == 0) return;
        // Room dimensions 28 by 20 give a diagonal of 34.41, which divided by the constant is
        // 249.7, so z drops by 249.
        position.setZ(position.z() - std::trunc(std::hypot(D.x(), D.y()) / 0.13779040f));
    }
    if (mode == 2) {
        // Places the camera on a sphere around the target. Yaw 90, pitch 0 and distance 10 put it
        // at target + (10, 0, 0); a positive pitch below 180 puts it below the target.
        const double yaw = orbitYaw * rad, pitch = orbitPitch * rad, d = orbitDistance;
        position = target + QVector3D(float(d * std::sin(yaw) * std::cos(pitch)), float(-d * std::sin(pitch)),
                                      float(d * std::cos(pitch) * std::cos(yaw)));
        rotation = QVector3D(-orbitPitch, -orbitYaw, 0);
    } else if (mode == 3) {
        const QVector3D v = position - target;
        // With the camera on its target there is no direction to look in, so the rotation is
        // zeroed.
        if (v.lengthSquared() == 0) {
            rotation = QVector3D();
        } else {
            const double h = std::hypot(double(v.x()), double(v.z()));
            // Straight above or below the target h is 0 and the yaw is undefined, so the rotation
            // already there is kept.
            if (h != 0) rotation = QVector3D(float(std::atan2(-v.y(), h) * deg), float(std::atan2(v.x(), -v.z()) * deg), 0);
        }
    }
}

Room::Room(QObject* parent) : QObject(parent) {
    // Snapshot requests travel queued and under the options' own name.
    qRegisterMetaType<SnapshotOptions>("Vis::SnapshotOptions");
    // Runs before anything can connect to this room, so the signals it emits reach nobody.
    reset();
    connect(vis_get_focus_line_data(), &FocusLineData::recalcLine, this,
            qOverload<const QVector3D&, const QVector3D&>(&Room::focusSelection));
}

Room::~Room() {
    // Waits for a thread still holding the room before its objects go. The guard ends with this
    // body, before the mutex itself is destroyed.
    std::lock_guard hold(mutex);
    clear();
}

void Room::reset() {
    clear();
    setDimensionsAndDatum(QVector3D(28, 20, 20), QVector3D(0, 0, 0));
    Q_EMIT resetting();
}

// Dimensions, datum, the counters and newShowPending survive; reset sets the first two to defaults
// afterwards. Pointers handed out by object, camera or fixtureTemplate dangle after this call.
void Room::clear() {
    objects.clear();
    contentChanged = true;
    fixtureTemplates.clear();
    cameras.clear();
    colourLinks.clear();
    elementTemplates.clear();
    template_spans.clear();
    groups.clear();
    channelTargets.clear();
    datumItemId = 0;
    built = false;
    objectsMoved = true;
    changedTargets.clear();
}

// The pointer must not be null, as its id is read before the move. An object already stored under
// that id is destroyed and replaced.
bool Room::addObject(std::unique_ptr<RoomObject> o) {
    const uint32_t id = o->itemId;
    objects[id] = std::move(o);
    contentChanged = true;
    return true;
}

void Room::addLayoutObject(uint32_t itemId, const ObjectDescription& d) {
    contentChanged = true;
    if (std::unique_ptr<RoomObject> o = createRoomObject(itemId, d)) addObject(std::move(o));
}

// Needs setFixtureTemplate for this personality first; otherwise the item is logged and left out.
// The layout goes on before the pivot is updated, and addObject files the copy under the itemId it
// has by then.
void Room::addFixture(uint32_t personalityId, const ObjectLayout& layout) {
    const auto t = fixtureTemplates.find(personalityId);
    if (t == fixtureTemplates.end()) {
        log_printf_plain("Could not find template for personality %i. Item:%i.", int(personalityId), int(layout.itemId));
        return;
    }
    std::unique_ptr<RoomObject> copy = t->second->clone();
    copy->applyLayout(layout);
    copy->updatePivot();
    addObject(std::move(copy));
}

// A repeated call replaces the prototype but appends to the element list, which clear empties.
void Room::setFixtureTemplate(uint32_t pid, std::unique_ptr<Fixture> prototype, const std::vector<ElementTemplate>& list) {
    contentChanged = true;
    fixtureTemplates[pid] = std::move(prototype);
    // Both vectors grow together, so an index valid in one is valid in the other. A pid of 5 in an
    // empty room makes six entries, five of them blank.
    if (elementTemplates.size() <= pid) elementTemplates.resize(pid + 1), template_spans.resize(pid + 1, 0);
    for (const ElementTemplate& e : list) {
        elementTemplates[pid].push_back(e);
        template_spans[pid] = std::max(template_spans[pid], e.span());
    }
}

// The room keeps ownership; the pointer holds until the template is replaced or the room cleared.
const Fixture* Room::fixtureTemplate(uint32_t pid) const {
    const auto t = fixtureTemplates.find(pid);
    return t == fixtureTemplates.end() ? nullptr : t->second.get();
}

std::vector<std::vector<uint32_t>> Room::elementChannelPointers(uint32_t pid, uint32_t first) const {
    // A pid past the table counts as one element on the first channel, while a pid inside it
    // without templates gives an empty list. Otherwise offsets 0 and 2 with first = 101 become 101
    // and 103.
    if (pid >= elementTemplates.size()) return {{first}};
    std::vector<std::vector<uint32_t>> out;
    for (const ElementTemplate& e : elementTemplates[pid]) {
        std::vector<uint32_t> list;
        for (uint32_t c : e.channels()) list.push_back(first + c);
        out.push_back(std::move(list));
    }
    return out;
}

uint32_t Room::elementTemplateCount(uint32_t pid) const {
    return pid < elementTemplates.size() ? uint32_t(elementTemplates[pid].size()) : 0;
}

uint32_t Room::elementTemplateSpan(uint32_t pid) const { return pid < template_spans.size() ? template_spans[pid] : 0; }

// Unknown indexes leave s as it is. No length comes with head, so it must point to at least
// elementTemplateSpan(pid) bytes.
void Room::applyElementTemplate(uint32_t pid, uint32_t element, const uint8_t* head, AttributeState& s) const {
    if (pid >= elementTemplates.size() || element >= elementTemplates[pid].size()) return;
    elementTemplates[pid][element].apply(head, s);
}

// Numbers the elements as applyAttributeState does, so a state read here fits the element it is
// later applied to. A missing object or element gives a default state.
AttributeState Room::initialAttributeState(uint32_t itemId, uint32_t element) const {
    const auto o = objects.find(itemId);
    if (o == objects.end()) return {};
    const Element* e = o->second->elementByNumber(element);
    return e ? e->state : AttributeState{};
}

void Room::applyAttributeState(uint32_t itemId, uint32_t element, const AttributeState& s, ElementOverrides& o) {
    const auto it = objects.find(itemId);
    if (it == objects.end()) return;
    // Numbered as the templates are: the cells of a head with one main element follow the body
    // (by id the main element would come first, and every cell would show its neighbour's state).
    Element* e = it->second->elementByNumber(element);
    if (!e) return;
    e->applyState(s, o, contentChanged);
    const auto link = colourLinks.find(itemId);
    if (link == colourLinks.end()) return;
    const auto target = objects.find(link->second);
    // Whichever element of the item was applied last sets the linked object's colour. A link to an
    // absent object is passed over.
    if (target != objects.end()) target->second->attachColour = QVector3D(s.red, s.green, s.blue);
}

void Room::setColourLink(uint32_t itemId, uint32_t linkedId) {
    colourLinks[itemId] = linkedId;
    // The link is stored either way, but the elements' flag is lowered only if the object is
    // already in the room.
    if (RoomObject* o = object(itemId)) o->setElementsFlag(false);
}

void Room::setCamera(uint32_t itemId, uint32_t kind) {
    CameraState c;
    c.kind = kind;
    c.active = 0;
    c.mode = 1;
    cameras[itemId] = c;
    contentChanged = true;
}

CameraState* Room::camera(uint32_t itemId) {
    const auto c = cameras.find(itemId);
    return c == cameras.end() ? nullptr : &c->second;
}

// The map is sorted, so among several active cameras the lowest item id wins.
const CameraState* Room::activeCamera() const {
    for (const auto& [id, c] : cameras)
        if (c.active) return &c;
    return nullptr;
}

void Room::advanceElements() {
    contentChanged = false;
    // The first pass has no earlier time to measure from, so it advances by 0 ms and only starts
    // the clock.
    const uint32_t ms = elementClock.isValid() ? uint32_t(elementClock.restart()) : 0;
    if (!elementClock.isValid()) elementClock.start();
    for (auto& [id, o] : objects)
        for (uint32_t i = 0; i < o->elementCount(); ++i)
            // By id: every element, the main element of a head with cells beside it too.
            if (Element* e = o->elementById(i)) e->advance(ms);
}

namespace {

// A turning gobo, a strobe, a head on its way to its angles.
bool changes_by_itself(const Element* e) {
    // A null element fails each cast and ends as false, so callers need not check.
    if (const auto* l = dynamic_cast<const LightElement*>(e)) return l->changesByItself();
    if (const auto* m = dynamic_cast<const MovingHeadFixture*>(e)) return m->changesByItself();
    if (const auto* t = dynamic_cast<const MultiTiltFixture*>(e)) return t->changesByItself();
    return false;
}

}  // namespace

bool Room::changesByItself() {
    for (auto& [id, o] : objects)
        for (uint32_t i = 0; i < o->elementCount(); ++i)
            if (changes_by_itself(o->elementByNumber(i))) return true;
    return false;
}

// Discards idle time: after a 5 s pause and this call, a pass 20 ms later advances by about 20 ms,
// not 5020. An unstarted clock stays so, and its first pass still sees 0.
void Room::restElementClock() {
    if (elementClock.isValid()) elementClock.restart();
}

// Matrices, the built flag and the channel index are ready before the first signal, so slots find
// a finished room.
void Room::finishBuild(bool newShow) {
    for (auto& [id, o] : objects) o->updateMatrices();
    ++buildCount;
    built = true;
    elementTemplates.shrink_to_fit();
    channelTargets.clear();
    for (auto& [id, o] : objects)
        for (uint32_t i = 0; i < o->elementCount(); ++i) {
            const Element* e = o->elementById(i);
            // Channel 0 means that the element has none. The multimap lets several elements share
            // a first channel.
            if (e && e->firstChannel() != 0) channelTargets.emplace(e->firstChannel(), AttributeTarget{id, i});
        }
    Q_EMIT roomHasBeenCreated();
    // newShowPending starts out true, so a room's first build is announced as a new show whatever
    // the caller passes.
    const bool announce = newShow || newShowPending;
    Q_EMIT thisRoomHasBeenChanged(*this, announce);
    if (announce) Q_EMIT newShowFile();
    newShowPending = false;
}

// Also empties the member list of an existing group, and does so silently; updateGroup adds the
// signal.
void Room::storeGroup(uint32_t g, const QString& name) {
    RoomGroup& group = groups[g];
    group.name = name;
    group.members.clear();
}

void Room::updateGroup(uint32_t g, const QString& name) {
    storeGroup(g, name);
    Q_EMIT groupChanged(g);
}

void Room::removeGroup(uint32_t g) {
    groups.erase(g);
    Q_EMIT groupChanged(g);
}

void Room::requestSnapShot(uint32_t iconId, SnapshotOptions options) { Q_EMIT snapshotRequested(iconId, options); }

void Room::snapshotComplete(uint iconId) { vis_snapshot_ack(iconId); }

RoomObject* Room::object(uint32_t itemId) {
    const auto o = objects.find(itemId);
    return o == objects.end() ? nullptr : o->second.get();
}

// The order is that of the hash map and must not be relied on.
std::vector<uint32_t> Room::objectIds() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, o] : objects) ids.push_back(id);
    return ids;
}

std::vector<uint32_t> Room::attachObjectIds() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, o] : objects)
        if (o->typeCode() & type_set_object) ids.push_back(id);
    return ids;
}

std::unordered_map<uint32_t, uint32_t> Room::attachParents() const {
    std::unordered_map<uint32_t, uint32_t> parents;
    for (const auto& [id, o] : objects)
        for (uint32_t child : o->attachedIds) parents.emplace(child, id);
    return parents;
}

std::vector<uint32_t> Room::objectsAttachedTo(uint32_t itemId) const {
    std::vector<uint32_t> ids;
    const auto parents = attachParents();
    for (const auto& [id, o] : objects) {
        const auto p = parents.find(id);
        if (p != parents.end() && p->second == itemId) ids.push_back(id);
    }
    return ids;
}

std::vector<uint32_t> Room::plotObjectIds(bool floor) const {
    const auto parents = attachParents();
    std::vector<uint32_t> ids;
    for (const auto& [id, o] : objects) {
        const bool set_object = o->typeCode() & type_set_object;
        const auto p = parents.find(id);
        const bool hung = p != parents.end() && objects.count(p->second);
        // A hung object that is no set object is skipped here and comes in with its parent, so it
        // shares the parent's layer whatever its own height.
        if ((!set_object && hung) || o->isNearFloor() != floor) continue;
        ids.push_back(id);
        if (!set_object) continue;
        const std::vector<uint32_t> children = objectsAttachedTo(id);
        // With fixtures 7 and 8 hung on truss 5, the list gets 5 and then both fixtures before it,
        // ahead of all ids found earlier.
        ids.insert(ids.begin(), children.begin(), children.end());
    }
    return ids;
}

std::vector<uint32_t> Room::floorObjectIds() const { return plotObjectIds(true); }
std::vector<uint32_t> Room::flownObjectIds() const { return plotObjectIds(false); }

std::vector<uint32_t> Room::groupIds() const {
    std::vector<uint32_t> ids;
    for (const auto& [g, group] : groups) ids.push_back(g);
    return ids;
}

QString Room::groupName(uint32_t group) const {
    const auto g = groups.find(group);
    return g == groups.end() ? QString() : g->second.name;
}

namespace {

bool differs(const QVector3D& a, const QVector3D& b) {
    for (int i = 0; i < 3; ++i)
        if (!(a[i] == b[i])) return true;   // a NaN counts as different
    return false;
}

}  // namespace

// Each value is stored before its signal, so slots read the new one, but a dimensionsChanged slot
// still sees the old datum. Changing both raises changeCounter by 2.
void Room::setDimensionsAndDatum(const QVector3D& d, const QVector3D& p) {
    if (differs(d, dimensions)) {
        dimensions = d;
        Q_EMIT dimensionsChanged(d);
        ++changeCounter;
    }
    if (differs(p, datum)) {
        datum = p;
        Q_EMIT datumChanged(p);
        ++changeCounter;
    }
}

// Call it once per source: a second connection would clone each build twice.
void Room::follow(const Room& src) { connect(&src, &Room::thisRoomHasBeenChanged, this, &Room::cloneRoom); }

void Room::cloneRoom(const Room& src, bool newShow) {
    // Held through finishBuild, so slots run directly by its signals are inside the lock; the
    // mutex is recursive, so they may take it again on this thread.
    std::lock_guard hold(mutex);
    reset();
    for (const auto& [id, o] : src.objects) {
        std::unique_ptr<RoomObject> copy = o->clone();
        // Gives the copy a version number other than its source's.
        ++copy->version;
        copy->updatePivot();
        objects[id] = std::move(copy);
    }
    cameras = src.cameras;
    datumItemId = src.datumItemId;
    // Assigned directly, without the dimension and datum signals; changeCounter and the build
    // signals tell of the change.
    dimensions = src.dimensions;
    datum = src.datum;
    ++changeCounter;
    elementTemplates = src.elementTemplates;
    template_spans = src.template_spans;
    if (&src != this) {
        colourLinks = src.colourLinks;
        groups = src.groups;
    }
    // Rebuilds the channel index from the copies and signals in turn, so rooms following this one
    // are updated as well.
    finishBuild(newShow);
}

}  // namespace Vis

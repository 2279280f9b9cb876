/*
 * Builds a fixture from its spec, gives it light elements, lays it out in the room and keeps the
 * matrices that place its beam. createFixture picks the class, setElement and setSubElement fill
 * the two element lists, and applyLayout adds patch, filter colour and cell positions, so the
 * elements must exist before the layout arrives. Later, applyState hands master values down
 * through ElementOverrides, while updateMatrices refreshes the pivot, which beamHitOnPlane uses as
 * the start of its ray. Pointers from elementById and elementByNumber point into the vectors and
 * go stale once a list grows.
 */
#include "vis/fixture.h"

#include <algorithm>

#include <QDebug>

#include "vis/fixture_styles.h"

namespace Vis {

const char* fixture_type_name(uint32_t type) {
    // The low byte is ignored, so 0x1105 reads as "Moving Multi-element". A name does not imply a
    // class: 0x0400 has one here, yet createFixture returns null for it.
    switch (type & 0xFF00) {
        case 0x0000: return "Unknown";
        case 0x0100: return "MovingHead";
        case 0x0200: return "Static";
        case 0x0300: return "MovingMirror";
        case 0x0400: return "MovingHeads";
        case 0x1000: return "FixtureType Multi-element Mask";
        case 0x1100: return "Moving Multi-element";
        case 0x1200: return "Static Multi-element";
        case 0x1400: return "MovingMultiTilts";
        case 0xFF00: return "FixtureType Mask";
        default: return "Unrecognised FixtureType";
    }
}

// The box holds head plus yoke as well as the base: width and depth take the larger of the two,
// while the heights add up. A headWidth of 0.3 with yokeA 0.1 over a baseWidth of 0.35 gives 0.4.
Fixture::Fixture(const FixtureSpec& s)
    : RoomObject(QVector3D(std::max(s.headWidth + s.yokeA, s.baseWidth), s.baseHeight + s.yokeB + s.headHeight,
                           std::max(s.headDepth + s.yokeC, s.baseDepth))),
      plotWord1(s.plotWord1),
      plotWord2(s.plotWord2),
      personalityId(s.personalityId),
      colourMix(s.colourMix),
      headSize(s.headWidth, s.headHeight, s.headDepth),
      style(s.style),
      columns(s.columns),
      rows(s.rows),
      cellOrder(s.cellOrder),
      masterIntensity(s.masterIntensity),
      masterZoom(s.masterZoom),
      masterShutter(s.masterShutter) {
    dotTriangleMark = s.colourMix ? 1 : 0;
    // Inside the constructor this runs Fixture's own version, whatever class is being built.
    updateCorners();
    const float u = s.lensDepth != 0 ? s.lensDepth : s.headHeight / 2;
    const float w = s.headWidth, d = s.headDepth;
    const float cols = float(std::max<uint32_t>(columns, 1)), rws = float(std::max<uint32_t>(rows, 1));
    // Style 1 points at the centre of the first grid cell: a width of 1 in 4 columns gives (0.25 -
    // 1) / 2 = -0.375. A count of 0 was raised to 1 above, which makes the offset 0.
    if (style == 1) lensOffset = QVector3D((w / cols - w) / 2, -u, (d / rws - d) / 2);
    else if (style == 8) lensOffset = QVector3D(w / 2, 0, (d / rws - d) / 2);
    else lensOffset = QVector3D(0, -u, 0);
}

void Fixture::updateCorners() {
    const float x = size.x() / 2, y = size.y() / 2, z = size.z() / 2;
    const QVector3D c[8] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                            {-x, y, z},   {x, y, z},   {x, -y, z}, {-x, -y, z}};
    // The first eight corners go round the -z face and then the +z face; the other eight are only
    // zeroed.
    for (int i = 0; i < 8; ++i) corners[i] = c[i], corners[8 + i] = QVector3D();
}

// Id 0 is the fixture and id 1 the first element. From 2 on sub-elements win: with 3 sub-elements
// and 5 elements, ids 2 to 4 give subElements[0] to [2], and id 5 falls through to elements[4].
Element* Fixture::elementById(uint32_t id) {
    if (id == 0) return this;
    if (id >= 2 && id - 2 < subElements.size()) return &subElements[id - 2];
    if (id <= elements.size()) return &elements[id - 1];
    return nullptr;
}

// Unlike elementById, number 1 already means the first sub-element if there is one; elements
// answer only for numbers beyond the sub-element list.
Element* Fixture::elementByNumber(uint32_t n) {
    if (n == 0) return this;
    if (n <= subElements.size()) return &subElements[n - 1];
    if (n <= elements.size()) return &elements[n - 1];
    return nullptr;
}

void Fixture::setElementsFlag(bool v) {
    for (LightElement& e : elements) e.enabled = v;
}

// The fixture's own first channel leads, so entry k belongs to elements[k - 1]; sub-elements are
// left out.
std::vector<uint32_t> Fixture::firstChannels() const {
    std::vector<uint32_t> out{firstChannel()};
    for (const LightElement& e : elements) out.push_back(e.firstChannel());
    return out;
}

void Fixture::collectChannels(std::vector<uint32_t>& out) const {
    appendChannel(out);
    for (const LightElement& e : subElements) e.appendChannel(out);
    for (const LightElement& e : elements) e.appendChannel(out);
}

bool Fixture::anySelected() const {
    if (flags & 2) return true;
    for (const LightElement& e : elements)
        if (e.flags & 2) return true;
    for (const LightElement& e : subElements)
        if (e.flags & 2) return true;
    return false;
}

LightElement Fixture::makeElement(uint32_t, const LensSpec& lens, const AttributeState& defaults, uint32_t beamClass) {
    LightElement e;
    e.state = defaults;
    e.lensKind = lens.kind;
    e.lensRadius = lens.diameter / 2;
    e.beamClass = beamClass;
    ElementOverrides none;
    // Running the defaults through applyState with empty overrides starts the element from its own
    // values, free of any master.
    e.applyState(defaults, none, false);
    return e;
}

namespace {

// Indexes count from 0; a gap is filled with default elements, and an occupied slot is replaced.
void put(std::vector<LightElement>& v, uint32_t index, LightElement e) {
    if (index >= v.size()) v.resize(index + 1);
    v[index] = std::move(e);
}

}  // namespace

void Fixture::setElement(uint32_t index, const LensSpec& lens, const AttributeState& defaults) {
    // The third element widens the class of those before it, so up to two elements keep bit 0x1
    // alone and three or more all carry 0x7. This relies on elements being set in ascending order.
    if (index == 2)
        for (LightElement& e : elements) e.beamClass |= 0x6;
    uint32_t beamClass = index <= 1 ? 1 : 7;
    const uint32_t t = typeCode();
    // The type code is virtual, so this needs the finished object. For the types that pass, a
    // third element ends as 0x7 | 0x1A = 0x1F with colour mixing and 0x17 without, the same values
    // setSubElement uses.
    if (!(t & 0x100) && (t & 0x1400) != 0x1400) beamClass |= colourMix ? 0x1A : 0x12;
    put(elements, index, makeElement(index, lens, defaults, beamClass));
}

void Fixture::setSubElement(uint32_t index, const LensSpec& lens, const AttributeState& defaults) {
    if (index == 2)
        for (LightElement& e : elements) e.beamClass |= 0x6;
    put(subElements, index, makeElement(index, lens, defaults, colourMix ? 0x1F : 0x17));
}

void Fixture::setMainElementColour(const QVector3D& rgb) {
    if (elements.empty()) return;
    elements.front().colour = rgb;
    elements.front().intensity = 1.0f;
}

bool Fixture::applyLayout(const ObjectLayout& layout) {
    const bool turned = RoomObject::applyLayout(layout);
    headNumber = layout.headNumber;
    dmxAddress = layout.dmxAddress;
    universe = layout.universe;
    filterColour = layout.filterColour;
    filterName = layout.filterName;
    // List 0 is the fixture's own; list k goes to entry k - 1 of both element lists. Surplus lists
    // are dropped, and elements without a list keep the channels they had.
    if (!layout.channels.empty()) channels = layout.channels[0];
    for (size_t k = 1; k < layout.channels.size(); ++k) {
        if (k - 1 < elements.size()) elements[k - 1].channels = layout.channels[k];
        if (k - 1 < subElements.size()) subElements[k - 1].channels = layout.channels[k];
    }
    // The cells take the filter and beam angle too: they are what the decode drives.
    for (std::vector<LightElement>* v : {&elements, &subElements})
        for (LightElement& e : *v) {
            e.state.red = filterColour.x();
            e.state.green = filterColour.y();
            e.state.blue = filterColour.z();
            e.state.beamAngle = layout.beamAngle;
        }
    if (!elements.empty()) {
        const std::vector<QVector3D> list =
            fixtureStyleCells(style, headSize, int32_t(columns), int32_t(rows), cellOrder);
        if (!list.empty()) {
            // Positions are shared out evenly: 12 over 3 elements gives 4 each, and 10 over 4
            // gives 2 each with the last two unused. With fewer positions than elements each takes
            // one and the index wraps, so 2 over 3 hands out 0, 1, 0.
            const size_t n = list.size() < elements.size() ? 1 : list.size() / elements.size();
            size_t next = 0;
            for (LightElement& e : elements)
                for (size_t i = 0; i < n; ++i) {
                    // Positions and the cell count are appended, never reset, so a second layout
                    // of the same object would double them.
                    e.cellPositions.push_back(list[next]);
                    next = (next + 1) % list.size();
                    ++cells;
                }
        }
    }
    return turned;
}

// A layout style of 0, or the current one, changes nothing here. Otherwise body, lens and style
// are replaced before the base call, because Fixture::applyLayout derives the cell positions from
// style and headSize.
bool StaticFixture::applyLayout(const ObjectLayout& layout) {
    const uint32_t s = layout.style;
    if (s != 0 && s != style) {
        style = s;
        const StyleBody b = fixtureStyleBody(0, s);
        const float radius = fixtureStyleLensRadius(b.width, s);
        // A body width of 0 keeps the size taken from the spec.
        if (b.width != 0) {
            headSize = size = QVector3D(b.width, b.height, b.depth);
            updateCorners();
            ++version;
        }
        if (radius != 0)
            for (LightElement& e : elements) e.lensRadius = radius, ++e.version;
        if (b.lensDepth != 0) lensOffset.setY(-b.lensDepth);
        styleApplied = 1;
        if (s == 10)
            for (LightElement& e : elements) e.lensKind = 1;
    }
    return Fixture::applyLayout(layout);
}

void Fixture::setSelected(bool selected, bool additive) {
    selectInConsole(selected, additive);
    // The head alone replaces the selection; its parts join it.
    for (std::vector<LightElement>* v : {&subElements, &elements})
        for (LightElement& e : *v) e.selectInConsole(selected, true);
}

// Only attributes with a master flag are written to the overrides; the others stay as the caller
// passed them.
int Fixture::applyState(const AttributeState& s, ElementOverrides& o, bool) {
    if (masterIntensity) o.intensity = s.intensity;
    if (masterZoom) o.beamAngle = s.beamAngle;
    if (masterShutter) {
        o.shutterSet = 1;
        o.shutterOpen = uint8_t(s.shutterOpen);
        o.strobeRate = s.strobeRate;
        o.word = s.word12;
    }
    return 0;
}

bool Fixture::updateMatrices() {
    if (!RoomObject::updateMatrices()) return false;
    // The pivot has to be set before placeBeam, which builds both the beam matrix and the lens
    // origin on it.
    pivot = worldCentre;
    placeBeam();
    return true;
}

void Fixture::placeBeam() {
    QMatrix4x4 t;
    t.translate(pivot);
    // The head rotation acts first, in the fixture's own frame, and the room rotation then turns
    // the result.
    const QMatrix4x4 turn = worldRotation * headRotation;
    beamMatrix = t * turn;
    lensOrigin = pivot + transformPoint(turn, lensOffset);
    for (LightElement& e : elements) ++e.version;
}

// Follows a ray from the pivot along the turned -y axis. An unturned head 5 above a floor with
// normal (0, 1, 0) has towards = -1 and t = -5 / -1 = 5. The hit is taken relative to the plane
// point and mapped by frame, whose x and z are returned.
BeamHit Fixture::beamHitOnPlane(const QVector3D& p0, const QVector3D& n, const QMatrix4x4& frame) const {
    const QMatrix4x4 turn = worldRotation * headRotation;
    const QVector3D v = transformPoint(turn, {0, -1, 0});
    const float towards = QVector3D::dotProduct(n, v);
    if (towards == 0) return {};
    const float t = QVector3D::dotProduct(n, p0 - pivot) / towards;
    // Rejects planes behind the head, and NaN as well, which a plain t <= 0 test would let
    // through.
    if (!(t > 0)) return {};
    const QVector3D hit = transformPoint(frame, pivot + t * v - p0);
    return {true, hit.x(), hit.z()};
}

// Universe 2 with address 101 gives "2-101" for kind 1. Kinds 2 and 3 look at the fixture's own
// selection bit, not its elements'; unselected, 2 falls back to the head number and 3 to an empty
// text.
QString Fixture::label(uint8_t kind, uint32_t) const {
    switch (kind) {
        case 0: case 5: return QString::number(headNumber);
        case 1: return QStringLiteral("%1-%2").arg(universe).arg(dmxAddress);
        case 2: return (flags & 2) ? QString::number(selectionNumber) : QString::number(headNumber);
        case 3: return (flags & 2) ? QString::number(selectionNumber) : QString();
        case 4: return filterName;
        default: return {};
    }
}

std::unique_ptr<Fixture> createFixture(const FixtureSpec& spec) {
    // The kind is tested first, so a string of bulbs gets its class whatever its type word says.
    if (spec.kind == 5) return std::make_unique<SpecialFixture>(spec);
    switch (spec.type & 0xFF00) {
        case 0x0100: case 0x1100: return std::make_unique<MovingHeadFixture>(spec);
        case 0x0200: case 0x1200: return std::make_unique<StaticFixture>(spec);
        case 0x0300: return std::make_unique<MovingMirrorFixture>(spec);
        case 0x1400: return std::make_unique<MultiTiltFixture>(spec);
        default: break;
    }
    qDebug() << "Fixture Template not created. Type:" << fixture_type_name(spec.type);
    return nullptr;
}

}  // namespace Vis

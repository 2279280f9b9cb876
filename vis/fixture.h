#pragma once
// A fixture: the room's model of one patched head. A box with base, head and lens, its light
// elements (one per cell group, numbered from 1 in the order of the head type's channel lists),
// its patch identity and the matrices that place its beams. One prototype is made per head type;
// every placed head is a clone laid out once.
#include <cstdint>
#include <vector>

#include <QPointF>

#include "vis/element.h"
#include "vis/room_object.h"

namespace Vis {

struct FixtureSpec {
    uint32_t type = 0;       // FixtureType in bits 8-15, bit 12 multi-element
    uint32_t kind = 0;       // 5: a string of bulbs
    uint32_t style = 0;
    uint32_t personalityId = 0;
    int32_t panRange = 0, panOffset = 0, tiltRange = 0;
    float panTiltSpeed = 0;
    float baseWidth = 0, baseHeight = 0, baseDepth = 0;
    float headWidth = 0, headHeight = 0, headDepth = 0;
    float yokeA = 0, yokeB = 0, yokeC = 0;
    float opening = 0;
    float lensDepth = 0;
    uint8_t masterIntensity = 0, masterZoom = 0, masterShutter = 0, colourMix = 0;
    uint32_t plotWord1 = 0, plotWord2 = 0;
    uint32_t columns = 0, rows = 0;
    uint32_t cellOrder = 0;
};

struct LensSpec {
    uint32_t kind = 0;
    float diameter = 0;
};

// "MovingHead", "Static Multi-element" ... for the FixtureType bits of a type word.
const char* fixture_type_name(uint32_t type);

class Fixture : public RoomObject, public Element {
public:
    explicit Fixture(const FixtureSpec& spec);

    bool isFixture() const override { return true; }
    uint32_t typeCode() const override { return type_fixture_base; }
    bool applyLayout(const ObjectLayout& layout) override;
    std::pair<uint32_t, uint32_t> selectionInfo() const override { return {0, flags}; }
    bool updateMatrices() override;
    uint32_t cellCount() const override { return cells; }
    uint32_t elementCount() const override { return uint32_t(1 + elements.size() + subElements.size()); }
    Element* elementById(uint32_t id) override;
    Element* elementByNumber(uint32_t n) override;
    void setElementsFlag(bool v) override;
    std::vector<uint32_t> firstChannels() const override;
    ColourFilter colourFilter() const override { return {filterName, filterColour.x(), filterColour.y(), filterColour.z()}; }
    QString label(uint8_t kind, uint32_t options) const override;
    void updateCorners() override;

    // The fixture-level attributes, before its elements take their own.
    int applyState(const AttributeState& s, ElementOverrides& o, bool immediate) override;
    void setSelected(bool selected, bool additive) override;
    void collectChannels(std::vector<uint32_t>& out) const override;
    // The head or any of its elements is selected.
    bool anySelected() const;
    bool isSelected() const override { return anySelected(); }
    BeamHit beamHitOnPlane(const QVector3D& point, const QVector3D& normal, const QMatrix4x4& frame) const override;

    void setElement(uint32_t index, const LensSpec& lens, const AttributeState& defaults);
    void setSubElement(uint32_t index, const LensSpec& lens, const AttributeState& defaults);
    void setMainElementColour(const QVector3D& rgb);

    // What the stage plot draws the fixture with. The symbol is the body style (a fixture without
    // one draws the round lens); the two marks are the power and controls positions; the head
    // cells sit at the element offset; inner is the head, outer the base around it (0 = none).
    uint32_t symbolNumber() const { return style ? style : 4; }
    uint32_t edgeMarkCode() const { return plotWord1; }
    uint32_t strokeMarkCode() const { return plotWord2; }
    QPointF elementOffset() const { return {lensOffset.x(), lensOffset.z()}; }
    const QVector3D& innerSize() const { return headSize; }
    float outerWidth = 0, outerDepth = 0;
    // Three dots under the symbol: a head that mixes its colour.
    uint8_t dotTriangleMark = 0;

    std::vector<LightElement> elements;
    std::vector<LightElement> subElements;
    uint32_t headNumber = 0;
    uint32_t dmxAddress = 0;
    uint32_t universe = 0;
    uint32_t plotWord1 = 0, plotWord2 = 0;
    uint32_t personalityId = 0;
    uint8_t colourMix = 0;
    QVector3D filterColour{1, 1, 1};
    QString filterName;
    QVector3D lensOrigin;
    QVector3D lensOffset;
    QVector3D headSize;
    QVector3D pivot;
    QMatrix4x4 headRotation;
    QMatrix4x4 beamMatrix;
    uint32_t style = 0;
    uint8_t styleApplied = 0;
    uint32_t columns = 0, rows = 0, cellOrder = 0;
    uint8_t masterIntensity = 0, masterZoom = 0, masterShutter = 0;
    uint32_t cells = 0;

protected:
    // Beam matrix and lens origin from the pivot and the head rotation.
    void placeBeam();
    LightElement makeElement(uint32_t index, const LensSpec& lens, const AttributeState& defaults, uint32_t beamClass);
};

class StaticFixture : public Fixture {
public:
    using Fixture::Fixture;
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<StaticFixture>(*this); }
    uint32_t typeCode() const override { return type_static_fixture; }
    int renderKind() const override { return 7; }
    bool applyLayout(const ObjectLayout& layout) override;
};

class SpecialFixture : public Fixture {
public:
    using Fixture::Fixture;
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<SpecialFixture>(*this); }
    uint32_t typeCode() const override { return type_special_fixture; }
    int renderKind() const override { return 8; }
};

// A head that pans and tilts: decoded pan and tilt become target angles that the head follows at
// its speed; the head matrices turn the beam about the pan/tilt pivot.
class MovingHeadFixture : public StaticFixture {
public:
    explicit MovingHeadFixture(const FixtureSpec& spec);
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<MovingHeadFixture>(*this); }
    uint32_t typeCode() const override { return type_moving_head; }
    int renderKind() const override { return 3; }
    bool applyLayout(const ObjectLayout& layout) override;
    int applyState(const AttributeState& s, ElementOverrides& o, bool immediate) override;
    void advance(uint32_t ms) override;
    bool updateMatrices() override;
    void updatePivot() override;
    // The pan and tilt fractions that aim the beam at a point (Element interface).
    std::pair<float, float> panTiltForPoint(const QVector3D& target, bool useEdgeRule, double base) override;
    bool canFocus() const override { return true; }
    // Still on its way to the decoded angles.
    bool changesByItself() const { return pan != panTarget || tilt != tiltTarget; }

    QVector3D baseSize;
    float pan = 0, panSpeed = 0, panTarget = 0;
    int32_t panVersion = 1, panApplied = 0;
    float tilt = 0, tiltSpeed = 0, tiltTarget = 0;
    int32_t tiltVersion = 1, tiltApplied = 0;
    float yokeA = 0, yokeB = 0, yokeC = 0;
    QMatrix4x4 yokeMatrix;
    float panRange = 0, panOffset = 0, tiltRange = 0;
    float layoutPanOffset = 0, layoutTiltOffset = 0;
    uint8_t panInvert = 0, tiltInvert = 0;

protected:
    // The head matrices from pan and tilt: a yoke panning about y, or a mirror panning about z.
    bool updateHeadMatrices(bool mirror);
};

// A fixed body whose mirror pans about the beam axis and tilts.
class MovingMirrorFixture : public MovingHeadFixture {
public:
    using MovingHeadFixture::MovingHeadFixture;
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<MovingMirrorFixture>(*this); }
    uint32_t typeCode() const override { return type_moving_mirror; }
    int renderKind() const override { return 4; }
    bool updateMatrices() override { return updateHeadMatrices(true); }
    void updatePivot() override;
};

struct TiltBar {
    float tilt = 0, speed = 0, target = 0;
    int32_t version = 1, applied = 0;
    QVector3D pivot;
    QMatrix4x4 beamMatrix;
    QMatrix4x4 tiltMatrix;
    QVector3D lensOrigin;
};

// One pan for the whole head and a tilting bar per element.
class MultiTiltFixture : public Fixture {
public:
    explicit MultiTiltFixture(const FixtureSpec& spec);
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<MultiTiltFixture>(*this); }
    uint32_t typeCode() const override { return type_multi_tilt; }
    int renderKind() const override { return 5; }
    bool applyLayout(const ObjectLayout& layout) override;
    int applyState(const AttributeState& s, ElementOverrides& o, bool immediate) override;
    void advance(uint32_t ms) override;
    bool updateMatrices() override;
    void updatePivot() override;
    // Still panning, or a bar still on its way to its element's tilt.
    bool changesByItself() const;

    QVector3D baseSize;
    float pan = 0, panSpeed = 0, panTarget = 0;
    int32_t panVersion = 1, panApplied = 0;
    float yokeA = 0, yokeB = 0, yokeC = 0;
    QMatrix4x4 yokeMatrix;
    float panRange = 0, panOffset = 0, tiltRange = 0;
    float layoutPanOffset = 0, layoutTiltOffset = 0;
    uint8_t panInvert = 0, tiltInvert = 0;
    std::vector<TiltBar> bars;
};

// The prototype fixture of a head type, or null (logged) when its FixtureType names no class.
std::unique_ptr<Fixture> createFixture(const FixtureSpec& spec);

}  // namespace Vis

#pragma once
// What can be selected and lit in a room: the fixture itself (element 0) and its light elements,
// with the attribute record the DMX decode hands them each tick.
#include <cstdint>
#include <utility>
#include <vector>

#include <QMatrix4x4>
#include <QVector3D>

namespace Vis {

// Selects or deselects the head at console channel c here and on the console followed.
void select_channel_in_console(uint32_t c, bool selected, bool additive);


struct AttributeState {
    float intensity = 1.0f;
    float pan = 0.5f;
    float tilt = 0.5f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    uint32_t gobo = 0;
    float goboAngle = 0;
    float goboSpeed = 0;
    uint32_t word9 = 0;
    float iris = 1.0f;
    uint32_t shutterOpen = 1;
    uint32_t word12 = 0;
    float strobeRate = 0;
    uint32_t word14 = 0;
    float beamAngle = 20.0f;
};

struct ElementOverrides {
    float intensity = 1.0f;
    float beamAngle = 0;
    uint8_t shutterSet = 0;
    uint8_t shutterOpen = 1;
    float strobeRate = 0;
    uint32_t word = 0;
};

struct BeamHit {
    bool hit = false;
    double x = 0, z = 0;
};

class Element {
public:
    virtual ~Element() = default;
    virtual int applyState(const AttributeState& s, ElementOverrides& o, bool immediate) = 0;
    virtual void advance(uint32_t) {}
    virtual std::pair<float, float> panTiltForPoint(const QVector3D&, bool, double) { return {0, 0}; }
    // Where the beam meets a plane, in the plane's own frame.
    virtual BeamHit beamHitOnPlane(const QVector3D&, const QVector3D&, const QMatrix4x4&) const { return {}; }
    virtual bool canFocus() const { return false; }
    // Selects or deselects the whole head: a fixture does itself and every one of its elements.
    virtual void setSelected(bool, bool) {}
    virtual void collectChannels(std::vector<uint32_t>&) const {}
    virtual bool isSelected() const { return (flags & 2) != 0; }

    // Selects or deselects the head owning the first channel in the console.
    void selectInConsole(bool selected, bool additive);
    // Excludes the head owning the first channel from the console selection, or takes it back.
    void toggleExclusionInConsole();
    bool setSelectionNumber(uint32_t n);
    // Reads the first channel's selection: its bit 1 unchanged, 257 changed to selected, 256 to not.
    uint32_t refreshSelection();
    uint32_t firstChannel() const { return channels.empty() ? 0 : channels.front(); }
    // Appends the first channel when there is one.
    void appendChannel(std::vector<uint32_t>& out) const {
        if (firstChannel()) out.push_back(firstChannel());
    }

    uint32_t flags = 0;
    std::vector<uint32_t> channels;
    AttributeState state;
    uint32_t selectionNumber = 0;
};

class LightElement : public Element {
public:
    int applyState(const AttributeState& s, ElementOverrides& o, bool immediate) override;
    void advance(uint32_t ms) override;
    // It goes on changing between decodes by itself: a turning gobo or a strobe.
    bool changesByItself() const { return goboSpeed != 0 || strobePeriodMs != 0; }

    uint32_t beamClass = 0;
    uint32_t lensKind = 0;
    int32_t version = 1;
    QVector3D colour;
    float intensity = 0;
    uint8_t lampOn = 0;
    float goboAngle = 0;
    uint32_t gobo = 0;
    float focusedBeamAngle = 0;
    float iris = 0;
    float tilt = 0;
    int32_t strobePeriodMs = 0;
    float strobeRate = 0;
    float beamAngle = 0;
    uint32_t elapsedMs = 0;
    float goboSpeed = 0;
    int32_t strobeCycle = 0;
    uint32_t strobeReset = 0;
    float lensRadius = 0;
    float pointSourceDistance = 0;
    std::vector<QVector3D> cellPositions;
    uint8_t enabled = 1;
};

// The "open" gobo code, shown as no gobo.
constexpr uint32_t gobo_open_code = 0x200006D;

}  // namespace Vis

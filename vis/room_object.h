#pragma once
// The base of everything that stands in a visualiser room: identity, box size, placement from the
// console's layout, the transform chain to a world model matrix and the bounding corners. Every
// change bumps `version`; readers recompute lazily through updateMatrices.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector3D>

// How a room object faces the plot: mirrored vertically or not, and turned by `rotation` degrees.
struct PlotOrientation {
    bool flipped = false;
    float rotation = 0;
};

namespace Vis {

class Element;

// Type codes: bit 16 a set object fixtures can hang on, bit 17 a fixture.
constexpr uint32_t type_set_object = 0x10000;
constexpr uint32_t type_fixture = 0x20000;
constexpr uint32_t type_plain_object = 0x10000;
constexpr uint32_t type_straight_truss = 0x10401;
constexpr uint32_t type_pipe = 0x10402;
constexpr uint32_t type_curved_truss = 0x10403;
constexpr uint32_t type_fixture_base = 0x21000;
constexpr uint32_t type_moving_head = 0x21300;
constexpr uint32_t type_moving_mirror = 0x20301;
constexpr uint32_t type_multi_tilt = 0x21400;
constexpr uint32_t type_static_fixture = 0x21200;
constexpr uint32_t type_special_fixture = 0x21205;

// A set object as the room sync reads it from a console layout item.
struct ObjectDescription {
    int32_t type = 0;
    QString name;
    QVector3D position;
    QVector3D rotation;   // degrees
    QVector3D size;       // width, height, depth
    float arcAngle = 0;   // curved trusses, degrees
    uint8_t centredDatum = 0;
    QString texture;      // forms
};

// A placed head: the clone of its head type's fixture takes these from the layout and patch.
struct ObjectLayout {
    uint32_t itemId = 0;
    QString name;
    uint32_t layoutWord = 0;
    QVector3D position;
    QVector3D rotation;
    uint32_t headNumber = 0;
    uint32_t dmxAddress = 0;
    uint32_t universe = 0;
    QVector3D filterColour{1, 1, 1};
    QString filterName;
    float beamAngle = 0;
    float panOffset = 0, tiltOffset = 0;
    bool panInvert = false, tiltInvert = false;
    uint32_t style = 0;
    std::vector<std::vector<uint32_t>> channels;   // per element, body first
};

// R = Ry(y) Rx(x) Rz(z) for angles in degrees, no translation.
void rotationFromEulerDegrees(QMatrix4x4& out, float x, float y, float z);
// Applies m to p as a point, with the homogeneous divide when w is not 1.
QVector3D transformPoint(const QMatrix4x4& m, const QVector3D& p);

// A movement head's motion of a set object, as the console link decodes it.
struct ObjectMotion {
    QVector3D offset;   // metres
    QVector3D angles;   // degrees about x, y and z
};

class RoomObject {
public:
    RoomObject(uint32_t itemId, const ObjectDescription& d, bool centred);
    explicit RoomObject(const QVector3D& size);
    virtual ~RoomObject() = default;

    virtual std::unique_ptr<RoomObject> clone() const = 0;
    virtual bool isFixture() const { return false; }
    virtual uint32_t typeCode() const = 0;
    virtual bool applyLayout(const ObjectLayout& layout);
    virtual std::pair<uint32_t, uint32_t> selectionInfo() const { return {0, 0}; }
    virtual int renderKind() const = 0;
    virtual bool updateMatrices();
    virtual void updatePivot() {}
    virtual uint32_t cellCount() const { return 0; }
    virtual uint32_t elementCount() const { return 0; }
    // Element id of the object, as the room walks, selects, focuses and picks elements: 0 the
    // object itself, 1 its first (main) element, then its lens cells, then its further elements.
    virtual Element* elementById(uint32_t) { return nullptr; }
    // Element n of the object: 0 the object itself, then the elements in their channel-list order.
    virtual Element* elementByNumber(uint32_t) { return nullptr; }
    virtual void setElementsFlag(bool) {}
    virtual std::vector<uint32_t> firstChannels() const { return {}; }
    // The gel in front of the object's light: its name and its colour (1.0 each: none).
    struct ColourFilter {
        QString name;
        float red = 1, green = 1, blue = 1;
    };
    virtual ColourFilter colourFilter() const { return {}; }
    // The stage plot: where the object's mark goes under the plot's view, and which way it turns.
    virtual QPointF plotPoint(const QMatrix4x4& view) const;
    virtual PlotOrientation plotOrientation(const QMatrix4x4& view, bool side);
    virtual QString label(uint8_t kind, uint32_t options) const = 0;
    virtual void updateCorners();
    // The box's (width, height) seen on face 0 (x, z), 1 (z, y) or 2 (x, y); (-1, -1) for another.
    std::pair<double, double> faceSize(int face) const { return plotSize(face); }

    bool setPosition(const QVector3D& p);
    bool setRotation(const QVector3D& degrees);
    void setParentTransform(const QMatrix4x4& parent);
    // Moves the object by a movement head's offset and angles; the transform for its children.
    QMatrix4x4 moveTransform(const ObjectMotion& motion);
    std::pair<double, double> plotSize(int view) const;
    QRectF plotRect(const QMatrix4x4& view) const;
    // Which of the three plot cases (0 seen from above its height axis, 1 and 2 from its sides).
    int viewFace(const QMatrix4x4& view) const;
    bool isNearFloor() const;

    uint32_t layoutWord = 0;
    uint8_t labelFlipped = 0;
    std::vector<uint32_t> attachedIds;
    uint32_t itemId = 0;
    QString name;
    QVector3D size;
    bool centredDatum = false;
    QVector3D position;
    QVector3D localCentre;
    QVector3D worldCentre;
    QVector3D rotationDeg;
    QMatrix4x4 localRotation;
    QMatrix4x4 worldRotation;
    QMatrix4x4 modelMatrix;
    QVector3D corners[16];
    int32_t version = 1;
    int32_t matrixVersion = 0;
    QVector3D attachColour{-1, -1, -1};
    uint8_t plotFlag = 0;

protected:
    void recomputeCentre();
};

// A set object from a layout item, or null (logged) for a type no class takes.
std::unique_ptr<RoomObject> createRoomObject(uint32_t itemId, const ObjectDescription& d);

}  // namespace Vis

#pragma once
// The set and rigging objects of a room that come from the console's 3D layout items: plain
// objects, forms (which may show a picture or a media server's output), straight trusses, pipes
// and curved trusses.
#include "vis/room_object.h"

namespace Vis {

class PlainObject : public RoomObject {
public:
    PlainObject(uint32_t id, const ObjectDescription& d);
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<PlainObject>(*this); }
    uint32_t typeCode() const override { return type_plain_object; }
    int renderKind() const override { return 2; }
    QString label(uint8_t, uint32_t) const override { return {}; }
    void updateCorners() override {}
};

class FormObject : public RoomObject {
public:
    FormObject(uint32_t id, const ObjectDescription& d);
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<FormObject>(*this); }
    uint32_t typeCode() const override { return formType; }
    int renderKind() const override { return 1; }
    QString label(uint8_t, uint32_t) const override { return name; }
    void updateCorners() override;
    QPointF plotPoint(const QMatrix4x4& view) const override;

    QString texturePath;
    uint32_t formType = 0;
    uint32_t mediaServer = 0;
};

// Straight trusses and pipes share the bottom-centred box and the trim label.
class LinearRigging : public RoomObject {
public:
    LinearRigging(uint32_t id, const ObjectDescription& d);
    QString label(uint8_t kind, uint32_t options) const override;
    void updateCorners() override;
};

class StraightTruss : public LinearRigging {
public:
    using LinearRigging::LinearRigging;
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<StraightTruss>(*this); }
    uint32_t typeCode() const override { return type_straight_truss; }
    int renderKind() const override { return 9; }
};

class PipeObject : public LinearRigging {
public:
    using LinearRigging::LinearRigging;
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<PipeObject>(*this); }
    uint32_t typeCode() const override { return type_pipe; }
    int renderKind() const override { return 6; }
};

class CurvedTruss : public RoomObject {
public:
    CurvedTruss(uint32_t id, const ObjectDescription& d);
    std::unique_ptr<RoomObject> clone() const override { return std::make_unique<CurvedTruss>(*this); }
    uint32_t typeCode() const override { return type_curved_truss; }
    int renderKind() const override { return 0; }
    QString label(uint8_t kind, uint32_t options) const override;
    void updateCorners() override;
    PlotOrientation plotOrientation(const QMatrix4x4& view, bool side) override;

    float arcAngle = 0, arcWidth = 0, arcDepth = 0, arcHeight = 0, chordOffset = 0;
    // The arc's outer diameter and the truss's own width across it, as the plot names them.
    float arcDiameter() const { return arcWidth; }
    float trussWidth() const { return arcDepth; }
};

// The label of trusses and pipes: the name, with " Trim : <height>m" when bit 0 of options is set.
QString rigging_label(const RoomObject& o, uint8_t kind, uint32_t options);

}  // namespace Vis

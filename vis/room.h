#pragma once
// One visualiser room: its set objects and fixtures by layout item id, the prototype fixture and
// element decoders of every head type, the console channels that reach each element, cameras,
// colour links, the console groups it knows, and its dimensions and datum. The GUI side builds and
// decodes it under its recursive mutex; the frame preparation reads it under the same mutex.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <mutex>

#include <QSize>
#include <QString>
#include <QVector3D>

#include "vis/element_template.h"
#include "vis/fixture.h"
#include "vis/grid_from_plane.h"
#include "vis/look_watch.h"
#include "vis/room_object.h"
#include "vis/snapshot_options.h"

namespace Vis {

struct AttributeTarget {
    uint32_t itemId = 0;
    uint32_t element = 0;   // 0 the fixture body
};

struct TrackerMark {
    QVector3D position;
    bool active = false;
    bool stale = false;
    QString label;
};

struct HeadPanTilt {
    uint32_t channel = 0;
    float pan = 0, tilt = 0;
};
using HeadPanTilts = std::vector<HeadPanTilt>;

// The text shown when a focus leaves some heads where they were.
constexpr const char* focus_failed_message = "Not all heads could be focused on that point";

struct RoomGroup {
    QString name;
    std::vector<uint32_t> members;
};

struct CameraState {
    float fieldOfView = 0, extra1 = 0, extra2 = 0;
    QVector3D position, rotation, target;
    float orbitYaw = 0, orbitPitch = 0, orbitDistance = 0;
    uint32_t kind = 0;
    uint8_t active = 0;
    uint32_t mode = 1;

    // After a decode: the position from the orbit or the angles that look at the target.
    void finish(const QVector3D& roomDimensions);
};

class Room : public QObject {
    Q_OBJECT
public:
    explicit Room(QObject* parent = nullptr);
    ~Room() override;

    void reset();
    void clear();
    bool addObject(std::unique_ptr<RoomObject> object);
    void addLayoutObject(uint32_t itemId, const ObjectDescription& d);
    void addFixture(uint32_t personalityId, const ObjectLayout& layout);
    void setFixtureTemplate(uint32_t personalityId, std::unique_ptr<Fixture> prototype,
                            const std::vector<ElementTemplate>& elements);
    const Fixture* fixtureTemplate(uint32_t personalityId) const;
    // Per element template: the console channels of the head whose first channel is given.
    std::vector<std::vector<uint32_t>> elementChannelPointers(uint32_t personalityId, uint32_t firstChannel) const;
    uint32_t elementTemplateCount(uint32_t personalityId) const;
    // One past the highest head byte the head type's decoders read.
    uint32_t elementTemplateSpan(uint32_t personalityId) const;
    void applyElementTemplate(uint32_t personalityId, uint32_t element, const uint8_t* head, AttributeState& s) const;
    AttributeState initialAttributeState(uint32_t itemId, uint32_t element) const;
    void applyAttributeState(uint32_t itemId, uint32_t element, const AttributeState& s, ElementOverrides& o);
    void setColourLink(uint32_t itemId, uint32_t linkedId);
    void setCamera(uint32_t itemId, uint32_t kind);
    CameraState* camera(uint32_t itemId);
    const CameraState* activeCamera() const;
    void advanceElements();
    // Some element changes between decodes by itself (Element::changesByItself).
    bool changesByItself();
    // The element clock starts again from now: nothing has moved since the last pass.
    void restElementClock();
    void finishBuild(bool newShow);
    void storeGroup(uint32_t group, const QString& name);
    void updateGroup(uint32_t group, const QString& name);
    void removeGroup(uint32_t group);
    // The console's selection read back into the elements, once per tick under the room's mutex;
    // true when any element's selection changed.
    bool syncSelection();
    // Pan and tilt fractions that aim an element at a point from the focus base of that type.
    std::pair<float, float> panTiltWithBase(Element& e, const QVector3D& target, uint8_t type, uint32_t palette);
    // Item ids of a console group's members in the group's order (0 where the room has none).
    std::vector<uint32_t> groupMembers(uint32_t group);

    RoomObject* object(uint32_t itemId);
    std::vector<uint32_t> objectIds() const;
    std::vector<uint32_t> attachObjectIds() const;
    std::vector<uint32_t> objectsAttachedTo(uint32_t itemId) const;
    // The stage plot's layers: objects with a corner at most 1 m high, and the others; the objects
    // hung on a listed set object go in front of the list.
    std::vector<uint32_t> floorObjectIds() const;
    std::vector<uint32_t> flownObjectIds() const;
    std::vector<uint32_t> groupIds() const;
    QString groupName(uint32_t group) const;

    // Recursive, with a timed try for the GUI side (std, so the thread checker sees it).
    std::recursive_timed_mutex& lock() { return mutex; }

    uint32_t changeCounter = 1;
    uint32_t datumItemId = 0;
    QVector3D dimensions;
    QVector3D datum;
    std::unordered_map<uint32_t, std::unique_ptr<RoomObject>> objects;
    uint32_t buildCount = 1;
    bool contentChanged = true;
    bool built = false;
    bool newShowPending = true;
    std::map<uint32_t, std::unique_ptr<Fixture>> fixtureTemplates;
    std::map<uint32_t, CameraState> cameras;
    std::map<uint32_t, uint32_t> colourLinks;
    std::vector<std::vector<ElementTemplate>> elementTemplates;
    std::multimap<uint32_t, AttributeTarget> channelTargets;
    std::vector<AttributeTarget> changedTargets;
    TrackerMark trackers[10];
    std::map<uint32_t, RoomGroup> groups;
    bool hasCvSelection = false;
    bool objectsMoved = true;
    LookWatch lookWatch;
    // Whether the last pass could change what the views show: they draw again only then.
    bool lookChanged = false;

Q_SIGNALS:
    void resetting();
    void roomHasBeenCreated();
    void newShowFile();
    void thisRoomHasBeenChanged(const Vis::Room& room, bool newShow);
    // Once a pass, after the pass has set lookChanged.
    void roomHasBeenUpdated();
    void datumChanged(const QVector3D& datum);
    void dimensionsChanged(const QVector3D& dimensions);
    void snapshotRequested(uint iconId, Vis::SnapshotOptions options);
    void groupChanged(uint groupId);
    void hasCvSelectionChanged(bool any);
    void objectMoved(uint itemId);
    void attributeTargetsStateChanged();

public Q_SLOTS:
    void cloneRoom(const Vis::Room& src, bool newShow);
    void setDimensionsAndDatum(const QVector3D& dimensions, const QVector3D& datum);
    void deselectAll();
    void requestSnapShot(uint iconId, Vis::SnapshotOptions options);
    // The views finished a snapshot of this room.
    void snapshotComplete(uint iconId);
    void selectTarget(uint itemId, uint elementId, bool selectFixture);
    void focusSelection(const QVector3D& pos1, const QVector3D& pos2);
    void focusSelection(const QVector3D& pos);
    // Only try the room's lock: empty (or false) while another thread holds it.
    Vis::HeadPanTilts getFocusValues(const QVector3D& pos);
    bool getFocusValue(uint32_t chan, float x, float y, float z, uint16_t* pan, uint16_t* tilt);
    // A console grid from where the selected fixtures' beams meet the plane; on the GUI thread.
    Vis::GridError createGridFromPlane(uint gridNo, const QSize& gridSize, const QVector3D& gridPos,
                                       const QMatrix4x4& gridRot);

public:
    // Every later rebuild of src is cloned into this room.
    void follow(const Vis::Room& src);

private:
    std::vector<uint32_t> plotObjectIds(bool floor) const;
    // The object another one hangs on, by the hung object's id.
    std::unordered_map<uint32_t, uint32_t> attachParents() const;

    std::recursive_timed_mutex mutex;
    QElapsedTimer elementClock;
    std::vector<uint32_t> template_spans;
};

}  // namespace Vis

// The room: its counters and build announcements, the object store and the element templates.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include <QMetaMethod>

#include "vis/room.h"
#include "vis/set_objects.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

// Records what one room announces, keeping the flags of thisRoomHasBeenChanged in the order they
// came. The connected lambdas hold this, so the struct must not be copied or moved and must still
// exist whenever the room emits.
struct Announcements {
    int created = 0, newShow = 0;
    std::vector<bool> changed;
    explicit Announcements(Room& r) {
        QObject::connect(&r, &Room::roomHasBeenCreated, [this] { ++created; });
        QObject::connect(&r, &Room::newShowFile, [this] { ++newShow; });
        QObject::connect(&r, &Room::thisRoomHasBeenChanged, [this](const Room&, bool n) { changed.push_back(n); });
    }
};

// Makes a plain object through the factory. The height y lets a test tell apart two objects that
// share an id.
std::unique_ptr<RoomObject> plain(uint32_t id, float y = 0) {
    ObjectDescription d;
    d.type = type_plain_object;
    d.position = {0, y, 0};
    return createRoomObject(id, d);
}

// The counters do not start at zero. The tests below count from these values: changeCounter from 2
// and buildCount from 1.
TEST(Room, ANewRoomStartsWithItsDefaults) {
    Room r;
    EXPECT_EQ(r.dimensions, QVector3D(28, 20, 20));
    EXPECT_EQ(r.datum, QVector3D(0, 0, 0));
    EXPECT_EQ(r.changeCounter, 2u);
    EXPECT_EQ(r.buildCount, 1u);
    EXPECT_TRUE(r.newShowPending);
    EXPECT_FALSE(r.built);
}

// A fresh room has newShowPending set, so its first build announces a new show even though
// finishBuild is given false. Later builds announce one only when given true.
TEST(Room, OnlyTheFirstBuildAnnouncesANewShow) {
    Room r;
    Announcements a(r);
    r.finishBuild(false);
    EXPECT_EQ(a.created, 1);
    EXPECT_EQ(a.changed, (std::vector<bool>{true}));
    EXPECT_EQ(a.newShow, 1);
    r.finishBuild(false);
    EXPECT_EQ(a.created, 2);
    EXPECT_EQ(a.changed, (std::vector<bool>{true, false}));
    EXPECT_EQ(a.newShow, 1);
    r.finishBuild(true);
    EXPECT_EQ(a.newShow, 2);
    // The counter starts at 1 and each of the three finished builds adds one.
    EXPECT_EQ(r.buildCount, 4u);
    EXPECT_TRUE(r.built);
}

TEST(Room, AnObjectUnderATakenIdReplacesTheOldOne) {
    Room r;
    r.addObject(plain(3, 1));
    r.addObject(plain(3, 2));
    EXPECT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.object(3)->position.y(), 2);
}

TEST(Room, ClearKeepsDimensionsAndCounters) {
    Room r;
    r.setDimensionsAndDatum({12, 5, 20}, {1, 0, 0});
    // Both the dimensions and the datum differ from the defaults, and the counter goes from 2 to
    // 4.
    EXPECT_EQ(r.changeCounter, 4u);
    r.addObject(plain(1));
    r.clear();
    EXPECT_TRUE(r.objects.empty());
    EXPECT_EQ(r.dimensions, QVector3D(12, 5, 20));
    EXPECT_EQ(r.changeCounter, 4u);
    int dimension_changes = 0;
    // Connected after the first change, so only the repeated call could be counted. Equal values
    // neither emit the signal nor move the counter.
    QObject::connect(&r, &Room::dimensionsChanged, [&] { ++dimension_changes; });
    r.setDimensionsAndDatum({12, 5, 20}, {1, 0, 0});
    EXPECT_EQ(dimension_changes, 0);
    EXPECT_EQ(r.changeCounter, 4u);
}

// A head whose template is missing is logged and left out, and the room stays usable. Asking about
// unknown templates is allowed as well: the count is 0, and the initial state falls back to one
// with pan 0.5 and beam angle 20.
TEST(Room, ATemplateMissingForAHeadIsReportedWithPersonalityAndItem) {
    LogCapture log;
    Room r;
    ObjectLayout l;
    l.itemId = 1024;
    r.addFixture(7, l);
    EXPECT_TRUE(r.objects.empty());
    EXPECT_TRUE(log.has("Could not find template for personality 7. Item:1024."));
    EXPECT_EQ(r.elementTemplateCount(99), 0u);
    AttributeState s;
    s.red = 0.25f;
    r.applyElementTemplate(99, 0, nullptr, s);   // out of range: nothing read or written
    EXPECT_EQ(s.red, 0.25f);
    const AttributeState none = r.initialAttributeState(5, 0);
    EXPECT_EQ(none.pan, 0.5f);
    EXPECT_EQ(none.beamAngle, 20.0f);
}

// The limit between floor and flown is inclusive: a lowest point at 1.0 m still counts as floor,
// 1.001 m as flown. An attached object follows its carrier whatever its own height, and is listed
// before it.
TEST(Room, FloorAndFlownObjectsWithWhatHangsOnThemInFront) {
    Room r;
    ObjectDescription d;
    d.type = type_straight_truss;
    d.size = {4, 1, 0.3f};
    d.position = {0, 1, 0};   // its lowest corners exactly 1.0 m high
    r.addObject(createRoomObject(1, d));
    d.position = {0, 1.001f, 0};
    r.addObject(createRoomObject(2, d));
    d.type = 0x502;   // a form that takes no attachments, hanging on the low truss
    d.position = {0, 5, 0};
    r.addObject(createRoomObject(3, d));
    // Object 3 stands at 5 m, yet it comes out among the floor objects, ahead of truss 1, because
    // it hangs on that truss.
    r.object(1)->attachedIds = {3};
    r.finishBuild(false);
    EXPECT_EQ(r.floorObjectIds(), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(r.flownObjectIds(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(r.objectsAttachedTo(1), (std::vector<uint32_t>{3}));
}

// Each list in channels belongs to the element with the same index, and only its first entry
// becomes a target. Channel 11 is second in element 0's list and therefore gets none.
TEST(Room, ChannelTargetsListEachElementsFirstChannel) {
    Room r;
    FixtureSpec spec;
    spec.type = 0x1200;
    spec.kind = 4;
    auto proto = createFixture(spec);
    for (uint32_t i = 0; i < 2; ++i) proto->setElement(i, {4, 0.1f}, AttributeState{});
    // The template has to be stored before addFixture, which looks it up by the personality
    // number, here 3.
    r.setFixtureTemplate(3, std::move(proto), {});
    ObjectLayout l;
    l.itemId = 40;
    l.channels = {{10, 11}, {12}, {13}};
    r.addFixture(3, l);
    r.finishBuild(false);
    std::vector<std::pair<uint32_t, uint32_t>> targets;
    for (const auto& [ch, t] : r.channelTargets) targets.emplace_back(ch, t.element);
    EXPECT_EQ(targets, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 0}, {12, 1}, {13, 2}}));
}

}  // namespace

namespace {

// The room's signals and slots keep one fixed meta-object order, signals first: whoever looks one
// up by its index finds the same method in every build.
TEST(Room, SignalsAndSlotsKeepTheirMetaObjectOrder) {
    // The meta-object numbers signals first and then slots, each in the order they are declared. A
    // method inserted in the middle of the class shifts the index of those after it, so new
    // signals shift all the slots.
    const char* expected[] = {"resetting", "roomHasBeenCreated", "newShowFile", "thisRoomHasBeenChanged",
                              "roomHasBeenUpdated", "datumChanged", "dimensionsChanged", "snapshotRequested",
                              "groupChanged", "hasCvSelectionChanged", "objectMoved", "attributeTargetsStateChanged",
                              "cloneRoom", "setDimensionsAndDatum", "deselectAll", "requestSnapShot",
                              "snapshotComplete", "selectTarget", "focusSelection", "focusSelection",
                              "getFocusValues", "getFocusValue", "createGridFromPlane"};
    const QMetaObject& m = Room::staticMetaObject;
    // methodOffset leaves out the methods inherited from QObject. The check is fatal because the
    // loop below relies on both lists having the same length.
    ASSERT_EQ(m.methodCount() - m.methodOffset(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod method = m.method(m.methodOffset() + i);
        EXPECT_EQ(method.name().toStdString(), expected[i]) << i;
        // Indexes 0 to 11, resetting to attributeTargetsStateChanged, are the signals; cloneRoom
        // at 12 is the first slot.
        EXPECT_EQ(method.methodType(), i < 12 ? QMetaMethod::Signal : QMetaMethod::Slot) << i;
    }
    // The name focusSelection stands at both 18 and 19, so the loop cannot tell the two apart. The
    // signature pins the one with two vectors to 18.
    EXPECT_EQ(m.method(m.indexOfMethod("focusSelection(QVector3D,QVector3D)")).methodIndex() - m.methodOffset(), 18);
}

// finish works out the placement from the mode. The orbit puts the camera at the given distance
// from the target: yaw 90 and distance 2 around (1, 0, 0) give x = 1 + 2 = 3 and z = 0, with the
// rotation turned by the negated yaw.
TEST(CameraFinish, OrbitLookAtAndTheKindOneDepth) {
    Vis::CameraState orbit;
    orbit.kind = 3;
    orbit.mode = 2;
    orbit.target = QVector3D(1, 0, 0);
    orbit.orbitYaw = 90;
    orbit.orbitDistance = 2;
    orbit.finish({10, 4, 8});
    EXPECT_NEAR(orbit.position.x(), 3, 1e-5);
    EXPECT_NEAR(orbit.position.z(), 0, 1e-5);
    EXPECT_EQ(orbit.rotation, QVector3D(0, -90, 0));
    Vis::CameraState look;
    look.kind = 2;
    look.mode = 3;
    look.position = QVector3D(5, 0, 0);
    look.finish({10, 4, 8});
    EXPECT_NEAR(look.rotation.y(), 90, 1e-5);
    // With the position on the target there is no direction to look in. The rotation then becomes
    // zero and does not keep the 90 degrees from the call before.
    look.position = look.target;
    look.finish({10, 4, 8});
    EXPECT_EQ(look.rotation, QVector3D());
    Vis::CameraState deep;
    deep.kind = 1;
    deep.mode = 1;
    deep.finish({10, 4, 8});
    EXPECT_FLOAT_EQ(deep.position.z(), -78);
    // The position already holds -78 from the call before. It stays there, so calling finish again
    // does not add the depth a second time.
    deep.mode = 0;
    deep.finish({10, 4, 8});
    EXPECT_FLOAT_EQ(deep.position.z(), -78);
}

}  // namespace

// The prepare pass on its own thread while the GUI side keeps changing the room: the GUI only
// ever try-locks the room for 5 ms, the worker locks room and render data one at a time, and the
// frame cycle never stalls. The direct passes also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "vis/fixture.h"
#include "vis/prepare_worker.h"
#include "vis/room.h"
#include "vis/room_slots.h"

namespace {

using namespace Vis;

std::shared_ptr<Room> room_with_a_head() {
    auto room = std::make_shared<Room>();
    FixtureSpec spec;
    spec.type = 0x200;
    spec.kind = 3;
    spec.personalityId = 1;
    spec.headWidth = spec.headHeight = spec.headDepth = 0.3f;
    auto fixture = std::make_unique<StaticFixture>(spec);
    fixture->setElement(0, {3, 0.1f}, AttributeState{});
    ObjectLayout layout;
    layout.itemId = 3;
    layout.channels = {{1}, {1}};
    fixture->applyLayout(layout);
    room->addObject(std::move(fixture));
    room->finishBuild(false);
    return room;
}

// The GUI tick's change of the room: move the head, change its light.
void gui_tick(Room& room, int frame) {
    RoomObject* o = room.object(3);
    o->setPosition(QVector3D(float(frame % 7), 3, 0));
    room.objectsMoved = true;
    auto* f = static_cast<Fixture*>(o);
    f->elements[0].intensity = float(frame % 2);
    f->elements[0].lampOn = 1;
    f->elements[0].colour = QVector3D(1, 1, 1);
    ++f->elements[0].version;
}

// The passes themselves on a second thread, the GUI side only ever try-locking: the lock
// discipline alone keeps room and render data consistent.
TEST(PrepareThread, PassesAgainstTheGuiTryLocks) {
    std::shared_ptr<Room> room = room_with_a_head();
    std::mutex render_mutex;
    RenderData rd;
    rd.mutex = &render_mutex;
    rd.setRoomDimensions({10, 4, 8});
    RoomRenderer renderers[2];
    for (RoomRenderer& r : renderers) r.initialised = true;
    PrepareWorker worker;
    worker.room = room;
    std::atomic<int> frames{0};
    std::thread prepare([&] {
        for (int frame = 0; frame < 1000; ++frame) {
            worker.prepare(&renderers[frame % 2], &rd);
            frames.store(frame + 1);
        }
    });
    int locked = 0;
    for (int frame = 0; frames.load() < 1000; ++frame) {
        if (withMutexTimeOut(room.get(), [&] { gui_tick(*room, frame); })) ++locked;
        std::lock_guard hold(render_mutex);
        rd.viewAngles.setY(float(frame));
        rd.dirty = 1;
    }
    prepare.join();
    EXPECT_GT(locked, 0);
    for (RoomRenderer& r : renderers) EXPECT_EQ(r.beamRecords[3].size(), 1u);
}

TEST(PrepareThread, AThousandFramesWhileTheGuiTryLocksTheRoom) {
    int argc = 1;
    char name[] = "prepare_thread_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::shared_ptr<Room> room = room_with_a_head();
    std::mutex render_mutex;
    RenderData rd;
    rd.mutex = &render_mutex;
    rd.setRoomDimensions({10, 4, 8});
    RoomRenderer renderers[2];
    for (RoomRenderer& r : renderers) r.initialised = true;

    vis_add_view();
    QThread* thread = vis_start_prepare_thread();
    ASSERT_EQ(thread->objectName(), QStringLiteral("PrepareThread"));
    auto* worker = new PrepareWorker;
    worker->room = room;
    worker->moveToThread(thread);
    std::atomic<int> done{0};
    QObject gui;
    QObject::connect(worker, &PrepareWorker::donePreparingForRenderGL3, &gui,
                     [&](RoomRenderer*, bool) { done.fetch_add(1); });

    int locked = 0, busy = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        RoomRenderer* r = &renderers[frame % 2];
        QMetaObject::invokeMethod(worker, "prepareForRenderGL3", Qt::QueuedConnection, Q_ARG(Vis::RoomRenderer*, r),
                                  Q_ARG(Vis::RenderData*, &rd), Q_ARG(bool, false));
        // The GUI tick meanwhile: move the head, change its light, turn the view.
        while (done.load() <= frame) {
            const bool got = withMutexTimeOut(room.get(), [&] { gui_tick(*room, frame); });
            got ? ++locked : ++busy;
            {
                std::lock_guard hold(render_mutex);
                rd.viewAngles.setY(float(frame));
                rd.dirty = 1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    EXPECT_EQ(done.load(), 1000);
    EXPECT_GT(locked, 0);
    // Both renderers were built for the room and hold the head's beam.
    for (RoomRenderer& r : renderers) {
        EXPECT_EQ(r.lastBuildCount, room->buildCount);
        ASSERT_NE(r.mesh(3), nullptr);
        EXPECT_EQ(r.beamRecords[3].size(), 1u);
    }
    QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    vis_remove_view();
    EXPECT_FALSE(thread->isRunning());
    (void)busy;
}

}  // namespace

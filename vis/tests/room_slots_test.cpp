// The room slots, the view count with its worker threads, and the room mutex from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

class RoomSlots : public VisShowTest {};

// A slot does not own its room. The room lives as long as somebody holds a shared_ptr to it, so
// vis_room_exists tells whether a holder is left. Asking for slot 2 first makes a live room to
// copy from, and that one is gone again once the copy is made.
TEST_F(RoomSlots, AnExtraRoomStartsAsACopyOfTheLiveRoomAndFollowsIt) {
    std::shared_ptr<Room> two = vis_get_room(2);
    EXPECT_TRUE(vis_room_exists(2));
    EXPECT_FALSE(vis_room_exists(0));   // made for the copy, then released
    std::shared_ptr<Room> live = vis_get_room(0);
    ObjectDescription d;
    d.type = type_plain_object;
    live->addObject(createRoomObject(9, d));
    // Object 9 is added to the live room alone. The extra room has it once this build is finished,
    // without a call on the extra room itself.
    live->finishBuild(false);
    EXPECT_NE(two->object(9), nullptr);
    EXPECT_EQ(vis_get_room(2), two);
    // This was the last holder of the extra room, so slot 2 is empty at once. The live room is
    // still held, which is why the next request finds object 9 to clone.
    two.reset();
    EXPECT_FALSE(vis_room_exists(2));
    std::shared_ptr<Room> again = vis_get_room(2);
    EXPECT_NE(again->object(9), nullptr);   // cloned afresh from the live room
}

// One view is added and two are removed. The first removal brings the count to 0 and stops both
// threads without a message; the second finds 0, logs it and leaves the count at 0.
TEST_F(RoomSlots, RemovingAViewBelowZeroIsLoggedAndStopsTheThreads) {
    LogCapture log;
    vis_add_view();
    QThread* prepare = vis_start_prepare_thread();
    QThread* render = vis_start_render_thread();
    EXPECT_TRUE(prepare->isRunning());
    EXPECT_EQ(prepare->objectName(), "PrepareThread");
    EXPECT_EQ(render->objectName(), "RenderThread");
    vis_remove_view();
    EXPECT_FALSE(prepare->isRunning());
    EXPECT_FALSE(render->isRunning());
    EXPECT_FALSE(log.has("View count is already 0."));
    vis_remove_view();
    EXPECT_TRUE(log.has("View count is already 0."));
    EXPECT_EQ(vis_view_count(), 0u);
}

TEST_F(RoomSlots, AThreadStillBusyWhenTheLastViewWentIsWaitedForBeforeTheNextViewUsesIt) {
    // The worker threads' event loops need an application object.
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they must outlive it; static storage
    // ensures that.
    static char name[] = "room_slots_test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    LogCapture log;
    vis_add_view();
    QThread* render = vis_start_render_thread();
    QObject busy;
    // An object's thread decides where its invoked functions run. After this move the lambda is
    // queued to the render thread and does not run in the test's own thread.
    busy.moveToThread(render);
    std::atomic<bool> began{false}, release{false};
    // While this function runs the thread cannot return to its event loop, so a request to quit
    // has no effect until release is set.
    QMetaObject::invokeMethod(&busy, [&] {
        began = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!began) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vis_remove_view();   // its stop gives up after a second, the request still running
    EXPECT_TRUE(log.has("Render thread timed out"));
    // The release has to come from a third thread, because the test thread is itself held up while
    // the next view waits for the old request to end.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release = true;
    });
    vis_add_view();
    QThread* again = vis_start_render_thread();
    releaser.join();
    // A request the next view waits for is answered: the thread runs its event loop again.
    QObject next;
    next.moveToThread(again);
    bool answered = false;
    // The blocking connection returns only after the function has run in the render thread. That
    // makes the plain bool enough here, but the call would hang if the event loop were not
    // running.
    QMetaObject::invokeMethod(&next, [&] { answered = true; }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(answered);
    vis_remove_view();
    EXPECT_FALSE(again->isRunning());
}

// The mutex is held by a second thread, and the wait on held makes sure the lock is really taken
// before the first try. That try gives up, returns false and does not run the function.
TEST_F(RoomSlots, ABusyRoomIsSkippedAfterFiveMilliseconds) {
    Room room;
    std::atomic<bool> held{false}, release{false};
    std::thread prepare([&] {
        std::lock_guard hold(room.lock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    bool ran = false;
    EXPECT_FALSE(withMutexTimeOut(&room, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    release = true;
    // Joining guarantees that the lock_guard has released the mutex, so the second try cannot fail
    // by chance.
    prepare.join();
    EXPECT_TRUE(withMutexTimeOut(&room, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// Without a room the function is not run and a message is logged; the timed variant returns false,
// just as for a busy room.
TEST_F(RoomSlots, NoRoomIsLogged) {
    LogCapture log;
    withMutex(nullptr, [] {});
    EXPECT_FALSE(withMutexTimeOut(nullptr, [] {}));
    EXPECT_TRUE(log.has("withMutex() called with null mutex"));
    EXPECT_TRUE(log.has("withMutexTimeOut() called with null mutex"));
}

TEST_F(RoomSlots, GroupEventsReachOnlyALiveRoom) {
    make_group(4, {1});
    std::snprintf(group_table[4]->name, sizeof group_table[4]->name, "%s", "Backs");
    vis_group_changed(4);   // no live room: dropped
    std::shared_ptr<Room> live = vis_get_room(0);
    std::vector<uint> changed;
    QObject::connect(live.get(), &Room::groupChanged, [&](uint g) { changed.push_back(g); });
    vis_group_changed(4);
    ASSERT_EQ(live->groups.count(4), 1u);
    EXPECT_EQ(live->groups[4].name, "Backs");
    vis_group_changed(5);   // gone on the console: removed
    vis_group_removed(4);
    EXPECT_EQ(live->groups.count(4), 0u);
    // There is one entry for each call made since the connection. Group 5 was never made in this
    // test, yet its removal is announced too.
    EXPECT_EQ(changed, (std::vector<uint>{4, 5, 4}));
}

// The answer is 0 for an unselected head, 3 for a selected one and 2 for one that is selected but
// excluded. Channels 0 and 100000, which have no head here, also give 0.
TEST_F(RoomSlots, SelectionStates) {
    Personality* dimmer = make_type("Dim", {0});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    patch(3, 3, dimmer);
    at(2).selection_flags |= SEL_SELECTED;
    at(3).selection_flags |= SEL_SELECTED | SEL_EXCLUDED;
    EXPECT_EQ(vis_channel_selection_state(1), 0u);
    EXPECT_EQ(vis_channel_selection_state(2), 3u);
    EXPECT_EQ(vis_channel_selection_state(3), 2u);
    EXPECT_EQ(vis_channel_selection_state(0), 0u);
    EXPECT_EQ(vis_channel_selection_state(100000), 0u);
}

}  // namespace

#include <QSignalSpy>

#include "vis/vis_hooks.h"

namespace {

// The hook is a lambda without captures, so it passes the icon out through this variable.
uint32_t reloaded = 0;

TEST_F(RoomSlots, ASnapshotIsAskedOfTheLiveRoomAndItsIconReloadedWhenDone) {
    LogCapture log;
    std::shared_ptr<Room> live = vis_get_room(0);
    // The spy records only what is emitted after it was made, so it must come before the request.
    QSignalSpy asked(live.get(), &Room::snapshotRequested);
    EXPECT_EQ(vis_request_snapshot(0x1234, 7), 1);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toUInt(), 0x1234u);
    EXPECT_EQ(asked.at(0).at(1).toUInt(), 7u);
    vis_hooks().reload_icon = [](uint32_t icon) { reloaded = icon; };
    live->snapshotComplete(0x1234);
    EXPECT_EQ(reloaded, 0x1234u);
    // The log writes the icon number in hexadecimal without a prefix, so 0x1234 appears as 1234.
    EXPECT_TRUE(log.has("Snapshot req 1234"));
    EXPECT_TRUE(log.has("Got snapshot ack 1234"));
}

}  // namespace

#include "vis/room_slots.h"

#include <chrono>
#include <thread>

#include <QDeadlineTimer>

#include "core/input/console_log.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "vis/element.h"
#include "vis/room.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"

namespace {

std::weak_ptr<Vis::Room> room_slot_table[vis_room_slots];
uint32_t view_count = 0;

// Made at program start, the prepare thread first; destroyed in the reverse order at program end.
struct WorkerThread {
    QThread thread;
    bool stopping = false;   // told to quit; may still be finishing its last request
};
struct WorkerThreads {
    WorkerThread prepare;
    WorkerThread render;
};
WorkerThreads worker_threads;
WorkerThreads& workers() { return worker_threads; }

QThread* start_thread(WorkerThread& w, const char* name) {
    // A thread whose stop ran out of time is waited for here: the next view's requests to a
    // thread that is leaving its event loop would never be answered.
    if (w.stopping) w.thread.wait();
    w.stopping = false;
    if (!w.thread.isRunning()) {
        w.thread.setObjectName(QString::fromLatin1(name));
        w.thread.start(QThread::InheritPriority);
    }
    return &w.thread;
}

void stop_thread(WorkerThread& w, const char* timed_out) {
    if (!w.thread.isRunning()) return;
    w.thread.quit();
    w.stopping = !w.thread.wait(QDeadlineTimer(1000));
    if (w.stopping) log_printf_plain("%s", timed_out);
}

}  // namespace

std::shared_ptr<Vis::Room> vis_get_room(int slot) {
    if (slot < 0 || slot >= vis_room_slots) return nullptr;
    if (std::shared_ptr<Vis::Room> live = room_slot_table[slot].lock()) return live;
    auto room = std::make_shared<Vis::Room>();
    room_slot_table[slot] = room;
    if (slot == vis_live_room) {
        // Rooms still shown from an earlier live room follow this one from its first build on.
        for (int n = 1; n < vis_room_slots; ++n)
            if (std::shared_ptr<Vis::Room> follower = room_slot_table[n].lock())
                follower->follow(*room);
    } else {
        std::shared_ptr<Vis::Room> source = vis_get_room(vis_live_room);
        room->cloneRoom(*source, true);
        room->follow(*source);
    }
    return room;
}

bool vis_room_exists(int slot) { return slot >= 0 && slot < vis_room_slots && !room_slot_table[slot].expired(); }
bool vis_split_preview_room_exists() { return vis_room_exists(vis_split_preview_room); }

void withMutex(Vis::Room* room, const std::function<void()>& fn) {
    if (!room) {
        log_printf_plain("withMutex() called with null mutex");
        return;
    }
    std::lock_guard hold(room->lock());
    fn();
}

bool withMutexTimeOut(Vis::Room* room, const std::function<void()>& fn) {
    if (!room) {
        log_printf_plain("withMutexTimeOut() called with null mutex");
        return false;
    }
    // Polled rather than a timed lock: the timed pthread lock is invisible to the thread checker.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (!room->lock().try_lock()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    fn();
    room->lock().unlock();
    return true;
}

int vis_reset_settings() {
    vis_update_flags |= layout_items_changed;
    // The open views take the console's re-initialised values at once, not only with a new show.
    if (vis_settings_exists()) vis_get_settings()->reset();
    return 1;
}

QThread* vis_start_prepare_thread() { return start_thread(workers().prepare, "PrepareThread"); }
QThread* vis_start_render_thread() { return start_thread(workers().render, "RenderThread"); }

void vis_add_view() { ++view_count; }
bool vis_has_views() { return view_count != 0; }
uint32_t vis_view_count() { return view_count; }

void vis_remove_view() {
    if (view_count == 0) log_printf_plain("View count is already 0.");
    else --view_count;
    if (view_count != 0) return;
    stop_thread(workers().prepare, "Prepare thread timed out");
    stop_thread(workers().render, "Render thread timed out");
}

void vis_group_changed(uint32_t groupId) {
    std::shared_ptr<Vis::Room> room = room_slot_table[vis_live_room].lock();
    if (!room) return;
    withMutex(room.get(), [&] {
        const Group* g = groupId <= max_groups ? group_at(groupId) : nullptr;
        if (g) room->updateGroup(groupId, QString::fromUtf8(g->name, int(strnlen(g->name, sizeof g->name))));
        else room->removeGroup(groupId);
    });
}

int vis_request_snapshot(uint32_t iconId, uint32_t options) {
    std::shared_ptr<Vis::Room> room = vis_get_room(vis_live_room);
    withMutex(room.get(), [&] { room->requestSnapShot(iconId, options); });
    log_printf_plain("Snapshot req %x", iconId);
    return 1;
}

int vis_snapshot_ack(uint32_t iconId) {
    if (vis_hooks().reload_icon) vis_hooks().reload_icon(iconId);
    log_printf_plain("Got snapshot ack %x", iconId);
    return 1;
}

void vis_group_removed(uint32_t groupId) {
    // Made when not live, so a group dropped before the room's first build stays dropped.
    std::shared_ptr<Vis::Room> room = vis_get_room(vis_live_room);
    withMutex(room.get(), [&] { room->removeGroup(groupId); });
}

void vis_move_layout_item(uint32_t itemId, const QVector3D& offset, bool recursive) {
    if (LayoutItem* item = find_layout_item(itemId)) {
        move_layout_item(item, offset.x(), offset.y(), offset.z(), recursive);
        if (vis_hooks().send_layout_item_move) vis_hooks().send_layout_item_move(itemId, offset, false, recursive);
    }
    vis_update_flags |= layout_positions_changed;
}

void vis_rotate_layout_item(uint32_t itemId, const QVector3D& angles, bool recursive) {
    if (LayoutItem* item = find_layout_item(itemId)) {
        rotate_layout_item(item, angles.x(), angles.y(), angles.z(), recursive);
        if (vis_hooks().send_layout_item_move) vis_hooks().send_layout_item_move(itemId, angles, true, recursive);
    }
    vis_update_flags |= layout_positions_changed;
}

uint32_t vis_channel_selection_word(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    return s ? s->selection_flags : 0;
}

uint32_t vis_channel_selection_state(uint32_t channel) {
    const uint32_t word = vis_channel_selection_word(channel);
    if (!(word & SEL_SELECTED)) return 0;
    return (word & SEL_EXCLUDED) ? 2 : 3;
}

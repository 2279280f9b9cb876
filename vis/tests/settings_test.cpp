// The shared visualiser settings: option masks, the focus base toggle, the DMX camera's
// projection and the GPU-queue signals.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/input/subsystem_hooks.h"
#include "core/show/show_hooks.h"
#include "core/show/vis_settings_seam.h"
#include "vis/settings.h"

namespace {

using namespace Vis;

// Drives Settings objects through their setters and checks three things: the value kept, the
// signals sent, and what reaches the global vis_settings and the hooks. That global outlives each
// Settings object, so every test ends by putting its defaults back, and the last one also removes
// its hooks.
TEST(VisSettings, OptionsAndFocusBase) {
    Settings s;
    EXPECT_FLOAT_EQ(s.roomBrightness, 1.0f);
    EXPECT_FLOAT_EQ(s.beamBrightness, 0.5f);
    s.setRenderOptions(0x2, 0xffff);
    // The options kept are not simply the mask passed in: 0x2 comes out as 0xc, in the object and
    // in the global copy alike.
    EXPECT_EQ(s.renderOptions, 0xcu);
    EXPECT_EQ(vis_settings.render_options, 0xcu);
    s.setRenderOption(0x10000, true);
    EXPECT_EQ(s.renderOptions, 0xcu);
    s.setRenderOption(0x1c, false);   // only partly set: unchanged
    EXPECT_EQ(s.renderOptions, 0xcu);
    s.setRenderOption(0xc, false);
    EXPECT_EQ(s.renderOptions, 0u);

    // 4 is refused and leaves the type at 0.
    s.setFocusBaseType(4);
    EXPECT_EQ(s.focusBaseType, 0);
    s.setFocusBaseType(3);
    // Toggling leads to 2 from another type, and from 2 back to the type held before it: 3, 2, 3
    // here and 0, 2, 0 below.
    s.toggleFocusBaseType();
    EXPECT_EQ(s.focusBaseType, 2);
    s.toggleFocusBaseType();
    EXPECT_EQ(s.focusBaseType, 3);
    Settings fresh;
    fresh.focusBaseType = 0;
    fresh.setFocusBaseType(2);
    fresh.toggleFocusBaseType();
    EXPECT_EQ(fresh.focusBaseType, 0);
    vis_settings = VisSettings{};
}

TEST(VisSettings, DmxCameraAndGpuQueue) {
    Settings s;
    s.DMXCameraOn(17);
    EXPECT_EQ(s.projection, 17);
    EXPECT_TRUE(s.DMXCameraEnabled);
    s.DMXCameraOff();
    EXPECT_EQ(s.projection, 0);
    EXPECT_FALSE(s.DMXCameraEnabled);
    QSignalSpy changed(&s, &Settings::reduceGPUQueueChanged), started(&s, &Settings::startReducedGPUQueue);
    s.setReduceGPUQueue();
    s.setReduceGPUQueue();
    // The second request changes no value, so only the start signal repeats; a view needs that one
    // to begin its count of reduced frames again.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(started.count(), 2);
    s.setIsPellix(true);
    EXPECT_FALSE(s.isLivePreviewEnabled());
    EXPECT_EQ(s.showSourceMenu, 0);
    vis_settings = VisSettings{};
}

// A view or source the operator chose goes into the console's copy, to the peer consoles and to
// the console's visualiser window; the per-tick copy from the console goes nowhere.
TEST(VisSettings, OnlyAnOperatorsViewOrSourceIsWrittenBackAndAnnounced) {
    static int syncs = 0, redraws = 0;
    // The counters are static so that the hooks can capture nothing; zeroing them keeps a repeated
    // run of the test correct.
    syncs = redraws = 0;
    show_hooks().send_sync_status_to_links = [] { ++syncs; };
    set_subsystem_hook(SubsystemHook::mark_window_dirty, [](const HookArgs& a) {
        // Marks for other windows are let through uncounted.
        if (a.a == 3) ++redraws;
        return 0;
    });
    Settings s;
    s.setProjection(2, false);
    s.setSource(3, false);
    EXPECT_EQ(vis_settings.camera_view, 0);
    EXPECT_EQ(vis_settings.source_state, 0);
    EXPECT_EQ(syncs + redraws, 0);
    s.setProjection(1, true);
    s.setProjection(1, true);   // unchanged: nothing
    s.setSource(2, true);
    EXPECT_EQ(vis_settings.camera_view, 1);
    EXPECT_EQ(vis_settings.source_state, 2);
    // Three calls made two changes, and each change gives one sync and one redraw.
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(redraws, 2);
    s.setBeamBrightness(0.25f, true);
    s.setRoomBrightness(0.75f, false);
    EXPECT_FLOAT_EQ(vis_settings.beam_brightness, 0.25f);
    // Still the default, since the room brightness was set without the write-back flag.
    EXPECT_FLOAT_EQ(vis_settings.room_brightness, 1.0f);
    reset_show_hooks();
    set_subsystem_hook(SubsystemHook::mark_window_dirty, nullptr);
    vis_settings = VisSettings{};
}

}  // namespace

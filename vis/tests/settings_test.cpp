// The shared visualiser settings: option masks, the focus base toggle, the DMX camera's
// projection and the GPU-queue signals.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/show/vis_settings_seam.h"
#include "vis/settings.h"

namespace {

using namespace Vis;

TEST(VisSettings, OptionsAndFocusBase) {
    Settings s;
    EXPECT_FLOAT_EQ(s.roomBrightness, 1.0f);
    EXPECT_FLOAT_EQ(s.beamBrightness, 0.5f);
    s.setRenderOptions(0x2, 0xffff);
    EXPECT_EQ(s.renderOptions, 0xcu);
    EXPECT_EQ(vis_settings.render_options, 0xcu);
    s.setRenderOption(0x10000, true);
    EXPECT_EQ(s.renderOptions, 0xcu);
    s.setRenderOption(0x1c, false);   // only partly set: unchanged
    EXPECT_EQ(s.renderOptions, 0xcu);
    s.setRenderOption(0xc, false);
    EXPECT_EQ(s.renderOptions, 0u);

    s.setFocusBaseType(4);
    EXPECT_EQ(s.focusBaseType, 0);
    s.setFocusBaseType(3);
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
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(started.count(), 2);
    s.setIsPellix(true);
    EXPECT_FALSE(s.isLivePreviewEnabled());
    EXPECT_EQ(s.showSourceMenu, 0);
    vis_settings = VisSettings{};
}

}  // namespace

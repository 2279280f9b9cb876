// The shader renderer's tuning values and the stand-alone visualiser's two Config tabs that edit
// them live (the console program's settings dialog never shows them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest/QTest>
#include <memory>

#include "vis/render_config.h"
#include "vis/vis_hooks.h"
#include "vis/window/settings_dialog.h"

namespace {

using namespace Vis;

struct RenderConfigTest : ::testing::Test {
    std::unique_ptr<QApplication> app;
    void SetUp() override {
        static int argc = 1;
        static char name[] = "render_config_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        reset_vis_hooks();
    }
    void TearDown() override {
        reset_vis_hooks();
        app.reset();
    }
};

TEST_F(RenderConfigTest, ValuesStartAtTheTableDefaultsAndEveryStoreIsAnnouncedUnchecked) {
    RenderConfig config;
    EXPECT_FLOAT_EQ(config.floatValue(BeamTextureSizeScale), 0.75f);
    EXPECT_FLOAT_EQ(config.floatValue(FocusLineSpeed), 70.0f);
    EXPECT_EQ(config.floatValue(BeamShadowBiasFactor), 1.0002f);
    EXPECT_EQ(config.floatValue(ProjectionShadowBiasFactor), 0.0007f);
    EXPECT_TRUE(config.boolValue(RenderBeams));
    EXPECT_FALSE(config.boolValue(ShowDepthMap));
    EXPECT_STREQ(configFloatInfo[BeamNoiseSize].placeholder, "BEAM_NOISE_SIZE");
    EXPECT_EQ(configFloatInfo[BeamSamples].placeholder, nullptr);
    EXPECT_EQ(RenderConfig::floatDescription(BeamTonemapConstant), QStringLiteral("Affects how beams are HDR tone mapped."));
    EXPECT_TRUE(RenderConfig::floatDescription(BeamNoiseSize).isEmpty());

    QSignalSpy floats(&config, &RenderConfig::floatValueChanged), bools(&config, &RenderConfig::boolValueChanged);
    config.resetAll();   // all 35 announced, changed or not
    EXPECT_EQ(floats.count(), int(ConfigFloatCount));
    EXPECT_EQ(bools.count(), int(ConfigBoolCount));
    config.setFloatValue(FocusLineSpeed, 70.0f);   // the same value is still announced
    EXPECT_EQ(floats.count(), int(ConfigFloatCount) + 1);
    config.setFloatValue(BeamMaxDistance, 20000);   // the editor range is not the store's
    EXPECT_FLOAT_EQ(config.floatValue(BeamMaxDistance), 20000.0f);
    config.resetFloat(BeamMaxDistance);
    EXPECT_FLOAT_EQ(config.floatValue(BeamMaxDistance), 1500.0f);

    // The property slots take their parameter from the sender only.
    config.setFloatValueProp(3.0);
    EXPECT_FLOAT_EQ(config.floatValue(BeamDirectionConstant), 1.0f);
    QDoubleSpinBox editor;
    editor.setRange(0, 100);
    QObject::connect(&editor, qOverload<double>(&QDoubleSpinBox::valueChanged), &config, &RenderConfig::setFloatValueProp);
    editor.setProperty("configFloat", int(BeamDirectionConstant));
    editor.setValue(3.0);
    EXPECT_FLOAT_EQ(config.floatValue(BeamDirectionConstant), 3.0f);
    editor.setProperty("configFloat", 25);   // no such parameter
    const int before = floats.count();
    editor.setValue(4.0);
    EXPECT_EQ(floats.count(), before);
}

// Neither program edits the render configuration: the console's dialog has the 3D Settings tab
// alone, the visualiser's adds only its Network tab, and a configuration handed to either gets no
// tab and no editor.
TEST_F(RenderConfigTest, NeitherProgramsDialogShowsTheConfigTabs) {
    RenderConfig config;
    {
        SettingsDialog console_dialog;
        console_dialog.setRenderConfig(config);
        ASSERT_EQ(console_dialog.tabs()->count(), 1);
        EXPECT_EQ(console_dialog.tabs()->tabText(0), QStringLiteral("3D Settings"));
    }
    vis_hooks().choose_console = [](uint32_t) {};
    SettingsDialog dialog;
    dialog.setRenderConfig(config);
    ASSERT_EQ(dialog.tabs()->count(), 2);
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("Network"));
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("renderConfigFloatsTab")), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("resetConfigButton")), nullptr);
    EXPECT_TRUE(dialog.findChildren<QDoubleSpinBox*>().isEmpty());
    // A change of the configuration reaches nothing in the dialog.
    config.setFloatValue(NoiseSpeed, 32);
    EXPECT_FLOAT_EQ(config.floatValue(NoiseSpeed), 32.0f);
}

}  // namespace

// The layer controllers: a block is decoded from a copy taken when it was handed over, and the
// first block applies everything; the output controller's keystone and out-of-date handling; the
// text controller's channels.
#include "media/src/layer_controllers.h"

#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/text_layer.h"
#include "media/src/video_window.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct RecordingController : LayerController {
    std::vector<std::vector<uint8_t>> decoded;
    void decode(const IDMXValue::channel* block) override { decoded.emplace_back(block, block + dmx_block_size); }
};

struct RecordingKeystone : Keystonable {
    std::vector<std::vector<float>> corners;
    void setCorners(float a, float b, float c, float d, float e, float f, float x, float y) override {
        corners.push_back({a, b, c, d, e, f, x, y});
    }
};

}  // namespace

TEST(LayerController, DecodesTheBlockAsHandedOverNotAsLaterRewritten) {
    RecordingController controller;
    uint8_t block[dmx_block_size];
    std::memset(block, 7, sizeof block);
    controller.receive(block, 30);
    std::memset(block, 9, sizeof block);   // the decoder's buffer is reused before the decode runs
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.decoded.size(), 1u);
    EXPECT_EQ(controller.decoded[0][0], 7);
    EXPECT_EQ(controller.timeMs(), 30);
}

// Each read stamps the controller's DMX time and signals the block handed over.
TEST(LayerController, AReadStampsTheDmxTimeAndSignalsTheBlock) {
    RecordingController controller;
    QSignalSpy changed(&controller, &LayerController::dmxChangedSignal);
    uint8_t block[dmx_block_size] = {};
    controller.receive(block, 120);
    EXPECT_EQ(controller.dmxTime(), 120);
    EXPECT_EQ(controller.timeMs(), 120) << "the placements' time base is the DMX time";
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<const IDMXValue::channel*>(), block);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.decoded.size(), 1u);
}

TEST(LayerController, BlocksArrivingBeforeADecodeRunsAreDecodedOnceAsTheNewest) {
    RecordingController controller;
    uint8_t block[dmx_block_size] = {};
    for (uint8_t v : {1, 2, 3}) {
        block[0] = v;
        controller.receive(block, v * 30);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.decoded.size(), 1u);
    EXPECT_EQ(controller.decoded[0][0], 3);
    EXPECT_EQ(controller.timeMs(), 90);
}

// The output's position lands in the window's own placement, whose matrix the window draws with.
TEST(OutputLayerController, ThePositionGoesToTheWindowsPlacement) {
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);
    OutputLayerController output(&window, nullptr, false);
    uint8_t block[dmx_block_size];
    std::memset(block, 0x60, sizeof block);
    output.receive(block, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.placement().matrix().isIdentity());
    EXPECT_EQ(window.screenMatrix(), window.placement().matrix());
    window.resize(80, 60);   // a new size recomputes the screen matrix from the same placement
    QResizeEvent resized(QSize(80, 60), QSize(64, 48));
    QCoreApplication::sendEvent(&window, &resized);
    EXPECT_EQ(window.screenMatrix(), window.placement().matrix());
    EXPECT_EQ(window.placement().screenSize(), QSize(80, 60));
}

TEST(OutputLayerController, OutdatedKeystoneDataGivesTheUnitCornersAndOneWarning) {
    MediaLogCapture log;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);   // no context: only the corners matter here
    OutputLayerController output(&window, nullptr, false);
    auto recording = std::make_shared<RecordingKeystone>();
    RecordingKeystone& keystone = *recording;
    output.addKeystoneTarget(recording);
    uint8_t block[dmx_block_size] = {};
    block[0] = 255;
    std::memset(block + 27, 128, 12);   // channels 28 to 39: Keystone C to Y at 32896
    block[23] = 0xff;                    // Keystone A 0xff80
    block[24] = 0x80;
    for (int i = 0; i < 2; ++i) {
        output.receive(block, 0);
        QCoreApplication::processEvents();
        block[23] ^= 1;                   // a keystone change that leaves C to Y outdated
    }
    ASSERT_EQ(keystone.corners.size(), 2u);
    EXPECT_EQ(keystone.corners[1], (std::vector<float>{0, 1, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(log.matching("Show contains out-of-date output layer personality: ignoring keystoning.").size(), 1u);
    block[28] = 0;                        // Keystone C moves: the corners apply, the warning clears
    output.receive(block, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(keystone.corners.size(), 3u);
    EXPECT_EQ(keystone.corners[2][2], 0.5f);   // Keystone C at 128, 0: the exact centre
}

namespace {

// The byte of the output block that feeds one of its personality's values, found by probing.
int output_channel_of(IntValue OutputLayerPersonality::*value) {
    for (int i = 0; i < dmx_block_size; ++i) {
        OutputLayerPersonality p;
        uint8_t block[dmx_block_size] = {};
        block[i] = 200;
        const IDMXValue::channel* cursor = block;
        p.root().update(cursor);
        if ((p.*value).value() == 200) return i;
    }
    return -1;
}

}  // namespace

// Without a split output Proj blend is decoded and not applied; with one, a blend other than 0
// gives every keystone target the unit corners, and a return to 0 the received corners again.
TEST(OutputLayerController, ASplitOutputsProjectorBlendOverridesTheKeystone) {
    const int blend = output_channel_of(&OutputLayerPersonality::projectorBlend);
    ASSERT_GE(blend, 0);
    const std::vector<float> unit{0, 1, 0, 0, 1, 1, 1, 0};
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split output" : "single output");
        VideoWindow window(QRect(0, 0, 64, 48), nullptr, split);
        OutputLayerController output(&window, nullptr, split);
        auto recording = std::make_shared<RecordingKeystone>();
        RecordingKeystone& keystone = *recording;
        output.addKeystoneTarget(recording);
        uint8_t block[dmx_block_size] = {};
        block[23] = 0x40;                 // Keystone A a quarter across: received corners, not the unit ones
        output.receive(block, 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(keystone.corners.size(), 1u);
        EXPECT_NE(keystone.corners[0], unit);
        block[blend] = 128;
        output.receive(block, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.projectorBlendOn(), split);
        if (!split) {
            EXPECT_EQ(keystone.corners.size(), 1u) << "Proj blend alone moves no corner";
            continue;
        }
        ASSERT_EQ(keystone.corners.size(), 2u);
        EXPECT_EQ(keystone.corners[1], unit);
        block[blend] = 0;
        output.receive(block, 0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.projectorBlendOn());
        ASSERT_EQ(keystone.corners.size(), 3u);
        EXPECT_EQ(keystone.corners[2], keystone.corners[0]);
    }
}

// The text layer's block: each channel reaches its operation of the text layer (the channels in
// the order of the text layer's personality).
TEST(TextLayerController, EachChannelReachesTheTextLayer) {
    MediaLogCapture log;
    gl_environment().render->makeCurrent();
    TextLayer layer(gl_environment().layer(8), nullptr);
    layer.setScreenSize(800, 600);
    TextLayerController controller(&layer, nullptr);
    uint8_t block[dmx_block_size] = {};
    block[0] = 255;                                                  // intensity
    for (int at : {1, 3, 9}) block[at] = 128;                        // position and rotation at their centres
    block[5] = block[7] = 64;                                        // scale 0.5 x 0.5
    block[11] = 255, block[15] = 255, block[17] = 0;                 // red text, blue opaque background
    block[20] = 5;                                                   // font: Courier bold
    block[21] = 4;                                                   // four lines
    block[22] = SCROLL_LEFT;
    block[23] = 0xcc, block[24] = 0xcc;                              // speed 3 columns a second
    block[25] = 2;                                                   // bounce
    block[32] = 51;                                                  // border 0.05
    controller.receive(block, 0);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(layer.intensity(), 1.0f);
    EXPECT_EQ(log.matching("Text layer 0/0").size(), 1u);
    EXPECT_EQ(log.matching("Text file \"\" isn't valid, didn't open.").size(), 1u);   // no library: nothing to show
    EXPECT_FALSE(layer.isEnabled());
    EXPECT_NEAR(layer.textAreaWidth(), 0.5 * 0.9, 1e-6);
    EXPECT_EQ(layer.frameTextureSize(), QSize(39, 39));   // 2 / 0.05 in single precision, truncated
    EXPECT_EQ(layer.textBlock().requestedPixelHeight(), int(600 * 0.45) / 4);
    EXPECT_EQ(layer.textBlock().font().family(), "Courier");
    EXPECT_EQ(layer.textBlock().font().weight(), 75);
    EXPECT_EQ(layer.scroller().direction(), SCROLL_LEFT);
    EXPECT_EQ(layer.scroller().loopMode(), 2);
    EXPECT_NEAR(layer.scroller().axisX().speed, 3.0f, 0.01f);
}

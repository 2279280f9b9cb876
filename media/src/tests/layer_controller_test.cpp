// The layer controllers: a block is decoded from a copy taken when it was handed over, and the
// first block applies everything; the output controller's keystone and out-of-date handling.
#include "media/src/layer_controllers.h"

#include "media/src/tests/media_log_capture.h"
#include "media/src/video_window.h"

#include <QCoreApplication>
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

TEST(OutputLayerController, OutdatedKeystoneDataGivesTheUnitCornersAndOneWarning) {
    MediaLogCapture log;
    VideoWindow window(QRect(0, 0, 64, 48), nullptr);   // no context: only the corners matter here
    OutputLayerController output(&window, nullptr);
    RecordingKeystone keystone;
    output.addKeystoneTarget(&keystone);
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

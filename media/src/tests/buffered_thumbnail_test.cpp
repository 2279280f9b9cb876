// The output's small copies for a reader on another thread: black before the first picture, the
// reader's buffer private and of the wanted size, and the copy that follows the current player.
#include "media/src/buffered_thumbnail.h"

#include "media/src/player.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/thumbnail.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr uint32_t rgb_mask = 0xffffff;

QImage halves(int width, int height, QRgb left, QRgb right) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, x < width / 2 ? left : right);
    return image;
}

TEST(BufferedThumbnail, TheReaderGetsBlackFirstThenTheLatestAtItsOwnSize) {
    BufferedThumbnail copy(20, 15, 33);
    const uint32_t* black = copy.pixels();
    for (int i = 0; i < 20 * 15; ++i) ASSERT_EQ(black[i] & rgb_mask, 0u) << i;
    copy.release();

    // 40 x 30 for 20 x 15: scaled down, the halves kept where they were.
    copy.setImage(halves(40, 30, qRgb(255, 0, 0), qRgb(0, 0, 255)));
    const uint32_t* p = copy.pixels();
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(p[y * 20 + x] & rgb_mask, x < 10 ? 0xff0000u : 0x0000ffu) << x << "," << y;
    // A picture arriving while the reader works does not touch its buffer.
    copy.setImage(halves(20, 15, qRgb(0, 255, 0), qRgb(0, 255, 0)));
    EXPECT_EQ(p[0] & rgb_mask, 0xff0000u);
    copy.release();
    // The exact size is read as it is; without a new picture the next read gives it again.
    for (int read = 0; read < 2; ++read) {
        const uint32_t* q = copy.pixels();
        EXPECT_EQ(q[0] & rgb_mask, 0x00ff00u) << read;
        EXPECT_EQ(q[20 * 15 - 1] & rgb_mask, 0x00ff00u) << read;
        copy.release();
    }
}

TEST(BufferedThumbnail, ANewRateAloneAsksTheThumbnailForTheRateOnly) {
    SmOutputBufferedThumbnail copy(nullptr, 20, 15, 33);
    QSignalSpy resized(&copy, &SmOutputBufferedThumbnail::resizeRequest);
    QSignalSpy rate(&copy, &SmOutputBufferedThumbnail::frameRateRequest);
    copy.setParameters(20, 15, 10);
    EXPECT_EQ(resized.size(), 0);
    ASSERT_EQ(rate.size(), 1);
    EXPECT_EQ(rate[0][0].toUInt(), 10u);
    copy.setParameters(8, 6, 10);
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized[0][0].toUInt(), 8u);
    EXPECT_EQ(rate.size(), 1);
    EXPECT_EQ(copy.size(), QSize(8, 6));
}

class BufferedPlayerCopy : public ::testing::Test {
protected:
    void TearDown() override { gl_environment().context->makeCurrent(gl_environment().surface.get()); }
};

TEST_F(BufferedPlayerCopy, TheCopyFollowsTheManagersPlayerAndGivesItsThumbnailBack) {
    MediaLogCapture log({LogCategory::E});
    set_player_program(PlayerProgram{});
    PlayerManager manager;
    SmOutputBufferedThumbnail* copy = nullptr;
    // Made on the engine's thread before any player: black, and nothing asked of a player.
    std::thread([&] { copy = new SmOutputBufferedThumbnail(&manager, 20, 15, 33); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(copy->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(copy->pixels()[0] & rgb_mask, 0u);
    copy->release();

    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    manager.setPlayer(player);
    // Deleting the copy gives its thumbnail back to the player; a thumbnail the player never made
    // is reported.
    delete copy;
    EXPECT_TRUE(log.matching("Couldn't match thumbnail").empty());
    Thumbnail* made = player->createThumbnail(10, 10, 5);
    ASSERT_NE(made, nullptr);
    player->deleteThumbnail(made);
    player->deleteThumbnail(made);
    EXPECT_EQ(log.matching("Couldn't match thumbnail").size(), 1u);
    delete player;
}

}  // namespace

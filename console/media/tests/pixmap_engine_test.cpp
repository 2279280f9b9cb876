// The media feed's engine step on the engine's own output frame: which grids it serves and in
// what order, how it attaches and detaches their targets with the player, and how a picture
// becomes the levels of the grid's heads.
#include "console/media/tests/pixmap_grid.h"
#include "core/engine/tests/engine_fixture.h"

#include "console/media/pixmap_engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records what the feed asks of the player.
class RecordingPlayer : public SmPixmapPlayer {
public:
    bool present = true;
    std::vector<std::pair<RenderTarget*, unsigned>> added;
    std::vector<RenderTarget*> removed;
    bool exists() override { return present; }
    void addRenderTarget(RenderTarget* target, unsigned layer_index) override { added.emplace_back(target, layer_index); }
    void removeRenderTarget(RenderTarget* target) override { removed.push_back(target); }
};

struct PixmapEngineTest : engine_test::EngineTest {
    void SetUp() override {
        // Detached targets are deleted later, on the application's thread.
        static int argc = 1;
        static char name[] = "pixmap_engine_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        EngineTest::SetUp();
        configure_universes(1);
        clear_pixmap_grids();
    }
    void TearDown() override {
        clear_pixmap_grids();
        EngineTest::TearDown();
    }
    // Grid n, columns x 1, of RGB heads with an intensity channel: head h at 10h, colours at
    // 10h + 1 .. 10h + 3.
    SmPixmapOptions& rgb_grid(uint16_t n, uint16_t columns, uint16_t first_head, bool enabled = true) {
        Grid* g = make_pixmap_grid(n, columns, 1);
        for (uint16_t i = 0; i < columns; ++i) {
            const uint32_t h = first_head + i, base = 10 * h;
            set_pixmap_cell(g, i, {h, base, base + 1, base + 2, base + 3, base});
        }
        SmPixmapOptions& o = *SmPixmapOptions::forGrid(n);
        o.setEnabled(enabled);
        o.setWidth(1);   // set up, so the first read keeps the layer
        o.setHeight(1);
        o.setIntensity(1);
        o.setRed(1);
        o.setGreen(1);
        o.setBlue(1);
        return o;
    }
    std::vector<uint8_t> head_levels(uint32_t h) const { return {out(10 * h), out(10 * h + 1), out(10 * h + 2), out(10 * h + 3)}; }
};

TEST_F(PixmapEngineTest, WithoutAPlayerEachStepAsksForOneAndTheFirstGridMovesOn) {
    rgb_grid(2, 1, 1);
    rgb_grid(5, 1, 2);
    RecordingPlayer player;
    player.present = false;
    SmPixmapEngine feed(&player);
    int asked = 0;
    std::vector<int> found;
    QObject::connect(&feed, &SmPixmapEngine::startPlayer, [&asked] { ++asked; });
    QObject::connect(&feed, &SmPixmapEngine::gridEnabled, [&found](int g) { found.push_back(g); });
    for (int step = 0; step < 4; ++step) EXPECT_FALSE(feed.tick());
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(found, (std::vector<int>{2, 5, 2, 5}));
    EXPECT_TRUE(player.added.empty());
    EXPECT_EQ(feed.attachedLayer(2), 0);
}

TEST_F(PixmapEngineTest, EnabledGridsAreAttachedWithTheirLayerAndAgainOnlyWhenItChanges) {
    SmPixmapOptions& two = rgb_grid(2, 1, 1);
    SmPixmapOptions& five = rgb_grid(5, 1, 2);
    two.setLayer(1);
    five.setLayer(10);
    RecordingPlayer player;
    SmPixmapEngine feed(&player);
    std::vector<int> served;
    for (int step = 0; step < 3; ++step) {
        feed.tick();
        served.push_back(feed.currentGrid());
    }
    // The search of every step goes once round: it ends where the step's first grid was.
    EXPECT_EQ(served, (std::vector<int>{2, 5, 2}));
    ASSERT_EQ(player.added.size(), 2u);
    EXPECT_EQ(player.added[0].second, 0u);   // layer 1: media layer 0
    EXPECT_EQ(player.added[1].second, 9u);   // layer 10: the whole output
    EXPECT_EQ(feed.attachedLayer(2), 1);
    EXPECT_EQ(feed.attachedLayer(5), 10);
    five.setLayer(3);
    feed.tick();
    ASSERT_EQ(player.added.size(), 3u);
    EXPECT_EQ(player.added[2].first, player.added[1].first);   // the same target, refilled
    EXPECT_EQ(player.added[2].second, 2u);
    five.setLayer(3);
    feed.tick();
    EXPECT_EQ(player.added.size(), 3u);
    EXPECT_TRUE(player.removed.empty());
}

TEST_F(PixmapEngineTest, ADisabledGridIsBlackedOutOnceAndItsTargetLeavesThePlayer) {
    SmPixmapOptions& one = rgb_grid(1, 2, 1);
    RecordingPlayer player;
    SmPixmapEngine feed(&player);
    std::vector<int> disabled;
    QObject::connect(&feed, &SmPixmapEngine::gridDisabled, [&disabled](int g) { disabled.push_back(g); });
    feed.tick();
    ASSERT_EQ(player.added.size(), 1u);
    one.setEnabled(false);
    EXPECT_TRUE(feed.tick());   // the black-out went into the frame
    EXPECT_EQ(head_levels(1), (std::vector<uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(head_levels(2), (std::vector<uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(disabled, (std::vector<int>{1}));
    ASSERT_EQ(player.removed.size(), 1u);
    EXPECT_EQ(player.removed[0], player.added[0].first);
    EXPECT_EQ(feed.attachedLayer(1), 0);
    // Idle: later steps only search.
    for (int step = 0; step < 3; ++step) EXPECT_FALSE(feed.tick());
    EXPECT_EQ(disabled.size(), 1u);
    EXPECT_EQ(player.removed.size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The engine thread's step never calls into the player: it hands attaching and detaching to the
// GUI thread, where the player and its render pass are, and they happen there in order.
TEST_F(PixmapEngineTest, AStepOnTheEngineThreadChangesThePlayersTargetsOnTheGuiThread) {
    struct ThreadPlayer : RecordingPlayer {
        std::vector<std::thread::id> threads;
        void addRenderTarget(RenderTarget* target, unsigned layer) override {
            threads.push_back(std::this_thread::get_id());
            RecordingPlayer::addRenderTarget(target, layer);
        }
        void removeRenderTarget(RenderTarget* target) override {
            threads.push_back(std::this_thread::get_id());
            RecordingPlayer::removeRenderTarget(target);
        }
    };
    SmPixmapOptions& three = rgb_grid(3, 1, 1);
    three.setLayer(2);
    ThreadPlayer player;
    SmPixmapEngine feed(&player);
    auto engine_step = [&feed] { std::thread([&feed] { feed.tick(); }).join(); };
    engine_step();
    EXPECT_TRUE(player.added.empty());
    EXPECT_EQ(feed.attachedLayer(3), 2);
    QCoreApplication::sendPostedEvents(&feed);
    ASSERT_EQ(player.added.size(), 1u);
    EXPECT_EQ(player.added[0].second, 1u);
    three.setEnabled(false);
    engine_step();
    EXPECT_TRUE(player.removed.empty());
    QCoreApplication::sendPostedEvents(&feed);
    ASSERT_EQ(player.removed.size(), 1u);
    EXPECT_EQ(player.removed[0], player.added[0].first);
    EXPECT_EQ(player.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PixmapEngineTest, AGridDeletedWhileFedIsDetachedWithoutABlackOut) {
    rgb_grid(3, 1, 1);
    RecordingPlayer player;
    SmPixmapEngine feed(&player);
    std::vector<int> disabled;
    QObject::connect(&feed, &SmPixmapEngine::gridDisabled, [&disabled](int g) { disabled.push_back(g); });
    feed.tick();
    ASSERT_EQ(delete_grid(3), 1);
    EXPECT_FALSE(feed.tick());
    EXPECT_EQ(disabled, (std::vector<int>{3}));
    EXPECT_EQ(player.removed.size(), 1u);
    EXPECT_EQ(head_levels(1), (std::vector<uint8_t>{0, 0, 0, 0}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PixmapEngineTest, APictureBecomesTheHeadsLevelsThroughTheGridsFactorsAndFlips) {
    struct Case {
        const char* what;
        float intensity, red;
        bool flip_x;
        std::vector<std::vector<uint8_t>> heads;   // heads 1-4: intensity, red, green, blue
    } cases[] = {
        {"as it is", 1, 1, false, {{255, 255, 0, 10}, {255, 0, 255, 20}, {255, 0, 0, 30}, {255, 100, 100, 40}}},
        {"half intensity", 0.5f, 1, false, {{255, 127, 0, 5}, {255, 0, 127, 10}, {255, 0, 0, 15}, {255, 50, 50, 20}}},
        {"red at 0.2", 1, 0.2f, false, {{255, 51, 0, 10}, {255, 0, 255, 20}, {255, 0, 0, 30}, {255, 20, 100, 40}}},
        {"flipped", 1, 1, true, {{255, 100, 100, 40}, {255, 0, 0, 30}, {255, 0, 255, 20}, {255, 255, 0, 10}}},
    };
    QImage picture(4, 1, QImage::Format_RGB32);
    const QRgb pixels[4] = {qRgb(255, 0, 10), qRgb(0, 255, 20), qRgb(0, 0, 30), qRgb(100, 100, 40)};
    for (int x = 0; x < 4; ++x) picture.setPixel(x, 0, pixels[x]);
    for (const Case& c : cases) {
        SmPixmapOptions& o = rgb_grid(4, 4, 1);
        o.setIntensity(c.intensity);
        o.setRed(c.red);
        o.setFlipX(c.flip_x);
        SmPixmapEngine::applyPicture(o, picture);
        for (uint32_t h = 1; h <= 4; ++h) EXPECT_EQ(head_levels(h), c.heads[h - 1]) << c.what << " head " << h;
    }
    // A picture of another size is not the grid's: nothing changes.
    SmPixmapOptions& o = rgb_grid(4, 4, 1);
    const std::vector<uint8_t> before = head_levels(1);
    SmPixmapEngine::applyPicture(o, QImage(3, 1, QImage::Format_RGB32));
    SmPixmapEngine::applyPicture(o, QImage());
    EXPECT_EQ(head_levels(1), before);
    // A grid that went away ends the picture with the deleted-grid report.
    ASSERT_EQ(delete_grid(4), 1);
    EXPECT_THROW(SmPixmapEngine::applyPicture(o, picture), SmPixmapGridDeletedException);
}

// A cell whose head number is beyond the head table is passed over; the cells after it still
// take their colours.
TEST_F(PixmapEngineTest, AnUnusableCellIsSkippedAndTheNextCellsAreWritten) {
    SmPixmapOptions& o = rgb_grid(5, 3, 1);
    grid_table[5]->cells[0].head = head_lookup_size;
    QImage picture(3, 1, QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x) picture.setPixel(x, 0, qRgb(10 * (x + 1), 0, 0));
    EXPECT_NO_THROW(SmPixmapEngine::applyPicture(o, picture));
    EXPECT_EQ(head_levels(1), (std::vector<uint8_t>{0, 0, 0, 0})) << "the unusable cell's head";
    EXPECT_EQ(head_levels(2), (std::vector<uint8_t>{255, 20, 0, 0}));
    EXPECT_EQ(head_levels(3), (std::vector<uint8_t>{255, 30, 0, 0}));
}

TEST_F(PixmapEngineTest, FlipYTakesTheBottomRowForTheTopCells) {
    Grid* g = make_pixmap_grid(8, 1, 2);
    set_pixmap_cell(g, 0, {1, 10, 11, 12, 13, 0});
    set_pixmap_cell(g, 1, {2, 20, 21, 22, 23, 0});
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(8);
    for (auto set : {&SmPixmapOptions::setIntensity, &SmPixmapOptions::setRed, &SmPixmapOptions::setGreen, &SmPixmapOptions::setBlue})
        (o.*set)(1);
    o.setFlipY(true);
    QImage picture(1, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    picture.setPixel(0, 1, qRgb(4, 5, 6));
    SmPixmapEngine::applyPicture(o, picture);
    EXPECT_EQ(out(11), 4);
    EXPECT_EQ(out(13), 6);
    EXPECT_EQ(out(21), 1);
    EXPECT_EQ(out(23), 3);
}

}  // namespace

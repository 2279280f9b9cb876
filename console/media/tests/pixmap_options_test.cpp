// The media feed's options live in the grid records and follow a grid that comes and goes; the
// head writer puts one pixel on a cell's channels.
#include "console/media/tests/pixmap_grid.h"

#include "console/media/pixmap_options.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointF>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The grid table and the head lookup are global, so they are emptied on both sides of a test. The
// option objects are not: forGrid hands out the same object for a number in later tests too, and
// whatever it reports comes from the grid that exists at that moment.
struct PixmapOptionsTest : ::testing::Test {
    void SetUp() override { clear_pixmap_grids(); }
    void TearDown() override { clear_pixmap_grids(); }
};

TEST_F(PixmapOptionsTest, OnlyGridsOneToTenHaveOptionsAndEachKeepsOneObject) {
    EXPECT_EQ(SmPixmapOptions::forGrid(0), nullptr);
    EXPECT_EQ(SmPixmapOptions::forGrid(11), nullptr);
    // Taken while the table has no grid 3, so the later checks show that gridExists follows the
    // table and that making a grid does not replace the object.
    SmPixmapOptions* three = SmPixmapOptions::forGrid(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(SmPixmapOptions::forGrid(3), three);   // also while grid 3 does not exist
    EXPECT_EQ(three->gridNumber(), 3);
    EXPECT_FALSE(three->gridExists());
    make_pixmap_grid(3, 2, 2);
    EXPECT_TRUE(three->gridExists());
    EXPECT_EQ(SmPixmapOptions::forGrid(3), three);
}

TEST_F(PixmapOptionsTest, AGridNeverFedGetsTheWholeOutputOnItsFirstEnabledRead) {
    Grid* g = make_pixmap_grid(4, 3, 2);
    g->flags |= grid_media_feed;
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(4);
    // This read has to come before the others: it is what puts in layer 10 and full size. Without
    // it the getters would give their low limits, layer 1 and size 0.01.
    EXPECT_TRUE(o.isEnabled());
    EXPECT_EQ(o.layer(), 10u);
    EXPECT_FLOAT_EQ(o.width(), 1.0f);
    EXPECT_FLOAT_EQ(o.height(), 1.0f);
    EXPECT_EQ(o.size(), QSize(3, 2));
    // A grid already set up keeps what it has.
    o.setLayer(2);
    // The second isEnabled below must not bring the defaults back, which would turn layer 2 into
    // 10 and width 0.5 into 1.
    o.setWidth(0.5f);
    EXPECT_TRUE(o.isEnabled());
    EXPECT_EQ(o.layer(), 2u);
    EXPECT_FLOAT_EQ(o.width(), 0.5f);
}

// Until the first enabled read a never-fed grid reads as stored; that read, on the engine's
// thread, writes the defaults into the record at once.
TEST_F(PixmapOptionsTest, TheEngineThreadsFirstEnabledReadStoresTheDefaults) {
    Grid* g = make_pixmap_grid(5, 3, 2);
    // The flag goes straight into the record, so the feed options are still all 0 when the first
    // isEnabled comes.
    g->flags |= grid_media_feed;
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(5);
    // The stored zeros are lifted to the low end of each range on reading: setting 0 reads as
    // layer 1, width 0 as 0.01.
    EXPECT_EQ(o.layer(), 1u);
    EXPECT_FLOAT_EQ(o.width(), 0.01f);
    EXPECT_FLOAT_EQ(o.height(), 0.01f);
    bool enabled = false;
    std::thread engine([&] { enabled = o.isEnabled(); });
    // The join orders the thread's writes before the reads below; without it, enabled and the grid
    // record would be read in a race.
    engine.join();
    EXPECT_TRUE(enabled);
    // Looks at the record itself, since a getter could give a value in range without anything
    // having been stored.
    EXPECT_EQ(g->feed_setting, int16_t(10));
    EXPECT_EQ(g->feed_options[2], 1.0f);
    EXPECT_EQ(g->feed_options[3], 1.0f);
    EXPECT_EQ(o.layer(), 10u);
    EXPECT_FLOAT_EQ(o.width(), 1.0f);
}

TEST_F(PixmapOptionsTest, SettersAndGettersKeepEveryValueInItsRange) {
    Grid* g = make_pixmap_grid(1, 1, 1);
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(1);
    // Declared before test_scope and so destroyed after it: the connected lambda holds a reference
    // to this counter and must not outlive it.
    int emitted = 0;
    QObject test_scope;   // the options outlive the test: the connection goes with this
    QObject::connect(&o, &SmPixmapOptions::optionsChanged, &test_scope, [&emitted] { ++emitted; });
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<float()> get;
        float expected;
    } cases[] = {
        {"width 0", [&] { o.setWidth(0); }, [&] { return o.width(); }, 0.01f},
        {"width 2.5", [&] { o.setWidth(2.5f); }, [&] { return o.width(); }, 1.0f},
        {"height -3", [&] { o.setHeight(-3); }, [&] { return o.height(); }, 0.01f},
        {"top -1", [&] { o.setTop(-1); }, [&] { return o.top(); }, 0.0f},
        {"left 0.25", [&] { o.setLeft(0.25f); }, [&] { return o.left(); }, 0.25f},
        {"intensity 7", [&] { o.setIntensity(7); }, [&] { return o.intensity(); }, 1.0f},
        {"red -0.5", [&] { o.setRed(-0.5f); }, [&] { return o.red(); }, 0.0f},
        {"green 0.5", [&] { o.setGreen(0.5f); }, [&] { return o.green(); }, 0.5f},
        {"blue NaN", [&] { o.setBlue(std::nanf("")); }, [&] { return o.blue(); }, 0.0f},
    };
    // A setter limits its value instead of refusing it, and reports once per call even then: width
    // 2.5 is kept as 1 and still counts. NaN needs its own case because it compares false with
    // both limits, so a plain clamp would let it through; it has to read as 0.
    for (const Case& c : cases) {
        const int before = emitted;
        c.set();
        EXPECT_FLOAT_EQ(c.get(), c.expected) << c.what;
        EXPECT_EQ(emitted, before + 1) << c.what;
    }
    // Damaged fields as a show file may bring them are read within range too.
    g->feed_setting = 0;
    EXPECT_EQ(o.layer(), 1u);
    g->feed_setting = 40;
    EXPECT_EQ(o.layer(), 10u);
    g->feed_options[4] = -2;   // intensity
    EXPECT_FLOAT_EQ(o.intensity(), 0.0f);
    // A layer outside 1-10 changes nothing and says nothing.
    o.setLayer(3);
    // Layers are refused where the other values are limited: were 0 and 11 clamped, the layer
    // would now be 1 or 10 instead of 3, and the signal would have been counted.
    const int before = emitted;
    o.setLayer(0);
    o.setLayer(11);
    EXPECT_EQ(o.layer(), 3u);
    EXPECT_EQ(emitted, before);
    o.setFlipY(true);
    EXPECT_TRUE(o.flipY());
    EXPECT_FALSE(o.flipX());
    // Both bits are masked so that a flip X bit set by mistake shows up as well.
    EXPECT_EQ(g->flags & (grid_feed_flip_x | grid_feed_flip_y), grid_feed_flip_y);
    o.setEnabled(true);
    EXPECT_EQ(g->flags & grid_media_feed, grid_media_feed);
}

TEST_F(PixmapOptionsTest, ADeletedGridThrowsOnEveryUseUntilItExistsAgain) {
    make_pixmap_grid(2, 2, 2);
    SmPixmapOptions* o = SmPixmapOptions::forGrid(2);
    o->setIntensity(0.5f);
    ASSERT_EQ(delete_grid(2), 1);
    const std::vector<std::function<void()>> uses = {
        [o] { o->isEnabled(); }, [o] { o->layer(); },      [o] { o->flipX(); },        [o] { o->top(); },
        [o] { o->width(); },     [o] { o->size(); },       [o] { o->matrix(); },       [o] { o->intensity(); },
        [o] { o->setEnabled(true); }, [o] { o->setLayer(4); }, [o] { o->setTop(0.5f); }, [o] { o->setBlue(1); },
    };
    // Covers getters and setters alike, because each has to find the grid under its lock before it
    // can touch a record. A lock kept by one of them could stall make_pixmap_grid below, which
    // takes it for writing, hence the assertion that ends the test.
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_THROW(uses[i](), SmPixmapGridDeletedException) << i;
        // The lock went back with the exception.
        ASSERT_TRUE(grid_locks[2].tryLockForWrite()) << i;
        grid_locks[2].unlock();
    }
    EXPECT_FALSE(o->gridExists());
    // The new grid has another shape, so a size of 4 x 1 proves that the old object reads the new
    // record and not something kept from the 2 x 2 one.
    make_pixmap_grid(2, 4, 1);
    EXPECT_EQ(SmPixmapOptions::forGrid(2), o);
    EXPECT_EQ(o->size(), QSize(4, 1));
    o->setIntensity(0.25f);
    EXPECT_FLOAT_EQ(o->intensity(), 0.25f);
}

TEST_F(PixmapOptionsTest, TheMatrixSamplesTheChosenPartOfTheLayer) {
    make_pixmap_grid(5, 1, 1);
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(5);
    o.setWidth(0.5f);
    o.setHeight(0.25f);
    o.setLeft(0.25f);
    o.setTop(0.125f);
    const QMatrix4x4 m = o.matrix();
    // (x, y) goes to ((x - 2 left) / width, (y + 2 top) / height).
    struct Case {
        QPointF in, out;
    } cases[] = {{{0.5, -0.25}, {0, 0}}, {{0, 0}, {-1, 1}}, {{1, -0.5}, {1, -1}}};
    // With left 0.25, top 0.125, width 0.5 and height 0.25 the point (1, -0.5) gives x = (1 - 0.5)
    // / 0.5 = 1 and y = (-0.5 + 0.25) / 0.25 = -1. The centre of the chosen part thus lands on the
    // origin and its corners on plus or minus 1.
    for (const Case& c : cases) {
        const QPointF p = m.map(c.in);
        EXPECT_NEAR(p.x(), c.out.x(), 1e-5) << c.in.x() << "," << c.in.y();
        EXPECT_NEAR(p.y(), c.out.y(), 1e-5) << c.in.x() << "," << c.in.y();
    }
}

struct HeadCase {
    const char* what;
    PixmapCellSpec cell;
    uint8_t r, g, b;
    std::vector<std::pair<uint32_t, uint8_t>> levels;   // channel, level; every other stays 9
};

TEST_F(PixmapOptionsTest, APixelGoesOnTheChannelsTheCellHas) {
    // With colour channels present the intensity channel goes to 255 and the colours carry the
    // picture. With intensity alone it carries the brightness: 10, 20 and 31 give 20, which
    // matches their mean 61 / 3 cut to a whole number.
    const HeadCase cases[] = {
        {"colour and intensity", {1, 10, 11, 12, 13, 10}, 10, 20, 30, {{10, 255}, {11, 10}, {12, 20}, {13, 30}}},
        {"intensity only", {1, 10, 0, 0, 0, 10}, 10, 20, 31, {{10, 20}}},
        {"red and blue only", {1, 10, 11, 0, 13, 0}, 10, 20, 30, {{11, 10}, {13, 30}}},
        {"no channel", {1, 10, 0, 0, 0, 0}, 10, 20, 30, {}},
        {"a channel beyond the frame", {1, 10, 11, 12, 17, 0}, 10, 20, 30, {{11, 10}, {12, 20}}},
    };
    for (const HeadCase& c : cases) {
        Grid* g = make_pixmap_grid(6, 1, 1);
        set_pixmap_cell(g, 0, c.cell);
        // Channels 1 to 16, filled with 9 rather than 0 so that a channel wrongly written with 0
        // is noticed. Channel 17 in the last case is the first one past the end.
        std::vector<uint8_t> frame(16, 9);
        SmPixmapHead head(frame.data(), uint32_t(frame.size()));
        head.at(*SmPixmapOptions::forGrid(6), 0, 0);
        EXPECT_EQ(head.headNumber(), 1u) << c.what;
        EXPECT_EQ(head.firstChannel(), 10u) << c.what;
        head.write(c.r, c.g, c.b);
        std::vector<uint8_t> want(16, 9);
        // Channels count from 1 and frame bytes from 0: channel 10 is byte 9.
        for (const auto& [channel, level] : c.levels) want[channel - 1] = level;
        EXPECT_EQ(frame, want) << c.what;
    }
}

TEST_F(PixmapOptionsTest, CellsThatCannotBeUsedThrowAndGiveTheLockBack) {
    Grid* g = make_pixmap_grid(7, 2, 2);
    set_pixmap_cell(g, 0, {1, 5, 5, 6, 7, 0});
    set_pixmap_cell(g, 1, {0, 0, 0, 0, 0, 0});                // no head
    set_pixmap_cell(g, 2, {2, 0, 8, 9, 10, 0});               // not patched
    set_pixmap_cell(g, 3, {3, 600, 600, 601, 602, 0});        // first channel beyond the frame
    g->cells[1].head = head_lookup_size;                      // beyond the lookup
    std::vector<uint8_t> frame(512, 0);
    SmPixmapHead head(frame.data(), uint32_t(frame.size()));
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(7);
    struct Case {
        int x, y;
        bool usable;
        uint32_t first;
    } cases[] = {{0, 0, true, 5}, {1, 0, false, 0}, {0, 1, true, 0}, {1, 1, false, 0},
                 {-1, 0, false, 0}, {2, 0, false, 0}, {0, 2, false, 0}};
    // Cells are counted row by row, so (0, 1) is cell 2 and (1, 1) is cell 3. Each coordinate
    // needs its own check: x = 2 in row 0 would otherwise reach cell 2, which exists. An unpatched
    // head is usable and has first channel 0.
    for (const Case& c : cases) {
        head.at(o, 0, 0);   // a usable cell first: an unusable one leaves nothing of it behind
        if (c.usable)
            EXPECT_NO_THROW(head.at(o, c.x, c.y)) << c.x << "," << c.y;
        else
            EXPECT_THROW(head.at(o, c.x, c.y), SmPixmapInvalidHeadException) << c.x << "," << c.y;
        // After a throw this must be 0, not the 5 left by the cell chosen just before.
        EXPECT_EQ(head.firstChannel(), c.first) << c.x << "," << c.y;
        ASSERT_TRUE(grid_locks[7].tryLockForWrite()) << c.x << "," << c.y;
        grid_locks[7].unlock();
    }
    ASSERT_EQ(delete_grid(7), 1);
    // A missing grid is told apart from a bad cell by its own exception, even for the cell that
    // worked above.
    EXPECT_THROW(head.at(o, 0, 0), SmPixmapGridDeletedException);
}

}  // namespace

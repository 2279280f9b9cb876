// The advanced layout of a screen's DMX output: a grid of a console show file gives each cell's
// head the colour of its image pixel, from the grid's lowest universe on, over the head type's
// defaults; a show that does not load, or a grid it lacks, halts the output until another is set.
// The head types name a member like Qt's keyword macro: they come before any Qt header.
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/grid_store.h"
#include "core/show/patching.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/show_grid.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using ScreenCapture::DMXOutputEngine;
using ScreenCapture::DmxProtocol;

// A pixel head: intensity, red, green, blue and a channel kept at its default, 77. Made again
// after a clear of the show, which frees the head types no head uses.
Personality* pixel_type() {
    if (Personality* p = find_personality_by_file("Grid pixel")) return p;
    Personality* p = nullptr;
    uint16_t id = 41;
    register_personality("Grid pixel", &id, 5, true, &p);
    const int32_t attributes[5] = {0, 16, 17, 18, 30};
    for (uint16_t k = 0; k < 5; ++k) {
        p->channels[k].attribute = attributes[k];
        p->channels[k].type = k == 0 ? channel_htp : channel_ltp;
        p->channels[k].default_level = k == 4 ? uint16_t(0x100 | 77) : 0;
    }
    finalise_personality_channels(p);
    return p;
}

class ShowGridOutput : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "capture_show_grid_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        ASSERT_TRUE(dir.isValid());
        // The reader sizes the show tables on its first call: the show is built in them after it.
        ScreenCapture::ShowGrid unused;
        ScreenCapture::read_show_grid("", 1, unused);
        // Grid 2 of 2 x 1: heads 1 and 2 at channels 1025 and 1030, in the third universe.
        clear_show_file_tables();
        ASSERT_EQ(patch_personality_at(1025, 1, pixel_type(), ""), 1);
        ASSERT_EQ(patch_personality_at(1030, 2, pixel_type(), ""), 1);
        ASSERT_EQ(resize_grid(2, 2, 1), 1);
        ASSERT_EQ(set_grid_cell(grid_table[2], 0, 1, 0, 0, 0, 0), 1);
        ASSERT_EQ(set_grid_cell(grid_table[2], 1, 2, 0, 0, 0, 0), 1);
        show = dir.filePath("grid.shw");
        ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
        clear_show_file_tables();
    }

    // One pass with a picture of the layout's size: the engine's buffer afterwards.
    std::vector<uint8_t> pass(DMXOutputEngine& engine, const QImage& picture) {
        {
            std::lock_guard<std::mutex> locked(engine.lock());
            engine.processTick();   // loads the grid, so the layout's size is known
        }
        engine.updatePixmap(QPixmap::fromImage(picture), QRect());
        {
            std::lock_guard<std::mutex> locked(engine.lock());
            engine.processTick();
        }
        return engine.buffer();
    }

    void advanced(DMXOutputEngine& engine, const QString& path, int grid) {
        std::lock_guard<std::mutex> locked(engine.lock());
        engine.settings().enabled = true;
        engine.settings().protocol = DmxProtocol::Polvane;   // no network: the buffer is the output
        engine.settings().advanced = true;
        engine.setShowFile(path, grid);
    }

    QTemporaryDir dir;
    QString show;
};

TEST_F(ShowGridOutput, EachCellsHeadTakesItsPixelFromTheGridsLowestUniverseOverTheDefaults) {
    DMXOutputEngine engine;
    advanced(engine, show, 2);
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 200));
    const std::vector<uint8_t> out = pass(engine, picture);
    ASSERT_EQ(out.size(), 512u);
    // Channel 1025 is the first of its universe: buffer position 0.
    const std::vector<uint8_t> heads(out.begin(), out.begin() + 10);
    EXPECT_EQ(heads, (std::vector<uint8_t>{255, 255, 0, 0, 77, 255, 0, 0, 200, 77}));
    EXPECT_EQ(engine.status(), std::make_pair(false, QStringLiteral("Transmitting")));
    EXPECT_EQ(std::vector<uint8_t>(ScreenCapture::polvane_output_buffer(), ScreenCapture::polvane_output_buffer() + 10),
              heads);

    // Half intensity scales the colours; the intensity channel stays full.
    {
        std::lock_guard<std::mutex> locked(engine.lock());
        engine.settings().intensity = 0.5f;
    }
    const std::vector<uint8_t> half = pass(engine, picture);
    EXPECT_EQ(std::vector<uint8_t>(half.begin(), half.begin() + 10),
              (std::vector<uint8_t>{255, 127, 0, 0, 77, 255, 0, 0, 100, 77}));
}

TEST_F(ShowGridOutput, AGridThatCannotBeHadHaltsTheOutputUntilAnotherIsChosen) {
    const struct {
        const char* file;
        int grid;
        const char* status;
    } cases[] = {
        {"grid.shw", 6000, "Grid number out of range"},
        {"grid.shw", 0, "Grid number out of range"},
        {"grid.shw", 3, "Grid does not exist in show file"},
        {"missing.shw", 2, "Could not load show file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        DMXOutputEngine engine;
        advanced(engine, dir.filePath(c.file), c.grid);
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.fill(qRgb(255, 255, 255));
        const std::vector<uint8_t> out = pass(engine, picture);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(engine.status(), std::make_pair(true, QString::fromLatin1(c.status)));
        // Halted until another show file or grid is set: then it transmits.
        advanced(engine, show, 2);
        EXPECT_EQ(pass(engine, picture).size(), 512u);
        EXPECT_EQ(engine.status(), std::make_pair(false, QStringLiteral("Transmitting")));
    }
}

}  // namespace

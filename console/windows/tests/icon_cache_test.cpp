// The icon cache's order and limits, and the helpers that make icons and show bitmaps from it.
// Ahead of Qt's headers: a show record has a member named like Qt's "slots" keyword.
#include "core/show/object_store.h"

#include "console/windows/icon_cache.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/files/icon_files.h"
#include "core/input/command_line_messages.h"
#include "core/services/data_paths.h"
#include "core/show/cue_table.h"
#include "core/programmer/palette_table.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks a global, id-sorted icon table through its insert, find, remove and scan calls, then the
// helpers that render, save and draw pictures. The cases fill the table by touching ids and read
// icon_cache and icon_cache_count directly. Because that state and generated_icon_table are shared
// by the whole process, the fixture clears them on both sides of a test. Cases that need files
// point the show folder setting at a temporary directory and put the setting back at their end.
class IconCache : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        clear_icon_cache();
    }
    void TearDown() override { clear_icon_cache(); }
};

TEST_F(IconCache, EntriesStayInIdOrder) {
    // Four touches make three entries, since the second 10 finds the first. Id 30 goes in first
    // yet ends at index 2, so an insertion can move entries and a pointer from an earlier touch
    // may then stand for another icon.
    for (uint32_t id : {30u, 10u, 20u, 10u}) ASSERT_NE(touch_icon_cache_entry(id), nullptr);
    ASSERT_EQ(icon_cache_count, 3);
    EXPECT_EQ(icon_cache[0].id, 10u);
    EXPECT_EQ(icon_cache[1].id, 20u);
    EXPECT_EQ(icon_cache[2].id, 30u);
    EXPECT_EQ(find_cached_icon(20), &icon_cache[1]);
    // The two misses cover a gap between ids, 15 between 10 and 20, and a search that runs past
    // the last entry, 31.
    EXPECT_EQ(find_cached_icon(15), nullptr);
    EXPECT_EQ(find_cached_icon(31), nullptr);

    // A touch keeps the name and drops the pictures, so the next paint loads them again.
    icon_cache[1].name = "kept";
    icon_cache[1].icon = QIcon(QPixmap(4, 4));
    EXPECT_EQ(touch_icon_cache_entry(20), &icon_cache[1]);
    EXPECT_EQ(icon_cache[1].name, QString("kept"));
    EXPECT_TRUE(icon_cache[1].icon.isNull());

    // The flags of generated_icon_table are separate from the cache entries: a reset empties the
    // entries but leaves the flag, while a full clear drops both.
    generated_icon_table[3] = 1;
    reset_icon_cache_entries();
    EXPECT_EQ(icon_cache_count, 0);
    EXPECT_EQ(generated_icon_table[3], 1);
    clear_icon_cache();
    EXPECT_EQ(generated_icon_table[3], 0);
}

TEST_F(IconCache, RemovingAnEntryClosesItsGap) {
    for (uint32_t id : {5u, 6u, 8u}) touch_icon_cache_entry(id);
    EXPECT_EQ(remove_cached_icon(6), 1);
    EXPECT_EQ(icon_cache_count, 2);
    // Id 8 has moved down from index 2 to index 1, so the table stays contiguous.
    EXPECT_EQ(find_cached_icon(8), &icon_cache[1]);
    EXPECT_EQ(remove_cached_icon(6), 0);
    EXPECT_EQ(remove_cached_icon(5), 1);
    EXPECT_EQ(remove_cached_icon(8), 1);
    EXPECT_EQ(icon_cache_count, 0);
    // After the last removal the vacated slot must not keep the old id 8.
    EXPECT_EQ(icon_cache[0].id, 0u);
}

TEST_F(IconCache, NextFreeIdSkipsTheTakenRun) {
    for (uint32_t id : {5u, 6u, 8u, 0x29000001u, 0x29000002u, 0xFFFFFFFFu}) touch_icon_cache_entry(id);
    struct Case {
        uint32_t from, expected;
    };
    // A free starting id is returned as it is, so 1 gives 1 and 7 gives 7. A taken one is followed
    // to the end of its run: 5 and 6 are taken, so 5 gives 7. The highest 32-bit id is taken and
    // has no successor, which gives 0 instead of wrapping round to a low id.
    const Case cases[] = {{5, 7}, {8, 9}, {6, 7}, {1, 1}, {7, 7}, {0x29000001, 0x29000003}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(next_free_icon_id(c.from), c.expected) << c.from;
}

TEST_F(IconCache, FullTableTakesNoMore) {
    // Even ids from 2 upwards fill the table, which leaves id 1 unknown and sorted ahead of the
    // rest. Its refusal must not shift anything, so index 0 still holds 2 afterwards.
    for (int i = 0; i < icon_cache_capacity; ++i) ASSERT_NE(touch_icon_cache_entry(uint32_t(2 * i + 2)), nullptr);
    EXPECT_EQ(touch_icon_cache_entry(1), nullptr);
    EXPECT_NE(touch_icon_cache_entry(2), nullptr);   // a known id is still found
    EXPECT_EQ(icon_cache_count, icon_cache_capacity);
    EXPECT_EQ(icon_cache[0].id, 2u);
}

TEST_F(IconCache, IconIntoShowBitmapFitsItsPixels) {
    IconEntry* e = touch_icon_cache_entry(0x2a000001);
    QPixmap red(8, 8);
    red.fill(QColor(255, 0, 0));
    e->icon = QIcon(red);
    ShowBitmap* b = new_show_bitmap(1, 8, 8, 0);
    ASSERT_NE(b, nullptr);
    // Rendering smaller than the bitmap rewrites its width and height in place, so the 8 x 8
    // bitmap is 4 x 4 from here on and that becomes the limit for the next call.
    EXPECT_EQ(render_icon_picture(0x2a000001, b, 4, 4), b);
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->height, 4);
    // The mask ignores the top byte. The order is the reverse of Qt's QRgb, where the same red
    // would read 0xff0000.
    EXPECT_EQ(b->pixels[0] & 0x00ffffffu, 0x0000ffu);   // red in the low byte
    // Now 4 x 4: an 8 x 8 picture would not fit.
    EXPECT_EQ(render_icon_picture(0x2a000001, b, 8, 8), nullptr);
    EXPECT_EQ(render_icon_picture(0x2a000002, b, 4, 4), nullptr);
    EXPECT_EQ(render_icon_picture(0x2a000001, nullptr, 4, 4), nullptr);
    free_show_bitmap(b);
}

TEST_F(IconCache, PictureFileBecomesAWrittenIcon) {
    QTemporaryDir dir;
    set_show_folder_setting(dir.path() + "/show");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/icons"));
    QImage picture(10, 5, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    const QString path = dir.path() + "/blue.png";
    ASSERT_TRUE(picture.save(path));
    QFile junk(dir.path() + "/junk.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    // Closing flushes the text to disk before the file is opened again by its path.
    junk.close();

    // Cleared ahead of the failing attempt, so the single message counted below also shows that
    // the unreadable picture added none.
    clear_recent_command_line_messages();
    EXPECT_EQ(save_icon_from_image((dir.path() + "/junk.png").toUtf8().constData(), 0x2a000003), 0);
    EXPECT_EQ(find_cached_icon(0x2a000003), nullptr);
    ASSERT_EQ(save_icon_from_image(path.toUtf8().constData(), 0x2a000003), 1);
    const auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, std::string("Saved icon to file"));
    EXPECT_FALSE(messages[0].error);
    EXPECT_EQ(save_icon_from_image(path.toUtf8().constData(), 0x2a000003), 0);   // cached already

    // A separate entry, not the cached one, so the pixels checked below come from what was written
    // to disk.
    IconEntry back;
    back.id = 0x2a000003;
    IconLibrary::loadIcon(back, true);
    const QImage stored = back.icon.pixmap(64, 64).toImage();
    EXPECT_EQ(stored.size(), QSize(64, 64));
    // The 10 x 5 source has been stretched to the square. Fitted with its proportions kept it
    // would cover 64 x 32, and this point would not be blue.
    EXPECT_EQ(stored.pixel(60, 60), qRgb(0, 0, 255));
    EXPECT_TRUE(find_cached_icon(0x2a000003)->loaded_from_picture);
    set_show_folder_setting(QString());
}

TEST_F(IconCache, AnimatedPictureFrameOverTheBackground) {
    // A 1 x 1 GIF of one red pixel.
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                        0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                        0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    QTemporaryDir dir;
    const QString path = dir.path() + "/dot.gif";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    f.close();
    QImage canvas(30, 30, QImage::Format_RGB32);
    canvas.fill(Qt::gray);
    QPainter p(&canvas);
    EXPECT_EQ(draw_gif_frame(p, 5, 5, 10, 10, path.toUtf8().constData()), 1);
    // A missing file still returns 1: the background is painted and the frame is left out.
    EXPECT_EQ(draw_gif_frame(p, 20, 20, 5, 5, (dir.path() + "/none.gif").toUtf8().constData()), 1);
    p.end();
    // The one-pixel picture is scaled over its whole rectangle, x and y from 5 to 14, so (10, 10)
    // is red while (2, 2) outside keeps the canvas grey.
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(2, 2), QColor(Qt::gray).rgb());
    EXPECT_EQ(canvas.pixel(22, 22), scheme_slot_colour(scheme_button_face).rgb());   // background alone
}

}  // namespace

namespace {

TEST_F(IconCache, ScanFindsTheIconDataFiles) {
    QTemporaryDir dir;
    set_show_folder_setting(dir.path() + "/show");
    for (const char* name : {"/show/icons/icon2a000002.mc2", "/show/icons/icon21000001.mc2",
                             "/show/icons/iconzz000001.mc2", "/show/icons/icon2a000009.mic",
                             "/other/icon2a000002.mc2", "/other/icon0a000001.mc2"}) {
        QDir().mkpath(QFileInfo(dir.path() + name).path());
        // The files stay empty, so a scan can list an icon by its file name alone, and the entry's
        // name remains blank.
        QFile f(dir.path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A leftover entry with no file behind it, to show that a scan replaces the table's contents.
    touch_icon_cache_entry(5)->name = "gone";
    // The show folder's icons (the data folder's, fixed at its first use, hold none of these ids).
    scan_icon_files(nullptr);
    EXPECT_EQ(find_cached_icon(5), nullptr);
    ASSERT_NE(find_cached_icon(0x21000001), nullptr);
    ASSERT_NE(find_cached_icon(0x2a000002), nullptr);
    EXPECT_TRUE(find_cached_icon(0x2a000002)->name.isEmpty());
    EXPECT_EQ(find_cached_icon(0x2a000009), nullptr);   // a text icon file is not listed

    scan_icon_files((dir.path() + "/other").toUtf8().constData());
    // An explicit folder is scanned in place of the show folder, so 0x21000001 is gone and an
    // exact count can be checked. The name with "zz" where hex digits belong was in the show
    // folder.
    ASSERT_EQ(icon_cache_count, 2);
    EXPECT_EQ(icon_cache[0].id, 0x0a000001u);
    EXPECT_EQ(icon_cache[1].id, 0x2a000002u);
    set_show_folder_setting(QString());
}

// The show's own icons are found again from the objects after a load; other classes of icon and
// ids past the show's range are not show icons.
TEST_F(IconCache, TheShowIconsInUseAreFoundFromTheShowsObjects) {
    Cue* cue = new_cue(3, 0, 0);
    Palette* palette = new_palette(0);
    Palette* colour = new_palette(0);
    ASSERT_TRUE(cue && palette && colour);
    cue->icon_id = 0x2A000000;
    palette->icon_id = 0x2A000001;
    colour->icon_id = 0x06000004;   // a colour-class icon, not the show's
    cue_table[3] = cue;
    palette_tables[0][5] = palette;
    palette_tables[2][1] = colour;
    // No object uses this icon, so the rebuild has to clear the flag as well as set those in use.
    generated_icon_table[7] = 1;   // left from an earlier show

    rebuild_generated_icon_table();
    EXPECT_EQ(generated_icon_table[0], 1);
    EXPECT_EQ(generated_icon_table[1], 1);
    // Index 4 would be set if the low part of 0x06000004 were taken without checking its class.
    EXPECT_EQ(generated_icon_table[4], 0);
    EXPECT_EQ(generated_icon_table[7], 0);
    // Table index n stands for id 0x2A000000 + n; 0 and 1 are in use, so the first free one is 2.
    // With the whole table taken, the answer below is 0.
    EXPECT_EQ(allocate_generated_icon_id(), 0x2A000002u);
    for (int n = 0; n < show_icon_count; ++n) generated_icon_table[n] = 1;
    EXPECT_EQ(allocate_generated_icon_id(), 0u);

    // The tables hold plain pointers, so the objects are taken out before they are freed and later
    // tests do not follow them.
    cue_table[3] = nullptr;
    palette_tables[0][5] = palette_tables[2][1] = nullptr;
    free_cue(cue);
    free_palette(palette);
    free_palette(colour);
}

}  // namespace

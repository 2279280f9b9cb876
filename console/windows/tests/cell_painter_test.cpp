// Single cells painted by a box into an image at a known place, and read back pixel by pixel.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/icon_cache.h"
#include "console/windows/tests/test_icons.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_records.h"
#include "core/input/setup_options.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_state.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int cell_window = 22;
constexpr QRgb magenta = 0xFF00FF, red = 0xFF0000;

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
QRgb role(SchemeRole r) { return scheme_colour(r).rgb() & 0xFFFFFFu; }

class CellPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        set_colour_scheme(5);
        reset_setup_values();
        formatting_settings.big_text_mode = 0;
        clear_window_record(cell_window);
        box = new Boxs(nullptr, cell_window);
        ConsoleWindow& w = console_window_table[cell_window];
        w.client_width = 400;
        ASSERT_EQ(allocate_window_cells(cell_window, 1), 1);
    }
    void TearDown() override {
        delete box;
        clear_window_record(cell_window);
        reset_setup_values();
    }
    WindowCell& cell() { return console_window_table[cell_window].cells[0]; }
    // The cell painted at (10, 10) in a magenta image.
    QImage paint(int w, int h) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(QColor(magenta));
        QPainter painter(&image);
        EXPECT_EQ(box->paintCell(painter, 0, 10, 10, w, h), 1);
        return image;
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(&cell()); }

    Boxs* box = nullptr;
};

TEST_F(CellPainterTest, AnIndexBeyondTheCellsDrawsNothing) {
    QImage image(50, 50, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_EQ(box->paintCell(painter, 1, 0, 0, 40, 40), 0);
}

TEST_F(CellPainterTest, EmptyCellsAreClearedUnlessTheyKeepTheirPixels) {
    QImage image = paint(60, 40);
    EXPECT_EQ(at(image, 30, 30), role(SchemeRole::background));
    EXPECT_EQ(cell().snapshot_key, 0xFFFFu);  // painted: every console link is owed the cell
    cell().cell_flags = 0x4000;
    image = paint(60, 40);
    EXPECT_EQ(at(image, 30, 30), magenta);
}

TEST_F(CellPainterTest, ColourCodeSixIsDrawnLikeCodeZeroAndSelectionTakesTheSelectedFace) {
    struct Case {
        int32_t code;
        uint16_t flags;
        SchemeRole face;
    };
    for (const Case& c : {Case{0, cell_drawn, SchemeRole::cell_face}, Case{6, cell_drawn, SchemeRole::cell_face},
                          Case{5, cell_drawn, SchemeRole::accent_face},
                          Case{5, uint16_t(cell_drawn | cell_selected), SchemeRole::selected_face}}) {
        cell().colour = c.code;
        cell().cell_flags = c.flags;
        const QImage image = paint(60, 40);
        EXPECT_EQ(at(image, 10 + 30, 10 + 30), role(c.face)) << c.code << " " << c.flags;
    }
}

TEST_F(CellPainterTest, ABlackCursorCellTurnsGreyWhileTheCursorKeysMoveItAndPlainOnceItSettles) {
    struct Case {
        int32_t code;
        uint32_t cursor_key_tick;
        uint16_t state;
        QRgb face;
    };
    const QRgb grey = 0x777777;
    const Case cases[] = {
        {16, 0, window_has_focus, 0x000000},
        {16, 500, window_has_focus, grey},
        {16, 500, 0, 0x000000},   // an unfocused window shows no cursor
        {5, 500, window_has_focus, role(SchemeRole::accent_face)},   // only black faces turn
        {5, 0, uint16_t(window_has_focus | window_pointer_held), grey},
    };
    for (const Case& c : cases) {
        cell().colour = c.code;
        cell().cell_flags = cell_drawn | cell_cursor;
        console_window_table[cell_window].state = c.state;
        input_state.last_cursor_key_tick = c.cursor_key_tick;
        const QImage image = paint(60, 40);
        EXPECT_EQ(at(image, 10 + 30, 10 + 30), c.face) << c.code << " tick " << c.cursor_key_tick;
    }
    input_state.last_cursor_key_tick = 0;
    console_window_table[cell_window].state = 0;
}

TEST_F(CellPainterTest, SpanningCellsCoverThreeRowsAndThreeColumnsExceptFaders) {
    cell().cell_flags = cell_drawn;
    cell().colour = 5;
    cell().paint_flags = 0x100;  // spans 3
    QImage image = paint(40, 30);
    EXPECT_EQ(at(image, 10 + 110, 10 + 80), role(SchemeRole::accent_face));
    cell().cell_flags = cell_drawn | cell_fader;
    image = paint(40, 30);
    EXPECT_EQ(at(image, 10 + 110, 10 + 45), magenta);  // one column wide
    EXPECT_NE(at(image, 10 + 5, 10 + 80), magenta);   // but three rows high
}

TEST_F(CellPainterTest, TimelineRulerTicksFollowItsLength) {
    struct Case {
        int length;
        std::vector<int> ticks;  // x offsets in a cell 100 wide
    };
    const Case cases[] = {
        {30, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {400, {0, 83}},
    };
    for (const Case& c : cases) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn;
        cell().paint_flags = cell_timeline_bar;
        bytes()[58] = 0x10;
        bytes()[60] = uint8_t(c.length >> 8);
        bytes()[61] = uint8_t(c.length & 0xFF);
        const QImage image = paint(100, 40);
        for (int x : c.ticks) EXPECT_EQ(at(image, 10 + x, 10 + 40 - 5), red) << c.length << " at " << x;
        // Only the first tick reaches up to 10 pixels above the bottom.
        EXPECT_EQ(at(image, 10, 10 + 40 - 9), red) << c.length;
        EXPECT_NE(at(image, 10 + c.ticks[1], 10 + 40 - 9), red) << c.length;
        int ticks = 0;
        for (int x = 0; x <= 100; ++x)
            if (at(image, 10 + x, 10 + 40 - 5) == red) ++ticks;
        EXPECT_EQ(ticks, int(c.ticks.size())) << c.length;
    }
}

TEST_F(CellPainterTest, TimelineMarkerAtTheEndKeepsItsWidthInsideTheCell) {
    cell().cell_flags = cell_drawn;
    cell().paint_flags = cell_timeline_bar;
    bytes()[58] = 0x8;
    bytes()[59] = 255;
    const QImage image = paint(100, 40);
    EXPECT_EQ(at(image, 10 + 96, 10 + 20), role(SchemeRole::background));
    for (int x = 97; x <= 100; ++x) EXPECT_EQ(at(image, 10 + x, 10 + 20), red) << x;
}

// A cell naming a media item (bank 1's first bitmap of the show folder) shows that picture, as an
// ordinary picture cell stretched over its face and as a timeline entry in its 32-pixel square.
TEST_F(CellPainterTest, AMediaItemsPictureIsDrawnFromItsFile) {
    QTemporaryDir show;
    ASSERT_TRUE(QDir(show.path()).mkpath("bitmaps"));
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(0, 0xC0, 0));
    ASSERT_TRUE(green.save(show.path() + "/bitmaps/bitmap001-000.png"));
    set_show_folder_setting(show.path());
    constexpr uint32_t first_bitmap = 0xFFFF8000u;
    const struct {
        const char* kind;
        uint16_t paint_flags;
        QPoint inside;
    } cases[] = {{"picture cell", 0, {40, 30}}, {"timeline entry", cell_timeline_bar, {16, 17}}};
    for (const auto& c : cases) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn | cell_picture;
        cell().paint_flags = c.paint_flags;
        cell().media = first_bitmap;
        std::memcpy(bytes() + 64, &first_bitmap, 4);   // the timeline's entry 0, at position 0
        const QImage image = paint(60, 40);
        EXPECT_EQ(at(image, 10 + c.inside.x(), 10 + c.inside.y()), 0x00C000u) << c.kind;
    }
    set_show_folder_setting(QString());
}

// A show bitmap reference (0xFFFF4000 up) draws its built-in pattern: pattern 99, solid green,
// over a picture cell's face and in a timeline entry's square.
TEST_F(CellPainterTest, AShowBitmapReferenceDrawsItsPattern) {
    constexpr uint32_t green_pattern = 0xFFFF4000u + 99;
    const struct {
        const char* kind;
        uint16_t paint_flags;
        QPoint inside;
    } cases[] = {{"picture cell", 0, {40, 30}}, {"timeline entry", cell_timeline_bar, {16, 17}}};
    for (const auto& c : cases) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn | cell_picture;
        cell().paint_flags = c.paint_flags;
        cell().media = green_pattern;
        std::memcpy(bytes() + 64, &green_pattern, 4);   // the timeline's entry 0, at position 0
        const QImage image = paint(60, 40);
        EXPECT_EQ(at(image, 10 + c.inside.x(), 10 + c.inside.y()), 0x00FF00u) << c.kind;
    }
}

// Text in a cell larger than 60 pixels is a quarter of its smaller side high, however large.
TEST_F(CellPainterTest, CellTextIsAQuarterOfTheSmallerSide) {
    for (int side : {80, 240}) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn;
        std::snprintf(cell().text1, sizeof cell().text1, "%s", "H");
        const QImage image = paint(side + 20, side);
        const QRgb face = at(image, 10 + side / 2, 10 + side - 6);
        int top = -1, bottom = -1;
        for (int y = 4; y < side - 4; ++y)
            for (int x = 4; x < side; ++x)
                if (at(image, 10 + x, 10 + y) != face) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        ASSERT_GE(top, 0) << side;
        // A capital's height is about 70 % of the pixel size.
        EXPECT_NEAR(bottom - top + 1, side / 4 * 7 / 10, side / 16) << side;
    }
}

TEST_F(CellPainterTest, ALongNameKeepsTheCellsTextSizeAndRunsToTheEdge) {
    // Only the ink's height tells the size: a name too wide for the cell is not made smaller.
    const int side = 80;
    struct Case {
        const char* text1;
        const char* text2;
    };
    const Case cases[] = {{"H", ""}, {"HHHHHHHHHHHHHHHH", ""}, {"", "HHHHHHHHHHHHHHHH"}};
    for (const Case& c : cases) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn;
        std::snprintf(cell().text1, sizeof cell().text1, "%s", c.text1);
        std::snprintf(cell().text2, sizeof cell().text2, "%s", c.text2);
        const QImage image = paint(side, side);
        const QRgb face = at(image, 10 + side / 2, 10 + side - 6);
        int top = -1, bottom = -1, right = -1;
        for (int y = 4; y < side - 4; ++y)
            for (int x = 4; x < side - 2; ++x)
                if (at(image, 10 + x, 10 + y) != face) {
                    if (top < 0) top = y;
                    bottom = y;
                    right = std::max(right, x);
                }
        ASSERT_GE(top, 0) << c.text1 << c.text2;
        const int capital = side / 4 * 7 / 10;
        if (*c.text1) {
            EXPECT_NEAR(bottom - top + 1, capital, side / 16) << c.text1;
        }
        // A centred second line wider than the cell breaks inside the word at the same size.
        if (*c.text2) {
            EXPECT_GT(bottom - top + 1, 2 * capital) << c.text2;
        }
        if (std::strlen(c.text1) + std::strlen(c.text2) > 1) {
            EXPECT_GE(right, side - 8) << c.text1 << c.text2;
        }
    }
}

TEST_F(CellPainterTest, AHeaderWritesBlackOnTheBlueOfAFocusedCursor) {
    cell().cell_flags = cell_drawn | cell_header | cell_cursor;
    std::snprintf(cell().text2, sizeof cell().text2, "%s", "MMMM");
    console_window_table[cell_window].state = window_has_focus;
    const QImage image = paint(80, 80);
    console_window_table[cell_window].state = 0;
    int blue = 0, black = 0, other = 0;
    for (int y = 2; y < 78; ++y)
        for (int x = 2; x < 78; ++x) {
            const QRgb p = at(image, 10 + x, 10 + y);
            if (p == 0x0000FF) ++blue;
            else if (p == 0x000000) ++black;
            else if (((p >> 16) & 0xFF) > 0x40 || ((p >> 8) & 0xFF) > 0x40) ++other;   // lighter than blue or black
        }
    EXPECT_GT(blue, 1000);
    EXPECT_GT(black, 20);
    EXPECT_EQ(other, 0);
}

TEST_F(CellPainterTest, LargeIconSitsBottomRightAndItsTextOnlyInWideCells) {
    constexpr uint32_t icon_id = 0x2A000003;
    cache_plain_icon(icon_id, Qt::red);
    cell().cell_flags = cell_drawn | cell_picture;
    cell().colour = 2;
    cell().media = icon_id;
    std::snprintf(cell().text2, 40, "WWWW");
    struct Case {
        int width;
        bool text_shown;
    };
    for (const Case& c : {Case{60, true}, Case{59, false}}) {
        const QImage image = paint(c.width, 40);
        // The icon's place: (right - 30, bottom - 32), 32 pixels.
        const int right = 10 + c.width - 1 - 3, bottom = 10 + 40 - 1 - 3;  // inside the face's bevel
        EXPECT_EQ(at(image, right - 30 + 16, bottom - 32 + 16), red) << c.width;
        int dark = 0;
        for (int y = 10 + 15; y < 10 + 37; ++y)
            for (int x = 10 + 3; x < right - 30; ++x)
                if (QColor(image.pixel(x, y)).lightness() < 100) ++dark;
        EXPECT_EQ(dark > 0, c.text_shown) << c.width;
    }
    clear_icon_cache();
}

// A fader drawn from a track picture writes its name two pixels higher when it spans rows, as the
// drawn fader does; both cells here are 60 pixels high, so only the span differs.
TEST_F(CellPainterTest, APictureFaderSpanningRowsLiftsItsNameAsTheDrawnFaderDoes) {
    QTemporaryDir data;
    QImage track(10, 40, QImage::Format_RGB32);
    track.fill(QColor(0, 0xC0, 0));
    ASSERT_TRUE(track.save(data.path() + "/fadertrck.png"));
    set_data_folder(data.path());
    const auto name_top = [&](uint16_t paint_flags, int row_height) {
        std::memset(&cell(), 0, sizeof(WindowCell));
        cell().cell_flags = cell_drawn | cell_picture | cell_fader;
        cell().paint_flags = paint_flags;
        cell().media = 0xFD000001u;
        std::snprintf(cell().text3, 40, "fadertrck.png");
        std::snprintf(cell().text2, 40, "WW");
        const QImage image = paint(60, row_height);
        const QRgb background = role(SchemeRole::background);
        for (int y = 10 + 60 - 24; y < 10 + 60; ++y)
            for (int x = 12; x < 10 + 58; ++x)
                if (at(image, x, y) != background && at(image, x, y) != 0x00C000u) return y;
        return -1;
    };
    const int single = name_top(0, 60), spanning = name_top(0x80, 30);
    ASSERT_GE(single, 0);
    ASSERT_GE(spanning, 0);
    EXPECT_EQ(single - spanning, 2);
    set_data_folder(QString());
}

// In a cell under 26 pixels high the 16-pixel icon sits at the top left one pixel above the face
// (here over its one-pixel bevel, at the cell's top row), at its whole size.
TEST_F(CellPainterTest, ASmallCellsIconSitsOnePixelAboveTheFaceAtItsWholeSize) {
    constexpr uint32_t icon_id = 0x2A000004;
    cache_plain_icon(icon_id, Qt::red);
    cell().cell_flags = cell_drawn | cell_picture;
    cell().colour = 2;
    cell().media = icon_id;
    const QImage image = paint(60, 20);
    int face_top = -1, first_red = -1, last_red = -1;
    for (int y = 10; y < 30; ++y) {
        if (face_top < 0 && at(image, 10 + 40, y) == at(image, 10 + 40, 10 + 10)) face_top = y;
        if (at(image, 10 + 9, y) == red) last_red = y, first_red = first_red < 0 ? y : first_red;
    }
    ASSERT_EQ(face_top, 11) << "a one-pixel bevel above the face";
    // The place begins one row above the face; the picture starts one row into its place.
    EXPECT_EQ(first_red, face_top);
    EXPECT_EQ(last_red - first_red + 1, 16);
    clear_icon_cache();
}

}  // namespace

// The shapes and colours the cell painter is built from, drawn into images and read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "console/windows/cell_colours.h"
#include "console/windows/cell_primitives.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"

namespace {

constexpr QRgb red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;

// Format_RGB32 reads back with 0xFF in its top byte. The mask drops it, so the pixel compares
// equal to constants such as 0xFF0000 that have no alpha.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// A new QImage holds undefined pixels until it is filled. White then marks whatever a primitive
// has left untouched.
QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Counts exact matches, so a pixel blended between two colours counts for neither.
int count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, y) == colour) ++n;
    return n;
}

// The number of coloured pixels follows the level's share of the area, rounded down: level 100 of
// 256 over 100 pixels is 39.06, so 39. Level 252 would give 98 by that rule but must fill all 100,
// so the top of the range is a case of its own.
TEST(CellPrimitives, LevelFillsWholeRowsFromTheBottomThenPartOfTheNext) {
    struct Case {
        int level;
        int coloured;      // pixels of the colour in a 10 by 10 rectangle
        QRgb bottom_left;  // pixel (0, 9)
        QRgb top_right;    // pixel (9, 0)
    };
    const Case cases[] = {
        {0, 0, blue, blue},       // all other
        {128, 50, red, blue},     // the lower half
        {100, 39, red, blue},     // 3 rows and 9 pixels of the fourth
        {251, 98, red, blue},
        {252, 100, red, red},     // above 251 all colour
    };
    for (const Case& c : cases) {
        QImage image = blank(10, 10);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            fill_level_rect(painter, QRect(0, 0, 10, 10), QColor(red), QColor(blue), c.level);
        }
        EXPECT_EQ(count(image, red), c.coloured) << c.level;
        // Red and blue together make up the whole 10 by 10 area, so no pixel stays white and none
        // is a blend at the border between the two parts.
        EXPECT_EQ(count(image, red) + count(image, blue), 100) << c.level;
        EXPECT_EQ(at(image, 0, 9), c.bottom_left) << c.level;
        EXPECT_EQ(at(image, 9, 0), c.top_right) << c.level;
    }
    // Level 100: the partial fourth row is coloured from the left.
    QImage image = blank(10, 10);
    {
        QPainter painter(&image);
        fill_level_rect(painter, QRect(0, 0, 10, 10), QColor(red), QColor(blue), 100);
    }
    // 39 pixels are rows 9, 8 and 7 in full, which is 30, and 9 more in row 6. These take x 0 to
    // 8, so x 8 is the last red pixel and x 9 is already blue.
    EXPECT_EQ(at(image, 8, 6), red);
    EXPECT_EQ(at(image, 9, 6), blue);
}

TEST(CellPrimitives, LevelOfAnEmptyRectangleDrawsNothing) {
    QImage image = blank(4, 4);
    {
        QPainter painter(&image);
        // Width 0 with height 3 has no area to share out. All 16 pixels must stay white, including
        // those beside the rectangle.
        fill_level_rect(painter, QRect(1, 1, 0, 3), QColor(red), QColor(blue), 100);
    }
    EXPECT_EQ(count(image, white), 16);
}

TEST(CellPrimitives, ShadowEdgesRunAlongTheRightAndBottom) {
    QImage image = blank(20, 20);
    {
        QPainter painter(&image);
        // The right edge is at x 5 + 10 - 1 = 14 and the bottom edge at y 5 + 8 - 1 = 12, both
        // inside the given size. The bottom line alone reaches outside it, to x 4.
        draw_shadow_edges(painter, 5, 5, 10, 8, QColor(red));
    }
    EXPECT_EQ(at(image, 14, 5), red);   // right edge top
    EXPECT_EQ(at(image, 14, 12), red);  // corner
    EXPECT_EQ(at(image, 4, 12), red);   // the bottom line starts a pixel left of x
    EXPECT_EQ(at(image, 5, 5), white);
    EXPECT_EQ(at(image, 13, 11), white);
}

// About 64 steps make a quarter turn. Image rows count downwards, so a clockwise quarter from the
// right points down, which is dy 1 for value 64.
TEST(CellPrimitives, DialPointerTurnsClockwiseFromTheRight) {
    struct Case {
        int value;
        int dx, dy;  // where the pointer dot lies from the centre, as a sign
    };
    for (const Case& c : {Case{0, 1, 0}, Case{64, 0, 1}, Case{128, -1, 0}, Case{191, 0, -1}}) {
        QImage image = blank(61, 61);
        {
            QPainter painter(&image);
            draw_dial_button(painter, QRect(0, 0, 61, 61), QColor(white), c.value);
        }
        // A 61 pixel square has its centre at 30, so value 0 puts the dot at (55, 30). The
        // mirrored pixel (5, 30) must stay white, which shows that the pointer marks one side and
        // not a whole diameter.
        const int r = 30 - 5;  // the dot's centre from the circle's
        EXPECT_EQ(at(image, 30 + c.dx * r, 30 + c.dy * r), 0x000000u) << c.value;
        EXPECT_EQ(at(image, 30 - c.dx * r, 30 - c.dy * r), white) << c.value;
    }
}

TEST(CellColours, CodesGiveTheirFaceAndTextInTheScheme) {
    widget_test_application();
    // Setting a scheme also changes the application font, so the application is created first.
    set_colour_scheme(1);
    struct Case {
        int32_t code;
        QRgb face, text;
    };
    const Case cases[] = {
        {1, 0xFF0000, 0xFFFFFF}, {2, 0xFFFFFF, 0x000000}, {3, 0x808080, 0xFFFFFF}, {4, 0x008000, 0xFFFFFF},
        {5, 0x0000FF, 0xFFFFFF}, {7, 0xFFA500, 0xFFFFFF}, {8, 0x800080, 0xFFFFFF}, {9, 0x00FFFF, 0x000000},
        {16, 0x000000, 0xFF0000}, {112, 0x000000, 0x606060},
        {0, 0xC0C0C0, 0x808080}, {6, 0xC0C0C0, 0x808080}, {10, 0xC0C0C0, 0x808080},  // the cell colours
    };
    for (const Case& c : cases) {
        const CellColours colours = cell_code_colours(c.code);
        EXPECT_EQ(colours.face.rgb() & 0xFFFFFFu, c.face) << c.code;
        EXPECT_EQ(colours.text.rgb() & 0xFFFFFFu, c.text) << c.code;
    }
    // The same codes give other colours in another scheme: code 1 becomes a darker red and the
    // text of code 0 turns from grey to white.
    set_colour_scheme(4);
    EXPECT_EQ(cell_code_colours(1).face.rgb() & 0xFFFFFFu, 0xB00000u);
    EXPECT_EQ(cell_code_colours(0).text.rgb() & 0xFFFFFFu, 0xFFFFFFu);
    set_colour_scheme(1);
}

TEST(CellColours, CustomColoursAreStoredBlueHighAndGetAContrastingText) {
    // Blue in bits 16-23.
    EXPECT_EQ(custom_cell_colour(int32_t(0x80FF0000u)).rgb() & 0xFFFFFFu, 0x0000FFu);
    // The lowest byte is red, the reverse of the order in a QRgb, so the two ends have to be
    // swapped on the way to a QColor.
    EXPECT_EQ(custom_cell_colour(int32_t(0x800000FFu)).rgb() & 0xFFFFFFu, 0xFF0000u);
    // Any byte outside 80-176 inverts; mid tones shift by 0x7F7F7F.
    EXPECT_EQ(contrast_colour(QColor(0x0000FF)).rgb() & 0xFFFFFFu, 0xFFFF00u);
    EXPECT_EQ(contrast_colour(QColor(0x808080)).rgb() & 0xFFFFFFu, 0xFFFFFFu);
    // 0x50 is 80, the lowest value that still counts as a mid tone. The sum is 0x10FCFDF, and the
    // mask drops the carry out of the red byte, leaving 0x0FCFDF.
    EXPECT_EQ(contrast_colour(QColor(0x905060)).rgb() & 0xFFFFFFu, (0x905060u + 0x7F7F7Fu) & 0xFFFFFFu);
}

TEST(CellColours, RolesFollowTheScheme) {
    widget_test_application();
    set_colour_scheme(1);
    EXPECT_EQ(scheme_colour(SchemeRole::background).rgb() & 0xFFFFFFu, 0xD4D0C8u);
    EXPECT_EQ(scheme_colour(SchemeRole::selected_face).rgb() & 0xFFFFFFu, 0x00FFFFu);
    EXPECT_FALSE(scheme_is_dark());
    set_colour_scheme(3);
    EXPECT_EQ(scheme_colour(SchemeRole::background).rgb() & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(scheme_colour(SchemeRole::foreground).rgb() & 0xFFFFFFu, 0x606060u);
    EXPECT_EQ(scheme_colour(SchemeRole::light_face).rgb() & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(scheme_colour(SchemeRole::selected_face).rgb() & 0xFFFFFFu, 0xFFFF00u);
    EXPECT_TRUE(scheme_is_dark());
    // The scheme is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    set_colour_scheme(1);
}

}  // namespace

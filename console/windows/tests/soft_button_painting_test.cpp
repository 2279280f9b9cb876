#include <gtest/gtest.h>

#include <QImage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <utility>
#include <vector>
#include <QPixmap>

#include "core/show/show_records.h"

#include <QPainter>

#include "console/windows/colour_schemes.h"
#include "console/windows/layout_preview.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_painting.h"
#include "console/windows/tests/test_icons.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "core/services/data_paths.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"

namespace {

QRgb rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

QImage grab_of(SoftButton& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The first row from the top holding a pixel of the colour, -1 for none.
int first_row_with(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixel(image, x, y) == colour) return y;
    return -1;
}

class SoftButtonPainting : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        set_colour_scheme(5);   // plain faces, no gradient
    }
    void TearDown() override {
        set_colour_scheme(1);
        set_key_down(key_shift, 0);
        reset_subsystem_hooks();
    }

    static std::unique_ptr<SoftButton> bank_button(int width, int height, uint16_t style, const char* line1) {
        auto b = std::make_unique<SoftButton>(nullptr, 205, soft_button_kind_bank);
        b->setAttribute(Qt::WA_DontShowOnScreen);
        b->setFixedSize(width, height);
        b->faces[face_normal].style = style;
        std::snprintf(b->faces[face_normal].text[0], soft_button_line_size, "%s", line1);
        return b;
    }
};

TEST_F(SoftButtonPainting, AlertBankButtonWithARightGapHasTheRaisedFrame) {
    ASSERT_FALSE(scheme_is_dark());
    auto b = bank_button(80, 30, 0x0101, "");
    const QImage image = grab_of(*b);
    const QRgb background = rgb(scheme_colour(SchemeRole::background));
    const QRgb alert = rgb(scheme_colour(SchemeRole::alert_face));
    ASSERT_NE(background, alert);
    struct Expected {
        int x, y;
        QRgb colour;
        const char* what;
    };
    const Expected pixels[] = {
        {79, 15, background, "gap at the right edge"}, {78, 15, background, "gap is 2 pixels wide"},
        {0, 0, 0xFFFFFF, "outer light edge"},         {77, 15, 0x000000, "outer dark edge, left of the gap"},
        {1, 1, 0xC8D0D4, "inner light edge"},         {76, 28, 0x808080, "inner dark edge"},
        {2, 2, alert, "alert face"},                   {75, 27, alert, "alert face, bottom right"},
    };
    for (const Expected& e : pixels) EXPECT_EQ(pixel(image, e.x, e.y), e.colour) << e.what;
}

TEST_F(SoftButtonPainting, PressedFaceZeroHasTheSunkenFrame) {
    auto b = bank_button(60, 30, 2, "");
    b->faces[face_normal].state = button_state_pressed;
    const QImage image = grab_of(*b);
    EXPECT_EQ(pixel(image, 0, 0), 0x000000u);
    EXPECT_EQ(pixel(image, 59, 29), 0x000000u);
    EXPECT_EQ(pixel(image, 1, 1), 0x808080u);
    EXPECT_EQ(pixel(image, 58, 28), 0x808080u);
    EXPECT_EQ(pixel(image, 2, 2), rgb(scheme_colour(SchemeRole::light_face)));
}

TEST_F(SoftButtonPainting, BankLineOneSitsFivePixelsLowerOnATallButton) {
    // Lines are drawn 5 pixels below the face top on a 30-pixel button and 10 on a 60-pixel one.
    auto low = bank_button(80, 30, 0, "MIMIC");
    auto tall = bank_button(80, 60, 0, "MIMIC");
    const QRgb text = rgb(scheme_colour(SchemeRole::foreground));
    const int low_row = first_row_with(grab_of(*low).copy(2, 2, 76, 26), text);
    const int tall_row = first_row_with(grab_of(*tall).copy(2, 2, 76, 56), text);
    ASSERT_GE(low_row, 5);
    EXPECT_EQ(tall_row - low_row, 5);
}

TEST_F(SoftButtonPainting, ALongBankLineKeepsTheButtonsTextSize) {
    // The rows the line's ink takes: a line too wide for the button is cut, not made smaller.
    const QRgb text = rgb(scheme_colour(SchemeRole::foreground));
    const auto rows = [&](const char* line1) {
        auto b = bank_button(80, 30, 0, line1);
        const QImage image = grab_of(*b).copy(2, 2, 76, 26);
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixel(image, x, y) == text) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return std::pair<int, int>(top, bottom);
    };
    const std::pair<int, int> short_line = rows("HH");
    ASSERT_GE(short_line.first, 0);
    EXPECT_EQ(rows("HHHHHHHHHHHHHHHHHHHH"), short_line);
}

TEST_F(SoftButtonPainting, TheShiftFaceIsPaintedWhileShiftIsHeld) {
    auto b = bank_button(80, 30, 0, "");
    b->faces[face_shift].style = 1;
    set_key_down(key_shift, 1);
    EXPECT_EQ(pixel(grab_of(*b), 40, 26), rgb(scheme_colour(SchemeRole::alert_face)));
    set_key_down(key_shift, 0);
    EXPECT_EQ(pixel(grab_of(*b), 40, 26), rgb(scheme_colour(SchemeRole::background)));
}

// The per-pass refresh of the encoders repaints a button only when the paint would differ: the
// modifiers chose another face since the last paint, or the face shows a media picture.
TEST_F(SoftButtonPainting, ThePassRefreshRepaintsOnlyAChangedFaceOrAMediaPicture) {
    auto b = std::make_unique<SoftButton>(nullptr, 400, soft_button_kind_encoder);
    b->setAttribute(Qt::WA_DontShowOnScreen);
    b->setFixedSize(66, 115);
    EXPECT_TRUE(b->passRefreshNeeded());   // never painted
    grab_of(*b);
    EXPECT_FALSE(b->passRefreshNeeded());
    set_key_down(key_shift, 1);
    EXPECT_TRUE(b->passRefreshNeeded());   // SHIFT shows the shifted face
    grab_of(*b);
    EXPECT_FALSE(b->passRefreshNeeded());
    set_key_down(key_shift, 0);
    grab_of(*b);
    b->encoderFaces[face_normal].image = 3;   // a media item's picture
    EXPECT_TRUE(b->passRefreshNeeded());
    b->encoderFaces[face_normal].style |= encoder_style_swatch;   // a swatch is no picture
    EXPECT_FALSE(b->passRefreshNeeded());
}

std::unique_ptr<SoftButton> button_of(int id, uint32_t kind, int width, int height) {
    auto b = std::make_unique<SoftButton>(nullptr, id, kind);
    b->setAttribute(Qt::WA_DontShowOnScreen);
    b->setFixedSize(width, height);
    return b;
}

// Text is drawn smoothed: its darkest pixels stand for the black text.
bool any_dark_pixel(const QImage& image, const QRect& region) {
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 0x60) return true;
    return false;
}

TEST_F(SoftButtonPainting, TheFaderLevelMeterIs21RowsHighAndFillsBlueFromTheBottom) {
    // A 60 x 80 fader button: the face inside the frame ends at row 77 and column 57.
    const int b = 77, r = 57;
    const struct {
        int level, first_blue_row;
    } cases[] = {{255, b - 22}, {12, b - 2}, {128, b - 12}};
    for (const auto& c : cases) {
        auto f = button_of(305, soft_button_kind_fader, 60, 80);
        f->faces[face_normal].level = uint16_t(c.level);
        const QImage image = grab_of(*f);
        for (int y = b - 22; y <= b - 2; ++y)
            EXPECT_EQ(pixel(image, r - 3, y), y >= c.first_blue_row ? 0x0000FFu : 0x606060u) << c.level << " row " << y;
        EXPECT_NE(pixel(image, r - 3, b - 23), 0x606060u);
        EXPECT_NE(pixel(image, r - 3, b - 1), 0x0000FFu);
    }
}

TEST_F(SoftButtonPainting, AFaderTitleBandAndAColourSwatchSitAtTheTop) {
    auto f = button_of(302, soft_button_kind_fader, 60, 80);
    f->faces[face_normal].style = 0x0400 | 5;   // title band over an orange face
    f->faces[face_normal].image = 0x00FF00;
    f->encoderFaces[face_normal].style = 0x800;
    const QImage image = grab_of(*f);
    EXPECT_EQ(pixel(image, 40, 3), rgb(scheme_colour(SchemeRole::accent_face)));
    EXPECT_EQ(pixel(image, 4, 40), 0xFFA500u);
    // The swatch: 20 x 20 at the centre, 15 pixels below the face top.
    const int l = 2, t = 2, r = 57;
    const int left = l + (r - l + 1) / 2 - 10;
    EXPECT_EQ(pixel(image, left, t + 15), 0x00FF00u);
    EXPECT_EQ(pixel(image, left + 19, t + 34), 0x00FF00u);
    EXPECT_NE(pixel(image, left + 20, t + 34), 0x00FF00u);
    EXPECT_NE(pixel(image, left, t + 35), 0x00FF00u);
}

TEST_F(SoftButtonPainting, EncoderLettersShowOnAWingScreenOnly) {
    ASSERT_EQ(rgb(scheme_colour(SchemeRole::text)), 0x000000u);
    auto e = button_of(406, soft_button_kind_encoder, 66, 115);
    const QRect top_right(46, 2, 18, 14);
    EXPECT_FALSE(any_dark_pixel(grab_of(*e), top_right));
    e->setMonitor(0);
    EXPECT_TRUE(any_dark_pixel(grab_of(*e), top_right));
    EXPECT_FALSE(any_dark_pixel(grab_of(*e), QRect(2, 2, 18, 14)));
}

TEST_F(SoftButtonPainting, AnEncoderWithAColouredButtonFaceShowsOnlyABottomBand) {
    auto e = button_of(401, soft_button_kind_encoder, 66, 115);
    e->faces[face_normal].style = 2;
    const QImage image = grab_of(*e);
    const int b = 112;   // the face's last row inside the frame
    EXPECT_EQ(pixel(image, 5, b), rgb(scheme_colour(SchemeRole::light_face)));
    EXPECT_EQ(pixel(image, 5, b - 24), rgb(scheme_colour(SchemeRole::light_face)));
    EXPECT_EQ(pixel(image, 5, b - 26), rgb(scheme_colour(SchemeRole::background)));
    // With the encoder face coloured too, the whole face takes the button's colour.
    e->encoderFaces[face_normal].style = 1;
    EXPECT_EQ(pixel(grab_of(*e), 5, 20), rgb(scheme_colour(SchemeRole::light_face)));
}

TEST_F(SoftButtonPainting, AnEncoderIconSitsBelowTheLegendAndItsPushTextsAtTheBottom) {
    cache_plain_icon(0x21000007, Qt::red);
    auto e = button_of(403, soft_button_kind_encoder, 66, 115);
    e->encoderFaces[face_normal].image = 0x21000007;
    std::snprintf(e->faces[face_normal].text[0], soft_button_line_size, "Home");
    const QImage image = grab_of(*e);
    // Face (2, 2)-(63, 112), push texts: s = 18; icon spacing g = 5 + (112 - 95) / 2 = 13, u = v = 18.
    const int y0 = 2 + 13 + 18 + 18, x0 = 2 + 62 / 2;
    EXPECT_EQ(pixel(image, x0 - 16, y0), 0xFF0000u);
    EXPECT_EQ(pixel(image, x0 + 15, y0 + 31), 0xFF0000u);
    EXPECT_NE(pixel(image, x0 - 16, y0 - 1), 0xFF0000u);
    // The key mark of the push function: a line 10 pixels wide 3 below the outline's top at b - s.
    const QRgb text = rgb(scheme_colour(SchemeRole::text));
    const int y = 112 - 18;
    EXPECT_EQ(pixel(image, x0 - 5, y + 3), text);
    EXPECT_EQ(pixel(image, x0 + 5, y + 3), text);
    EXPECT_EQ(pixel(image, x0 - 2, y), text);
    set_setup_value(opt_icon_size, 0);
    clear_icon_cache();
}

TEST_F(SoftButtonPainting, AWideHalvardEncoderStripMarksItsThirdsAndItsPushFunction) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 17; });
    auto e = button_of(404, soft_button_kind_encoder, 150, 40);
    std::snprintf(e->faces[face_normal].text[0], soft_button_line_size, "Fine");
    const QImage image = grab_of(*e);
    const QRgb text = rgb(scheme_colour(SchemeRole::text));
    // Face (2, 2)-(147, 37): ticks at a third and two thirds of the width on its last rows.
    const int d = 146 / 3, b = 37, t = 2, r = 147;
    EXPECT_EQ(pixel(image, d, b - t), text);
    EXPECT_EQ(pixel(image, 2 * d, b - t - 2), text);
    EXPECT_NE(pixel(image, d, b - t - 3), text);
    // The key mark of the push function in the top right corner.
    EXPECT_EQ(pixel(image, r - 13, 8), text);
    EXPECT_EQ(pixel(image, r - 3, 8), text);
    EXPECT_EQ(pixel(image, r - 10, 5), text);
    EXPECT_NE(pixel(image, r - 2, 8), text);
    // The letter E sits top left in the wide form.
    EXPECT_TRUE(any_dark_pixel(image, QRect(2, 2, 10, 12)));
}

// A show bitmap image (-49152 up) draws its built-in pattern 32 x 32: here pattern 99, solid
// green, centred under a fader button's title row and below an upright encoder's legend.
TEST_F(SoftButtonPainting, AShowBitmapImageDrawsItsPatternOnFaderButtonsAndEncoders) {
    constexpr int green_pattern = 99 - 49152;
    auto f = button_of(303, soft_button_kind_fader, 60, 100);
    f->faces[face_normal].image = green_pattern;
    QImage image = grab_of(*f);
    // Face (2, 2)-(57, 97): the bitmap from x 14, y 17.
    EXPECT_EQ(pixel(image, 14, 17), 0x00FF00u);
    EXPECT_EQ(pixel(image, 45, 48), 0x00FF00u);
    EXPECT_NE(pixel(image, 13, 17), 0x00FF00u);

    auto e = button_of(402, soft_button_kind_encoder, 66, 115);
    e->encoderFaces[face_normal].image = green_pattern;
    e->encoderFaces[face_normal].style = 2;
    image = grab_of(*e);
    // Face (2, 2)-(63, 112): centred at x 33, from y 51.
    EXPECT_EQ(pixel(image, 17, 51), 0x00FF00u);
    EXPECT_EQ(pixel(image, 48, 82), 0x00FF00u);
    EXPECT_NE(pixel(image, 17, 50), 0x00FF00u);
}

TEST_F(SoftButtonPainting, AMediaPictureTakesTheBottom50RowsOfAnEncoderAndTheTopOfAFaderButton) {
    // Bitmap 3 of bank 1 in the show folder.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("bitmaps"));
    set_show_folder_setting(folder.path());
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString media_path = folder.path() + "/bitmaps/bitmap001-003.png";
    ASSERT_TRUE(picture.save(media_path));

    auto e = button_of(402, soft_button_kind_encoder, 66, 115);
    e->encoderFaces[face_normal].image = int(0xFFFF8003u);
    e->encoderFaces[face_normal].style = 2;
    QImage image = grab_of(*e);
    const int b = 112;   // the face's last row inside the frame
    EXPECT_EQ(pixel(image, 30, b), 0x00FF00u);
    EXPECT_EQ(pixel(image, 30, b - 50), 0x00FF00u);
    EXPECT_EQ(pixel(image, 30, b - 51), rgb(scheme_colour(SchemeRole::light_face)));

    auto f = button_of(303, soft_button_kind_fader, 60, 100);
    f->encoderFaces[face_normal].image = int(0xFFFF8003u);
    image = grab_of(*f);
    EXPECT_EQ(pixel(image, 10, 2 + 15), 0x00FF00u);
    EXPECT_EQ(pixel(image, 10, 2 + 64), 0x00FF00u);
    EXPECT_NE(pixel(image, 10, 2 + 65), 0x00FF00u);

    // The wide strip of the Halvard layout: the last 50 columns over the whole height.
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 17; });
    auto wide = button_of(402, soft_button_kind_encoder, 150, 40);
    wide->encoderFaces[face_normal].image = int(0xFFFF8003u);
    image = grab_of(*wide);
    const struct {
        int x, y;
        bool green;
    } strip[] = {{147, 2, true}, {147, 37, true}, {98, 37, true}, {97, 20, false}};   // face (2, 2)-(147, 37)
    for (const auto& c : strip) EXPECT_EQ(pixel(image, c.x, c.y) == 0x00FF00u, c.green) << c.x << "," << c.y;
    reset_subsystem_hooks();

    // A file that is not there gives no picture.
    ASSERT_TRUE(QFile::remove(media_path));
    EXPECT_EQ(pixel(grab_of(*e), 30, b), rgb(scheme_colour(SchemeRole::light_face)));
    set_show_folder_setting(QString());
}

}  // namespace

namespace {

// A layout button of the Halvard layout draws its stored layout in miniature: screen 0 in the
// right half, screen 1 in the left, each window outlined in the line colour with its short name in
// the middle; the half a layout uses outlined as well, the left one only while it is empty.
TEST_F(SoftButtonPainting, HalvardLayoutButtonsShowTheirStoredLayoutInMiniature) {
    WindowLayoutEntry entries[3] = {};
    entries[0].window = 5, entries[0].shape = 3, entries[0].monitor = 0;   // left half of screen 0
    entries[1].window = 2, entries[1].shape = 0, entries[1].monitor = 1;   // the whole of screen 1
    entries[2].window = 7, entries[2].shape = 0, entries[2].monitor = 2;   // not pictured
    WindowLayout layout{};
    layout.entries = entries;
    layout.number = 3;
    window_layout_table[3] = &layout;
    set_colour_scheme(3);   // white lines on black
    const QRgb line = rgb(scheme_slot_colour(scheme_line_colour));
    auto preview = [&](uint16_t count) {
        layout.entry_count = count;
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        EXPECT_EQ(draw_layout_preview(p, QRect(0, 0, 200, 100), 3), 1);
        EXPECT_EQ(draw_layout_preview(p, QRect(0, 0, 200, 100), 4), 0);   // nothing stored
        return image;
    };
    struct Pixel {
        int x, y;
        bool line;
        const char* what;
    };
    const struct {
        uint16_t entries;
        std::vector<Pixel> pixels;
    } cases[] = {
        {3,
         {{100, 50, true, "screen 0's window, left edge"},   {149, 50, true, "its right edge"},
          {120, 90, false, "inside it"},                      {199, 50, true, "screen 0's outline"},
          {175, 50, false, "the rest of screen 0"},          {0, 50, true, "screen 1's window, left edge"},
          {99, 50, true, "its right edge"},                   {50, 0, true, "its top edge"},
          {10, 10, false, "inside it"}}},
        {1,
         {{0, 50, true, "the empty screen 1 is outlined"}, {50, 10, false, "and empty"},
          {100, 50, true, "screen 0's window"}}},
    };
    for (const auto& c : cases) {
        const QImage image = preview(c.entries);
        for (const Pixel& px : c.pixels)
            EXPECT_EQ(pixel(image, px.x, px.y) == line, px.line) << c.entries << " entries: " << px.what;
    }
    // The short name stands in the middle of its window (its glyphs may be smoothed: any light pixel).
    const QImage named = preview(2);
    int name_pixels = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 30; x < 70; ++x) name_pixels += qGray(pixel(named, x, y)) > 100;
    EXPECT_GT(name_pixels, 5);
    // A layout that shows screen 0 only leaves screen 1 unframed.
    layout.monitor_mask = 1;
    EXPECT_NE(pixel(preview(1), 0, 50), line);
    layout.monitor_mask = 0;
    const QRgb text = rgb(scheme_colour(SchemeRole::text));

    // On the button: only in the Halvard layout, below the name.
    auto grabbed_text_pixels = [&](int panel_mode) {
        static int mode;
        mode = panel_mode;
        set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return mode; });
        SoftButton b(nullptr, 502, soft_button_kind_extra);
        b.setAttribute(Qt::WA_DontShowOnScreen);
        b.setFixedSize(120, 80);
        const QImage face = grab_of(b);
        int n = 0;
        for (int y = 40; y < 75; ++y)
            for (int x = 0; x < 120; ++x) n += pixel(face, x, y) == text;
        return n;
    };
    EXPECT_GT(grabbed_text_pixels(17), 20);
    EXPECT_EQ(grabbed_text_pixels(12), 0);
    window_layout_table[3] = nullptr;
}

}  // namespace

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "console/windows/colour_schemes.h"
#include "console/windows/soft_button.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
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

TEST_F(SoftButtonPainting, TheShiftFaceIsPaintedWhileShiftIsHeld) {
    auto b = bank_button(80, 30, 0, "");
    b->faces[face_shift].style = 1;
    set_subsystem_hook(SubsystemHook::shift_held, [](const HookArgs&) { return 1; });
    EXPECT_EQ(pixel(grab_of(*b), 40, 26), rgb(scheme_colour(SchemeRole::alert_face)));
    reset_subsystem_hooks();
    EXPECT_EQ(pixel(grab_of(*b), 40, 26), rgb(scheme_colour(SchemeRole::background)));
}

}  // namespace

// The console style: fixed push-button and tool-button sizes, the Windows order of dialog
// buttons, labels drawn without their ampersands, the progress fill and the scheme's colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include "console/shell/console_style.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"

namespace {

// The image is filled before painting because a new QImage holds undefined pixels; without it, two
// renderings could differ wherever the widget paints nothing.
QImage rendered(QWidget& w) {
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

}  // namespace

TEST(ConsoleStyle, ButtonsHaveTheirFixedSizes) {
    shell_test_application();
    QPushButton short_text("A"), long_text("A much longer text than fits");
    short_text.setStyle(console_style());
    long_text.setStyle(console_style());
    EXPECT_EQ(short_text.sizeHint(), QSize(66, 39));
    EXPECT_EQ(long_text.sizeHint(), QSize(66, 39));

    // The metrics are global, so the old row height is kept and put back for later tests. The 60
    // set here must come back as the tool button's height, beside its width of 96.
    const uint16_t row = panel_metrics.button_row_height;
    panel_metrics.button_row_height = 60;
    QToolButton tool;
    tool.setStyle(console_style());
    EXPECT_EQ(tool.sizeHint(), QSize(96, 60));
    panel_metrics.button_row_height = row;

    EXPECT_EQ(console_style()->styleHint(QStyle::SH_DialogButtonLayout), 0);
    // Widgets do not own a style given by setStyle, so one shared object can serve them all; two
    // calls must return the same pointer.
    EXPECT_EQ(console_style(), console_style());
}

TEST(ConsoleStyle, AnAmpersandIsNotDrawn) {
    shell_test_application();
    QPushButton with("&Save"), without("Save");
    for (QPushButton* b : {&with, &without}) {
        b->setStyle(console_style());
        b->resize(66, 39);
    }
    // Equal pixels mean that the mnemonic leaves neither an ampersand nor an underline, nor moves
    // the text.
    EXPECT_EQ(rendered(with), rendered(without));
}

TEST(ConsoleStyle, TheProgressFillCoversItsShareOfTheInnerWidth) {
    // The result is the last filled pixel, inclusive: 50 of 100 over pixels 0 to 199 fills 100 of
    // them, so 99. An empty fill gives -1, one pixel before the left edge, and so does a range of
    // zero length.
    const struct {
        int progress, minimum, maximum, right;
    } cases[] = {{50, 0, 100, 99}, {0, 0, 100, -1}, {100, 0, 100, 199}, {60, 10, 100, 99}, {5, 0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(progress_fill_right(0, 199, c.progress, c.minimum, c.maximum), c.right) << c.progress << "/" << c.maximum;
}

TEST(ConsoleStyle, ColoursFollowTheScheme) {
    shell_test_application();
    set_colour_scheme(1);
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::background), QColor(0xD4D0C8));
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::button), QColor(0xFFFFFF));
    set_colour_scheme(3);
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::background), QColor(Qt::black));
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::button), QColor(Qt::black));
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::button_on), QColor(0xB00000));
    set_colour_scheme(4);
    EXPECT_EQ(console_style_colour(ConsoleStyleRole::button), QColor(0x606060));
    set_colour_scheme(1);
}

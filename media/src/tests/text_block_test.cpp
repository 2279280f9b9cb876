// The text layer's text measure and the texture's share of it (fonts from fonts-liberation).
#include "media/src/tests/media_log_capture.h"
#include "media/src/text_block.h"
#include "media/src/text_position.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(TextBlockTest, LineBreaksOfEveryKindCountOnce) {
    // A CR LF or LF CR pair is one break, as is a lone CR, LF or form feed, and n breaks give n +
    // 1 lines: "x\r\n\r\n" has two breaks, so three lines, the last two empty.
    const struct {
        const char* text;
        int lines, longest;
    } cases[] = {
        {"a\r\nb", 2, 1}, {"a\n\rb", 2, 1}, {"a\rb\nc\fd", 4, 1}, {"", 1, 0}, {"ab\n\ncde", 3, 3}, {"x\r\n\r\n", 3, 1},
    };
    for (const auto& c : cases) {
        TextBlock block;
        block.setText(c.text);
        EXPECT_EQ(block.lineCount(), c.lines) << c.text;
        EXPECT_EQ(block.longestLine(), c.longest) << c.text;
    }
}

TEST(TextBlockTest, TheFontFitsTheLineHeight) {
    EXPECT_EQ(text_line_height(1080, 3), 360);
    // No lines gives 0 instead of a division by zero.
    EXPECT_EQ(text_line_height(1080, 0), 0);
    TextBlock block;
    block.setText("one\ntwo\nthree");
    block.setLineHeight(text_line_height(1080, 3));
    EXPECT_EQ(block.requestedPixelHeight(), 360);
    const int spacing = QFontMetrics(block.font()).lineSpacing();
    EXPECT_LE(spacing, 360);
    EXPECT_GT(spacing, 300);   // fitted, not merely small
    EXPECT_GT(block.extentHeight(), 2 * spacing);
    block.setLineHeight(-5);
    EXPECT_EQ(block.requestedPixelHeight(), 0);
}

TEST(TextBlockTest, AMissingFamilyIsNamedWithItsSubstitute) {
    MediaLogCapture log;
    TextBlock block;
    block.setFont(16);   // Georgia
    EXPECT_EQ(log.matching("Couldn't find font Georgia: used ").size(), 1u);
    const QFont before = block.font();
    block.setFont(24);
    EXPECT_EQ(block.font(), before);
    block.setFont(1);    // Arial bold
    // 75 is QFont::Bold on Qt 5's weight scale.
    EXPECT_EQ(block.font().weight(), 75);
}

TEST(TextPositionTest, ALargeTextGetsAtMostOnePointFourScreens) {
    TextPosition p;
    p.setScreenSize(1920, 1080);
    p.setTextExtent(100, 10, 5000, 400);
    // 1.4 x 1920 = 2688 and 1.4 x 1080 = 1512: once the width is too large the texture takes the
    // full size both ways, though 400 px of height would fit.
    EXPECT_EQ(p.textureSize(), QSize(2688, 1512));
    p.setTextExtent(100, 10, 800, 400);
    EXPECT_EQ(p.textureSize(), QSize(800, 400));
    // A screen without width still gives a 1 x 1 texture, not an empty one.
    p.setScreenSize(0, 1080);
    EXPECT_EQ(p.textureSize(), QSize(1, 1));
}

TEST(TextPositionTest, ScrollingForwardsMovesTheTextureOriginToTheWindow) {
    TextPosition p;
    p.setScreenSize(100, 100);
    p.setTextExtent(1000, 1, 10000, 20);   // 10 px a column
    p.setWindowSize(100, 20);              // 10 columns
    ASSERT_EQ(p.textureSize(), QSize(140, 140));
    p.scrollTo(2, 0);                      // inside the first 14 columns
    EXPECT_EQ(p.origin_column, 0);
    EXPECT_DOUBLE_EQ(p.translation_x, 2.0 / 14);
    p.scrollTo(50, 0);
    // Columns 50 to 59 lie outside the 14 held, so the origin jumps to 50, which is -500 px at 10
    // px each.
    EXPECT_EQ(p.origin_column, 50);
    EXPECT_EQ(p.origin_x, -500);
    EXPECT_DOUBLE_EQ(p.translation_x, 0);
    p.scrollTo(45, 0);                     // backwards: the window at the texture's far end
    // The window ends at column 45 + 10 = 55, and 55 - 14 = 41, which leaves room for further
    // steps backwards.
    EXPECT_EQ(p.origin_column, 41);
    p.scrollTo(995, 0);                    // the end of the text
    // The text has 1000 columns, so the origin stops at 1000 - 14 = 986.
    EXPECT_EQ(p.origin_column, 986);
}

}  // namespace

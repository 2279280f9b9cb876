// A console window in the stand-in panel, grabbed offscreen and checked at known pixels; and the
// repaint requests a redraw leaves behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/icon_cache.h"
#include "console/windows/soft_button.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/pixel_checks.h"
#include "console/windows/tests/test_icons.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_widgets.h"
#include "core/input/setup_options.h"
#include "core/input/formatting_settings.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int test_window = 20;
constexpr int item_total = 12;
WindowCell test_items[item_total];

// Writes the item's fields as a window type does; the framework's own marks stay.
void fill_test_item(int, uint32_t item, WindowCell* cell) {
    if (item >= uint32_t(item_total)) return;
    const uint16_t key = cell->snapshot_key, marks = cell->paint_flags;
    *cell = test_items[item];
    cell->snapshot_key = key;
    cell->paint_flags |= marks;
}
// The items are fixed; a window type with a refresh gets its rows laid out at every redraw.
void refresh_test_items(int) {}

QRgb role_rgb(SchemeRole role) { return scheme_colour(role).rgb() & 0xFFFFFFu; }

class BoxsPaintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        clear_window_messages();
        reset_window_manager();
        clear_window_record(test_window);
        set_colour_scheme(5);  // the light colours with plain faces: exact pixels
        reset_setup_values();
        formatting_settings.big_text_mode = 0;
        std::memset(test_items, 0, sizeof test_items);
        host = new PanelHost(800, 600);
        host->show();
        box = new Boxs(host, test_window);
        set_window_widget(test_window, box);
    }
    void TearDown() override {
        delete host;
        clear_window_messages();
        reset_window_manager();
        clear_window_record(test_window);
    }

    ConsoleWindow& record() { return console_window_table[test_window]; }

    // A grid of four columns and three rows of items, shown and filled.
    void open_grid(uint16_t title_height = 20) {
        ConsoleWindow& w = record();
        w.kind = 0;
        w.title_height = title_height;
        w.item_count = item_total;
        w.box_columns = 4;
        w.nominal_columns = 4;
        w.row_height_nominal = 60;
        w.callbacks.itemText = fill_test_item;
        w.callbacks.refreshItems = refresh_test_items;
        w.rebuild_cells = 1;
        set_window_visible(test_window, 1);
        redraw_window(test_window, true);
        QApplication::processEvents();
    }

    // The rectangle cell k is painted in, in widget pixels.
    QRect cell_rect(int k) {
        const ConsoleWindow& w = record();
        const int row = k / int(w.columns), column = k % int(w.columns);
        int x = 2;
        for (int c = 0; c < column; ++c) x += w.column_widths[c];
        return QRect(x, 22 + w.title_height + row * w.row_height, w.column_widths[column], w.row_height);
    }

    QImage grab_window() { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    PanelHost* host = nullptr;
    Boxs* box = nullptr;
};

TEST_F(BoxsPaintingTest, EmptyAreaShowsTheSchemeBackgroundInEachScheme) {
    struct Case {
        int scheme;
        QRgb background;
    };
    for (const Case& c : {Case{5, 0xD4D0C8}, Case{4, 0x000000}}) {
        set_colour_scheme(c.scheme);
        test_items[0].cell_flags = cell_drawn;
        ConsoleWindow& w = record();
        w.kind = 0;
        w.title_height = 20;
        w.item_count = 1;
        w.box_columns = 4;
        w.row_height_nominal = 60;
        w.callbacks.itemText = fill_test_item;
        w.callbacks.refreshItems = refresh_test_items;
        set_window_visible(test_window, 1);
        redraw_window(test_window, true);
        const QImage image = grab_window();
        // Below the single row of cells, inside the client area.
        EXPECT_EQ(rgb(image, 2 + w.client_width / 2, 22 + w.client_height - 10), c.background) << c.scheme;
        // The header strip is filled with it too.
        EXPECT_EQ(rgb(image, 2 + w.client_width / 2, 22 + 5), c.background) << c.scheme;
    }
}

TEST_F(BoxsPaintingTest, CaptionIsTwentyTwoPixelsWithAFocusedGradientAndACloseBox) {
    open_grid();
    const QImage image = grab_window();
    const int w = box->width();
    // The caption gradient of a focused window runs from navy to blue; its last row is the face.
    const QColor middle = image.pixelColor(w / 2, 11);
    EXPECT_GT(middle.blue(), middle.red() + 60);
    EXPECT_EQ(rgb(image, w / 2, 21), 0xD4D0C8u);
    // The white close mark sits in the strip's right end, where a press closes the window.
    EXPECT_GT(count_whitish(image, QRect(QPoint(w - 19, 2), QPoint(w - 3, 20))), 3);
    // Contents start below the strip: the header row at y 22 is the background.
    EXPECT_EQ(rgb(image, w / 2, 23), 0xD4D0C8u);
}

TEST_F(BoxsPaintingTest, CaptionOfAWindowBehindTheCurrentOneIsGrey) {
    open_grid();
    clear_window_record(test_window + 1);
    auto* front = new Boxs(host, test_window + 1);
    set_window_widget(test_window + 1, front);
    set_window_position(test_window + 1, 6);  // the top-right quarter: the grid keeps three
    set_window_visible(test_window + 1, 1);
    ASSERT_EQ(current_window_id(), test_window + 1);
    ASSERT_EQ(window_is_shown(test_window), 1);
    const QImage image = grab_window();
    const QColor middle = image.pixelColor(box->width() / 2, 11);
    EXPECT_LT(std::abs(middle.blue() - middle.red()), 8);
    EXPECT_EQ(record().state & window_has_focus, 0);
    set_window_visible(test_window + 1, 0x100);
    clear_window_record(test_window + 1);
}

// The encoders of the second bank (700) may serve a window behind the current one: its frame shows
// focused too, and when the current window holds that bank the main bank's owner does.
TEST_F(BoxsPaintingTest, CaptionOfTheWindowOwningTheOtherEncoderBankIsFocused) {
    struct Case {
        int main_owner_offset, second_owner_offset;   // 0 the grid behind, 1 the front window
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}}) {
        open_grid();
        clear_window_record(test_window + 1);
        auto* front = new Boxs(host, test_window + 1);
        set_window_widget(test_window + 1, front);
        set_window_position(test_window + 1, 6);
        set_window_visible(test_window + 1, 1);
        ASSERT_EQ(current_window_id(), test_window + 1);
        EXPECT_EQ(window_of_other_encoder_bank(), 0);   // no encoders yet
        auto* main_bank = new SoftButton(host, 400, soft_button_kind_encoder);
        auto* second = new SoftButton(host, 700, soft_button_kind_encoder);
        set_window_widget(400, main_bank);
        set_window_widget(700, second);
        main_bank->encoderFaces[face_normal].window = test_window + c.main_owner_offset;
        second->encoderFaces[face_normal].window = test_window + c.second_owner_offset;
        EXPECT_EQ(window_of_other_encoder_bank(), test_window);
        const QImage image = grab_window();
        const QColor middle = image.pixelColor(box->width() / 2, 11);
        EXPECT_GT(middle.blue(), middle.red() + 60) << c.second_owner_offset;
        delete main_bank;
        delete second;
        set_window_visible(test_window + 1, 0x100);
        delete front;
        clear_window_record(test_window + 1);
    }
}

TEST_F(BoxsPaintingTest, TabsShowActiveAccentInactiveLightAndTheirLamps) {
    ConsoleWindow& w = record();
    w.tab_count = 3;
    std::snprintf(w.tab_texts[0], 40, "Cues");
    std::snprintf(w.tab_texts[1], 40, "Times");
    std::snprintf(w.tab_texts[2], 40, "FX");
    w.tab_active[0] = 1;
    open_grid(75);
    const QImage image = grab_window();
    const int tab_width = std::min(w.client_width / 3, 100);
    // Below the text, left of the lamp.
    EXPECT_EQ(rgb(image, 2 + 6, 22 + 42), role_rgb(SchemeRole::accent_face));
    EXPECT_EQ(rgb(image, 2 + tab_width + 6, 22 + 42), role_rgb(SchemeRole::light_face));
    // The lamp of a light scheme: a black corner and the background inside it.
    const int lamp = 2 + tab_width + (tab_width / 3) * 2;
    EXPECT_EQ(rgb(image, lamp, 22 + 45), 0x000000u);
    EXPECT_EQ(rgb(image, lamp + 4, 22 + 48), role_rgb(SchemeRole::background));
    // Tab texts are drawn in their pens.
    EXPECT_GT(count_near(image, QRect(2 + tab_width, 22 + 10, tab_width, 30), role_rgb(SchemeRole::text)), 3);
    EXPECT_GT(count_near(image, QRect(2, 22 + 10, tab_width, 30), role_rgb(SchemeRole::accent_text)), 3);
}

TEST_F(BoxsPaintingTest, AllTabsHiddenDrawsNoTabs) {
    ConsoleWindow& w = record();
    w.tab_count = 2;
    w.tab_flags[0] = w.tab_flags[1] = 1;
    std::snprintf(w.tab_texts[0], 40, "Cues");
    open_grid(75);
    const QImage image = grab_window();
    EXPECT_EQ(rgb(image, 2 + 6, 22 + 42), role_rgb(SchemeRole::background));
}

TEST_F(BoxsPaintingTest, ColumnHeadingsStandInTheirGradientStrip) {
    ConsoleWindow& w = record();
    w.flags |= window_flag_column_headings;
    std::snprintf(w.column_titles[0], 40, "Name");
    std::snprintf(w.column_titles[1], 40, "Level");
    for (int k = 0; k < item_total; ++k) test_items[k].cell_flags = cell_drawn;
    open_grid(40);
    const QImage image = grab_window();
    const int strip_top = 22 + 40 - 20;
    // The strip runs from the light face at its top left to a darker shade at its bottom right.
    const QColor top_left = image.pixelColor(2 + 1, strip_top + 1);
    const QColor bottom_right = image.pixelColor(2 + w.client_width - 2, 22 + 40 - 3);
    EXPECT_GT(top_left.lightness(), bottom_right.lightness());
    // Each heading's text lies within its own column.
    EXPECT_GT(count_near(image, QRect(2, strip_top + 2, w.column_widths[0], 18), 0x000000), 5);
    EXPECT_GT(count_near(image, QRect(2 + w.column_widths[0], strip_top + 2, w.column_widths[1], 18), 0x000000), 5);
    // Above the strip the header is the background.
    EXPECT_EQ(rgb(image, 2 + 5, strip_top - 5), role_rgb(SchemeRole::background));
}

TEST_F(BoxsPaintingTest, CellsOfEachKindAreDrawnAtTheirPixels) {
    // 0: text on colour code 2; 1: custom blue; 2: custom red level at half; 3: drawn fader;
    // 4: ruler of length 30; 5: empty item slot.
    test_items[0].cell_flags = cell_drawn;
    test_items[0].colour = 2;
    std::snprintf(test_items[0].text2, 40, "GO");
    test_items[1].cell_flags = cell_drawn;
    test_items[1].colour = int32_t(0x80FF0000u);
    std::snprintf(test_items[1].text2, 40, "MMMM");
    test_items[2].cell_flags = cell_drawn;
    test_items[2].colour = int32_t(0xE00000FFu);
    test_items[3].cell_flags = cell_drawn | cell_fader;
    test_items[3].value = 128;
    test_items[4].cell_flags = cell_drawn;
    test_items[4].paint_flags = cell_timeline_bar;
    {
        auto* bytes = reinterpret_cast<uint8_t*>(&test_items[4]);
        bytes[58] = 0x10;  // ruler
        bytes[60] = 0;
        bytes[61] = 30;
    }
    open_grid();
    const QImage image = grab_window();

    const QRect text = cell_rect(0);
    EXPECT_EQ(rgb(image, text.left() + 4, text.bottom() - 4), role_rgb(SchemeRole::light_face));
    EXPECT_GT(count_near(image, text.adjusted(4, 4, -4, -4), role_rgb(SchemeRole::text)), 5);

    const QRect custom = cell_rect(1);
    EXPECT_EQ(rgb(image, custom.left() + 4, custom.bottom() - 4), 0x0000FFu);
    EXPECT_GT(count_near(image, custom.adjusted(4, 4, -4, -4), 0xFFFF00), 5);  // the contrast text

    const QRect level = cell_rect(2);
    EXPECT_EQ(rgb(image, level.left() + 5, level.bottom() - 5), 0xFF0000u);
    EXPECT_EQ(rgb(image, level.left() + 5, level.top() + 5), role_rgb(SchemeRole::cell_face));

    const QRect fader = cell_rect(3);
    const int h = fader.height();
    const int knob = h - (h - 44) * 128 / 256 - 24;
    const int centre = fader.left() + fader.width() / 2;
    EXPECT_EQ(rgb(image, centre + 15, fader.top() + knob + 1), role_rgb(SchemeRole::cell_text));
    EXPECT_EQ(rgb(image, centre, fader.top() + 30), role_rgb(SchemeRole::cell_text));  // the track
    EXPECT_NE(rgb(image, centre + 15, fader.top() + knob + 8), role_rgb(SchemeRole::cell_text));

    const QRect ruler = cell_rect(4);
    const int first_tick = ruler.left(), second_tick = ruler.left() + 3 * ruler.width() / 30;
    EXPECT_EQ(rgb(image, first_tick, ruler.top() + h - 8), 0xFF0000u);   // the first tick is taller
    EXPECT_EQ(rgb(image, second_tick, ruler.top() + h - 4), 0xFF0000u);
    EXPECT_NE(rgb(image, second_tick, ruler.top() + h - 8), 0xFF0000u);
    EXPECT_EQ(rgb(image, ruler.left() + ruler.width() / 2 + 1, ruler.top() + h - 1), 0xFF0000u);  // base line

    const QRect empty = cell_rect(5);
    EXPECT_EQ(rgb(image, empty.center().x(), empty.center().y()), role_rgb(SchemeRole::background));
}

// A new title, and showing the window again, have the next redraw build the cells again; the same
// title in other letter case keeps them.
TEST_F(BoxsPaintingTest, ANewTitleOrShowingTheWindowBuildsTheCellsAgain) {
    open_grid();
    grab_window();
    ASSERT_EQ(record().rebuilt_count, record().item_count);
    set_window_title(test_window, "Grid");
    grab_window();
    ASSERT_EQ(record().rebuilt_count, record().item_count);
    set_window_title(test_window, "GRID");
    EXPECT_EQ(record().rebuilt_count, record().item_count) << "only the letter case differs";
    set_window_title(test_window, "Other grid");
    EXPECT_EQ(record().rebuilt_count, 0xffffffffu);
    grab_window();
    set_window_visible(test_window, 0x100);
    set_window_visible(test_window, 1);
    EXPECT_EQ(record().rebuilt_count, 0xffffffffu) << "shown again";
}

TEST_F(BoxsPaintingTest, ScrollBarShowsTrackCentreLineAndThumb) {
    ConsoleWindow& w = record();
    w.scroll_bar_width = 10;
    for (int k = 0; k < item_total; ++k) test_items[k].cell_flags = cell_drawn;
    open_grid();
    w.drawn_first = 0;
    w.drawn_end = 3;
    w.drawn_count = 12;
    const QImage image = grab_window();
    const int left = 2 + w.client_width;
    const uint32_t track = w.client_height - 21;
    const int thumb_bottom = int(track * 3 / 12 + 19);
    EXPECT_EQ(rgb(image, left + 5, 22 + thumb_bottom / 2), 0x0000FFu);         // thumb
    EXPECT_EQ(rgb(image, left + 5, 22 + w.client_height - 5), 0x0000FFu);      // centre line below it
    EXPECT_EQ(rgb(image, left + 2, 22 + w.client_height - 5), role_rgb(SchemeRole::background));
}

TEST_F(BoxsPaintingTest, RedrawWithoutChangeRequestsNoRepaint) {
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        std::snprintf(test_items[k].text2, 40, "Item %d", k);
    }
    host->watch(box);
    open_grid();
    box->repaint();
    QApplication::processEvents();
    host->clear_paints();
    redraw_window(test_window, false);
    QApplication::processEvents();
    EXPECT_TRUE(host->paints.isEmpty());
}

TEST_F(BoxsPaintingTest, OneChangedCellRepaintsOneRectangleWithTheNewText) {
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        test_items[k].colour = 2;
    }
    host->watch(box);
    open_grid();
    box->repaint();
    QApplication::processEvents();
    host->clear_paints();
    test_items[5].colour = 1;
    redraw_window(test_window, false);
    QApplication::processEvents();
    ASSERT_EQ(host->paints.size(), 1);
    EXPECT_EQ(host->paints[0].rectCount(), 1);
    EXPECT_EQ(host->paints[0].boundingRect(), cell_rect(5));
    // The refilled cell carries its new face.
    const QImage image = grab_window();
    const QRect changed = cell_rect(5);
    EXPECT_EQ(rgb(image, changed.left() + 4, changed.bottom() - 4), role_rgb(SchemeRole::alert_face));
    const QRect other = cell_rect(6);
    EXPECT_EQ(rgb(image, other.left() + 4, other.bottom() - 4), role_rgb(SchemeRole::light_face));
}

TEST_F(BoxsPaintingTest, PartialPaintDrawsOnlyTheDirtyCells) {
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        test_items[k].colour = 2;
    }
    open_grid();
    box->repaint();
    ConsoleWindow& w = record();
    w.cells[5].paint_flags |= cell_repaint;
    w.state |= window_redrawn;
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(QColor(0xFF00FF));
    const QRect client(2, 22 + w.title_height, w.client_width, w.client_height - w.title_height);
    box->render(&image, client.topLeft(), QRegion(client), QWidget::RenderFlags());
    const QRect dirty = cell_rect(5), clean = cell_rect(6);
    EXPECT_EQ(rgb(image, dirty.left() + 4, dirty.bottom() - 4), role_rgb(SchemeRole::light_face));
    EXPECT_EQ(rgb(image, clean.left() + 4, clean.bottom() - 4), 0xFF00FFu);
    EXPECT_EQ(w.cells[5].paint_flags & cell_repaint, 0);
}

TEST_F(BoxsPaintingTest, EveryGrabDrawsTheWholeWindowAgain) {
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        test_items[k].colour = 2;
    }
    open_grid();
    grab_window();
    // Nothing is dirty now; a second grab still gets the frame, the background and every cell.
    const QImage image = grab_window();
    const QColor caption = image.pixelColor(box->width() / 2, 11);
    EXPECT_GT(caption.blue(), caption.red() + 60);
    EXPECT_EQ(rgb(image, 2 + 5, 22 + 5), role_rgb(SchemeRole::background));
    const QRect last = cell_rect(item_total - 1);
    EXPECT_EQ(rgb(image, last.left() + 4, last.bottom() - 4), role_rgb(SchemeRole::light_face));
}

TEST_F(BoxsPaintingTest, TabsShareTheWidthUpToAHundredPixels) {
    ConsoleWindow& w = record();
    for (int k = 0; k < 7; ++k) std::snprintf(w.tab_texts[k], 40, "T%d", k);
    w.tab_count = 1;
    open_grid(75);
    struct Case {
        int tabs;
        int width;
    };
    for (const Case& c : {Case{7, 57}, Case{4, 100}}) {
        w.tab_count = uint16_t(c.tabs);
        w.client_width = 400;
        const QImage image = grab_window();
        // The last tab's lamp stands at its own place on the first line.
        const int last = 2 + (c.tabs - 1) * c.width;
        EXPECT_EQ(rgb(image, last + (c.width / 3) * 2, 22 + 45), 0x000000u) << c.tabs;
        EXPECT_EQ(rgb(image, last + (c.width / 3) * 2 + 4, 22 + 48), role_rgb(SchemeRole::background)) << c.tabs;
        // Nothing stands on a second line.
        EXPECT_EQ(rgb(image, 2 + 6, 22 + 60), role_rgb(SchemeRole::background)) << c.tabs;
    }
}

TEST_F(BoxsPaintingTest, JoinedCellsArePaintedAsTheFirstOverTheirWidth) {
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        test_items[k].colour = 1;
    }
    test_items[0].colour = 2;
    test_items[0].paint_flags = cell_joined;
    test_items[1].paint_flags = cell_joined;
    open_grid();
    const QImage image = grab_window();
    const QRect third = cell_rect(2), fourth = cell_rect(3);
    EXPECT_EQ(rgb(image, third.center().x(), third.bottom() - 4), role_rgb(SchemeRole::light_face));
    EXPECT_EQ(rgb(image, fourth.center().x(), fourth.bottom() - 4), role_rgb(SchemeRole::alert_face));
}

TEST_F(BoxsPaintingTest, AWindowNotShownPaintsNothingAndLosesItsDirtyMarks) {
    test_items[0].cell_flags = cell_drawn;
    open_grid();
    ConsoleWindow& w = record();
    w.state &= ~window_shown;
    w.flags |= window_flag_title | window_flag_refill;
    w.repaint_all = 1;
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(QColor(0xFF00FF));
    box->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(w.flags & (window_flag_title | window_flag_refill), 0);
    EXPECT_EQ(rgb(image, box->width() / 2, 11), 0xFF00FFu);
    EXPECT_EQ(w.repaint_all, 1);
}

TEST_F(BoxsPaintingTest, IconCellShowsItsIconCentredAtTheTop) {
    constexpr uint32_t icon_id = 0x2A000001;
    cache_plain_icon(icon_id, Qt::red);
    test_items[0].cell_flags = cell_drawn | cell_picture;
    test_items[0].media = icon_id;
    test_items[1].cell_flags = cell_drawn | cell_picture;
    test_items[1].media = 0x2A000002;  // not in the cache: no icon
    open_grid();
    const QImage image = grab_window();
    const QRect cell = cell_rect(0);
    EXPECT_EQ(rgb(image, cell.center().x(), cell.top() + 16), 0xFF0000u);
    EXPECT_NE(rgb(image, cell.center().x(), cell.top() + 40), 0xFF0000u);  // 32 pixels high
    const QRect unknown = cell_rect(1);
    EXPECT_NE(rgb(image, unknown.center().x(), unknown.top() + 16), 0xFF0000u);
    clear_icon_cache();
    reset_setup_values();
}

TEST_F(BoxsPaintingTest, PanelModeEightPaintsNoWindow) {
    test_items[0].cell_flags = cell_drawn;
    open_grid();
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 8; });
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(QColor(0xFF00FF));
    box->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
    EXPECT_EQ(rgb(image, box->width() / 2, 11), 0xFF00FFu);
    EXPECT_EQ(rgb(image, cell_rect(0).center().x(), cell_rect(0).center().y()), 0xFF00FFu);
}

TEST_F(BoxsPaintingTest, FrozenColumnsStayAndASeparatorMarksTheScrolledOnes) {
    ConsoleWindow& w = record();
    w.flags |= window_flag_column_headings;
    for (int k = 0; k < item_total; ++k) {
        test_items[k].cell_flags = cell_drawn;
        test_items[k].colour = k % 4 == 3 ? 1 : 2;  // the fourth column red, the others white
    }
    open_grid(40);
    w.frozen_columns = 2;
    w.first_column = 1;
    w.visible_columns = 3;
    const QImage image = grab_window();
    const int x2 = 2 + w.column_widths[0] + w.column_widths[1];
    // The third place shows column 3 (frozen 0 and 1, then first_column + 2).
    EXPECT_EQ(rgb(image, x2 + 10, 22 + 40 + w.row_height - 6), role_rgb(SchemeRole::alert_face));
    // The separator line before the third heading, in the text colour.
    EXPECT_EQ(rgb(image, x2, 22 + 40 - 10), role_rgb(SchemeRole::text));
    EXPECT_NE(rgb(image, x2 - 1, 22 + 40 - 10), role_rgb(SchemeRole::text));
}

}  // namespace

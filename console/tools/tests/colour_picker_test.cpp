// The colour picker window over real RGB heads: the bridge's channel bytes, the wheel's red
// point on three selected heads, the gel grid's labels, and the painted window.
#include "core/heads/gel_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QAction>
#include <QSignalSpy>
#include <QApplication>
#include <algorithm>
#include <string>
#include <QTest>

#include "console/tools/colour_dialog.h"
#include "core/input/key_codes.h"
#include "console/tools/colour_programmer.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/window_colour_roles.h"
#include "console/tools/colour_palette_list.h"
#include "core/show/channel_slots.h"
#include <QToolBar>
#include <QWheelEvent>

namespace {

TEST(ColourChannelByte, ALoneCoarseChannelRoundsAPairKeepsBothBytes) {
    EXPECT_EQ(colour_channel_byte(0x12C0, false, false), 0x13);
    EXPECT_EQ(colour_channel_byte(0x1240, false, false), 0x12);
    EXPECT_EQ(colour_channel_byte(0xFFC0, false, false), 0xFF);
    EXPECT_EQ(colour_channel_byte(0x12C0, false, true), 0x12);
    EXPECT_EQ(colour_channel_byte(0x12C0, true, false), 0xC0);
}

class ColourPicker : public WindowHarness {
protected:
    static constexpr uint32_t rgb_start = 1, hs_start = 10;
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(allocate_programmer());
        Personality* rgb = make_type("RGB", {16, 17, 18}, person_rgb_mixing);
        for (uint32_t h = 0; h < 3; ++h) patch(rgb_start + 3 * h, h + 1, rgb);
        Personality* hsat = make_type("HS", {16, 17, 18}, person_hsi_mixing);
        patch(hs_start, 4, hsat);
    }
    void TearDown() override {
        if (ColourDialog* w = colour_picker_window()) delete w;
        delete colour_programmer;
        colour_programmer = nullptr;
        EngineQueue::take_commands();
        free_programmer();
        WindowHarness::TearDown();
    }
    struct EngineQueue : ProgrammerTest {
        using ProgrammerTest::take_commands;
        void TestBody() override {}
    };
    ColourDialog* open() {
        QWidget* main = nullptr;
        open_colour_picker(main);
        ColourDialog* w = colour_picker_window();
        EXPECT_NE(w, nullptr);
        return w;
    }
    static uint8_t byte(uint32_t ch) { return at(ch).value; }
};

TEST_F(ColourPicker, ClickingTheWheelsRedPointPutsFullRedOnEverySelectedRgbHead) {
    for (uint32_t h = 0; h < 3; ++h) select_head(rgb_start + 3 * h);
    ColourDialog* w = open();
    ASSERT_EQ(w->colourState()->colourCount(), 3u) << "one colour per head";
    ColourWheel* wheel = w->colourWheel();
    const QRect r = wheel->pictureRect();
    // Hue 0 at full saturation sits on the right edge of the circle, 5 pixels in.
    const QPoint red_point = r.topLeft() + QPoint(r.width() - 5, r.height() / 2);
    QTest::mouseClick(wheel->viewport(), Qt::LeftButton, Qt::NoModifier, red_point);
    for (uint32_t h = 0; h < 3; ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(byte(rgb_start + 3 * h), 0xFF);
        EXPECT_EQ(byte(rgb_start + 3 * h + 1), 0x00);
        EXPECT_EQ(byte(rgb_start + 3 * h + 2), 0x00);
        EXPECT_TRUE(at(rgb_start + 3 * h).selection_flags & SEL_IN_PROGRAMMER);
    }
}

TEST_F(ColourPicker, ADragWithTheConsolesShiftHeldMovesTheColourASixthAsFarAsThePointer) {
    select_head(rgb_start);
    ColourDialog* w = open();
    ColourWheel* wheel = w->colourWheel();
    const QRect r = wheel->pictureRect();
    // From the white centre out to the red edge, 5 pixels in.
    const QPoint centre = r.topLeft() + QPoint(r.width() / 2, r.height() / 2);
    const QPoint red_edge = r.topLeft() + QPoint(r.width() - 5, r.height() / 2);
    auto drag = [&](bool shift) {
        set_key_down(key_shift, shift ? 1 : 0);
        QTest::mousePress(wheel->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QMouseEvent move(QEvent::MouseMove, red_edge, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wheel->viewport(), &move);
        QTest::mouseRelease(wheel->viewport(), Qt::LeftButton, Qt::NoModifier, red_edge);
        set_key_down(key_shift, 0);
        return w->colourState()->selectedColour();
    };
    const Colour plain = drag(false);
    EXPECT_GT(plain.saturationF(), 0.9) << "a plain drag follows the pointer to the edge";
    const Colour fine = drag(true);
    EXPECT_NEAR(fine.saturationF(), plain.saturationF() / 6, 0.03) << "a sixth of the way out";
    EXPECT_TRUE(fine.hueF() < 0.02 || fine.hueF() > 0.98) << "towards red: " << fine.hueF();
    EXPECT_EQ(byte(rgb_start), 0xFF);
    EXPECT_GT(byte(rgb_start + 1), 0xC0) << "a pale red";
}

TEST_F(ColourPicker, AGelPutsItsColourOnTheHeadsAndTypedNumbersNarrowTheList) {
    reset_gel_table();
    define_gel(1026, "Bright Pink", 0xFF0080);
    define_gel(1106, "Primary Red", 0xFF0000);
    define_gel(1130, "Clear", 0xFFFFFF);
    index_gel_names();
    select_head(rgb_start);
    ColourDialog* w = open();
    w->gelListModel()->buildAll();
    w->showPage(1);
    ColourGelList& gels = *w->gelListModel();
    ASSERT_EQ(gels.count(), 2u) << "white is never listed";
    EXPECT_EQ(gels.name(0), "L026");
    w->nameEntry("106");
    ASSERT_EQ(gels.count(), 1u);
    EXPECT_EQ(gels.name(0), "L106");
    w->nameEntry("");
    EXPECT_EQ(gels.count(), 2u);
    w->gelClicked(0);
    EXPECT_EQ(byte(rgb_start), 0xFF);
    EXPECT_EQ(byte(rgb_start + 1), 0x00);
    EXPECT_EQ(byte(rgb_start + 2), 0x80);
    reset_gel_table();
}

// The similar-colour filter is built before a number is typed: its cells past the first keep
// their own gels.
TEST_F(ColourPicker, ATypedNumberLeavesTheFilteredCellsPastTheFirstTheirGels) {
    reset_gel_table();
    define_gel(1001, "Red", 0xFF0000);
    define_gel(1002, "Orange Red", 0xFF2000);   // about 7.5 degrees: kept beside red
    define_gel(1003, "Blue", 0x0000FF);
    index_gel_names();
    select_head(rgb_start);
    ColourDialog* w = open();
    w->gelListModel()->buildAll();
    w->showPage(1);
    QAction* filter = nullptr;
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == "Filter similar") filter = a;
    ASSERT_NE(filter, nullptr);
    filter->setChecked(true);
    w->gelClicked(0);   // red: the filter now keeps red and orange red
    ASSERT_EQ(byte(rgb_start), 0xFF);
    ASSERT_EQ(byte(rgb_start + 1), 0x00);
    w->nameEntry("1");
    EXPECT_EQ(w->gelListModel()->name(1), "L002");
    EXPECT_FALSE(w->gelListModel()->colour(1).isNull);
    w->gelClicked(1);
    EXPECT_EQ(byte(rgb_start), 0xFF);
    EXPECT_NEAR(byte(rgb_start + 1), 0x20, 2) << "the second filtered cell applies orange red";
    EXPECT_EQ(byte(rgb_start + 2), 0x00);
    reset_gel_table();
}

TEST_F(ColourPicker, AHueAndSaturationHeadLoadsAndSavesItsTwoChannelsOnly) {
    select_head(hs_start);
    set_channel_programmer_value(hs_start, 128, nullptr);
    set_channel_programmer_value(hs_start + 1, 255, nullptr);
    set_channel_programmer_value(hs_start + 2, 77, nullptr);
    ColourDialog* w = open();
    const Colour c = w->colourState()->colourAt(0);
    EXPECT_EQ(c.hue, 18000);
    EXPECT_EQ(c.saturation, 65280);
    EXPECT_EQ(c.intensity, 65535);
    w->colourState()->adjust(Colour(uint16_t(0), uint16_t(65535), uint16_t(0)));
    EXPECT_EQ(byte(hs_start), 0x55) << "hue 120 degrees on the 16-bit scale, rounded";
    EXPECT_EQ(byte(hs_start + 1), 0xFF);
    EXPECT_EQ(byte(hs_start + 2), 77) << "the third channel is never written";
}

TEST_F(ColourPicker, TheWindowShowsTheWheelThePreviewAndTheFaders) {
    for (uint32_t h = 0; h < 3; ++h) select_head(rgb_start + 3 * h);
    ColourDialog* w = open();
    w->colourState()->adjust(Colour(uint16_t(65535), uint16_t(0), uint16_t(0)));
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    auto pixel = [&](QWidget* child, QPoint p) { return QColor(img.pixel(child->mapTo(w, p))); };
    ColourWheel* wheel = w->colourWheel();
    const QRect r = wheel->pictureRect();
    const QColor centre = pixel(wheel->viewport(), r.center());
    EXPECT_GT(centre.red(), 230) << "the centre of the wheel is white";
    EXPECT_GT(centre.blue(), 230);
    const QColor right = pixel(wheel->viewport(), r.topLeft() + QPoint(r.width() * 88 / 100, r.height() / 2));
    EXPECT_GT(right.red(), 200) << "hue 0 to the right";
    EXPECT_LT(right.green(), 60);
    const QColor up = pixel(wheel->viewport(), r.topLeft() + QPoint(r.width() / 2 - 40, 20));
    EXPECT_GT(up.green(), 150) << "green a third of the way round, counter-clockwise";
    ColourPreview* preview = w->findChild<ColourPreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(pixel(preview, preview->rect().center()), QColor(255, 0, 0)) << "the preview shows the edited red";
    const QList<ColourFader*> faders = w->findChildren<ColourFader*>();
    ASSERT_EQ(faders.size(), 9);
    ColourFader* red_fader = faders[0];
    // The red fader's track runs from red at the top to black at the bottom.
    const QColor top = pixel(red_fader, QPoint(red_fader->width() / 2, ColourFader::margin + 20));
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.green(), 40);
    // Round its track and label the fader lets its group's background show: it paints no ground
    // of its own.
    const QPoint beside = red_fader->mapTo(w, QPoint(0, 0)) + QPoint(-2, ColourFader::margin + 20);
    EXPECT_EQ(pixel(red_fader, QPoint(2, ColourFader::margin + 20)), QColor(img.pixel(beside)));
}

}  // namespace

namespace {

class ColourPickerPalettes : public ColourPicker {};

TEST_F(ColourPickerPalettes, APaletteShowsTheColourItGivesTheHeadsAndAppliesIt) {
    Palette* p = new_palette(3);
    p->id = uint16_t((3 << 12) | 7);
    for (uint32_t k = 0; k < 3; ++k) p->entries[k] = PaletteEntry{rgb_start + k, uint8_t(k == 1 ? 255 : 0), 0, 0};
    update_palette_attribute_mask(p);
    palette_tables[2][6] = p;
    select_head(rgb_start + 3);
    ColourDialog* w = open();
    w->showPage(2);
    ColourPaletteList palettes;
    EXPECT_EQ(palettes.name(6), "C7") << "an unnamed palette";
    std::snprintf(p->name, sizeof p->name, "%s", "Gr\xc3\xbcn");
    EXPECT_EQ(palettes.name(6), QString::fromUtf8("Gr\xc3\xbcn")) << "its name as the palette windows show it";
    p->name[0] = 0;
    EXPECT_TRUE(palettes.colour(5).isNull);
    const Colour green = palettes.colour(6);
    ASSERT_FALSE(green.isNull) << "taken from the palette's own head when the selection has none of its channels";
    EXPECT_EQ(green.hue, 12000);
    w->customClicked(6);
    EXPECT_EQ(byte(rgb_start + 3), 0x00);
    EXPECT_EQ(byte(rgb_start + 4), 0xFF);
    EXPECT_EQ(byte(rgb_start + 5), 0x00);
    palette_tables[2][6] = nullptr;
    free_palette(p);
}

TEST_F(ColourPickerPalettes, TheConsolesArrowAndEnterKeysMoveAndApplyTheGelHighlight) {
    reset_gel_table();
    define_gel(1026, "Pink", 0xFF0080);
    define_gel(1106, "Red", 0xFF0000);
    index_gel_names();
    select_head(rgb_start);
    ColourDialog* w = open();
    w->gelListModel()->buildAll();
    w->showPage(1);
    w->resize(950, 500);
    w->gelsPage()->repaint();
    w->windowMessage(message_command, command_key, window_key_press | 19);   // Right
    w->windowMessage(message_command, command_key, window_key_press | 13);   // Enter
    EXPECT_EQ(byte(rgb_start), 0xFF);
    EXPECT_EQ(byte(rgb_start + 2), 0x00) << "the second gel, red, not the first";
    reset_gel_table();
}

}  // namespace

namespace {

class ColourPickerControls : public ColourPicker {};

TEST_F(ColourPickerControls, FanTypeMultiAndToggleFadersStepThroughTheirValues) {
    for (uint32_t h = 0; h < 3; ++h) select_head(rgb_start + 3 * h);
    ColourDialog* w = open();
    // A click on the context toolbar's button, then the event loop's turn before the next click
    // (the buttons the toolbar drops are deleted there).
    auto press = [w](const char* name) {
        QWidget* button = w->contextBar()->widgetForAction(w->action(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    w->action("Fan")->trigger();
    EXPECT_EQ(w->colourState()->currentMode(), ColourState::FanSymmetric) << "a new fan starts symmetric";
    press("Type");
    EXPECT_EQ(w->colourState()->currentMode(), ColourState::FanLinear);
    press("Type");
    EXPECT_EQ(w->colourState()->currentMode(), ColourState::FanSymmetric);
    w->colourState()->setMultiMode(3);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        press("Multi");
        seen.push_back(w->colourState()->multiMode());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3})) << "Both, then Head, Element and Both again";
    EXPECT_TRUE(w->action("Multi")->text().endsWith("Both"));
    w->action("Fan")->trigger();
    EXPECT_EQ(w->colourState()->currentMode(), ColourState::Single);

    // Without a main window wide enough for all three groups the cyan-magenta-yellow one is hidden.
    w->show();
    auto shown = [&] {
        std::string types;
        for (ColourFader* f : w->findChildren<ColourFader*>())
            if (f->isVisible()) types += char('0' + f->faderType());
        std::sort(types.begin(), types.end());
        return types;
    };
    EXPECT_EQ(shown(), "012345");
    w->toggleFaders();
    EXPECT_EQ(shown(), "012678") << "cyan, magenta and yellow in place of red, green and blue";
    w->toggleFaders();
    EXPECT_EQ(shown(), "012345678") << "both";
    w->toggleFaders();
    EXPECT_EQ(shown(), "012345") << "back to red, green and blue";
}

}  // namespace

namespace {

TEST(ColourWheelDots, AFanWhoseMiddleHardlyDiffersShowsOnlyItsEnds) {
    widget_test_application();
    ColourState state;
    std::vector<Colour> colours;
    for (int i = 0; i < 10; ++i) {
        Colour c;
        c.setHsv(uint16_t(i < 9 ? 1000 + 40 * i : 20000), 65535, 65535);
        colours.push_back(c);
    }
    std::vector<uint> cells(10, 1);
    state.addColourBulk(&colours);
    state.addMulti(&cells);
    state.setMode(ColourState::FanLinear);
    ColourWheel wheel(&state, nullptr);
    EXPECT_EQ(wheel.dotIndexes(), (std::vector<unsigned>{0, 9}));
    colours[4].setHsv(10000, 65535, 65535);
    state.addColourBulk(&colours);
    EXPECT_EQ(wheel.dotIndexes(), (std::vector<unsigned>{0, 4, 9})) << "a middle point far from the rest";
}

}  // namespace

namespace {

std::vector<Colour> red_to_blue(int n) {
    std::vector<Colour> colours;
    for (int i = 0; i < n; ++i) colours.push_back(Colour(float(i) / float(n) * 0.66f, 1, 1));
    return colours;
}

TEST(ColourWheelDots, TheDotOfTheSelectedEndIsTheSelectedOne) {
    widget_test_application();
    ColourState state;
    std::vector<Colour> colours = red_to_blue(5);
    std::vector<uint> cells(5, 1);
    state.addColourBulk(&colours);
    state.addMulti(&cells);
    state.setMode(ColourState::FanLinear);
    ColourWheel wheel(&state, nullptr);
    const auto& dots = wheel.dots();
    ASSERT_EQ(dots.size(), 5u);
    ASSERT_TRUE(dots.front() && dots.back());
    state.setSelected(ColourState::End);
    EXPECT_TRUE(dots.back()->isSelected());
    EXPECT_FALSE(dots.front()->isSelected());
    state.setSelected(ColourState::Start);
    EXPECT_TRUE(dots.front()->isSelected());
    EXPECT_FALSE(dots.back()->isSelected());
    // Each dot sits centred on its colour's place in the picture.
    EXPECT_EQ(dots[2]->pos() + QPointF(5, 5), wheel.colourToPoint(state.pointColour(2)));
}

TEST(ColourWheelClicks, ARightClickSwapsWheelAndSquareAndTheSquaresCornerIsFullRed) {
    widget_test_application();
    ColourState state;
    state.addColour(Colour(uint16_t(0), uint16_t(0), uint16_t(65535)));
    ColourWheel wheel(&state, nullptr);
    wheel.resize(300, 200);
    wheel.show();
    QApplication::processEvents();
    QTest::mouseClick(wheel.viewport(), Qt::RightButton, Qt::NoModifier, wheel.viewport()->rect().center());
    EXPECT_EQ(wheel.wheelType(), ColourWheel::Square);
    EXPECT_EQ(state.colourAt(0).hue, 24000) << "a right click changes no colour";
    // The square fills the view: hue from left to right, saturation from the bottom up.
    const QImage img = wheel.viewport()->grab().toImage();
    const QRect r = wheel.pictureRect();
    EXPECT_GT(r.width(), r.height() + 50) << "the square is stretched to the view";
    const QColor near_top_left(img.pixel(wheel.mapFromScene(QPointF(12, 12))));
    EXPECT_GT(near_top_left.red(), 230);
    EXPECT_LT(near_top_left.blue(), 60);
    const QColor bottom_middle(img.pixel(wheel.mapFromScene(QPointF(128, 248))));
    EXPECT_GT(bottom_middle.green(), 230) << "no saturation at the bottom";
    EXPECT_GT(bottom_middle.blue(), 230);
    // A click on the field's corner, 5 pixels in, sets hue 0 at full saturation.
    QTest::mouseClick(wheel.viewport(), Qt::LeftButton, Qt::NoModifier, wheel.mapFromScene(QPointF(5, 5)));
    const Colour c = state.colourAt(0);
    EXPECT_TRUE(c.hue < 300 || c.hue > 35700) << c.hue;
    EXPECT_GT(c.saturation, 64000);
    EXPECT_EQ(c.intensity, 65535);
    QTest::mouseClick(wheel.viewport(), Qt::RightButton, Qt::NoModifier, wheel.viewport()->rect().center());
    EXPECT_EQ(wheel.wheelType(), ColourWheel::Wheel);
}

TEST(ColourFaderLabel, ClicksOnTheLabelStepTheRelativeOffsetThroughFullNoneAndBack) {
    widget_test_application();
    ColourState state;
    std::vector<Colour> colours = red_to_blue(3);
    state.addColourBulk(&colours);
    state.setMode(ColourState::Relative);
    ColourFader fader(&state, Colour::Intensity, nullptr);
    fader.resize(50, 220);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        fader.grab();   // paints, placing the handle and the label
        QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(25, 220 - ColourFader::margin - 10));
        seen.push_back(state.offset(Colour::Intensity));
    }
    // From the middle (no change) to the top, then the bottom, then the middle again.
    EXPECT_EQ(seen, (std::vector<float>{1, -1, 0}));
}

}  // namespace

namespace {

// While the pointer is over a fader, the hand shows over its handle and the arrow elsewhere, with
// no button held and without moving the value.
TEST(ColourFaderCursor, TheHandShowsOverTheHandleWhileThePointerPassesOver) {
    widget_test_application();
    ColourState state;
    std::vector<Colour> colours = red_to_blue(3);
    state.addColourBulk(&colours);
    state.setMode(ColourState::Relative);
    ColourFader fader(&state, Colour::Intensity, nullptr);
    fader.resize(50, 220);
    fader.grab();   // paints, placing the handle in the middle of the track
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&fader, &enter);   // the pointer comes in: its moves are tracked
    const int handle_y = ColourFader::margin + (220 - 3 * ColourFader::margin - ColourFader::labelHeight - 16) / 2 + 8;
    auto hover = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, fader.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&fader, &move);
        return fader.cursor().shape();
    };
    EXPECT_EQ(hover(QPoint(25, handle_y)), Qt::PointingHandCursor);
    EXPECT_EQ(hover(QPoint(25, ColourFader::margin + 2)), Qt::ArrowCursor);
    EXPECT_EQ(hover(QPoint(25, handle_y)), Qt::PointingHandCursor);
    EXPECT_EQ(state.offset(Colour::Intensity), 0.0f) << "passing over sets nothing";
}

// A press on the preview picks the end by whether its x reaches half the width: on an odd width
// the pixel just left of the half picks the start.
TEST(ColourPreviewPress, APressAtHalfTheWidthOrRightOfItPicksTheEnd) {
    widget_test_application();
    ColourState state;
    std::vector<Colour> colours = red_to_blue(4);
    state.addColourBulk(&colours);
    state.setMode(ColourState::FanLinear);
    ColourPreview preview(&state, nullptr);
    preview.resize(201, 10);
    QTest::mouseClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_EQ(state.selectedEnd(), ColourState::Start) << "100 is below 100.5";
    QTest::mouseClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(101, 5));
    EXPECT_EQ(state.selectedEnd(), ColourState::End);
    QTest::mouseClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_EQ(state.selectedEnd(), ColourState::Start);
}

class ColourPickerPages : public ColourPicker {};

TEST_F(ColourPickerPages, TheContextToolbarFollowsModeAndPage) {
    select_head(rgb_start);
    ColourDialog* w = open();
    auto texts = [&] {
        QStringList t;
        for (QAction* a : w->contextBar()->actions()) t << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return t;
    };
    EXPECT_EQ(texts(), (QStringList{"", "", "", "|", "Toggle faders"})) << "single mode on the faders page";
    w->showPage(1);
    EXPECT_EQ(texts(), (QStringList{"", "", "", "|", "Gel type:\nLee", "Filter similar"}));
    w->action("Relative")->trigger();
    EXPECT_EQ(texts(), (QStringList{"Reset", "", "", "|", "Gel type:\nLee", "Filter similar"}));
    w->showPage(2);
    EXPECT_EQ(texts(), (QStringList{"Reset", "", "", "|"})) << "the palettes page adds nothing";
    w->action("Gel type")->trigger();
    EXPECT_TRUE(w->action("Gel type")->text().endsWith("Rosco"));
}

TEST_F(ColourPickerPages, PaletteCellsShowTheirColourOrTheSchemeBackgroundAndTheWheelTheScheme) {
    Palette* p = new_palette(3);
    p->id = uint16_t((3 << 12) | 7);
    for (uint32_t k = 0; k < 3; ++k) p->entries[k] = PaletteEntry{rgb_start + k, uint8_t(k == 1 ? 255 : 0), 0, 0};
    update_palette_attribute_mask(p);
    palette_tables[2][6] = p;
    const int scheme = current_colour_scheme;
    set_colour_scheme(4);
    ColourDialog* w = open();
    w->colourSchemeChanged();
    w->showPage(2);
    QApplication::processEvents();
    w->grab();   // lays the window out
    ColourGels* page = w->palettesPage();
    const QImage img = page->grab().toImage();
    const int cell_h = 50, columns = std::max(1, page->width() / 80), b = page->width() / columns;
    // A point inside each cell's face, clear of its name.
    auto inside = [&](int i) { return QColor(img.pixel(b * (i % columns) + 10, (i / columns) * cell_h + 10)); };
    EXPECT_GT(inside(6).green(), 250) << "palette 7 gives green";
    EXPECT_LT(inside(6).red(), 5);
    EXPECT_EQ(inside(5), scheme_colour(SchemeRole::background)) << "no palette 6: the scheme's background";
    // Outside the wheel's circle the view shows the scheme's background: black in scheme 4, whose
    // window background is grey.
    ColourWheel* wheel = w->colourWheel();
    const QColor corner(wheel->viewport()->grab().toImage().pixel(wheel->mapFromScene(QPointF(3, 3))));
    EXPECT_EQ(corner.rgb() & 0xFFFFFF, 0x000000u);
    palette_tables[2][6] = nullptr;
    free_palette(p);
    set_colour_scheme(scheme);
}

// A cell without a colour is filled with the scheme's background, grey in the light schemes and
// black in the dark ones, and its name is drawn in white, as on every dark colour.
TEST_F(ColourPickerPages, ACellWithoutAColourShowsTheBackgroundAndAWhiteName) {
    const int scheme = current_colour_scheme;
    struct Case {
        int scheme;
        QRgb background;
    };
    for (const Case& c : {Case{1, 0xD4D0C8}, Case{4, 0x000000}}) {
        set_colour_scheme(c.scheme);
        ColourDialog* w = open();
        w->colourSchemeChanged();
        w->showPage(2);
        QApplication::processEvents();
        w->grab();
        ColourGels* page = w->palettesPage();
        const QImage img = page->grab().toImage();
        // Cell 1 (palette 2 is not recorded, and the cell is not the highlighted one): its face, and
        // its name "C2" at the centre, clear of the face's edges.
        const int columns = std::max(1, page->width() / 80), b = page->width() / columns;
        EXPECT_EQ(QColor(img.pixel(b + 10, 10)).rgb() & 0xFFFFFF, c.background) << c.scheme;
        // The name's pixels are lighter than the face in every channel: white ink, also on the grey.
        const QColor face(c.background);
        int lighter = 0, darker = 0;
        for (int y = 12; y < 38; ++y)
            for (int x = b + 12; x < 2 * b - 12; ++x) {
                const QColor at(img.pixel(x, y));
                lighter += at.red() > face.red() + 20 && at.green() > face.green() + 20 && at.blue() > face.blue() + 20;
                darker += at.red() < face.red() - 20 && at.green() < face.green() - 20 && at.blue() < face.blue() - 20;
            }
        EXPECT_GT(lighter, 4) << c.scheme << ": the name is drawn in white";
        EXPECT_EQ(darker, 0) << c.scheme;
    }
    set_colour_scheme(scheme);
}

// A palette whose only colour channels belong to a 24-bit colour head gives no colour when no head
// is selected, as it gives none to selected heads.
TEST_F(ColourPickerPages, APaletteOfA24BitHeadGivesNoColourWithNothingSelected) {
    Palette* p = new_palette(3);
    p->id = uint16_t((3 << 12) | 7);
    for (uint32_t k = 0; k < 3; ++k) p->entries[k] = PaletteEntry{rgb_start + k, uint8_t(k == 1 ? 255 : 0), 0, 0};
    update_palette_attribute_mask(p);
    palette_tables[2][6] = p;
    ColourPaletteList palettes;
    ASSERT_FALSE(palettes.colour(6).isNull) << "an ordinary RGB head gives green";
    for (uint32_t k = 0; k < 3; ++k) channel_slot_table[rgb_start + k].patch_flags |= patch_24bit;
    EXPECT_TRUE(palettes.colour(6).isNull);
    for (uint32_t k = 0; k < 3; ++k) channel_slot_table[rgb_start + k].patch_flags &= ~patch_24bit;
    palette_tables[2][6] = nullptr;
    free_palette(p);
}

}  // namespace

namespace {

class ColourPickerGelKeys : public ColourPicker {};

// A row down with the console's key and a wheel step of 120 back up: ENTER applies the first gel.
TEST_F(ColourPickerGelKeys, AWheelStepMovesTheHighlightUpARow) {
    reset_gel_table();
    define_gel(1001, "Red", 0xFF0000);
    for (int i = 2; i <= 12; ++i) define_gel(uint16_t(1000 + i), "Blue", 0x0000FF);
    index_gel_names();
    select_head(rgb_start);
    ColourDialog* w = open();
    w->gelListModel()->buildAll();
    w->showPage(1);
    w->grab();   // lays the grid out in columns
    ASSERT_LT(w->gelsPage()->width() / 80, 12) << "more than one row";
    w->windowMessage(message_command, command_key, window_key_press | 17);   // Down
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w->gelsPage(), &up);
    w->windowMessage(message_command, command_key, window_key_press | 13);   // Enter
    EXPECT_EQ(byte(rgb_start), 0xFF) << "the first gel, red";
    EXPECT_EQ(byte(rgb_start + 2), 0x00);
    reset_gel_table();
}

}  // namespace

namespace {

class ColourPickerFocus : public ColourPicker {};

// A click on the gel grid leaves the focus, and so the console's keys, on the picker; the focus
// leaving the picker, also for a widget inside it, gives the keys back to the console.
TEST_F(ColourPickerFocus, AClickOnTheGelGridKeepsTheFocusAndAnyFocusOutEndsTheKeys) {
    ColourDialog* w = open();
    QApplication::setActiveWindow(w);
    w->setFocus();
    w->showPage(1);
    ASSERT_EQ(QApplication::focusWidget(), w);
    QTest::mouseClick(w->gelsPage(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(QApplication::focusWidget(), w) << "the gel grid takes no focus";
    EXPECT_EQ(colour_picker_active, 1);
    QWidget* inside = new QWidget(w);
    inside->setFocusPolicy(Qt::StrongFocus);
    inside->show();
    inside->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), inside);
    EXPECT_EQ(colour_picker_active, 0);
    delete inside;
}

}  // namespace

// Multi steps Both, Head, Element; a value outside those stays, yet the views are told again.
TEST_F(ColourPickerPages, TheMultiActionStepsItsThreeValuesAndAnnouncesAnyOther) {
    select_head(rgb_start);
    ColourDialog* w = open();
    ColourState* state = w->colourState();
    QAction* multi = w->action("Multi");
    ASSERT_NE(multi, nullptr);
    state->setMultiMode(3);
    QSignalSpy changed(state, &ColourState::multiChanged), selection(state, &ColourState::colourSelectionChanged);
    w->toolbarClicked(multi);
    EXPECT_EQ(state->multiMode(), 1);
    w->toolbarClicked(multi);
    EXPECT_EQ(state->multiMode(), 2);
    w->toolbarClicked(multi);
    EXPECT_EQ(state->multiMode(), 3);
    state->setMultiMode(0);
    changed.clear();
    selection.clear();
    w->toolbarClicked(multi);
    EXPECT_EQ(state->multiMode(), 0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.at(0).at(0).toUInt(), 0u);
}

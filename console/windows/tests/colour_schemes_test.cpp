/*
 * Checks what setting a colour scheme does to state the whole process shares: the slot table, the
 * flat-style flag, the current scheme number and the application font. The scheme tests use a
 * fixture that creates the application first and restores that state afterwards. One of them
 * registers a box as a window widget to learn when a change is announced and which colours are in
 * place by then. The encoder order test stands apart from the fixture and resets its own table.
 */
#include "console/windows/colour_schemes.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

#include "console/windows/encoder_order.h"
#include "console/windows/qt_box.h"
#include "console/windows/window_widgets.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/input/subsystem_hooks.h"

namespace {

class ColourSchemes : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        saved_font_ = QGuiApplication::font();
    }
    void TearDown() override {
        // The order matters. A panel mode hook still in place would alter what scheme 1 sets, and
        // setting the scheme replaces the font, so the saved font goes back last.
        reset_subsystem_hooks();
        set_colour_scheme(1);
        QGuiApplication::setFont(saved_font_);
    }
    QFont saved_font_;
};

struct SchemeCase {
    int scheme;
    uint32_t slot0, slot5, slot7, slot13, slot14, slot15;
    uint16_t flat;
};

TEST_F(ColourSchemes, EachSchemeFillsItsSlots) {
    const SchemeCase cases[] = {
        {1, 0x183C90, 0xFFFFFF, 0xD4D0C8, 0x000000, 0x808080, 0x000000, 0},
        {2, 0x183C90, 0xFFFFFF, 0xD4D0C8, 0x000000, 0x808080, 0x000000, 0},
        {3, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0x606060, 0x606060, 1},
        {4, 0x000000, 0x606060, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1},
        {5, 0x183C90, 0xFFFFFF, 0xD4D0C8, 0x000000, 0x808080, 0x000000, 0},
        {0, 0x183C90, 0xFFFFFF, 0xD4D0C8, 0x000000, 0x808080, 0x000000, 0},  // 0 counts as 1
    };
    for (const SchemeCase& c : cases) {
        set_colour_scheme(4);  // start from the other family
        // Schemes 3 and 4 are entered from scheme 1 and the others from scheme 4, so a slot that
        // is not rewritten keeps a value of the other family and fails the check.
        if (c.scheme == 4 || c.scheme == 3) set_colour_scheme(1);
        set_colour_scheme(c.scheme);
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(scheme_colours[0], c.slot0);
        EXPECT_EQ(scheme_colours[5], c.slot5);
        EXPECT_EQ(scheme_colours[7], c.slot7);
        EXPECT_EQ(scheme_colours[13], c.slot13);
        EXPECT_EQ(scheme_colours[14], c.slot14);
        EXPECT_EQ(scheme_colours[15], c.slot15);
        EXPECT_EQ(scheme_colours[8], 0xFFFFFFu);
        EXPECT_EQ(scheme_flat_style, c.flat);
        EXPECT_EQ(current_colour_scheme, c.scheme == 0 ? 1 : c.scheme);
    }
}

TEST_F(ColourSchemes, SchemeThreeAfterOneDarkensTheFacesAndDrawsFlat) {
    set_colour_scheme(1);
    set_colour_scheme(3);
    EXPECT_EQ(scheme_colours[5], 0x000000u);
    EXPECT_EQ(scheme_colours[14], 0x606060u);
    EXPECT_EQ(scheme_colours[15], 0x606060u);
    EXPECT_EQ(scheme_flat_style, 1);
    EXPECT_EQ(scheme_slot_colour(scheme_button_face), QColor(Qt::black));
}

TEST_F(ColourSchemes, SchemeAboveFiveIsIgnored) {
    set_colour_scheme(4);
    // The refused number must leave the number, the slots and the flat style of scheme 4 as they
    // were, not fall back to scheme 1.
    set_colour_scheme(6);
    EXPECT_EQ(current_colour_scheme, 4);
    EXPECT_EQ(scheme_colours[5], 0x606060u);
    EXPECT_EQ(scheme_flat_style, 1);
}

int panel_mode_17(const HookArgs&) { return 17; }

TEST_F(ColourSchemes, HalvardLayoutHasABlackPanelAndItsOwnFont) {
    set_colour_scheme(1);
    EXPECT_EQ(QGuiApplication::font().pixelSize(), 11);
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17);
    // The hook takes effect when a scheme is set, so the same number is set again. This also shows
    // that repeating the current scheme is not skipped.
    set_colour_scheme(1);
    EXPECT_EQ(scheme_colours[0], 0x000000u);
    EXPECT_EQ(scheme_colours[7], 0xD4D0C8u);
    EXPECT_EQ(QGuiApplication::font().pixelSize(), 15);
    EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("Liberation Sans"));
}

class SchemeWatchingBox : public QtBox {
public:
    using QtBox::QtBox;
    void colourSchemeChanged() override {
        ++changes;
        // Reads the slot during the call, so a notice sent before the table is filled would record
        // the old colour.
        face_seen = scheme_colours[scheme_button_face];
    }
    int changes = 0;
    uint32_t face_seen = 0;
};

TEST_F(ColourSchemes, QtDrawnWindowsHearOfTheChangeWithTheNewColours) {
    auto box = std::make_unique<SchemeWatchingBox>(nullptr, 12);
    set_window_widget(12, box.get());
    set_colour_scheme(1);
    // Drops the notice from the line before, so the next count belongs to scheme 4 alone.
    box->changes = 0;
    set_colour_scheme(4);
    EXPECT_EQ(box->changes, 1);
    EXPECT_EQ(box->face_seen, 0x000000u);
    set_colour_scheme(7);  // ignored: nobody is told
    EXPECT_EQ(box->changes, 1);
    // Unregisters the box while it still exists. TearDown sets a scheme again after the box is
    // destroyed and would otherwise reach a dead widget.
    set_window_widget(12, nullptr);
}

TEST(EncoderOrder, WingControlsFollowTheStoredOrder) {
    reset_encoder_order();
    for (int z = 0; z < 8; ++z) EXPECT_EQ(renumber_wing_encoder(z), z);  // 7 - (7 - z)

    // The result is 7 - table[7 - z], so both the place and the value are mirrored. That is why
    // the default order gives each control its own number.
    set_encoder_order({3, 2, 1, 0, 7, 6, 5, 4});
    EXPECT_EQ(encoder_order_table[0], 3);
    EXPECT_EQ(renumber_wing_encoder(0), 3);  // entry 7 is 4: 7 - 4
    EXPECT_EQ(renumber_wing_encoder(7), 4);  // entry 0 is 3: 7 - 3
    set_encoder_order({0, 1, 2, 3, 4, 5, 6, 9});
    EXPECT_EQ(renumber_wing_encoder(0), 9);  // 8 and above pass through
    reset_encoder_order();
    EXPECT_EQ(encoder_order_table[7], 7);
}

}  // namespace

// The COLOUR window over the real palette tables, gel table and programmer: recording a palette
// from an item, gels on a CMY and an RGB head (the RGB head's bytes read back as ArtDmx on
// loopback), the colour modes, and its picture and cells in an offscreen grab.
#include "core/files/personality_records.h"
#include <gtest/gtest.h>
#include "core/engine/control_surface.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/heads/gel_table.h"
#include "core/input/command_keys.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/artnet_loopback.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/playback_engine_hooks.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/selection.h"
#include "console/windows/tests/window_harness.h"
#include "resources/console_resources.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QPainter>

#include "console/patch/colour_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/palette_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "console/windows/window_types.h"

namespace {

constexpr int cw = colour_window_id;
constexpr uint32_t cmy_head = 1, rgb_head = 10;   // intensity then cyan, magenta, yellow

class ColourWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        // With the engine, the programmer takes its engine slot once the engine is fresh.
        if (!with_engine_) {
            ASSERT_TRUE(allocate_programmer());
        }
        clear_palette_tables();
        palette_options = PaletteOptions{};
        reset_gel_table();
        register_window_type(cw, &colour_window_init);
        for (Personality* p : {make_type("Cmy", {0, 16, 17, 18}), make_type("Rgb", {0, 16, 17, 18}, person_rgb_mixing)}) {
            // Colour encoders 1-3 of PAGE 1 on cyan, magenta and yellow.
            for (uint8_t k = 0; k < 3; ++k) p->encoder_attribute[128 + k] = uint8_t(16 + k);
            patch(p->options & person_rgb_mixing ? rgb_head : cmy_head, p->options & person_rgb_mixing ? 2 : 1, p);
        }
        colour_window_state() = ColourWindowState{};
        kept_encoders_ = encoder_count;
        encoder_count = 8;
    }
    void TearDown() override {
        clear_palette_tables();
        reset_gel_table();
        free_programmer();
        encoder_count = kept_encoders_;
        WindowHarness::TearDown();
    }
    int32_t kept_encoders_ = 0;
    bool with_engine_ = false;
    static uint8_t programmer_value(uint32_t ch) { return channel_slot_table[ch].value; }
    static bool in_programmer(uint32_t ch) { return channel_slot_table[ch].selection_flags & prog_in_programmer; }
    void show_view(uint16_t view) {
        post_window_message(cw, message_command, command_layout_value, view);
        deliver();
        title(cw);
    }
};

TEST_F(ColourWindow, RecOnItemFourRecordsTheFifthColourPalette) {
    open_window(cw);
    EXPECT_EQ(title(cw), "COLOUR (No heads selected)");
    select_head(rgb_head);
    set_channel_programmer_value(rgb_head + 1, 200, nullptr);
    apply_mode(cw, mode_record, 4);
    // Item 4 is table slot 4: the programmer numbers it 5 and the window labels it C5.
    const Palette* p = palette_tables[2][4];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id & 0x7fff, palette_id(3, 5));
    EXPECT_EQ(palette_item_id(*palette_kind_of_window(cw), 4), 0x3005);
    ASSERT_EQ(p->entry_count, 1u);
    EXPECT_EQ(p->entries[0].channel, rgb_head + 1);
    EXPECT_EQ(p->entries[0].level, 200);
    EXPECT_EQ(cell(cw, 0, 4), "C5|---|C") << "named by the empty command line";
    EXPECT_EQ(cell(cw, 0, 3), "C4") << "an empty slot shows its label only";
    EXPECT_EQ(message(), "Recorded Palette entry COL 5");
    // VIEW PALETTE on the cursor's item shows it in the PALETTE VIEW under the id without bit 15.
    press_button(cw, 205);
    EXPECT_EQ(palette_view_state().palette_id, 0x3005);
}

TEST_F(ColourWindow, PaletteCellStatesFollowTheSelectionAndTheCurrentHead) {
    open_window(cw);
    select_head(rgb_head);
    set_channel_programmer_value(rgb_head + 1, 200, nullptr);
    apply_mode(cw, mode_record, 0);
    // Selecting it makes the head refer to it: on.
    apply_mode(cw, 0, 0);
    EXPECT_EQ(channel_slot_table[rgb_head + 1].programmer_half, palette_reference(palette_id(3, 1)));
    EXPECT_EQ(cell_state(cw, 0, 0), 1);
    EXPECT_EQ(message(), "Set COL 1");
    // A value for a selected head, but no reference from the current head: off.
    set_channel_programmer_value(rgb_head + 1, 10, nullptr);
    channel_slot_table[rgb_head + 1].programmer_half = 0;
    EXPECT_EQ(cell_state(cw, 0, 0), 2);
    deselect_all_heads();
    EXPECT_EQ(cell_state(cw, 0, 0), 0) << "without a current head";
}

TEST_F(ColourWindow, OperationsOnPalettesRefuseOutsideThePaletteView) {
    define_gel(3, "Red", 0xff0000);
    open_window(cw);
    select_head(rgb_head);
    set_channel_programmer_value(rgb_head + 1, 50, nullptr);
    apply_mode(cw, mode_record, 0);
    ASSERT_NE(palette_tables[2][0], nullptr);
    show_view(colour_view_std);
    EXPECT_EQ(palette_copy_item(cw, 1, 0), 0);
    EXPECT_EQ(palette_move_item(cw, 1, 0), 0);
    EXPECT_EQ(palette_record_item(cw, 1), 0);
    EXPECT_EQ(palette_remove_item(cw, 0), 0);
    EXPECT_EQ(palette_tables[2][1], nullptr);
    EXPECT_NE(palette_tables[2][0], nullptr);
    show_view(colour_view_palettes);
    EXPECT_EQ(palette_copy_item(cw, 1, 0), 1);
    EXPECT_NE(palette_tables[2][1], nullptr);
}

TEST_F(ColourWindow, AGelOnACmyHeadSetsTheFiltersToTheComplementOfItsColour) {
    define_gel(2, "Pink", 0xff8040);
    define_gel(7, "Teal", 0x2090a0);
    open_window(cw);
    select_head(cmy_head);
    show_view(colour_view_std);
    EXPECT_EQ(title(cw), "COLOUR MIXS STD (Cmy 1)");
    ASSERT_EQ(console_window(cw)->item_count, 2u);
    EXPECT_EQ(cell(cw, 0, 1), "1|Teal");
    apply_mode(cw, 0, 1);
    EXPECT_EQ(programmer_value(cmy_head + 1), 255 - 0x20);
    EXPECT_EQ(programmer_value(cmy_head + 2), 255 - 0x90);
    EXPECT_EQ(programmer_value(cmy_head + 3), 255 - 0xa0);
    EXPECT_EQ(message(), "Set COL 7");
}

TEST_F(ColourWindow, MakerGelsAreLabelledByTheirNumberAndNamedAfterTheirCode) {
    define_gel(1106, "106 Primary Red", 0xff0000);
    define_gel(1200, "NOBLANKHERE_Blue", 0x0000ff);
    define_gel(4012, "12 Deep", 0x00ff00);
    open_window(cw);
    select_head(cmy_head);
    show_view(colour_view_lee);
    EXPECT_EQ(cell(cw, 0, 0), "Lee 106|Primary Red");
    EXPECT_EQ(cell(cw, 0, 1), "Lee 200|_Blue") << "from the twelfth character";
    apply_mode(cw, 0, 0);
    EXPECT_EQ(message(), "Set COL 106");
    show_view(colour_view_apollo);
    EXPECT_EQ(cell(cw, 0, 0), "Apollo 120|Deep");
    apply_mode(cw, 0, 0);
    EXPECT_EQ(message(), "Set COL 12");
}

TEST_F(ColourWindow, ATypedGelNumberMovesTheCursorToItInTheShownList) {
    for (uint16_t g : {1002, 1106, 1300}) define_gel(g, "1 Gel", 0x102030);
    open_window(cw);
    select_head(cmy_head);
    show_view(colour_view_lee);
    answer(cw, "106");
    EXPECT_EQ(console_window(cw)->cursor, 1u);
    EXPECT_EQ(message(), "Set COL 106");
    answer(cw, "107");   // not present: the cursor stays
    EXPECT_EQ(console_window(cw)->cursor, 1u);
}

TEST_F(ColourWindow, ColTypeStepsThroughTheLoadedGelLists) {
    define_gel(1, "Std", 0x101010);
    open_window(cw);
    press_button(cw, 203);   // COL MIX: the last gel list
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_std);
    std::vector<uint16_t> seen;
    for (int k = 0; k < 4; ++k) {
        press_button(cw, 205);
        seen.push_back(uint16_t(console_window(cw)->view & 0xff));
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{colour_view_lee, colour_view_rosco, colour_view_extended, colour_view_std}));
    define_gel(3001, "1 Gam", 0x101010);
    press_button(cw, 205);
    press_button(cw, 205);
    press_button(cw, 205);
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_gam);
}

// A lit button keeps its own state word and adds bit 0, so PAGE 2 and COL MIX keep their faces.
TEST_F(ColourWindow, LitButtonsAddBitZeroToTheirOwnStateWord) {
    define_gel(1, "Std", 0x101010);
    open_window(cw);
    struct Case { int press; int page1, page2, mix; };
    for (const Case& c : {Case{0, 3, 0x102, 0x202}, Case{201, 2, 0x103, 0x202}, Case{203, 2, 0x103, 0x203},
                          Case{200, 3, 0x102, 0x203}}) {
        if (c.press) press_button(cw, c.press);
        EXPECT_EQ(soft_button_normal_texts(200).style, c.page1) << "after " << c.press;
        EXPECT_EQ(soft_button_normal_texts(201).style, c.page2) << "after " << c.press;
        EXPECT_EQ(soft_button_normal_texts(203).style, c.mix) << "after " << c.press;
    }
}

// Only COL TYPE picks the list COL MIX returns to; showing a list by its view number does not.
TEST_F(ColourWindow, AGelListShownByItsViewNumberIsNotTheOneColMixReturnsTo) {
    define_gel(1, "Std", 0x101010);
    open_window(cw);
    EXPECT_EQ(console_window(cw)->view_count, 5);
    show_view(colour_view_extended);
    ASSERT_EQ(console_window(cw)->view & 0xff, colour_view_extended);
    show_view(colour_view_palettes);
    press_button(cw, 203);   // COL MIX
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_std);
}

// The window starts again from the standard gels each time it is made.
TEST_F(ColourWindow, AReopenedWindowMixesFromTheStandardGelsAgain) {
    define_gel(1, "Std", 0x101010);
    open_window(cw);
    press_button(cw, 203);   // COL MIX
    press_button(cw, 205);   // COL TYPE: LEE
    ASSERT_EQ(console_window(cw)->view & 0xff, colour_view_lee);
    delete window_widget(cw);   // as a show load or a layout makes the window again
    set_window_widget(cw, nullptr);
    open_window(cw);
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_palettes);
    press_button(cw, 203);
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_std);
}

TEST_F(ColourWindow, TheColourModeQuestionTakesOnlyItsFourChoices) {
    open_window(cw);
    press_button(cw, 204);
    EXPECT_TRUE(select_dialog_open());
    answer(cw, "2");
    EXPECT_EQ(colour_window_state().mode, colour_mode_rgb);
    EXPECT_EQ(message(), "Set colour mode");
    press_button(cw, 204);
    answer(cw, "5");
    EXPECT_EQ(colour_window_state().mode, colour_mode_rgb) << "not a choice";
    EXPECT_EQ(message(), "Set colour mode");
}

TEST_F(ColourWindow, TheGelViewShowsTheHueStripAboveCellsInTheirGelsColours) {
    load_console_resources();
    define_gel(1, "Blue", 0x0000ff);
    open_window(cw);
    show_view(colour_view_std);
    const QImage image = grab(cw);
    ASSERT_FALSE(image.isNull());
    // The strip: hue 0 (red) at the left, a third across green, two thirds blue.
    const int strip_y = 22 + 20;
    const int width = console_window(cw)->width;
    auto near = [](QRgb c, int r, int g, int b) {
        return std::abs(qRed(c) - r) < 40 && std::abs(qGreen(c) - g) < 40 && std::abs(qBlue(c) - b) < 40;
    };
    EXPECT_TRUE(near(image.pixel(4, strip_y), 255, 0, 0)) << std::hex << image.pixel(4, strip_y);
    EXPECT_TRUE(near(image.pixel(2 + width / 3, strip_y), 0, 255, 0)) << std::hex << image.pixel(2 + width / 3, strip_y);
    EXPECT_TRUE(near(image.pixel(2 + 2 * width / 3, strip_y), 0, 0, 255));
    // The gel's cell below the strip is painted in its colour.
    const QRect r = cell_rect(cw, 0, 0);
    ASSERT_GE(r.top(), 22 + colour_strip_height);
    EXPECT_EQ(image.pixel(r.center()) & 0xffffff, 0x0000ffu) << std::hex << image.pixel(r.center());
}

TEST_F(ColourWindow, ThePaletteViewPaintsNoPictureAndItsCellsInTheirStates) {
    load_console_resources();
    open_window(cw);
    select_head(rgb_head);
    set_channel_programmer_value(rgb_head + 1, 200, nullptr);
    apply_mode(cw, mode_record, 0);
    apply_mode(cw, 0, 0);
    ASSERT_EQ(cell_state(cw, 0, 0), 1);
    const QImage on = grab(cw);
    const QRect r = cell_rect(cw, 0, 0);
    EXPECT_EQ(r.top(), 22) << "no strip above the palettes";
    const QRgb on_face = on.pixel(r.left() + 4, r.center().y());
    const QRgb empty_face = on.pixel(cell_rect(cw, 0, 2).left() + 4, r.center().y());
    EXPECT_NE(on_face & 0xffffff, empty_face & 0xffffff) << "a palette the head is in stands out";
}

// The playbacks on the real engine, ticking on the injected clock, with its Art-Net output.
struct Engine : playback_test::PlaybackFixture {
    using PlaybackFixture::SetUp;
    using PlaybackFixture::TearDown;
    using PlaybackFixture::configure_universes;
    using PlaybackFixture::set_output_settings;
    using PlaybackFixture::tick;
    void TestBody() override {}
};

class ColourWindowOutput : public ColourWindow {
protected:
    Engine engine_;

    ColourWindowOutput() { with_engine_ = true; }

    void SetUp() override {
        ColourWindow::SetUp();
        engine_.SetUp();
        ASSERT_TRUE(allocate_programmer());
        engine_.configure_universes(1, 0x80000000u | 0x01000000u);   // output on, Art-Net
        engine_.set_output_settings(0, 0);
        engine::control_surface().grand_master_level = engine::control_surface().programmer_master_level = 256;
        engine::control_surface().prog_level_override = 0xffff;
        reset_engine_push_state();
        install_playback_engine_hooks();
        install_engine_patch_handover();
        post_full_patch_to_engine();
        passes(2);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        engine_.TearDown();
        ColourWindow::TearDown();
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i) {
            refresh_programmer_after_tick();
            playback_stack_stage();
            engine_.tick();
        }
    }
};

TEST_F(ColourWindowOutput, TheSameGelOnAnRgbHeadPutsTheGelsBytesOnTheWire) {
    REQUIRE_PRIVATE_NETWORK();
    Listener peer("127.255.255.255", artnet_loopback_port);
    ASSERT_GT(peer.socket, 0);
    send_artnet_on_loopback();

    define_gel(5, "Amber", 0xffa030);
    open_window(cw);
    select_head(rgb_head);
    show_view(colour_view_std);
    apply_mode(cw, 0, 0);
    EXPECT_EQ(message(), "Set COL 5");
    passes(4);

    // The last ArtDmx of universe 0: the header, then the 512 channel bytes.
    std::vector<uint8_t> last;
    while (auto p = peer.take(200)) last = *p;
    ASSERT_EQ(last.size(), 18u + 512u);
    ASSERT_EQ(std::memcmp(last.data(), "Art-Net\0", 8), 0);
    const uint8_t* dmx = last.data() + 18;
    EXPECT_EQ(dmx[rgb_head], 0xff) << "red";
    EXPECT_EQ(dmx[rgb_head + 1], 0xa0) << "green";
    EXPECT_EQ(dmx[rgb_head + 2], 0x30) << "blue";
}

}  // namespace

namespace {

TEST_F(ColourWindow, TheColourModesNameTheColourEncodersAndTurnThemTheirWay) {
    open_window(cw);
    select_head(rgb_head);
    set_channel_programmer_value(rgb_head + 1, 200, nullptr);   // the red emitter
    post_window_message(cw, message_focus);
    deliver();
    title(cw);
    EXPECT_EQ(encoder_legend(400), "Cyan|78.4%|") << "Norm: the value as the display option shows it";
    struct Case {
        uint16_t mode;
        const char* legend;
    };
    // HSI: the hue on the console's own origin, where red stands half a turn from hue 0 (cyan).
    for (const Case& c : {Case{colour_mode_cmy, "Cyan|55|"}, Case{colour_mode_hsi, "Hue|50.0%|"}, Case{colour_mode_rgb, "Red|200|"}}) {
        colour_window_state().mode = c.mode;
        title(cw);
        EXPECT_EQ(encoder_legend(400), c.legend);
    }
    // In RGB mode a CMY head's cyan encoder counts as red: turning up takes cyan down.
    deselect_all_heads();
    select_head(cmy_head);
    set_channel_programmer_value(cmy_head + 1, 100, nullptr);
    title(cw);
    turn_encoder(cw, 400, 10);
    EXPECT_EQ(programmer_value(cmy_head + 1), 90);
    colour_window_state().mode = colour_mode_cmy;
    turn_encoder(cw, 400, 10);
    EXPECT_EQ(programmer_value(cmy_head + 1), 100);
}

TEST_F(ColourWindow, TouchingTheStripGivesTheSelectedHeadsItsHueAtFullSaturation) {
    define_gel(1, "Any", 0x808080);
    open_window(cw);
    select_head(rgb_head);
    show_view(colour_view_std);
    const int width = console_window(cw)->width;
    post_window_message(cw, message_pointer_release, 0, (10 << 16) | (width / 3));
    deliver();
    EXPECT_EQ(programmer_value(rgb_head + 1), 0) << "red";
    EXPECT_GE(programmer_value(rgb_head + 2), 250) << "green";
    EXPECT_LE(programmer_value(rgb_head + 3), 5) << "blue";
    // Below the strip the pointer is the framework's: it picks the gel under it.
    post_window_message(cw, message_pointer_release, 0, ((colour_strip_height + 5) << 16) | 5);
    deliver();
    EXPECT_EQ(programmer_value(rgb_head + 1), 0x80);
}

TEST_F(ColourWindow, TheBackgroundPictureCoversTheStripOrTheTopHalfOfTheWindow) {
    load_console_resources();
    open_window(cw);
    ConsoleWindow* w = console_window(cw);
    w->width = 300;
    w->height = 201;
    struct Case {
        uint16_t view;
        int bottom;   // the last row painted; the picture is 301 wide
    };
    for (const Case& c : {Case{colour_view_extended, 100}, Case{colour_view_std, 40}, Case{colour_view_lee, 40}}) {
        SCOPED_TRACE(c.view);
        w->view = c.view;
        QImage image(320, 220, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        EXPECT_EQ(colour_window_background(cw, &painter), 1);
        painter.end();
        EXPECT_NE(image.pixel(300, c.bottom) & 0xffffff, 0u) << "inside";
        EXPECT_EQ(image.pixel(301, 0) & 0xffffff, 0u) << "right of the picture";
        EXPECT_EQ(image.pixel(0, c.bottom + 1) & 0xffffff, 0u) << "below the picture";
    }
    for (uint16_t view : {colour_view_palettes, colour_view_ranges}) {
        w->view = view;
        QImage image(320, 220, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        EXPECT_EQ(colour_window_background(cw, &painter), 1);
        painter.end();
        EXPECT_EQ(image.pixel(10, 10) & 0xffffff, 0u) << "nothing painted in view " << view;
    }
}

}  // namespace

namespace {

TEST_F(ColourWindow, AGelOnAnHsiHeadSetsHueSaturationAndTheIntensityFromItsLightness) {
    constexpr uint32_t hsi_head = 30;
    patch(hsi_head, 3, make_type("Hsi", {0, 16, 17}, person_hsi_mixing));
    define_gel(4, "Green", 0x00ff00);
    open_window(cw);
    select_head(hsi_head);
    show_view(colour_view_std);
    apply_mode(cw, 0, 0);
    // A third of the way round as the console's HSL gives it: 0.3333333 of 255, truncated.
    EXPECT_EQ(programmer_value(hsi_head + 1), 84) << "hue a third of the way round";
    EXPECT_EQ(programmer_value(hsi_head + 2), 255) << "saturation";
    EXPECT_EQ(programmer_value(hsi_head), 127) << "intensity from the lightness";
}

TEST_F(ColourWindow, DownTheExtendedFieldTheColourTurnsGrey) {
    define_gel(1, "Any", 0x808080);
    open_window(cw);
    select_head(rgb_head);
    show_view(colour_view_extended);
    const ConsoleWindow* w = console_window(cw);
    ASSERT_EQ(w->title_height, w->client_height / 2);
    const int bottom = w->height / 2 - 1;
    post_window_message(cw, message_pointer_move, 0, (bottom << 16) | (w->width / 3));
    deliver();
    const int r = programmer_value(rgb_head + 1), g = programmer_value(rgb_head + 2), b = programmer_value(rgb_head + 3);
    EXPECT_LE(std::abs(r - g), 8);
    EXPECT_LE(std::abs(g - b), 8);
}

TEST_F(ColourWindow, TheRangesViewOfAnAttributeTheHeadLacksNamesItsFirstChannel) {
    Personality* p = head_personality(cmy_head);
    std::snprintf(p->channels[0].name, sizeof p->channels[0].name, "%s", "Dim");
    p->encoder_attribute[128 + 3] = 19;   // white, which the head lacks
    open_window(cw);
    select_head(cmy_head);
    title(cw);
    post_window_message(cw, message_command, command_button_held, 403);
    deliver();
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_ranges);
    EXPECT_EQ(title(cw), "COLOUR : Dim ranges (Cmy 1)");
    EXPECT_EQ(console_window(cw)->item_count, 0u);
    post_window_message(cw, message_command, command_cancel, 0);
    deliver();
    EXPECT_EQ(console_window(cw)->view & 0xff, colour_view_palettes) << "cancel leaves it";
}

}  // namespace
namespace {

// The LED head of the console's own library: the COLOUR window's first encoders are its red,
// green and blue, named by its channels, and encoder A drives red.
TEST_F(ColourWindow, TheLibrarysLedHeadNamesItsColourEncodersAfterItsChannels) {
    Personality* led = read_personality_file(CORVANE_SOURCE_DIR "/resources/heads/Generic_LED3ch_RGB.hed", nullptr, false);
    ASSERT_TRUE(led);
    constexpr uint32_t led_head = 30;
    patch(led_head, 5, led);
    select_head(led_head);
    open_window(cw);
    post_window_message(cw, message_focus);
    deliver();
    title(cw);
    EXPECT_EQ(encoder_legend(400), "Red|--|");
    EXPECT_EQ(encoder_legend(401), "Green|--|");
    EXPECT_EQ(encoder_legend(402), "Blue|--|");
    set_channel_programmer_value(led_head, 100, nullptr);
    title(cw);
    EXPECT_EQ(encoder_legend(400), "Red|39.2%|");
    // In the Norm mode the first encoder is the cyan filter's: turned down it lets more red out.
    turn_encoder(cw, 400, -10);
    EXPECT_EQ(programmer_value(led_head), 110) << "encoder A drives red";
    EXPECT_EQ(programmer_value(led_head + 1), 0);
}

}  // namespace

// The COLOUR window's current head is the first selected head with a Cyan channel: a head with
// only a colour wheel is passed over, and with no other head selected there is none.
TEST_F(ColourWindow, TheCurrentHeadIsTheFirstSelectedHeadWithCyan) {
    patch(30, 3, make_type("Wheel", {0, 6}));
    open_window(cw);
    const struct {
        std::vector<uint32_t> selected;
        uint32_t current;   // 0: none
    } cases[] = {{{30}, 0}, {{30, cmy_head}, cmy_head}, {{rgb_head, cmy_head}, rgb_head}};
    for (const auto& c : cases) {
        deselect_all_heads();
        for (uint32_t h : c.selected) select_head(h);
        title(cw);
        const ChannelSlot* head = palette_current_head(cw);
        EXPECT_EQ(head ? head->channel : 0u, c.current) << "first selected " << c.selected[0];
    }
}

// A press in the centre of an encoder gives each selected head its own default of the attribute.
TEST_F(ColourWindow, ACentrePressReturnsEachHeadToItsOwnDefault) {
    channel_slot_table[cmy_head + 1].default_value = 10;
    channel_slot_table[rgb_head + 1].default_value = 200;
    open_window(cw);
    select_head(cmy_head);
    select_head(rgb_head);
    set_channel_programmer_value(cmy_head + 1, 100, nullptr);
    set_channel_programmer_value(rgb_head + 1, 100, nullptr);
    title(cw);
    post_window_message(cw, message_command, command_encoder_middle, 400);
    deliver();
    EXPECT_EQ(programmer_value(cmy_head + 1), 10);
    EXPECT_EQ(programmer_value(rgb_head + 1), 200) << "its own default, not the first head's";
}

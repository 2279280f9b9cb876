// MEDIA's painted parts and its pointer, encoder and timer input: the overview of the server slots
// and the header strip's layer columns in offscreen grabs (a pixel mapper's grid drawn in its
// output colours), a click on a layer column choosing that layer, encoders with REMOVE held, and
// the redraw that waits out its hold-off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/show/attribute_ranges.h"
#include "core/input/key_codes.h"
#include "core/input/command_keys.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/programmer.h"
#include "core/services/data_paths.h"
#include "core/show/grid_store.h"
#include "core/show/show_hooks.h"
#include "core/programmer/tests/test_head_types.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_lookups.h"
#include "console/patch/media_window.h"
#include "console/windows/boxs.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int mw = media_window_id;
constexpr uint32_t pix_channel = 1, rgb_channel = 100, grid_number = 3;
constexpr int caption = 22, left_edge = 2;   // where the painter's origin lies in a grab

// SETUP stands in as a record whose action executor notes the action.
uint32_t setup_action = 0;
int note_setup_action(int, uint32_t code, int, int) {
    setup_action = code;
    return 1;
}
void setup_stand_in(int id) { console_window(id)->callbacks.runAction = reinterpret_cast<void*>(&note_setup_action); }

bool near(QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) < 30 && std::abs(qGreen(c) - g) < 30 && std::abs(qBlue(c) - b) < 30;
}

class MediaPaint : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(allocate_programmer());
        clear_palette_tables();
        saved_output_ = engine::es.engine_channel_buffers.output;
        saved_count_ = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output_.data();
        engine::es.channel_count = 512;
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        register_window_type(mw, &media_window_init);
        // A pixel-map layer: intensity, file, bank, name, ..., its grid number at offset 29.
        std::vector<int> attributes(30, 50);
        attributes[0] = 0, attributes[1] = 8, attributes[2] = 9, attributes[3] = 36, attributes[29] = 51;
        pix_type = make_pix_type(attributes);
        patch(pix_channel, 20, pix_type);
        patch(rgb_channel, 50, make_type("RGB", {16, 17, 18}));
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        m.words[0] = media_type_pixmap;
        m.words[2] = 20;
        m.words[3] = 1;
        std::snprintf(m.name, sizeof m.name, "%s", "Pix");
        // Grid 3, two cells: a red head and an empty cell.
        ASSERT_EQ(resize_grid(grid_number, 2, 1), 1);
        GridCell& lit = grid_table[grid_number]->cells[0];
        lit.head = 50;
        for (uint32_t k = 0; k < 3; ++k) lit.colour[k] = rgb_channel + k;
        grid_table[grid_number]->cells[1].flags = 0x4;
        out(pix_channel + 29, grid_number);
        out(rgb_channel, 255);
        open_window(mw);
    }
    void TearDown() override {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        engine::es.engine_channel_buffers.output = saved_output_;
        engine::es.channel_count = saved_count_;
        clear_palette_tables();
        free_programmer();
        WindowHarness::TearDown();
    }
    static Personality* make_pix_type(const std::vector<int>& attributes) {
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality("PixLayer", &id, uint16_t(attributes.size()), false, &p);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "PixLayer");
        for (size_t k = 0; k < attributes.size(); ++k) p->channels[k].attribute = attributes[k];
        finalise_personality_channels(p);
        return p;
    }
    void out(uint32_t ch, uint8_t v) { output_[ch - 1] = v; }
    // A pixel of the grab given in the painter's coordinates.
    static QRgb at(const QImage& image, int x, int y) { return image.pixel(left_edge + x, caption + y); }

    Personality* pix_type = nullptr;
    std::vector<uint8_t> output_ = std::vector<uint8_t>(512, 0);
    uint8_t* saved_output_ = nullptr;
    uint32_t saved_count_ = 0;
};

TEST_F(MediaPaint, TheOverviewShowsEachSlotsTileWithAPixelMappersGrid) {
    media_window_set_view(mw, media_view_outputs);
    const QImage image = grab(mw);
    ASSERT_FALSE(image.isNull());
    const ConsoleWindow* w = console_window(mw);
    const int width = w->client_width ? w->client_width : w->width;
    const int tile = width / (width / 120 > 0 ? width / 120 : 1);
    // Slot 1's picture (100 x 100 at 8, 18): its grid's red cell on the left, the empty cell white.
    EXPECT_TRUE(near(at(image, 8 + 20, 18 + 50), 255, 0, 0)) << std::hex << at(image, 28, 68);
    EXPECT_TRUE(near(at(image, 8 + 80, 18 + 50), 255, 255, 255)) << std::hex << at(image, 88, 68);
    // Slot 2 is free: its frame is drawn, its picture area stays background.
    const QRgb background = scheme_colour(SchemeRole::background).rgb();
    EXPECT_EQ(at(image, tile + 8 + 50, 18 + 50) & 0xffffff, background & 0xffffff);
    EXPECT_NE(at(image, tile + 6, 60) & 0xffffff, background & 0xffffff) << "tile frame";
}

TEST_F(MediaPaint, TheHeaderStripShowsTheChosenLayersPictureAndFallsBackToWhite) {
    out(pix_channel, 255);
    select_head(pix_channel);
    title(mw);
    const int v = get_media_window_state(mw).column_width;
    ASSERT_GT(v, 20);
    const int left = 4 * v + 3, right = 5 * v - 3, middle = 35;
    QImage image = grab(mw);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(at(image, left + (right - left) / 4, middle), 255, 0, 0)) << std::hex << at(image, left + 5, middle);
    EXPECT_TRUE(near(at(image, right - (right - left) / 4, middle), 255, 255, 255));
    // The second layer column has no head: nothing is painted into it.
    const QRgb background = scheme_colour(SchemeRole::background).rgb();
    EXPECT_EQ(at(image, left + v + 10, middle) & 0xffffff, background & 0xffffff);
    // Dark, the layer shows a white box instead of its grid.
    out(pix_channel, 0);
    image = grab(mw);
    EXPECT_TRUE(near(at(image, left + (right - left) / 4, middle), 255, 255, 255)) << std::hex
                                                                                    << at(image, left + 5, middle);
}

TEST_F(MediaPaint, ADarkLayerShowsThePictureItsBankAndFileName) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    const QString show = QString::fromUtf8(show_dir_path());
    QDir().mkpath(show + "/bitmaps");
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(blue.save(show + "/bitmaps/bitmap001-001.png"));
    out(pix_channel + 1, 1);   // file 1
    out(pix_channel + 2, 1);   // of picture bank 1
    select_head(pix_channel);
    title(mw);
    const int v = get_media_window_state(mw).column_width;
    const QImage image = grab(mw);
    set_data_folder(QString());
    EXPECT_TRUE(near(at(image, 4 * v + v / 2, 35), 0, 0, 255)) << std::hex << at(image, 4 * v + v / 2, 35);
}

TEST_F(MediaPaint, AClickOnALayerColumnChoosesThatLayer) {
    // A Stelmar server with four layer heads 10-13.
    Personality* layer = make_type("Layer", {0, 8});
    for (uint32_t k = 0; k < 4; ++k) patch(201 + 2 * k, 10 + k, layer);
    SettingsMediaServer& m = settings_record_state.media_servers[1];
    m.words[0] = media_type_stelmar;
    m.words[2] = 10;
    m.words[3] = 4;
    m.flags = 1;
    select_head(201);
    title(mw);
    const ConsoleWindow* w = console_window(mw);
    const int v = w->column_widths[0];
    const uint32_t n = w->columns;
    post_window_message(mw, message_pointer_release, 0, (30 << 16) | (7 * v + v / 2));   // layer column 3
    deliver();
    EXPECT_EQ(console_window(mw)->cursor, n + 7);
    EXPECT_TRUE(channel_slot_table[207].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(channel_slot_table[201].selection_flags & SEL_SELECTED);
    // Below the header strip the click is the cells' own.
    post_window_message(mw, message_pointer_release, 0, (int(w->title_height) << 16) | (5 * v + v / 2));
    deliver();
    EXPECT_EQ(console_window(mw)->cursor, n + 7);
    // Left of the layers: Enter on the first parameter column's cell, then on the header's
    // cell before the last.
    get_media_window_state(mw).column = 2;
    post_window_message(mw, message_pointer_release, 0, (30 << 16) | (v / 2));
    deliver();
    EXPECT_EQ(get_media_window_state(mw).column, 0);
    EXPECT_EQ(console_window(mw)->cursor, n - 2);
}

TEST_F(MediaPaint, AnEncoderSetsTheAttributeAndWithRemoveHeldTakesItOut) {
    Personality* dimmer = make_type("Dim", {0});
    patch(300, 5, dimmer);
    select_head(300);
    title(mw);
    const int intensity_encoder = 407;   // the first column's layout without a media head
    turn_encoder(mw, intensity_encoder, 5);
    EXPECT_TRUE(channel_slot_table[300].selection_flags & SEL_IN_PROGRAMMER);
    EXPECT_GT(channel_slot_table[300].value, 0u);
    set_key_down(key_remove, 1);
    turn_encoder(mw, intensity_encoder, 1);
    set_key_down(key_remove, 0);
    EXPECT_FALSE(channel_slot_table[300].selection_flags & SEL_IN_PROGRAMMER);
}

TEST_F(MediaPaint, TheOverviewIsRedrawnEachPassOnceTheHoldOffHasPassed) {
    media_window_set_view(mw, media_view_outputs);
    set_window_visible(mw, 1);
    MediaWindowState& st = get_media_window_state(mw);
    const uint32_t kept = engine::engine_tick;
    engine::engine_tick = 1000;
    st.hold_off_stamp = 990;
    window_dirty_flags[mw - 1] = 0;
    media_windows_tick();
    EXPECT_EQ(window_dirty_flags[mw - 1], 0) << "still held off";
    engine::engine_tick = 1007;
    media_windows_tick();
    EXPECT_NE(window_dirty_flags[mw - 1], 0);
    EXPECT_EQ(st.hold_off_stamp, 0u);
    // The media view is redrawn only while thumbnails are awaited.
    media_window_set_view(mw, media_view_servers);
    window_dirty_flags[mw - 1] = 0;
    media_windows_tick();
    EXPECT_EQ(window_dirty_flags[mw - 1], 0);
    st.waiting_thumbnails = 1;
    media_windows_tick();
    EXPECT_NE(window_dirty_flags[mw - 1], 0);
    st.waiting_thumbnails = 0;
    engine::engine_tick = kept;
}

TEST_F(MediaPaint, AdvancedOptionsOpenSetupOnItsMediaServers) {
    setup_action = 0;
    register_window_type(4, &setup_stand_in);
    title(mw);
    console_window(mw)->cursor = 4;   // the pixel mapper's server cell
    get_media_window_state(mw).pending_dialog = 3;
    answer(mw, "65531");   // Adv Options
    EXPECT_EQ(setup_action, 0x40003u);
    EXPECT_EQ(get_media_window_state(mw).pending_dialog, 0);
}

TEST_F(MediaPaint, RecordOnAMediaItemMakesAPaletteOfItsValueAndTheHeadsBank) {
    out(pix_channel + 2, 3);   // the layer's bank channel on the output
    select_head(pix_channel);
    title(mw);
    const ConsoleWindow* w = console_window(mw);
    const uint32_t first_media = w->columns * 2;
    apply_mode(mw, mode_record, first_media + 2);
    const Palette* made = nullptr;
    for (auto& table : palette_tables)
        for (const Palette* p : table)
            if (p) made = p;
    ASSERT_NE(made, nullptr) << message();
    int applies = 0;
    const AttributeRange* r = channel_range_entry(pix_channel + 1, 2, &applies);
    EXPECT_STREQ(made->name, r->name);
    bool file = false, bank = false;
    for (uint32_t k = 0; k < made->entry_count; ++k) {
        if (made->entries[k].channel == pix_channel + 1) file = made->entries[k].level == r->low;
        if (made->entries[k].channel == pix_channel + 2) bank = made->entries[k].level == 3;
    }
    EXPECT_TRUE(file);
    EXPECT_TRUE(bank);
    // A header cell records nothing.
    clear_palette_tables();
    apply_mode(mw, mode_record, 4);
    for (auto& table : palette_tables)
        for (const Palette* p : table) EXPECT_EQ(p, nullptr);
}

TEST_F(MediaPaint, AServersItemsShowTheirThumbnailsFromItsIndexAndChoosingOneSetsItsValue) {
    // An MSEX server "Deck" whose layer head 10 reads folder 10 on the output; its index, as the
    // media thread writes it, lists two items with a red and a blue thumbnail.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    const QString folder = data.path() + "/thumbs/Deck";
    QDir().mkpath(folder);
    const QRgb colours[2] = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    for (int k = 0; k < 2; ++k) {
        QImage thumb(64, 46, QImage::Format_RGB32);
        thumb.fill(colours[k]);
        // PNG under the index's names: the reader goes by content, and the leak checker of the
        // checked build trips over the JPEG plugin's thread storage when this test runs alone.
        ASSERT_TRUE(thumb.save(folder + QString("/thumb10_%1.jpg").arg(k), "PNG"));
    }
    QFile index(folder + "/index.csv");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("0,0,none,none,0,0,0,0,\n10,0,thumb10_0.jpg,Image1,64,46,100,25,Sky\n10,1,thumb10_1.jpg,Image2,64,46,100,25,Sea\n");
    index.close();
    // The layer's file channel lists what the server holds, as a media-server head type's does.
    Personality* layer = make_type("Layer", {0, 8, 9});
    give_test_ranges(layer, 1, {{0, 255, 0, 0, "Vovezud"}});
    patch(301, 10, layer);
    ShowHooks& hooks = show_hooks();
    hooks.media_head_item_name = &lookup_media_head_item_name;
    hooks.media_item_text = &media_item_text;
    SettingsMediaServer& m = settings_record_state.media_servers[1];
    m.words[0] = 5;
    m.words[2] = 10;
    m.words[3] = 1;
    m.flags = 1;
    std::snprintf(m.name, sizeof m.name, "%s", "Deck");
    out(303, 10);
    select_head(301);
    title(mw);
    const MediaWindowState& st = get_media_window_state(mw);
    ASSERT_EQ(st.media_count, 2);
    const ConsoleWindow* w = console_window(mw);
    const uint32_t first = w->columns * st.header_rows;
    EXPECT_EQ(cell(mw, first / w->columns, 0), "Image1|thumbs/Deck/thumb10_0.jpg");
    const QImage image = grab(mw);
    for (int k = 0; k < 2; ++k) {
        const QRect r = cell_rect(mw, first / w->columns, uint32_t(k));
        const QRgb c = image.pixel(r.center().x(), r.top() + r.height() / 3);
        EXPECT_TRUE(near(c, qRed(colours[k]), qGreen(colours[k]), qBlue(colours[k]))) << k << " " << std::hex << c;
    }
    media_window_select_item(mw, first + 1);
    EXPECT_EQ(channel_slot_table[302].value, 1);
    EXPECT_TRUE(channel_slot_table[302].selection_flags & SEL_IN_PROGRAMMER);
    hooks.media_head_item_name = nullptr;
    hooks.media_item_text = nullptr;
    set_data_folder(QString());
}

// A server's layer column in the header strip and its overview tile show the thumbnail of what the
// layer head plays (its bank and file outputs), read from the server's thumbnail folder.
TEST_F(MediaPaint, AServersLayerColumnAndTileShowTheThumbnailOfWhatTheLayerPlays) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    const QString folder = data.path() + "/thumbs/Deck";
    QDir().mkpath(folder);
    const QRgb colours[2] = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    for (int k = 0; k < 2; ++k) {
        QImage thumb(64, 46, QImage::Format_RGB32);
        thumb.fill(colours[k]);
        ASSERT_TRUE(thumb.save(folder + QString("/thumb10_%1.jpg").arg(k), "PNG"));
    }
    patch(301, 10, make_type("Layer", {0, 8, 9}));
    SettingsMediaServer& m = settings_record_state.media_servers[1];
    m.words[0] = 5;
    m.words[2] = 10;
    m.words[3] = 1;
    std::snprintf(m.name, sizeof m.name, "%s", "Deck");
    out(303, 10);   // bank 10
    select_head(301);
    title(mw);
    const int v = get_media_window_state(mw).column_width;
    ASSERT_GT(v, 20);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        out(302, uint8_t(k));   // file k
        QImage image = grab(mw);
        ASSERT_FALSE(image.isNull());
        const QRgb column = at(image, 4 * v + v / 2, 35);
        EXPECT_TRUE(near(column, qRed(colours[k]), qGreen(colours[k]), qBlue(colours[k]))) << std::hex << column;
        media_window_set_view(mw, media_view_outputs);
        image = grab(mw);
        const ConsoleWindow* w = console_window(mw);
        const int width = w->client_width ? w->client_width : w->width;
        const int tile = width / (width / 120 > 0 ? width / 120 : 1);
        const QRgb picture = at(image, tile + 8 + 50, 18 + 50);
        EXPECT_TRUE(near(picture, qRed(colours[k]), qGreen(colours[k]), qBlue(colours[k]))) << std::hex << picture;
        media_window_set_view(mw, media_view_servers);
        title(mw);
    }
    set_data_folder(QString());
}

}  // namespace

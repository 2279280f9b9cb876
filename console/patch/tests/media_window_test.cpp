// The MEDIA window over configured media servers: the header of column, server and layer cells,
// the chosen head kept as a channel number (dropped when it leaves the patch), a server cell that
// selects its layer heads, an unconfigured one that asks for the server type, and the bank button.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/input/command_keys.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/services/data_paths.h"
#include "core/show/show_hooks.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "console/windows/tests/window_harness.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/windows/encoder_order.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int mw = media_window_id;

class MediaWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        register_window_type(mw, &media_window_init);
        layer = make_type("Layer", {0, 8});
        for (uint32_t k = 0; k < 4; ++k) patch(1 + 2 * k, 10 + k, layer);   // heads 10-13
        configure(0, "Left", 10, 2);
        configure(1, "", 12, 2);
        open_window(mw);
    }
    void TearDown() override {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        WindowHarness::TearDown();
    }
    static void configure(uint32_t s, const char* name, uint32_t first_head, uint32_t layers) {
        SettingsMediaServer& m = settings_record_state.media_servers[s];
        std::snprintf(m.name, sizeof m.name, "%s", name);
        m.words[0] = media_type_stelmar;
        m.words[2] = first_head;
        m.words[3] = layers;
        m.flags = 1;
    }
    static bool selected(uint32_t ch) { return channel_slot_table[ch].selection_flags & SEL_SELECTED; }
    Personality* layer = nullptr;
};

TEST_F(MediaWindow, HeaderShowsColumnsServersAndLayers) {
    title(mw);
    ASSERT_EQ(console_window(mw)->columns, 12u);
    const struct {
        uint32_t row, column;
        const char* text;
    } cases[] = {
        {0, 0, "Int"},       {0, 3, "Media"},    {0, 4, "Left"},   {0, 5, "Server 2"},  {0, 6, "Server 3"},
        {0, 8, ""},          {1, 0, "FX 1"},     {1, 3, "Frame"},  {1, 4, "Layer 1"},   {1, 11, "Layer 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell(mw, c.row, c.column), c.text) << c.row << "," << c.column;
}

// The media items of the chosen head's media channel, after the two header rows: on a pixel-map
// server an unnamed item is numbered "T%i" from 0 only while no picture shows it; on other
// servers an unnamed item reads "R%i" from 1, picture or not.
TEST_F(MediaWindow, MediaItemsAreNumberedOnlyWhereNeitherNameNorPictureShowsThem) {
    QTemporaryDir folder("/tmp/mXXXXXX");   // a cell names a picture of up to 39 characters
    ASSERT_TRUE(QDir(folder.path()).mkpath("bitmaps"));
    set_show_folder_setting(folder.path());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder.path() + "/bitmaps/bitmap001-002.png"));
    give_test_ranges(layer, 1, {{0, 9, 0, 0, ""}, {10, 19, 0, int32_t(0xFFFF8002u), ""}, {20, 29, 0, 0, "Clouds"}});
    const struct {
        uint16_t type;
        const char* cells[3];
    } cases[] = {{media_type_pixmap, {"T0", "", ""}}, {media_type_stelmar, {"R1", "R2", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        settings_record_state.media_servers[0].words[0] = c.type;
        deselect_all_heads();
        select_head(1);   // server 0, layer 1
        title(mw);
        ASSERT_EQ(get_media_window_state(mw).chosen_channel, 1u);
        ASSERT_EQ(get_media_window_state(mw).media_count, 3u);
        for (uint32_t k = 0; k < 3; ++k) {
            const WindowCell* item = cell_record(mw, 2, k);
            ASSERT_TRUE(item);
            EXPECT_STREQ(item->text1, c.cells[k]) << k;   // the number line
            EXPECT_EQ(bool(item->cell_flags & cell_picture), k == 1) << k;
        }
        EXPECT_STREQ(cell_record(mw, 2, 2)->text2, "Clouds");
    }
    set_show_folder_setting(QString());
}

// Twelve columns: a server of 9 layers or more needs a third header row, of 21 or more a fourth.
// A Stelmar server's layers count only when a server beyond slot 4 is in use (a type and layers).
TEST_F(MediaWindow, TheHeaderRowsFollowTheLargestLayerCountOfTheServersInUse) {
    const struct {
        uint32_t layers0, type0, type5, layers5;
        uint16_t rows;
    } cases[] = {
        {8, media_type_stelmar, 0, 0, 2},    {10, 1, 0, 0, 3},   {21, 1, 0, 0, 4},
        {10, media_type_stelmar, 0, 0, 2},   {10, media_type_stelmar, 1, 1, 3},
        {10, media_type_stelmar, 1, 0, 2},   // slot 5 has a type but no layers: not in use
    };
    for (const auto& c : cases) {
        settings_record_state.media_servers[0].words[0] = c.type0;
        settings_record_state.media_servers[0].words[3] = c.layers0;
        settings_record_state.media_servers[5].words[0] = c.type5;
        settings_record_state.media_servers[5].words[3] = c.layers5;
        title(mw);
        ASSERT_EQ(console_window(mw)->columns, 12u);
        EXPECT_EQ(get_media_window_state(mw).header_rows, c.rows)
            << c.layers0 << " layers of type " << c.type0 << ", slot 5 type " << c.type5 << " with " << c.layers5;
    }
}

TEST_F(MediaWindow, ChosenHeadIsKeptByChannelAndDroppedWhenItLeavesThePatch) {
    select_head(3);   // server 0, layer 2
    title(mw);
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 3u);
    EXPECT_EQ(cell_state(mw, 0, 4), 1);   // its server lit

    // A channel number beyond the patch is cleared, not followed.
    get_media_window_state(mw).chosen_channel = patch_channel_count() + 5;
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 0u);
    // An unpatched head is dropped as well.
    get_media_window_state(mw).chosen_channel = 3;
    deselect_all_heads();
    unpatch_head(3, true);
    rebuild_patch_indexes();
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 0u);
}

TEST_F(MediaWindow, ServerCellSelectsItsLayersAndAnEmptyOneAsksForTheType) {
    select_head(3);   // layer 2 of server 1 selected
    title(mw);
    apply_mode(mw, 0, 5);   // server 2's cell
    EXPECT_TRUE(selected(7));    // its layer 2
    EXPECT_FALSE(selected(3));
    EXPECT_FALSE(selected(5));

    apply_mode(mw, 0, 6);   // an unconfigured server slot
    EXPECT_TRUE(select_dialog_state.open);
    EXPECT_STREQ(select_dialog_state.prompt, "Choose Media Server Type");
    close_select_dialog();
}

// At a key's prompt a typed number picks the item the Enter acts on; a pointer's Enter or no
// prompt leaves the cursor where it is.
TEST_F(MediaWindow, ANumberTypedAtAPromptPicksTheItemBeforeEnter) {
    struct Case {
        const char* what;
        uint32_t pending_word;
        int extra_bits;
        bool server_two;
    } cases[] = {
        {"at a prompt", key_position, 0, true},
        {"without a prompt", 0, 0, false},
        {"an Enter from the pointer", key_position, 0x400000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deselect_all_heads();
        select_head(3);   // layer 2 of server 1
        title(mw);
        console_window(mw)->cursor = 4;   // server 1's cell
        set_command_line_text("6");         // server 2's cell
        input_state.pending_key_word = c.pending_word;
        send_window_message(mw, message_command, command_key, window_key_press | c.extra_bits | key_enter);
        deliver();
        input_state.pending_key_word = 0;
        EXPECT_EQ(selected(7), c.server_two);
        EXPECT_EQ(console_window(mw)->cursor, c.server_two ? 5u : 4u);
        set_command_line_text("");
    }
}

TEST_F(MediaWindow, BankButtonWrapsBothWays) {
    for (int k = 0; k < 8; ++k) press_button(mw, 201);
    EXPECT_EQ(get_media_window_state(mw).bank, 0);
    EXPECT_EQ(button_label(201), "SERV BANK 1");
    set_key_down(key_shift, 1);
    press_button(mw, 201);
    set_key_down(key_shift, 0);
    EXPECT_EQ(get_media_window_state(mw).bank, 7);
    EXPECT_EQ(button_label(201), "SERV BANK 8");
}

// RELOAD THUMBS needs the chosen head's server, enabled; SHIFT reloads every page of it.
TEST_F(MediaWindow, ReloadThumbsAsksTheChosenHeadsServer) {
    static int refreshed;
    refreshed = -1;
    show_hooks().media_server_request_refresh = [](int32_t index) { refreshed = index; };
    const struct {
        uint32_t head;   // first channel, 0 none
        uint16_t flags;
        bool shift;
        const char* message;
        int refreshed;
    } cases[] = {
        {0, 1, false, "No media server selected.", -1},
        {5, 0, false, "Media server disabled.", -1},
        {5, 1, false, "Reloading thumbs for current media page...", -1},
        {5, 1, true, "Reloading thumbs for all pages...", 1},
    };
    for (const auto& c : cases) {
        refreshed = -1;
        settings_record_state.media_servers[1].flags = c.flags;
        deselect_all_heads();
        if (c.head) select_head(c.head);
        title(mw);
        get_media_window_state(mw).chosen_channel = c.head;
        set_key_down(key_shift, c.shift ? 1 : 0);
        press_button(mw, 211);
        set_key_down(key_shift, 0);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(refreshed, c.refreshed) << c.message;
    }
    show_hooks().media_server_request_refresh = nullptr;
}

// RECORD with CTRL over the MEDIA window asks the chosen head's Stelmar server for an output
// snapshot; another server type, no chosen head or another current window asks nothing.
TEST_F(MediaWindow, AnOutputSnapshotIsAskedOnlyOfTheChosenStelmarServer) {
    const struct {
        uint32_t type, head;
        bool media_window_current;
        int asked;
    } cases[] = {
        {media_type_stelmar, 5, true, 1},
        {media_type_pixmap, 5, true, 0},
        {media_type_stelmar, 0, true, 0},
        {media_type_stelmar, 5, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " head " << c.head << " current " << c.media_window_current);
        MediaServerEntry& e = media_server_table[1];
        e.requests &= ~media_flag_record_pending;
        e.record_command = 0;
        settings_record_state.media_servers[1].words[0] = c.type;
        get_media_window_state(mw).chosen_channel = c.head;
        if (!c.media_window_current) open_window(media_info_window_id);
        EXPECT_EQ(media_window_snapshot(), c.asked);
        EXPECT_EQ((e.requests & media_flag_record_pending) != 0, c.asked == 1);
        if (c.asked) {
            EXPECT_EQ(e.record_command, 2);
        }
        if (!c.media_window_current) open_window(mw);
    }
    settings_record_state.media_servers[1].words[0] = media_type_stelmar;
}

// COPY of a server cell onto another copies the programming layer by layer and stops at the
// first layer either server lacks; MOVE takes the source layers out of the programmer.
TEST_F(MediaWindow, CopyAndMoveOfServersGoLayerByLayer) {
    ASSERT_TRUE(allocate_programmer());
    configure(0, "Left", 10, 3);   // layer 3 is head 12, server 2 has no third layer
    set_channel_programmer_value(1, 200, nullptr);   // head 10, layer 1
    set_channel_programmer_value(4, 7, nullptr);     // head 11's media channel, layer 2
    select_head(1);
    title(mw);
    ASSERT_EQ(get_media_window_state(mw).chosen_channel, 1u);
    EXPECT_EQ(media_copy_item(mw, 5, 4), 0) << "server 2 has no third layer";
    EXPECT_EQ(channel_slot_table[5].value, 200);
    EXPECT_EQ(channel_slot_table[8].value, 7);
    for (uint32_t ch : {5u, 6u, 7u, 8u}) remove_channel_from_programmer(ch, 0);
    configure(0, "Left", 10, 2);
    EXPECT_EQ(media_move_item(mw, 5, 4), 1);
    EXPECT_EQ(channel_slot_table[5].value, 200);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_IN_PROGRAMMER) << "moved away";
    EXPECT_EQ(media_copy_item(mw, 4, 16), 1) << "a server onto a layer does nothing";
    free_programmer();
}

// SET on encoder 407 in the FX 1 column of a pixel-map head stores the typed text as the text its
// channels 19 and 20 choose; page 0 image 0 is refused.
TEST_F(MediaWindow, SetOnAPixelMapTextEncoderStoresTheText) {
    ASSERT_TRUE(allocate_programmer());
    uint16_t type_id = 0;
    Personality* bitmap = nullptr;
    register_personality("Bitmap", &type_id, 25, false, &bitmap);
    std::snprintf(bitmap->short_name, sizeof bitmap->short_name, "%s", "Bitmap");
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "%s", "Generic");
    for (uint16_t k = 0; k < 25; ++k) bitmap->channels[k].attribute = k == 0 ? 0 : k == 19 ? 28 : 40 + (k % 8);
    finalise_personality_channels(bitmap);
    bitmap->encoder_attribute[0xc0 + 15] = 28;   // column 4, encoder 407: Gobo3
    patch(100, 20, bitmap);
    configure(2, "Pix", 20, 1);
    settings_record_state.media_servers[2].words[0] = media_type_pixmap;
    select_head(100);
    title(mw);
    get_media_window_state(mw).column = 4;
    const struct {
        uint8_t page, image;
        const char* message;
    } cases[] = {{0, 0, "Text Page 0 Image 0 always blank"}, {1, 3, "Stored text"}};
    for (const auto& c : cases) {
        set_channel_programmer_value(100 + 19, c.page, nullptr);
        set_channel_programmer_value(100 + 20, c.image, nullptr);
        set_command_line_text("Hello");
        command_mode = mode_set;
        press_button(mw, 407);
        EXPECT_EQ(message(), c.message);
        command_mode = 0;
    }
    ASSERT_NE(show_text(259), nullptr);
    EXPECT_STREQ(show_text(259), "Hello");
    EXPECT_EQ(command_mode, 0) << "the command mode ended";
    free_show_text(show_text_table[259].text);
    show_text_table[259].text = nullptr;
    set_command_line_text("");
    free_programmer();
}

// On a Halvard panel the colour column's encoders swap halves, the frame column has no second
// wing, and each column sets the wing's encoder order.
TEST_F(MediaWindow, HalvardPanelsReorderTheColumnsEncoders) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    const struct {
        uint16_t column;
        uint32_t encoder, attribute;
        int32_t first_order;
    } cases[] = {{2, 0, 27, 8}, {2, 4, 19, 8}, {2, 7, 16, 8}, {7, 8, 63, 0}, {0, 7, 0, 4}, {3, 7, 8, 4}};
    for (const auto& c : cases) {
        get_media_window_state(mw).column = c.column;
        EXPECT_EQ(media_encoder_attribute(mw, c.encoder), c.attribute) << c.column << "/" << c.encoder;
        media_soft_buttons(mw);
        EXPECT_EQ(encoder_order_table[0], c.first_order) << c.column;
    }
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
    media_soft_buttons(mw);
    EXPECT_EQ(encoder_order_table[0], 0);
    get_media_window_state(mw).column = 2;
    EXPECT_EQ(media_encoder_attribute(mw, 0), 16u);
}

// The title names the media the first selected head plays, as its server described it.
TEST_F(MediaWindow, TheTitleDescribesTheChosenHeadsMedia) {
    ASSERT_TRUE(allocate_programmer());
    show_hooks().media_head_item_name = [](uint32_t, uint16_t* count, bool, bool) -> const AttributeRange* {
        *count = 2;
        return media_item_list.entries + 256;
    };
    AttributeRange& clouds = media_item_list.entries[257];
    std::snprintf(clouds.name, sizeof clouds.name, "%s", "Clouds");
    media_item_list.entries[256].low = 0, media_item_list.entries[256].high = 3;
    clouds.low = 4, clouds.high = 9;
    media_item_list.extras[1] = MediaItemExtra{1920, 1080, 250, 25, {}};
    select_head(1);
    EXPECT_EQ(title(mw), "MEDIA") << "no value for the media channel";
    set_channel_programmer_value(2, 5, nullptr);
    EXPECT_EQ(title(mw), "MEDIA (Clouds 1920x1080 250f 25fps)");
    set_channel_programmer_value(2, 2, nullptr);
    EXPECT_EQ(title(mw), "MEDIA") << "an item the server told nothing of";
    show_hooks().media_head_item_name = nullptr;
    reset_media_item_list(-1);
    free_programmer();
}

}  // namespace

// Choosing anything in the window asks the chosen head's server for its live picture: the whole
// output while the preview shows it, else the head's own layer.
TEST_F(MediaWindow, ASelectionAsksForTheLivePictureOfTheChosenHeadsServer) {
    select_head(3);   // server 0, its second layer
    title(mw);
    // Items of the 12-column header: 4 server 0, 1 the "Pos" column, 17 the second layer.
    const struct {
        uint16_t preview_output;
        uint32_t item;
        uint16_t layer;
    } cases[] = {{1, 4, 0xffff}, {0, 4, 1}, {0, 17, 1}, {1, 1, 0xffff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " preview " << c.preview_output);
        MediaServerEntry& e = media_server_table[0];
        e.requests &= ~media_flag_live_wanted;
        media_thread_globals.live_layer = 0x1234;
        get_media_window_state(mw).preview_output = c.preview_output;
        apply_mode(mw, 0, c.item);
        EXPECT_NE(e.requests & media_flag_live_wanted, 0u);
        EXPECT_EQ(media_thread_globals.live_layer, c.layer);
        if (!get_media_window_state(mw).chosen_channel) select_head(3);
        title(mw);
    }
}

// A media head's channels name what its server holds: the file channel's ranges are the items of
// the bank its folder channel selects (from the server's index, with thumbnails), its values give
// the packed reference of the media shown, mapped to the starts of the server's ranges, and the
// operator's wish for fresh names reaches the media thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/heads/personality_registry.h"
#include "core/input/engine_tick_source.h"
#include "core/input/shell_state.h"
#include "core/files/small_show_records.h"
#include "core/programmer/media_items.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/services/data_paths.h"
#include "core/show/attribute_ranges.h"
#include "core/show/channel_slots.h"
#include "core/show/patch_window.h"
#include "core/show/show_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/hippo_link.h"
#include "console/media/media_index.h"
#include "console/media/media_lookups.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

uint32_t tick = 100000;
uint32_t held_tick() { return tick; }

constexpr uint32_t head = 1;   // intensity, folder, file
constexpr uint32_t folder_ch = head + 1, file_ch = head + 2;

void write_text(const QString& path, const char* text) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class MediaLookups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        set_engine_tick_source(&held_tick, nullptr);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        saved_output = engine::es.engine_channel_buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output.data();
        engine::es.channel_count = 512;
        console_settings.universe_count = 1;
        ASSERT_TRUE(allocate_channel_slots());
        Personality* layer = make_test_head_type("Lookup Layer", {0, 9, 8});
        ASSERT_NE(layer, nullptr);
        give_test_ranges(layer, 2, {{0, 255, 0, 0, "Vovezud"}});
        ASSERT_GT(patch_head(head, 1, layer), 0);
        rebuild_patch_indexes();
        // What the console's wiring connects.
        ShowHooks& h = show_hooks();
        h.media_head_item_name = &lookup_media_head_item_name;
        h.media_item_reference = [](uint32_t ch, uint8_t value, const uint16_t* values) {
            return int32_t(media_value_reference(ch, value, values));
        };
        h.media_item_text = &media_item_text;
        h.media_server_thumb_folder = [](int32_t server) {
            QString folder;
            return media_server_thumb_folder(server, &folder) ? folder.toStdString() : std::string();
        };
    }
    void TearDown() override {
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        reset_show_hooks();
        reset_channel_slots();
        clear_personality_list();
        media_thread_stop();
        set_engine_tick_source(nullptr, nullptr);
        set_data_folder(QString());
    }
    // Server 0 of the type drives the head; its index and one thumbnail are in its folder.
    QString add_server(uint16_t type, uint32_t version = 0, uint32_t flags = media_flag_enabled) {
        EXPECT_EQ(media_server_add(type, "Deck", 0, 1, 1, flags, version), 1);
        refresh_media_server_snapshots();
        QString folder;
        EXPECT_EQ(media_server_thumb_folder(0, &folder), 1);
        return folder;
    }
    // The engine's output level of a channel.
    void set_level(uint32_t ch, uint8_t value) { output[ch - 1] = value; }
    QTemporaryDir data;
    std::vector<uint8_t> output = std::vector<uint8_t>(512, 0);
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;
};

TEST_F(MediaLookups, TheFileChannelListsTheItemsOfTheFolderWithTheirThumbnails) {
    const QString folder = add_server(media_catalyst);
    write_text(folder + "/index.csv", "2,0,none,none\n3,1,thumb3_1.jpg,Sky\n3,2,thumb3_2.jpg,Sea\n4,0,none,none\n");
    write_text(folder + "/thumb3_1.jpg", "picture");
    set_level(folder_ch, 3);
    set_level(file_ch, 2);

    ASSERT_EQ(channel_range_count(file_ch), 2);
    int32_t reference = 0;
    EXPECT_STREQ(channel_range_name(file_ch, 2, &reference, false), "Sea");
    int applies = 0;
    const AttributeRange* first = channel_range_entry(file_ch, 0, &applies);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Sky");
    EXPECT_EQ(first->low, 1);
    EXPECT_EQ(QString::fromUtf8(media_item_file_path(uint32_t(first->value))), folder + "/thumb3_1.jpg");
    // The folder channel lists the banks; a channel of the head that selects no media lists nothing.
    uint16_t count = 0;
    ASSERT_NE(media_head_item_name(folder_ch, &count, false, false), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(media_head_item_name(head, &count, false, false), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(media_value_reference(head, 3, nullptr), 0u);

    // Another folder on the head: its items (bank 4 has none).
    set_level(folder_ch, 4);
    EXPECT_EQ(channel_range_count(file_ch), 0);
    // The reference of the media shown, and the thumbnail it names.
    set_level(folder_ch, 3);
    EXPECT_EQ(media_value_reference(file_ch, 1, nullptr), 0xFE000301u);
    EXPECT_EQ(QString::fromUtf8(media_item_file_path(0xFE000301u)), folder + "/thumb3_1.jpg");
    EXPECT_STREQ(media_item_file_path(0xFE000302u), "");
}

TEST_F(MediaLookups, ValuesMapToTheStartsOfTheServersRanges) {
    struct Case {
        uint16_t type;
        uint32_t version;
        uint8_t folder, file;
        uint32_t reference;
        const char* thumbnail;
        uint32_t requests = 0;
    };
    const Case cases[] = {
        {media_catalyst, 0, 40, 7, 0xFE002807u, "thumb40_7.jpg"},
        {media_arkaos, 0, 40, 7, 0xFE002007u, "thumb32_7.jpg"},
        {media_arkaos, 0, 130, 7, 0xFE008207u, "thumb130_7.jpg"},
        {media_hippo_stage, 2, 3, 6, 0xFE000204u, "thumb2_4.jpg"},   // steps start at 0, 2, 4, 7
        {media_hippo_stage, 3, 3, 6, 0xFE000306u, "thumb3_6.jpg"},
        {media_stelmar, 0, 3, 6, 0xFE000306u, "thumb3_6.jpg"},      // no library list known yet
        {media_robe, 0, 3, 6, 0xFE000306u, "thumb3_6.bmp"},
        // A head of an Arkaos type on a server without a library list: its values as Arkaos
        // folders, its thumbnails by the values themselves.
        {media_citp_msex, 0, 40, 7, 0xFE002007u, "thumb40_7.jpg", media_flag_arkaos_head},
    };
    for (const Case& c : cases) {
        media_server_clear(0);
        settings_record_state.media_servers[0] = SettingsMediaServer{};
        add_server(c.type, c.version);
        media_server_table[0].requests |= c.requests;
        set_level(folder_ch, c.folder);
        EXPECT_EQ(media_value_reference(file_ch, c.file, nullptr), c.reference) << c.type << " v" << c.version;
        // Stored cue values stand in for the patch's levels.
        uint16_t values[3] = {0, c.folder, 0};
        set_level(folder_ch, 0);
        EXPECT_EQ(media_value_reference(file_ch, c.file, values), c.reference) << c.type << " v" << c.version;
        EXPECT_EQ(media_thumbnail_name(0, c.folder, c.file), c.thumbnail) << c.type << " v" << c.version;
    }
    EXPECT_EQ(media_thumbnail_name(0, 256, 1), "");
}

TEST_F(MediaLookups, AChangedFolderOrTheOperatorAsksTheServerForItsNamesAgain) {
    add_server(media_catalyst, 0, media_flag_enabled | media_flag_auto_refresh);
    MediaServerEntry& e = media_server_table[0];
    set_level(folder_ch, 5);
    uint16_t count = 0;
    lookup_media_head_item_name(file_ch, &count, false, false);
    EXPECT_EQ(e.bank_state, 5);
    EXPECT_TRUE(e.requests & media_flag_refresh);
    EXPECT_FALSE(e.requests & media_flag_operator_fetch);
    EXPECT_EQ(e.refresh_stamp, tick);

    // Unchanged and fresh: nothing more is asked.
    e.requests = 0;
    tick += 100;
    lookup_media_head_item_name(file_ch, &count, false, false);
    EXPECT_EQ(e.requests, 0u);
    // The operator's reload asks with the progress on the command line.
    lookup_media_head_item_name(file_ch, &count, true, true);
    EXPECT_EQ(e.requests & (media_flag_refresh | media_flag_operator_fetch), media_flag_refresh | media_flag_operator_fetch);
    // A refresh of all banks keeps its bank state.
    e.requests = 0;
    e.bank_state = -2;
    set_level(folder_ch, 6);
    lookup_media_head_item_name(file_ch, &count, false, false);
    EXPECT_EQ(e.bank_state, -2);
    EXPECT_TRUE(e.requests & media_flag_refresh);
}

TEST_F(MediaLookups, AVersionTwoHippotizerListsItsHundredAndOneSteps) {
    HippoSteps steps;
    hippo_steps_of(101, &steps);
    const int starts[] = {0, 2, 4, 7, 9, 12};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(steps.start[k], starts[k]) << k;
    EXPECT_EQ(steps.start[98], 249);
    EXPECT_EQ(steps.start[99], 252);
    EXPECT_EQ(steps.start[100], 254);
    EXPECT_EQ(steps.start_of_value[3], 2);
    EXPECT_EQ(steps.start_of_value[255], 254);

    add_server(media_hippo_express, 2);
    reset_media_item_list(0);
    EXPECT_EQ(media_item_list.bank_count, 101);
    EXPECT_EQ(media_item_list.item_count, 101);
    EXPECT_EQ(media_item_list.entries[256 + 1].low, 2);
    EXPECT_EQ(media_item_list.entries[256 + 1].high, 3);
    EXPECT_STREQ(media_item_list.entries[256 + 100].name, "Img 100");
    EXPECT_EQ(media_item_list.entries[256 + 100].high, 255);
}

TEST_F(MediaLookups, ThePixelMappersMediaChannelNamesItsBanksItems) {
    Personality* bitmap = make_test_head_type("Bitmap", {0, 9, 8});
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "Generic");
    ASSERT_GT(patch_head(20, 2, bitmap), 0);
    rebuild_patch_indexes();
    struct Case {
        uint8_t bank;
        int item;
        const char* name;
    };
    const Case cases[] = {{1, 0, "No Pic"}, {2, 5, "Pic 2-5"}, {64, 0, "No Movie"}, {70, 1, "Gif 3-1"},
                          {126, 2, "hh:mm:ss"}, {126, 45, "Timer 45"}, {127, 7, "Serv 2"}, {127, 60, ""}};
    for (const Case& c : cases) {
        set_level(21, c.bank);
        uint16_t count = 0;
        const AttributeRange* list = media_item_names(22, &count);
        ASSERT_NE(list, nullptr) << int(c.bank);
        ASSERT_EQ(count, 256);
        EXPECT_STREQ(list[c.item].name, c.name) << int(c.bank);
    }
    set_level(21, 255);
    uint16_t count = 0;
    EXPECT_EQ(media_item_names(22, &count), nullptr);
}

// A text channel lists the 256 stored texts of the page its page channel picks (offsets 19 and 20
// for Gobo3, 23 and 24 for FX2); page 0's first is none.
TEST_F(MediaLookups, APixelMappersTextChannelListsTheTextsOfItsPage) {
    Personality* bitmap = make_test_head_type("Bitmap", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 28, 1, 1, 1, 15});
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "Generic");
    ASSERT_GT(patch_head(100, 2, bitmap), 0);
    rebuild_patch_indexes();
    ASSERT_EQ(replace_show_text(1, "Welcome"), 1);
    ASSERT_EQ(replace_show_text(2 * 256 + 7, "Encore"), 1);
    struct Case {
        uint32_t page_channel, text_channel;
        uint8_t page;
        int item;
        const char* name;
    };
    const Case cases[] = {{119, 120, 0, 0, "No Text"}, {119, 120, 0, 1, "Welcome"}, {123, 124, 2, 7, "Encore"},
                          {123, 124, 1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_level(c.page_channel, c.page);
        uint16_t count = 0;
        const AttributeRange* list = media_item_names(c.text_channel, &count);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(count, 256);
        EXPECT_STREQ(list[c.item].name, c.name);
        EXPECT_EQ(list[c.item].low, c.item);
    }
    set_level(119, 3);
    uint16_t count = 0;
    EXPECT_EQ(media_item_names(120, &count), nullptr);
    replace_show_text(1, "");
    replace_show_text(2 * 256 + 7, "");
}

}  // namespace

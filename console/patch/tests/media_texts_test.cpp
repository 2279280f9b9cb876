// The texts pixel-map heads show, stored from the MEDIA window's cells: the text page the head's
// output shows and the item's image choose the text.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int mw = media_window_id;

class MediaTexts : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        register_window_type(mw, &media_window_init);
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
};

// SET on a media item of a pixel mapper's text column stores the typed text as the text of the
// page the head's Gobo4 output shows and the item's image; page 0 item 0 is never stored.
TEST_F(MediaTexts, SetOnAPixelMapperTextItemStoresThePagesText) {
    ASSERT_TRUE(allocate_programmer());
    // Gobo3 (the text image) at offset 19, Gobo4 (the text page) at 20.
    Personality* pix = make_type("PixText", {0, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                                             28, 29, 58});
    patch(100, 20, pix);
    configure(2, "Pix", 20, 1);
    settings_record_state.media_servers[2].words[0] = media_type_pixmap;
    engine::engine_init();
    select_head(100);
    title(mw);
    get_media_window_state(mw).column = 4;
    title(mw);
    ASSERT_GT(get_media_window_state(mw).media_count, 4);
    const uint32_t first_item = console_window(mw)->columns * get_media_window_state(mw).header_rows;
    const struct {
        uint16_t page;
        uint32_t index;
        int result;
        int32_t slot;
    } cases[] = {{0, 0, 0, 0}, {1, 4, 1, 260}};
    for (const auto& c : cases) {
        engine::es.engine_channel_buffers.output[100 + 20 - 1] = c.page;   // 0-based output of channel 120
        set_command_line_text("Page text");
        EXPECT_EQ(media_set_item(mw, first_item + c.index), c.result) << c.page;
        if (c.result) {
            EXPECT_EQ(message(), "Stored text");
        }
        set_command_line_text("");
    }
    ASSERT_NE(show_text(260), nullptr);
    EXPECT_STREQ(show_text(260), "Page text");
    free_show_text(show_text_table[260].text);
    show_text_table[260].text = nullptr;
    free_programmer();
}

}  // namespace

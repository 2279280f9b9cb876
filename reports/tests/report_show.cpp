/*
 * Builds patch and layout data for tests by writing records straight into the global show tables.
 * A test registers a head type first, patches heads with the returned pointer, then appends layout
 * items that refer to a head by channel, number and type id, and to a parent by item id. Layout
 * items are cleared both before and after a test, so none carry over.
 */
#include "reports/tests/report_show.h"

#include <cstdio>
#include <cstring>

#include "console/windows/tests/widget_test_application.h"
#include "reports/report_options.h"

void ReportShowTest::SetUp() {
    widget_test_application();
    reset(200);
    clear_layout_items();
    reset_settings_record_state();
}

void ReportShowTest::TearDown() {
    clear_layout_items();
    ShowTest::TearDown();
}

Personality* ReportShowTest::head_type(const char* file, const char* manufacturer, const char* name, const char* mode,
                                       int channels, float weight) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality(file, &id, uint16_t(channels), false, &p);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", manufacturer);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
    std::snprintf(p->mode, sizeof p->mode, "%s", mode);
    p->weight = weight;
    // Gives each channel its own attribute, so three channels get 1, 11 and 12; this comes before
    // the finalising call, which takes the filled channels.
    for (int k = 0; k < channels; ++k) p->channels[k].attribute = k == 0 ? 1 : 10 + k;
    finalise_personality_channels(p);
    return p;
}

ChannelSlot& ReportShowTest::head(uint32_t ch, uint32_t number, Personality* p, const char* name) {
    // A null name falls back to the type's short name. EXPECT_EQ does not stop the test, so the
    // slot is returned even when patching fails.
    EXPECT_EQ(patch_personality_at(ch, number, p, name ? name : p->short_name), 1);
    rebuild_patch_indexes();
    return channel_slot_table[ch];
}

LayoutItem& ReportShowTest::layout_group(const char* name, uint32_t kind_code, float x, float y, float z) {
    LayoutItem* item = append_new_layout_item();
    item->id = allocate_layout_item_id();
    item->type = layout_object;
    item->kind = kind_truss;
    item->model_code = kind_code;
    std::snprintf(item->name, sizeof item->name, "%s", name);
    item->x = x, item->y = y, item->z = z;
    item->length = 12, item->width = 0.3f, item->height = 0.4f;
    return *item;
}

LayoutItem& ReportShowTest::layout_head_item(uint32_t ch, uint32_t head_number, uint16_t type_id, uint32_t parent,
                                             float x, float y, float z) {
    LayoutItem* item = append_new_layout_item();
    item->id = allocate_layout_item_id();
    item->type = layout_head;
    item->channel = ch;
    item->head_number = head_number;
    item->head_type_id = type_id;
    item->parent_id = parent;
    item->x = x, item->y = y, item->z = z;
    return *item;
}


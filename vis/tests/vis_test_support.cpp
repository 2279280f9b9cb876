/*
 * Supplies the visualiser tests with head types, a readable console log and DMX bytes. Setup
 * installs read_test_frame as the frame hook, so whatever a test writes through frame() is what
 * the next read copies out. That byte vector is shared by the whole program, which is why each
 * setup refills it with zeros.
 */
#include "vis/tests/vis_test_support.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "vis/dmx_image.h"
#include "vis/room_slots.h"
#include "vis/vis_hooks.h"

Personality* make_head_type(const char* short_name, std::initializer_list<ChannelSpec> channels,
                            std::initializer_list<RangeSpec> ranges, uint32_t options, const char* maker) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality(short_name, &id, uint16_t(channels.size()), false, &p);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", short_name);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", maker);
    p->options = options;
    int k = 0;
    for (const ChannelSpec& c : channels) {
        p->channels[k].attribute = c.attribute;
        p->channels[k].type = c.type;
        std::snprintf(p->channels[k].name, sizeof p->channels[k].name, "%s", c.name);
        ++k;
    }
    if (ranges.size()) {
        p->ranges = new_attribute_ranges(uint16_t(ranges.size()));
        p->range_count = uint16_t(ranges.size());
        int i = 0;
        for (const RangeSpec& r : ranges) {
            AttributeRange& a = p->ranges[i];
            a.channel = r.channel;
            a.low = r.low;
            a.high = r.high;
            // Only the high byte of the type code is kept: 0x0300 gives 3.
            a.range_flags = uint8_t(r.type_code >> 8);
            a.value = r.value;
            std::snprintf(a.name, sizeof a.name, "%s", r.name);
            PersonalityChannel& c = p->channels[r.channel];
            // A channel stores a start index and a count, so its ranges must be listed together.
            // Ranges for channels 0, 0, 2 give channel 0 start 0 and count 2, and channel 2 start
            // 2 and count 1.
            if (c.range_count == 0) c.first_range = uint16_t(i);
            ++c.range_count;
            ++i;
        }
    }
    finalise_personality_channels(p);
    return p;
}

LogCapture::LogCapture() {
    // Set before the log opens, as text() looks for the file in this folder.
    set_data_folder(folder.path());
    set_log_options(true, false);
    open_console_log(std::time(nullptr), nullptr);
}

LogCapture::~LogCapture() {
    // Closed here because the temporary folder is deleted after this body ends.
    close_console_log();
    set_data_folder(QString());
}

std::string LogCapture::text() {
    flush_console_log();
    std::ifstream in(folder.path().toStdString() + "/" + log_file_name());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::vector<uint8_t> published;

uint32_t read_test_frame(VisFrame, uint8_t* dst, uint32_t count) {
    // Copies the smaller of the two sizes, so neither buffer is overrun.
    const uint32_t n = std::min<uint32_t>(count, uint32_t(published.size()));
    std::memcpy(dst, published.data(), n);
    return n;
}

}  // namespace

std::vector<uint8_t>& VisShowTest::frame() { return published; }

void VisShowTest::SetUp() {
    reset(2);
    clear_layout_items();
    // Sized after reset(2), so the frame fits the patch just made.
    published.assign(patch_channel_count(), 0);
    vis_hooks().read_dmx_frame = &read_test_frame;
    vis_set_dmx_buffer(engine::buffer_output);
    vis_set_preview_dmx_buffer(engine::buffer_none);
}

void VisShowTest::TearDown() {
    while (vis_has_views()) vis_remove_view();
    reset_vis_hooks();
    clear_layout_items();
    ShowTest::TearDown();
}

uint32_t VisShowTest::place_head(uint32_t ch, float x, float y, float z) {
    const uint32_t id = create_head_layout_item(ch);
    // If the item is not found, the id is still returned, unplaced.
    if (LayoutItem* item = find_layout_item(id)) set_layout_item_position(item, x, y, z, 0, 0, 0);
    return id;
}

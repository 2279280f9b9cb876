// Writes the console's own head library: one plain head file per head type into the folder given
// (resources/heads), and the pack heads.all that a new data folder expands into its heads folder.
//
//   corvane-write-head-library resources/heads
//
// The head types are the tables below. The media server's heads follow the DMX personality of its
// layers (media/src/dmx_personality.h) channel for channel; the pixel-map heads the control
// channels the pixel-map renderer reads by offset.
#include "core/files/personality_records.h"
#include "core/files/record_writer.h"
#include "core/heads/attributes.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Channel {
    int attribute;
    uint32_t type;
    std::string name;
    uint16_t default_level;   // 0x100 | value when set
    uint16_t element;
};

struct Range {
    uint16_t channel;
    uint8_t low, high;
    uint16_t type_code;
    const char* name;
};

struct Slot {
    const char* file;
    const char* manufacturer;
    const char* name;
    const char* mode;
    uint16_t head_count, head_number_index;
};

struct Head {
    Head(std::string f, std::string maker, std::string n, std::string m, std::string d)
        : file(std::move(f)), manufacturer(std::move(maker)), name(std::move(n)), mode(std::move(m)),
          description(std::move(d)) {}
    std::string file, manufacturer, name, mode, description;
    uint32_t options = 0, options2 = 0;
    uint16_t pan_range = 0, tilt_range = 0, shape = 0, media_server_type = 0, media_layer_count = 0;
    uint16_t grid_width = 0, grid_height = 0;
    std::vector<Channel> channels;
    std::vector<Range> ranges;
    std::vector<Slot> slots;

    uint16_t next() const { return uint16_t(channels.size()); }
    // An 8-bit channel; intensity is HTP, everything else LTP.
    uint16_t add(int attribute, const std::string& channel_name, int default_value = -1, uint16_t element = 0) {
        const uint32_t type = attribute == 0 ? channel_htp : channel_ltp;
        channels.push_back({attribute, type, channel_name, level(default_value), element});
        return uint16_t(channels.size() - 1);
    }
    // A 16-bit value: coarse then fine.
    uint16_t add16(int attribute, const std::string& channel_name, int default_value = -1) {
        const uint16_t first = next();
        channels.push_back({attribute, channel_ltp | channel_coarse, channel_name,
                            level(default_value < 0 ? -1 : default_value >> 8), 0});
        channels.push_back({attribute, channel_ltp | channel_fine, channel_name + " fine",
                            level(default_value < 0 ? -1 : default_value & 0xff), 0});
        return first;
    }
    // A 24-bit value: highest byte first, then the coarse and fine bytes.
    uint16_t add24(int attribute, const std::string& channel_name) {
        const uint16_t first = next();
        channels.push_back({attribute, channel_ltp | channel_24bit_high, channel_name, 0, 0});
        channels.push_back({attribute, channel_ltp | channel_coarse, channel_name + " mid", 0, 0});
        channels.push_back({attribute, channel_ltp | channel_fine, channel_name + " fine", 0, 0});
        return first;
    }
    // Channels that carry nothing and that the operator does not select.
    void reserve(int count) {
        for (int k = 0; k < count; ++k)
            channels.push_back({63, channel_ltp | channel_not_selectable, "Reserved", 0, 0});
    }
    static uint16_t level(int value) { return value < 0 ? 0 : uint16_t(0x100 | (value & 0xff)); }
};

constexpr int att_int = 0, att_shutter = 2, att_iris = 3, att_pan = 4, att_tilt = 5, att_col1 = 6, att_col2 = 7,
              att_gobo1 = 8, att_gobo2 = 9, att_rotate1 = 10, att_rotate2 = 11, att_focus = 12, att_zoom = 13,
              att_prism = 14, att_fx2 = 15, att_cyan = 16, att_magenta = 17, att_yellow = 18, att_white = 19,
              att_cont1 = 20, att_cont2 = 21, att_macro1 = 22, att_macro2 = 23, att_ctc = 24, att_col_speed = 26,
              att_amber = 27, att_gobo3 = 28, att_gobo4 = 29, att_rotate3 = 30, att_pri_rot = 31, att_frost1 = 32,
              att_frost2 = 33, att_fx3 = 34, att_fx4 = 35, att_fx5 = 36, att_fx6 = 37, att_fx7 = 38, att_fx8 = 39,
              att_cont3 = 40, att_pos1 = 46, att_pos2 = 47, att_pos3 = 48, att_pos_speed = 51, att_frame1 = 52,
              att_col5 = 61, att_col6 = 62;

// Range type codes as the head editor lists them.
constexpr uint16_t shutter_open = 0x1000, shutter_closed = 0x2000, shutter_strobe = 0x3000;
constexpr uint16_t wheel_fixed = 0x1000, wheel_scroll = 0x3000, gobo_shake = 0x3000, gobo_rotate = 0x2000;
constexpr uint16_t lamp_on = 0x1000, lamp_off = 0x2000, lamp_reset = 0x3000;

Head generic_dimmer_head() {
    Head h("generic dimmer", "Generic", "Dimmer", "", "Dimmer channel");
    h.add(att_int, "Intensity");
    return h;
}

// LED fixtures: the colour-mixing channels alone (red, green, blue on attributes 16 to 18 of an
// RGB-mixing head; cyan, magenta, yellow on a subtractive one), with a virtual dimmer for their
// intensity. CHOOSE DIM/MEDIA lists the modes of "LED3ch".
Head led_head(const char* name, const char* mode, const char* description, bool rgb, bool white, bool amber) {
    Head h(std::string("Generic_") + name + "_" + mode, "Generic", name, mode, description);
    h.options = rgb ? person_rgb_mixing : 0;
    if (white) h.options |= person_white_mix;
    if (amber) h.options |= person_amber_mix;
    h.options2 = person2_virtual_dimmer;
    h.shape = 0x12;   // par can
    h.add(att_cyan, rgb ? "Red" : "Cyan");
    h.add(att_magenta, rgb ? "Green" : "Magenta");
    h.add(att_yellow, rgb ? "Blue" : "Yellow");
    if (white) h.add(att_white, "White");
    if (amber) h.add(att_amber, "Amber");
    return h;
}

void shutter_ranges(Head& h, uint16_t c) {
    h.ranges.push_back({c, 0, 9, shutter_closed, "Closed"});
    h.ranges.push_back({c, 10, 19, shutter_open, "Open"});
    h.ranges.push_back({c, 20, 255, shutter_strobe, "Strobe"});
}

void colour_wheel_ranges(Head& h, uint16_t c) {
    static const char* const colours[] = {"White", "Red", "Orange", "Yellow", "Green", "Blue", "Magenta", "CTO"};
    for (int k = 0; k < 8; ++k) h.ranges.push_back({c, uint8_t(k * 16), uint8_t(k * 16 + 15), wheel_fixed, colours[k]});
    h.ranges.push_back({c, 128, 255, wheel_scroll, "Scroll"});
}

void gobo_ranges(Head& h, uint16_t c) {
    static const char* const gobos[] = {"Open", "Gobo 1", "Gobo 2", "Gobo 3", "Gobo 4", "Gobo 5", "Gobo 6", "Gobo 7"};
    for (int k = 0; k < 8; ++k) h.ranges.push_back({c, uint8_t(k * 8), uint8_t(k * 8 + 7), wheel_fixed, gobos[k]});
    h.ranges.push_back({c, 64, 127, gobo_shake, "Shake"});
    h.ranges.push_back({c, 128, 255, gobo_rotate, "Scroll"});
}

void control_ranges(Head& h, uint16_t c) {
    h.ranges.push_back({c, 0, 99, 0, "No function"});
    h.ranges.push_back({c, 100, 109, lamp_on, "Lamp On"});
    h.ranges.push_back({c, 110, 119, lamp_off, "Lamp Off"});
    h.ranges.push_back({c, 200, 209, lamp_reset, "Reset"});
}

// A moving head with 8- or 16-bit pan and tilt. The spot has colour and gobo wheels and a prism;
// the wash mixes its colour (CMY) beside a correction wheel and has a beam-shaper wheel.
Head moving_head(bool spot, bool fine) {
    const char* name = spot ? "Moving Spot" : "Moving Wash";
    const char* mode = fine ? "16 bit" : "8 bit";
    Head h(std::string("Generic_") + name + "_" + mode, "Generic", name, mode,
           std::string(spot ? "Spot" : "Wash") + " with " + mode + " pan and tilt");
    h.options = person_moving_yoke;
    h.pan_range = 540;
    h.tilt_range = 270;
    h.shape = spot ? 1 : 2;
    h.add(att_int, "Dimmer");
    shutter_ranges(h, h.add(att_shutter, "Shutter", 15));
    if (fine) {
        h.add16(att_pan, "Pan", 0x8000);
        h.add16(att_tilt, "Tilt", 0x8000);
    } else {
        h.add(att_pan, "Pan", 128);
        h.add(att_tilt, "Tilt", 128);
    }
    if (!spot) {
        h.add(att_cyan, "Cyan");
        h.add(att_magenta, "Magenta");
        h.add(att_yellow, "Yellow");
    }
    colour_wheel_ranges(h, h.add(att_col1, "Colour"));
    gobo_ranges(h, h.add(att_gobo1, spot ? "Gobo" : "Beam shaper"));
    if (spot) h.add(att_rotate1, "Gobo rot", 128);
    h.add(att_focus, "Focus", 128);
    h.add(att_zoom, "Zoom", 128);
    if (spot) h.add(att_prism, "Prism");
    control_ranges(h, h.add(att_cont1, "Control"));
    h.add(att_pos_speed, "P/T speed");
    return h;
}

// Eight cells of red, green and blue under one intensity, each cell an element of its own.
Head pixel_bar_head() {
    Head h("Generic_Pixel Bar_8 Cell", "Generic", "Pixel Bar", "8 Cell", "Bar of 8 RGB cells");
    h.options = person_rgb_mixing | person_duplicate;
    h.shape = 0x10;   // box
    h.grid_width = 8;
    h.grid_height = 1;
    h.add(att_int, "Dimmer");
    for (uint16_t cell = 1; cell <= 8; ++cell) {
        const std::string n = std::to_string(cell);
        static const std::pair<int, const char*> colours[] = {{att_cyan, "Red "}, {att_magenta, "Green "}, {att_yellow, "Blue "}};
        for (const auto& [attribute, colour] : colours) {
            h.add(attribute, colour + n, -1, cell);
            h.channels.back().type |= channel_independent_element;
        }
    }
    return h;
}

// The media server's layers. Every block is 50 channels; names and widths follow the server's
// DMX values, the rest of the block is reserved.
void position_channels(Head& h, bool mirror, bool stretch) {
    h.add16(att_pan, "Position X", 0x8000);
    h.add16(att_tilt, "Position Y", 0x8000);
    h.add16(att_zoom, "Scale X", 0x8000);
    h.add16(att_focus, "Scale Y", 0x8000);
    h.add16(att_rotate1, "Rotation", 0x8000);
    if (mirror) h.add(att_pos1, "Mirror/flp");
    if (stretch) h.add(att_pos2, "Stretch");
}

void colour_effect_channels(Head& h) {
    h.add(att_cyan, "Red", 255);
    h.add(att_magenta, "Green", 255);
    h.add(att_yellow, "Blue", 255);
    h.add(att_col1, "Col effect");
    h.add(att_col2, "Fx param R");
    h.add(att_col5, "Fx param G");
    h.add(att_col6, "Fx param B");
}

// Folder and file of the layer's media and mask: the file channels take the server's media list.
void mask_channels(Head& h, bool stretch) {
    h.add(att_gobo4, "Mask foldr");
    h.ranges.push_back({h.add(att_gobo3, "Mask file"), 0, 255, 0, "Vovezud"});
    h.add(att_frost1, "Mask inv");
    h.add(att_frost2, "Mask m/flp");
    if (stretch) h.add(att_fx5, "Mask strch");
}

void physical_fx_channels(Head& h, int third) {
    h.add(att_fx6, "Phys Fx");
    h.add(att_fx7, "Phys Fx1");
    h.add(att_fx8, "Phys Fx2");
    h.add(third, "Phys Fx3");
}

Head stelmar_layer(const char* mode) {
    Head h(std::string("Stelmar_Stelmar_") + mode, "Stelmar", "Stelmar", mode, std::string("Media server ") + mode);
    h.options = person_rgb_mixing;
    return h;
}

Head stelmar_media_layer() {
    Head h = stelmar_layer("Media Layer");
    h.add(att_int, "Intensity");
    position_channels(h, true, true);
    colour_effect_channels(h);
    h.add(att_prism, "Blend");
    h.add(att_gobo2, "Folder");
    h.ranges.push_back({h.add(att_gobo1, "File"), 0, 255, 0, "Vovezud"});
    h.add24(att_frame1, "Start frme");
    h.add24(att_frame1 + 1, "End frame");
    h.add16(att_fx2, "Speed", 39321);
    h.add(att_cont1, "Play mode", 2);
    h.add16(att_fx3, "Transition", 6555);
    h.add(att_fx4, "Mask insty", 255);
    mask_channels(h, true);
    h.add(att_cont2, "Audio gain");
    h.add(att_cont3, "Audio pan", 128);
    physical_fx_channels(h, att_cont3 + 1);
    h.reserve(4);
    return h;
}

Head stelmar_output_layer() {
    Head h = stelmar_layer("Output Layer");
    h.add(att_int, "Intensity");
    position_channels(h, true, false);
    colour_effect_channels(h);
    mask_channels(h, false);
    static const char* const corners[] = {"A", "B", "C", "D", "E", "F", "X", "Y"};
    static const int corner_defaults[] = {0, 65535, 0, 0, 65535, 65535, 65535, 0};
    for (int k = 0; k < 8; ++k) h.add16(att_frame1 + k, std::string("Keystone ") + corners[k], corner_defaults[k]);
    h.add(att_cont1, "HUD ctrl");
    h.add(att_cont2, "Audio Vol");
    physical_fx_channels(h, att_cont3);
    h.add(att_cont3 + 1, "Proj blend");
    h.reserve(4);
    return h;
}

Head stelmar_text_layer() {
    Head h = stelmar_layer("Text Layer");
    h.add(att_int, "Intensity");
    position_channels(h, false, false);
    h.add(att_cyan, "Red", 255);
    h.add(att_magenta, "Green", 255);
    h.add(att_yellow, "Blue", 255);
    h.add(att_col2, "Bg red", 255);
    h.add(att_col5, "Bg green", 255);
    h.add(att_col6, "Bg blue", 255);
    h.add(att_ctc, "Bg transp", 255);
    h.add(att_gobo2, "Text foldr");
    h.add(att_gobo1, "Text file");
    h.add(att_prism, "Font");
    h.add(att_fx2, "Text lines");
    h.add(att_fx3, "Direction");
    h.add16(att_fx4, "Speed", 39321);
    h.add(att_cont1, "Loop");
    h.add16(att_fx5, "Scrll char", 6555);
    h.add16(att_fx6, "Scrll line", 6555);
    h.add16(att_fx7, "Scrll time", 6555);
    h.add(att_iris, "Border", 102);
    h.reserve(17);
    return h;
}

// One server: the output layer (heads numbered from the server's number + 9), the text layer
// (+ 8) and the eight media layers (+ 0 to + 7), in the order of the server's control universe.
Head stelmar_server() {
    Head h("media server_stelmar", "Media Server", "Stelmar", "", "Stelmar media server with 10 layers");
    h.options = person_master;
    h.media_server_type = 12;
    h.media_layer_count = 10;
    h.slots = {{"Stelmar_Stelmar_Output Layer", "Stelmar", "Stelmar", "Output Layer", 1, 9},
               {"Stelmar_Stelmar_Text Layer", "Stelmar", "Stelmar", "Text Layer", 1, 8},
               {"Stelmar_Stelmar_Media Layer", "Stelmar", "Stelmar", "Media Layer", 8, 0}};
    return h;
}

// The pixel-map heads: their channels are the renderer's control parameters by offset. "Std" has
// the picture and text controls, "With FX" adds the effect and its three parameters, "With FX 2"
// the effect mode, movie speed and colour mode, "With FX 3" the volume effects.
Head bitmap_head(const char* file, const char* mode, int level) {
    Head h(file, "Generic", "Bitmap", mode, std::string("Pixel map layer ") + mode);
    h.options = person_rgb_mixing;
    h.add(att_int, "Intensity");
    h.add(att_cyan, "Tint red", 128);
    h.add(att_magenta, "Tint green", 128);
    h.add(att_yellow, "Tint blue", 128);
    h.add16(att_pan, "X position", 0x8000);
    h.add16(att_tilt, "Y position", 0x8000);
    h.add16(att_zoom, "X zoom", 0x8000);
    h.add16(att_focus, "Y zoom", 0x8000);
    h.add16(att_rotate1, "Rotation");
    h.add16(att_rotate2, "Rot speed");
    h.add(att_prism, "Tiling");
    h.add(att_gobo2, "Source bank");
    h.add(att_gobo1, "Source");
    h.add16(att_gobo3, "Text A");
    h.add(att_fx2, "Text A flags");
    h.add(att_rotate3, "Text A speed");
    h.add16(att_gobo4, "Text B");
    h.add(att_fx3, "Text B flags");
    h.add(att_pri_rot, "Text B speed");
    h.add(att_fx4, "Blend mode");
    h.add(att_frost1, "Cell mode");
    h.add(att_frost2, "Grid");
    h.add(att_shutter, "Strobe");
    h.add(att_iris, "Border");
    if (level >= 1) {
        h.add(att_fx5, "Effect");
        h.add(att_fx6, "Effect par 1", 128);
        h.add(att_fx7, "Effect par 2");
        h.add(att_fx8, "Effect par 3");
    }
    if (level >= 2) {
        h.add(att_cont1, "Effect mode", 2);
        h.add(att_cont2, "Movie speed", 128);
        h.reserve(1);
        h.add(att_col1, "Colour mode");
    }
    if (level >= 3) {
        static const int volume[] = {40, 41, 42, 43, 44, 45, 52, 53, 54, 55, 56, 57, 58, 59, att_macro1, att_macro2};
        for (int k = 0; k < 16; ++k) h.add(volume[k], "Volume " + std::to_string(k + 1));
        h.add(att_pos3, "Volume mode");
    }
    return h;
}

std::vector<Head> library() {
    return {generic_dimmer_head(),
            led_head("LED3ch", "RGB", "LED with red green and blue", true, false, false),
            led_head("LED3ch", "CMY", "LED with cyan magenta and yellow", false, false, false),
            led_head("LED4ch", "RGBW", "LED with red green blue and white", true, true, false),
            led_head("LED4ch", "RGBA", "LED with red green blue and amber", true, false, true),
            moving_head(true, false),
            moving_head(true, true),
            moving_head(false, false),
            moving_head(false, true),
            pixel_bar_head(),
            stelmar_server(),
            stelmar_output_layer(),
            stelmar_text_layer(),
            stelmar_media_layer(),
            bitmap_head("generic bitmapfx", "Std", 0),
            bitmap_head("generic bitmapfx2", "With FX", 1),
            bitmap_head("generic_bitmap_with fx 2", "With FX 2", 2),
            bitmap_head("generic_bitmap_with fx 3", "With FX 3", 3)};
}

void text(char* field, size_t size, const std::string& value) { std::snprintf(field, size, "%s", value.c_str()); }

// The encoders of the POSITION, COLOUR and BEAM windows: each attribute an operator sets by hand
// gets the next encoder of its class's pages (A to F, Y, X on each page), in channel order, so
// that a window's encoders name and turn this head's own channels. Every element of a head
// shares its attribute's encoder. Intensity stays on the wheel.
void assign_encoders(Personality* p) {
    struct Pages {
        uint8_t first, count;
    };
    std::map<int, uint8_t> codes;
    uint8_t used[3] = {};
    for (uint16_t k = 0; k < p->channel_count; ++k) {
        PersonalityChannel& c = p->channels[k];
        c.type2 &= ~0xffu;
        if (c.attribute < 0 || c.attribute > 62 || (c.type & (channel_fine | channel_24bit_high | channel_not_selectable)))
            continue;
        const uint16_t kind = attribute_type_of(uint32_t(c.attribute));
        const int page = kind == attribute_type_position ? 0 : kind == attribute_type_colour ? 1 : kind == attribute_type_beam ? 2 : -1;
        if (page < 0) continue;
        static const Pages pages[3] = {{0x40, 8}, {0x80, 16}, {0xc0, 40}};
        auto known = codes.find(c.attribute);
        if (known == codes.end()) {
            if (used[page] >= pages[page].count) continue;
            known = codes.emplace(c.attribute, uint8_t(pages[page].first + used[page]++)).first;
        }
        c.type2 |= known->second;
    }
}

// The head type of a table, outside the loaded list; the caller frees it.
Personality* make_personality(const Head& h) {
    const uint16_t n = uint16_t(h.channels.size());
    Personality* p = new_personality(n);
    if (!p) return nullptr;
    p->channels = n ? new_personality_channels(n) : nullptr;
    text(p->file_name, sizeof p->file_name, h.file);
    text(p->manufacturer, sizeof p->manufacturer, h.manufacturer);
    text(p->short_name, sizeof p->short_name, h.name);
    text(p->mode, sizeof p->mode, h.mode);
    text(p->description, sizeof p->description, h.description);
    p->options = h.options;
    p->options2 = h.options2;
    p->pan_range = h.pan_range;
    p->tilt_range = h.tilt_range;
    p->shape = h.shape;
    p->grid_width = h.grid_width;
    p->grid_height = h.grid_height;
    p->media_server_type = h.media_server_type;
    p->media_layer_count = h.media_layer_count;
    for (uint16_t k = 0; k < n; ++k) {
        PersonalityChannel& c = p->channels[k];
        c.attribute = h.channels[k].attribute;
        c.type = h.channels[k].type;
        c.default_level = h.channels[k].default_level;
        c.element = h.channels[k].element;
        text(c.name, sizeof c.name, h.channels[k].name);
    }
    if (!h.ranges.empty()) {
        p->range_count = uint16_t(h.ranges.size());
        p->ranges = new_attribute_ranges(p->range_count);
        for (uint16_t i = 0; i < p->range_count; ++i) {
            AttributeRange& r = p->ranges[i];
            r.channel = h.ranges[i].channel;
            r.low = h.ranges[i].low;
            r.high = h.ranges[i].high;
            r.range_flags = uint8_t(h.ranges[i].type_code >> 8);
            std::snprintf(r.name, sizeof r.name, "%s", h.ranges[i].name);
        }
    }
    if (!h.slots.empty()) {
        p->slot_count = uint16_t(h.slots.size());
        p->slots = new_multi_patch_slots(p->slot_count);
        for (uint16_t i = 0; i < p->slot_count; ++i) {
            MultiPatchSlot& s = p->slots[i];
            const Slot& d = h.slots[i];
            std::snprintf(s.head_file, sizeof s.head_file, "%s", d.file);
            std::snprintf(s.manufacturer, sizeof s.manufacturer, "%s", d.manufacturer);
            std::snprintf(s.short_name, sizeof s.short_name, "%s", d.name);
            std::snprintf(s.mode, sizeof s.mode, "%s", d.mode);
            s.head_count = d.head_count;
            s.head_number_index = d.head_number_index;
        }
    }
    assign_encoders(p);
    finalise_personality_channels(p);
    return p;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// FNV-1a over every head file's text: the pack's stamp changes whenever a head does.
uint32_t hash_text(uint32_t h, const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

bool write_plain_head_file(const std::string& path, const Personality* p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    RecordWriter w;
    show_record_writer_to_file(w, f);
    write_head_file(w, p);
    const bool ok = !w.write_failed;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder for the head files and heads.all>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Personality*> heads;
    uint32_t stamp = 2166136261u;
    for (const Head& h : library()) {
        Personality* p = make_personality(h);
        const std::string path = in_folder(folder, h.file + ".hed");
        if (!p || !write_plain_head_file(path, p)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        stamp = hash_text(stamp, file_bytes(path));
        heads.push_back(p);
    }

    // The pack: scrambled throughout, each head file after a PP record that starts the keys again.
    const std::string pack = in_folder(folder, "heads.all");
    FILE* f = std::fopen(pack.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "could not write %s\n", pack.c_str());
        return 1;
    }
    char stamp_text[32];
    std::snprintf(stamp_text, sizeof stamp_text, "Corvane heads %08x", stamp);
    RecordWriter w;
    show_record_writer_to_file(w, f);
    show_record_start_scrambling(w);
    show_record_printf(w, "\\ Corvane heads library\r\n");
    for (const Personality* p : heads) {
        show_record_printf(w, "PP,\"%s.hed\",\"%s\",0,0;\r\n", p->file_name, stamp_text);
        show_record_start_scrambling(w);
        write_head_file(w, p);
    }
    const bool ok = !w.write_failed;
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "could not write %s\n", pack.c_str());
        return 1;
    }
    for (Personality* p : heads) free_personality(p);
    std::printf("%zu head files and %s (%s)\n", heads.size(), pack.c_str(), stamp_text);
    return 0;
}

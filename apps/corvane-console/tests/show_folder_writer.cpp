/*
 * Writes the data folder a console starts from: a status file with its set-up values and a show
 * file with the patch, cues, stacks and extras a ShowFolderSpec asks for. The status comes first,
 * since that step also sets the data folder and the universe count. The builders then fill the
 * program's global show tables: one base show, then the optional parts laid over it, some of which
 * need its cue 1 or stack 1. The filled tables are saved and emptied again. A builder that fails
 * returns false or null and leaves the reason in why.
 */
#include "apps/corvane-console/tests/show_folder_writer.h"

#include <cstdlib>

#include "core/show/keypad_parse.h"
#include "core/files/library_files.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/files/status_file.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/universe_settings.h"
#include "core/show/cue_table.h"
#include "core/show/dimmer_curves.h"
#include "core/programmer/palette_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/playback_tables.h"
#include "core/platform/clock.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Sixteen intensity channels, the head the load show fills every slot with.
Personality* dimmer_pack_16() {
    // The file name is the key: a second call in the same show gets the head registered by the
    // first. A failed registration gives null, which the callers hand on to patch() to be reported
    // there.
    if (Personality* p = find_personality_by_file("Generic_Dimmer_16ch")) return p;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality("Generic_Dimmer_16ch", &id, 16, false, &p) == 0 || !p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "Dim16");
    for (uint16_t k = 0; k < 16; ++k) {
        PersonalityChannel& c = p->channels[k];
        c.attribute = 0;
        c.type = channel_htp;
        std::snprintf(c.name, sizeof c.name, "Dimmer %u", unsigned(k + 1));
    }
    // Called once every channel has its attribute and type; the other head builders in this file
    // keep the same order.
    finalise_personality_channels(p);
    return p;
}

// One channel whose level goes out as an OSC int.
Personality* osc_int_head() {
    if (Personality* p = find_personality_by_file("Generic_cvosc_int")) return p;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality("Generic_cvosc_int", &id, 1, false, &p) == 0 || !p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "cvosc");
    std::snprintf(p->mode, sizeof p->mode, "Integer (i)");
    p->channels[0].attribute = 0;
    p->channels[0].type = channel_htp;
    std::snprintf(p->channels[0].name, sizeof p->channels[0].name, "Level");
    finalise_personality_channels(p);
    return p;
}

// The visualiser's DMX camera: twenty plain channels its decode reads as place, angles, zoom,
// brightness, mode and on.
Personality* quillon_camera_head() {
    if (Personality* p = find_personality_by_file("Generic_quillon_camera")) return p;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality("Generic_quillon_camera", &id, 20, false, &p) == 0 || !p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "Quillon Camera");
    for (uint32_t k = 0; k < 20; ++k) {
        // All twenty channels share one attribute and one type, so nothing but a channel's
        // position, and the name "Camera 1" to "Camera 20", tells them apart.
        p->channels[k].attribute = 0;
        p->channels[k].type = channel_htp;
        std::snprintf(p->channels[k].name, sizeof p->channels[k].name, "Camera %u", k + 1);
    }
    finalise_personality_channels(p);
    return p;
}

// Accepts a null head, so a head that could not be made and a patch that was refused end in the
// same message and callers need no check of their own. Channels count from 1, and only a result of
// 1 is taken as success.
bool patch(uint32_t start, uint32_t head_number, Personality* p, std::string& why) {
    if (p && patch_personality_at(start, head_number, p, "") == 1) return true;
    why = "cannot patch head " + std::to_string(head_number) + " at channel " + std::to_string(start);
    return false;
}

// The number of entries is fixed when the cue is made. The caller must fill all of them and then
// call recalc_cue_max_times, because the cue is in the table before it has any levels. The number
// should be unused: the table's pointer is simply replaced.
Cue* add_cue(uint16_t number, uint32_t entries, std::string& why) {
    Cue* cue = new_cue(number, entries, 0);
    if (!cue) {
        why = "no memory for cue " + std::to_string(number);
        return nullptr;
    }
    std::snprintf(cue->name, sizeof cue->name, "Cue %u", unsigned(number));
    cue_table[number] = cue;
    return cue;
}

// A stack playing the cues in order, looping; chase steps follow each other by the stack's
// chase time.
CueStack* add_stack(uint16_t number, std::initializer_list<uint16_t> cues, uint32_t chase_ms, std::string& why) {
    CueStack* s = new_cue_stack(number);
    const uint16_t n = uint16_t(cues.size());
    if (!s || !(s->steps = new_cue_steps(n))) {
        why = "no memory for cue stack " + std::to_string(number);
        return nullptr;
    }
    std::snprintf(s->name, sizeof s->name, "Stack %u", unsigned(number));
    s->step_count = n;
    // With a chase time of 0 the stack keeps the time it was made with, and its steps do not get
    // the chase flag below either.
    if (chase_ms) s->chase_step_ms = chase_ms;
    uint16_t i = 0;
    for (uint16_t cue : cues) {
        CueStep& st = s->steps[i];
        // The next step wraps to the first and second_step is the one before. With three cues,
        // step 0 gets 1 and 2, step 2 gets 0 and 1; a single step points at itself both ways.
        // Adding n before taking 1 away keeps step 0 from going negative.
        st.next_step = uint16_t((i + 1) % n);
        st.second_step = uint16_t((i + n - 1) % n);
        st.cue_number = cue;
        // The id is the place in the stack counted from 1, not the cue's number.
        st.cue_id = float(i + 1);
        st.index = i;
        if (chase_ms) st.step_flags |= step_follows_chase;
        ++i;
    }
    cue_stack_table[number] = s;
    return s;
}

// Cue 1 with these levels, alone on PB1 of page 1.
bool one_cue_on_pb1(const ShowFolderLevel* levels, size_t count, std::string& why) {
    Cue* cue = add_cue(1, uint32_t(count), why);
    if (!cue) return false;
    for (size_t i = 0; i < count; ++i) cue->entries[i] = {levels[i].channel, levels[i].level, 0, 0};
    // Only worked out now, since add_cue hands the cue over with its entries still unfilled.
    recalc_cue_max_times(cue);
    CueStack* stack = add_stack(1, {1}, 0, why);
    if (!stack) return false;
    page_table[1].stacks[0] = stack;
    return true;
}

// Exec grid 1 with the cue-cycle stack on its fifth cell; the item kind is the EXECUTE window's
// cue stack item, its reference the stack number - 1.
bool exec_grid_with_go(std::string& why) {
    // Cells count from 0, so 4 is the fifth. The item is made with the same cell number it is
    // stored under, and the OSC automation in write_show_folder names this cell as well.
    constexpr uint16_t exec_cue_stack_item = 2, go_cell = 4;
    ExecGrid* grid = new_exec_grid(1, 2, 4);
    ExecGridItem* go = new_exec_grid_item(go_cell);
    if (!grid || !go) {
        why = "no memory for the exec grid";
        return false;
    }
    std::snprintf(grid->name, sizeof grid->name, "Busk");
    go->kind = exec_cue_stack_item;
    // A reference of 0 means stack 1, the one one_cue_on_pb1 makes, so the cell has something to
    // run only in a show that holds that stack.
    go->reference = 0;
    std::snprintf(go->name, sizeof go->name, "Go");
    grid->cells[go_cell] = go;
    exec_grid_table[1] = grid;
    return true;
}

// The RGB bar of the cue-cycle show: the RGB channels repeated once a cell.
Personality* rgb_bar() {
    if (Personality* p = find_personality_by_file("Test_RGB Bar")) return p;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality("Test_RGB Bar", &id, 3, false, &p) == 0 || !p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Test");
    std::snprintf(p->short_name, sizeof p->short_name, "RGB Bar");
    const char* names[] = {"Red", "Green", "Blue"};
    for (uint16_t k = 0; k < 3; ++k) {
        // Red, green and blue are attributes 16, 17 and 18, so the order of the names above must
        // match the order of the attributes.
        p->channels[k].attribute = 16 + k;
        p->channels[k].type = channel_ltp;
        std::snprintf(p->channels[k].name, sizeof p->channels[k].name, "%s", names[k]);
    }
    // The head is registered with the three channels of one cell; the repeat option and the cell
    // count, set before the channels are finalised, make a bar out of them.
    p->options = person_repeat | person_rgb_mixing;
    p->element_count = cell_head_cells;
    finalise_personality_channels(p);
    return p;
}

// Collects the cue's levels while it patches, because a head file may add one, and stores the cue
// last. The RGB bar and the set piece are placed only with layout_heads: both are handled inside
// that branch and the two options do nothing without it.
bool build_cycle_show(bool exec_grid_go, bool layout_heads, bool colour_linked_form, bool cell_head,
                      const std::string& head_file, std::string& why) {
    std::vector<ShowFolderLevel> levels(std::begin(cycle_cue_levels), std::end(cycle_cue_levels));
    if (!head_file.empty()) {
        Personality* p = read_personality_file(head_file.c_str(), nullptr, false);
        if (!p) {
            why = "cannot read head file " + head_file;
            return false;
        }
        if (!patch(file_head_channel, 3, p, why)) return false;
        // A pan channel of 0 means the head has none, and the cue then keeps just its standard
        // levels.
        if (const uint32_t pan = file_head_pan_channel(*p)) levels.push_back({pan, file_head_pan_level});
    }
    if (!patch(1, 1, generic_dimmer(), why) || !patch(10, 2, generic_rgb(), why)) return false;
    if (layout_heads) {
        // Layout items are made from a channel number, so the indexes have to know the heads just
        // patched. The RGB bar below is patched later and therefore needs a rebuild of its own.
        rebuild_patch_indexes();
        float x = 0;
        LayoutItem* rgb = nullptr;
        // The dimmer lands at x 0 and the RGB head at x 1. After the loop rgb holds the item of
        // the last channel, 10, which the set piece below relies on; the channels must keep this
        // order.
        for (const uint32_t ch : {1u, 10u}) {
            LayoutItem* item = find_layout_item(create_head_layout_item(ch));
            if (!item) {
                why = "cannot place head at channel " + std::to_string(ch);
                return false;
            }
            set_layout_item_parent(item, 0);
            set_layout_item_position(item, x++, 5, 0, 0, 0, 0);
            rgb = item;
        }
        if (cell_head) {
            Personality* bar = rgb_bar();
            if (!bar || !patch_head(cell_head_channel, 9, bar)) {
                why = "cannot patch the RGB bar";
                return false;
            }
            rebuild_patch_indexes();
            LayoutItem* item = find_layout_item(create_head_layout_item(cell_head_channel));
            if (!item) {
                why = "cannot place the RGB bar";
                return false;
            }
            set_layout_item_parent(item, 0);
            set_layout_item_position(item, 3, 5, 0, 0, 0, 0);
        }
        if (colour_linked_form) {
            LayoutItem* piece = find_layout_item(create_layout_object(kind_form, 0, "Cyc"));
            if (!piece) {
                why = "cannot place the set piece";
                return false;
            }
            piece->length = 0.2f, piece->width = 3, piece->height = 3;
            set_layout_item_position(piece, 1, 1.5f, -1, 0, 0, 0);
            // The head was placed under parent 0 in the loop above; here it moves under the piece,
            // by the piece's id, before it is marked with the link.
            set_layout_item_parent(rgb, piece->id);
            rgb->flags |= 1;   // the colour link
        }
    }
    if (!one_cue_on_pb1(levels.data(), levels.size(), why)) return false;
    // The exec grid comes after the cue because its cell refers to stack 1, which one_cue_on_pb1
    // has just made.
    return !exec_grid_go || exec_grid_with_go(why);
}

// The tracked spot of the cue-cycle show, its palette and cue 1's entries from it.
bool add_tracked_head(std::string& why) {
    // Shifts bind before the ors, so the palette id is 0x8000 + 0x2000 + 1 = 0xA001 and the
    // tracker value is plain 0x2, which with the 0x1 added below gives palette flags of 0x3.
    constexpr uint16_t position_palette_1 = 0x8000 | 2 << 12 | 1, follows_tracker_1 = 0x2 | 0 << 12;
    if (!patch(tracked_head_channel, 4, generic_spot_16ch(), why)) return false;
    rebuild_patch_indexes();
    LayoutItem* item = find_layout_item(create_head_layout_item(tracked_head_channel));
    if (!item) {
        why = "cannot place the tracked spot";
        return false;
    }
    set_layout_item_parent(item, 0);
    set_layout_item_position(item, 3, 5, 0, 0, 0, 0);
    // The spot has pan at offset 2 and tilt at offset 4, each with its fine channel right after
    // it, as build_lit_spots_show uses them too.
    const uint32_t pan = tracked_head_channel + 2, tilt = tracked_head_channel + 4;
    Palette* palette = new_palette(4);
    Cue* old = cue_table[1];
    if (!palette || !old) {
        why = "no tracking palette or no cue 1";
        return false;
    }
    palette->id = position_palette_1;
    palette->flags = 0x1 | follows_tracker_1;
    std::snprintf(palette->name, sizeof palette->name, "Follow");
    const uint32_t channels[] = {pan, pan + 1, tilt, tilt + 1};
    // Even places are the coarse channels, set to the middle value 128, and odd ones the fine
    // channels at 0. The order of the channels array above must stay coarse, fine, coarse, fine.
    for (uint32_t k = 0; k < 4; ++k) palette->entries[k] = {channels[k], uint8_t(k % 2 ? 0 : 128), 0, 0};
    palette->entry_count = 4;
    palette_tables[1][0] = palette;
    // A cue cannot grow in place, so a larger one is made and the old entries are copied over: an
    // old cue of 6 entries would give one of 10, with the spot's four at 6 to 9. Cue 1 must
    // therefore exist, which is why this runs after the base show is built.
    Cue* cue = new_cue(1, old->entry_count + 4, 0);
    if (!cue) {
        why = "no memory for cue 1";
        return false;
    }
    std::memcpy(cue->name, old->name, sizeof cue->name);
    std::copy(old->entries, old->entries + old->entry_count, cue->entries);
    // The last field holds the palette's id, which ties these four entries to the tracking
    // palette; the other cues in this file leave it 0.
    for (uint32_t k = 0; k < 4; ++k) cue->entries[old->entry_count + k] = {channels[k], uint8_t(k % 2 ? 0 : 128), 0, position_palette_1};
    recalc_cue_max_times(cue);
    // The table gets the new cue before the old one is freed. Stack 1 needs no change, because its
    // step refers to the cue by number and not by pointer.
    cue_table[1] = cue;
    free_cue(old);
    return true;
}

// The pixel-map head type with effects: intensity first, then its 56 parameter channels.
Personality* pixel_map_head() {
    constexpr uint16_t channels = 57;
    if (Personality* p = find_personality_by_file("Generic_Bitmap_With FX 3")) return p;
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality("Generic_Bitmap_With FX 3", &id, channels, false, &p) == 0 || !p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "Bitmap");
    std::snprintf(p->mode, sizeof p->mode, "With FX 3");
    for (uint16_t k = 0; k < channels; ++k) {
        PersonalityChannel& c = p->channels[k];
        // Channel 0 is the intensity, where the highest level wins; the parameter channels take
        // the latest value instead, so another playback's higher value does not hold them.
        c.attribute = k == 0 ? 0 : 20;
        c.type = k == 0 ? channel_htp : channel_ltp;
        if (k == 0) std::snprintf(c.name, sizeof c.name, "Intensity");
        else std::snprintf(c.name, sizeof c.name, "Param %u", unsigned(k));
    }
    finalise_personality_channels(p);
    return p;
}

// Cue 1 on PB1 plays a pixel-map FX on a group of every grid head.
bool pixel_map_fx_cue(uint16_t hue, std::string& why) {
    // The cue is asked for only when the group, wave and FX all exist, and it has no entries of
    // its own: what it plays comes from the FX list. The grid's heads must already be patched as
    // build_pixel_map_show does it.
    const uint32_t cells = uint32_t(pixel_grid_width) * pixel_grid_height;
    Group* group = new_group(pixel_fx_group, cells);
    FxWave* wave = new_fx_wave(1, 1, 1, 1);
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    Cue* cue = group && wave && fx ? add_cue(1, 0, why) : nullptr;
    if (!cue) {
        why = "no memory for the pixel-map FX";
        return false;
    }
    // The members are first channels of three-channel heads: 1, 4, 7 and so on. The same formula
    // patches the heads and fills the grid, so all three must change together.
    for (uint32_t i = 0; i < cells; ++i) group->members[i] = 1 + 3 * i;
    std::snprintf(group->name, sizeof group->name, "Grid heads");
    group_table[pixel_fx_group] = group;
    std::snprintf(wave->name, sizeof wave->name, "Pixel bar");
    wave->attributes[0] = 16;
    wave->flags2 = 0x2;   // a pixel-map FX
    wave->pixel_map_fx = pixel_fx_effect;
    insert_wave(wave);
    fx->wave = wave;
    fx->size = 256;
    fx->period_ms = 1000;
    // The hue is handed over in the spread field.
    fx->spread = hue;
    fx->layout_flags = fx_on_groups;
    // Because the FX works on groups, the first field of its entry is a group number and not a
    // channel.
    fx->channels[0] = FxChannelEntry{pixel_fx_group, 1000, 1000, 256, 0, 0x2};
    cue->fx_list = fx;
    cue->fx_count = 1;
    recalc_cue_max_times(cue);
    CueStack* stack = add_stack(1, {1}, 0, why);
    if (!stack) return false;
    page_table[1].stacks[0] = stack;
    return true;
}

// The RGB heads take numbers 1 to the cell count, three channels apart, and the pixel-map head
// gets the number after them. The grid is filled only after the patch, since each cell names a
// head and its channel.
bool build_pixel_map_show(bool with_fx, uint16_t fx_hue, bool with_sound, bool with_bitmap, std::string& why) {
    const uint32_t cells = uint32_t(pixel_grid_width) * pixel_grid_height;
    for (uint32_t i = 0; i < cells; ++i)
        if (!patch(1 + 3 * i, i + 1, generic_rgb(), why)) return false;
    if (!patch(pixel_map_head_channel, cells + 1, pixel_map_head(), why)) return false;
    Grid* grid = new_grid(pixel_grid_number, pixel_grid_width, pixel_grid_height, pixel_grid_height);
    if (!grid) {
        why = "no memory for the pixel grid";
        return false;
    }
    grid_table[pixel_grid_number] = grid;
    for (uint32_t i = 0; i < cells; ++i)
        if (set_grid_cell(grid, i, i + 1, 1 + 3 * i, 0, 0, 0) != 1) {
            why = "cannot put head " + std::to_string(i + 1) + " in the pixel grid";
            return false;
        }
    // The FX cue replaces the level cue altogether, so the sound and bitmap options have no effect
    // together with it.
    if (with_fx) return pixel_map_fx_cue(fx_hue, why);
    std::vector<ShowFolderLevel> levels(std::begin(pixel_map_cue_levels), std::end(pixel_map_cue_levels));
    if (with_sound) levels.insert(levels.end(), std::begin(pixel_map_sound_levels), std::end(pixel_map_sound_levels));
    if (with_bitmap) {
        // The picture channel's existing entry is changed instead of adding a second one for the
        // same channel. If the standard levels held no entry for it, no picture would be chosen;
        // the bank's entry is always new.
        for (ShowFolderLevel& l : levels)
            if (l.channel == pixel_map_head_channel + 18) l.level = 1;   // picture 1 ...
        levels.push_back({pixel_map_head_channel + 17, 1});              // ... of bank 1
    }
    return one_cue_on_pb1(levels.data(), levels.size(), why);
}

// Fills the universes without gaps: 512 channels make 32 heads of 16, so two universes give 64
// heads, the last one starting at channel 1009. The cues hold an entry for every one of these
// channels.
bool build_load_show(int universes, bool fading, std::string& why) {
    Personality* pack = dimmer_pack_16();
    const uint32_t channels = uint32_t(universes) * 512;
    for (uint32_t start = 1, head = 1; start <= channels; start += 16, ++head)
        if (!patch(start, head, pack, why)) return false;
    // Two looks that differ on every channel, a chase step each.
    Cue* a = add_cue(1, channels, why);
    Cue* b = a ? add_cue(2, channels, why) : nullptr;
    if (!b) return false;
    // The first cue stays between 192 and 255 and the second between 0 and 63. They are closest at
    // channel 63, with 192 against 63, so each step moves every channel by at least 129.
    for (uint32_t ch = 1; ch <= channels; ++ch) {
        a->entries[ch - 1] = {ch, uint8_t(255 - ch % 64), 0, 0};
        b->entries[ch - 1] = {ch, uint8_t(ch % 64), 0, 0};
    }
    recalc_cue_max_times(a);
    recalc_cue_max_times(b);
    CueStack* stack = add_stack(1, {1, 2}, 2000, why);
    if (!stack) return false;
    if (fading) {
        // Each step fades in and out over all of its 2 s.
        const uint16_t two_seconds = seconds_to_ticks(2.0);
        // All the fade times are set alike, so no kind of channel arrives before the chase takes
        // the next step.
        stack->int_in_fade = stack->int_out_fade = two_seconds;
        stack->colour_fade = stack->beam_fade = stack->pos_fade = two_seconds;
        stack->chase_crossfade = 256;
    }
    page_table[1].stacks[0] = stack;
    return true;
}

bool build_lit_spots_show(int spots, bool moving, std::string& why) {
    constexpr int per_row = 20;
    const uint32_t n = uint32_t(spots);
    for (uint32_t k = 0; k < n; ++k)
        if (!patch(1 + k * 16, k + 1, generic_spot_16ch(), why)) return false;
    // One rebuild is enough here, because all spots are patched before the first layout item is
    // made.
    rebuild_patch_indexes();
    for (uint32_t k = 0; k < n; ++k) {
        LayoutItem* item = find_layout_item(create_head_layout_item(1 + k * 16));
        if (!item) {
            why = "cannot place the spot at channel " + std::to_string(1 + k * 16);
            return false;
        }
        set_layout_item_parent(item, 0);
        // Spots stand in rows of 20, with x from -10 to 9 and each row one further in z. Spot 25
        // is column 5 of row 1 and lands at x -5, z -3. The casts to int come before the
        // subtraction because k is unsigned and would wrap below zero.
        const float x = float(int(k % per_row) - per_row / 2), z = float(int(k / per_row)) - 4;
        set_layout_item_position(item, x, 6, z, 0, 0, 0);
    }
    // Dimmer, shutter open, pan and tilt (coarse and fine) of every spot in each step.
    Cue* a = add_cue(1, n * 6, why);
    Cue* b = a ? add_cue(2, n * 6, why) : nullptr;
    if (!b) return false;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t c = 1 + k * 16;
        // Spot 0 pans from 96 to 160 and tilts from 100 to 150. Later spots start nearer to the
        // other look, and a spot with k % 64 = 32 keeps pan 128 in both, but its tilt still goes
        // from 100 to 150. No spot has both values equal, so all of them move.
        const uint8_t pan_a = uint8_t(96 + k % 64), tilt_a = uint8_t(100 + k % 32);
        // Without moving, the second look repeats the first: the chase still steps every 2 s, but
        // no level changes.
        const uint8_t pan_b = moving ? uint8_t(160 - k % 64) : pan_a, tilt_b = moving ? uint8_t(150 - k % 32) : tilt_a;
        const ShowFolderLevel first[6] = {{c, 255}, {c + 1, 15}, {c + 2, pan_a}, {c + 3, 0}, {c + 4, tilt_a}, {c + 5, 0}};
        const ShowFolderLevel second[6] = {{c, 255}, {c + 1, 15}, {c + 2, pan_b}, {c + 3, 0}, {c + 4, tilt_b}, {c + 5, 0}};
        for (uint32_t i = 0; i < 6; ++i) {
            a->entries[k * 6 + i] = {first[i].channel, first[i].level, 0, 0};
            b->entries[k * 6 + i] = {second[i].channel, second[i].level, 0, 0};
        }
    }
    recalc_cue_max_times(a);
    recalc_cue_max_times(b);
    CueStack* stack = add_stack(1, {1, 2}, 2000, why);
    if (!stack) return false;
    if (moving) {
        const uint16_t two_seconds = seconds_to_ticks(2.0);
        stack->int_in_fade = stack->int_out_fade = two_seconds;
        stack->colour_fade = stack->beam_fade = stack->pos_fade = two_seconds;
        stack->chase_crossfade = 256;
    }
    page_table[1].stacks[0] = stack;
    return true;
}

// Adds a square of RGB heads to whatever base show is there, with channels and head numbers
// counted from its own first ones. Those ranges must stay clear of the base show's patch.
bool add_media_feed_grid(std::string& why) {
    const uint32_t cells = uint32_t(media_feed_side) * media_feed_side;
    for (uint32_t i = 0; i < cells; ++i)
        if (!patch(media_feed_first_channel + 3 * i, media_feed_first_head + i, generic_rgb(), why)) return false;
    Grid* grid = new_grid(1, media_feed_side, media_feed_side, media_feed_side);
    if (!grid) {
        why = "no memory for the media feed's grid";
        return false;
    }
    grid_table[1] = grid;
    rebuild_patch_indexes();
    // Head number and channel are worked out exactly as in the patch loop above; a cell whose pair
    // is refused ends the build.
    for (uint32_t i = 0; i < cells; ++i)
        if (set_grid_cell(grid, i, media_feed_first_head + i, media_feed_first_channel + 3 * i, 0, 0, 0) != 1) {
            why = "cannot put head " + std::to_string(media_feed_first_head + i) + " in the media feed's grid";
            return false;
        }
    grid->feed_setting = 1;
    const float options[8] = {0, 0, 1, 1, 0, 1, 1, 1};   // top, left, width, height, level, red, green, blue
    std::copy(std::begin(options), std::end(options), grid->feed_options);
    return true;
}

// Runs before a show is built and again after it is saved. The personality list goes last, after
// the tables and slots that patching has filled with its heads; pointers into any of them must not
// be used afterwards.
void empty_show_tables() {
    clear_show_file_tables();
    reset_channel_slots();
    clear_personality_list();
}

}  // namespace

// Gives the channel in the show, not the offset in the head: a coarse pan at offset 2 returns
// file_head_channel + 2. That holds only for a head patched at that channel. Fine channels are
// passed over, and 0 means no pan, as channels count from 1.
uint32_t file_head_pan_channel(const Personality& p) {
    constexpr int32_t pan = 4;
    for (uint16_t k = 0; k < p.channel_count; ++k)
        if (p.channels[k].attribute == pan && !(p.channels[k].type & channel_fine)) return file_head_channel + k;
    return 0;
}

std::string show_folder_data_path(const std::string& home) { return home + "/Documents/Corvane"; }

std::string show_folder_show_path(const ShowFolderSpec& spec) {
    return show_folder_data_path(spec.home) + "/show/" + spec.show_name + ".shw";
}

// Later settings win over earlier ones: defaults, then the named fields, then the lists of values
// and texts, the universes and at last the caller's own function. The data folder, universe count
// and set-up values it leaves in the globals are what write_show_folder goes on with.
bool write_show_folder_status(const ShowFolderSpec& spec, std::string& why) {
    const QString folder = QString::fromStdString(show_folder_data_path(spec.home));
    if (!QDir().mkpath(folder + "/show")) {
        why = "cannot make " + folder.toStdString() + "/show";
        return false;
    }
    set_data_folder(folder);
    register_status_file_records();
    // The show and the status file are written for every universe the console runs.
    console_universe_count = int(universe_count);
    // The settings are global, so both resets keep the values of a folder written earlier in the
    // same process out of this one.
    reset_settings_record_state();
    reset_setup_values();
    // The setup table keeps an address with its first octet in the low byte, as inet_addr gives it.
    set_setup_value(opt_ip_address, inet_addr(spec.ip_address));
    set_setup_value(opt_subnet_mask, inet_addr(spec.subnet_mask));
    set_setup_value(opt_activate_playbacks, spec.activate_playbacks);
    for (const auto& [id, value] : spec.setup_values) set_setup_value(id, value);
    for (const auto& [id, text] : spec.setup_texts) set_setup_text_value(id, text.c_str());
    std::snprintf(settings_record_state.port_texts[midi_device_port_text], 160, "%s", spec.midi_input_device.c_str());
    UniverseTable& t = settings_record_state.universes;
    for (int u = 0; u < spec.artnet_universes && u < max_universes; ++u) {
        // Universe index u sends on Port-Address u + 1: universe nibble, sub-net, net.
        const uint32_t address = uint32_t(u + 1);
        // Universe index 19 sends on address 20, 0x14: nibble 4, sub-net 1, net 0. Index 255 gives
        // 0x100: nibble 0, sub-net 0, net 1. The flags word is written whole, while the other two
        // words keep every bit outside the field being set.
        t.flags[u] = universe_output_enabled | universe_artnet_output | (address & 0xF) | spec.extra_universe_flags;
        t.second[u] = (t.second[u] & ~0x0F000000u) | ((address >> 4) & 0xF) << 24;
        t.third[u] = (t.third[u] & ~0x0000FF00u) | ((address >> 8) & 0xFF) << 8;
    }
    // These bits are added to the flags set above, and they may also go to universes beyond the
    // Art-Net ones. An index outside the table is passed over without an error.
    for (const auto& [u, bits] : spec.universe_flags)
        if (u >= 0 && u < max_universes) t.flags[u] |= bits;
    // Runs last before saving, so the caller can change anything set so far.
    if (spec.more_settings) spec.more_settings();
    if (save_status_file(show_folder_show_path(spec).c_str(), nullptr) != 1) {
        why = "save_status_file failed";
        return false;
    }
    return true;
}

// One head of each library head type, as the console loads them: the library's pack expanded
// into the data folder's heads folder, and each head file read from there.
bool add_library_heads(const std::string& library, const std::string& data, std::string& why) {
    const QString heads = QString::fromStdString(data + "/show/heads");
    // QFile::copy does not overwrite, so a pack left from an earlier run has to go first or the
    // copy below would fail.
    QFile::remove(heads + "/heads.all");
    if (!QDir().mkpath(heads) || !QFile::copy(QString::fromStdString(library + "/heads.all"), heads + "/heads.all") ||
        !expand_heads_library(heads.toUtf8().constData())) {
        why = "cannot expand the head library into " + heads.toStdString();
        return false;
    }
    const std::string folder = heads.toStdString();
    // Sorted by name, so the same library gives each head the same number, channel and place on
    // every run.
    QStringList files = QDir(heads).entryList({"*.hed"}, QDir::Files, QDir::Name);
    uint32_t k = 0;
    for (const QString& name : files) {
        const std::string path = folder + "/" + name.toStdString();
        Personality* p = read_personality_file(path.c_str(), nullptr, false);
        if (!p) {
            why = "cannot read head file " + path;
            return false;
        }
        // k is not raised for a head passed over here, so the numbers, channels and positions of
        // the others have no gap.
        if (p->channel_count == 0) continue;   // a head of parts only: its parts are library heads of their own
        // Each head gets a fixed block of library_head_step channels whatever its size, so the
        // step must be at least as large as the largest head.
        const uint32_t ch = library_head_channel + k * library_head_step;
        if (!patch(ch, library_first_head + k, p, why)) return false;
        rebuild_patch_indexes();
        LayoutItem* item = find_layout_item(create_head_layout_item(ch));
        if (!item) {
            why = "cannot place head " + name.toStdString();
            return false;
        }
        set_layout_item_parent(item, 0);
        set_layout_item_position(item, 3 + float(k), 5, 0, 0, 0, 0);
        ++k;
    }
    return true;
}

// The variable built carries the result through all the parts below: once one fails, the rest and
// the saving are skipped and why keeps the reason. The tables are still emptied at the end.
bool write_show_folder(const ShowFolderSpec& spec, std::string& why) {
    if (!write_show_folder_status(spec, why)) return false;
    register_personality_records();
    register_patch_records();
    console_settings = ConsoleSettings{};
    console_settings.universe_count = uint16_t(universe_count);
    empty_show_tables();
    if (!allocate_channel_slots()) {
        why = "cannot allocate the patch";
        return false;
    }
    // Only one base show is built. If the spec asks for several, the pixel map comes first, then
    // the dimmer load, then the lit spots; the cue-cycle show is what remains when none of them is
    // wanted.
    bool built = spec.pixel_map_show         ? build_pixel_map_show(spec.pixel_map_fx, spec.pixel_map_fx_hue, spec.pixel_map_sound, spec.pixel_map_bitmap, why)
                 : spec.dimmer_universes > 0 ? build_load_show(spec.dimmer_universes, spec.fading_load, why)
                 : spec.lit_spots > 0        ? build_lit_spots_show(spec.lit_spots, spec.lit_spots_moving, why)
                                             : build_cycle_show(spec.exec_grid_go, spec.layout_heads, spec.colour_linked_form, spec.cell_head,
                                                                spec.head_file, why);
    if (built && spec.pb1_waits_for_remote_trigger && cue_stack_table[1]) {
        cue_stack_table[1]->steps[0].step_flags |= step_trigger_c;
        // The stack keeps flags of its own besides those of its steps, so they are worked out
        // again after a step has changed.
        recalc_stack_flags(cue_stack_table[1]);
    }
    if (built && !spec.pb1_first_step_text.empty() && cue_stack_table[1]) {
        // Turns PB1's stack into two steps: the first keeps its cue and gets the macro text, the
        // second plays the new cue 2. Only step 0 of the old array is carried over.
        Cue* second = add_cue(2, 1, why);
        CueStep* steps = second ? new_cue_steps(2) : nullptr;
        built = steps != nullptr;
        if (built) {
            second->entries[0] = {1, pb1_second_step_dimmer, 0, 0};
            recalc_cue_max_times(second);
            CueStack* s = cue_stack_table[1];
            steps[0] = s->steps[0];
            // The step has just been copied by value, so the old array's one is blanked before it
            // is freed. Otherwise whatever the step owns would be released while the new array
            // still refers to it.
            s->steps[0] = CueStep{};
            free_cue_steps(s->steps, s->step_count);
            steps[0].next_step = 1;
            steps[0].second_step = 1;
            steps[0].macro_text = dup_show_text(spec.pb1_first_step_text.c_str());
            steps[0].step_flags |= step_wait_for_go;
            // The copy takes over the wait for GO and any remote trigger, and for a moment the
            // same text pointer. That is cleared in the next line, so the text has just one owner.
            steps[1] = steps[0];
            steps[1].macro_text = nullptr;
            steps[1].next_step = steps[1].second_step = 0;
            steps[1].cue_number = 2;
            steps[1].cue_id = 2;
            steps[1].index = 1;
            s->steps = steps;
            s->step_count = 2;
            recalc_stack_flags(s);
        } else if (why.empty()) {
            // add_cue gives its own reason when the cue fails, so this message is only for the
            // array of steps.
            why = "no memory for PB1's second step";
        }
    }
    if (built && spec.stack_test_at_timecode) {
        constexpr uint16_t timecode_trigger = 4;
        constexpr uint32_t test_stack_at_full = 20;
        // Freed with the show's records (calloc'd as theirs are).
        auto* a = static_cast<Automation*>(std::calloc(1, sizeof(Automation)));
        a->trigger = timecode_trigger;
        // The given time goes in as it is and again with 100 added: a value of 500 gives 500 and
        // 600.
        a->trigger_mode = spec.stack_test_at_timecode;
        a->trigger_param1 = spec.stack_test_at_timecode + 100;
        a->action_type = test_stack_at_full;
        a->action_params[0] = 1;
        a->next = automation_list;
        automation_list = a;
    }
    if (built && spec.osc_exec_level_automation) {
        constexpr uint16_t osc_trigger = 12;
        constexpr uint32_t exec_level = 52;
        auto* a = static_cast<Automation*>(std::calloc(1, sizeof(Automation)));
        a->trigger = osc_trigger;
        // The OSC path is stored as the automation's name; no other field set here holds it.
        std::snprintf(a->name, sizeof a->name, "/golevel");
        a->action_type = exec_level;
        // Exec grid 1 and cell 4 are what exec_grid_with_go fills, so the automation needs the
        // cue-cycle show with its exec grid to have a target.
        a->action_params[0] = 1;
        a->action_params[1] = 4;   // the fifth cell, "Go"
        a->next = automation_list;
        automation_list = a;
    }
    if (built && spec.media_feed_grid) built = add_media_feed_grid(why);
    // Needs cue 1 from the base show, which it replaces by a longer one.
    if (built && spec.tracked_head) built = add_tracked_head(why);
    if (built && !spec.library_heads_folder.empty()) built = add_library_heads(spec.library_heads_folder, show_folder_data_path(spec.home), why);
    for (int k = 0; built && k < spec.spots; ++k)
        built = patch(spot_channel + uint32_t(k) * spot_channel_step, uint32_t(5 + k), generic_spot_16ch(), why);
    if (built && spec.osc_head) {
        built = patch(20, 3, osc_int_head(), why);
        // The slot's text gives this one channel its OSC path, so it is written after channel 20
        // has been patched.
        if (built) std::snprintf(channel_slot_table[20].text, sizeof channel_slot_table[20].text, "/lamp/1");
    }
    if (built && spec.camera_head) {
        built = patch(30, 4, quillon_camera_head(), why);
        rebuild_patch_indexes();
        // The item is looked up only when the patch succeeded. A null item is therefore an error
        // of its own only while built still holds, and the earlier reason is not overwritten.
        LayoutItem* item = built ? find_layout_item(create_head_layout_item(30)) : nullptr;
        if (built && !item) {
            why = "cannot place the camera head";
            built = false;
        }
        if (item) set_layout_item_parent(item, 0);
    }
    if (built && spec.media_control_universe_two) {
        Personality* pack = dimmer_pack_16();
        // The second universe is channels 513 to 1024, so this adds 32 heads, numbers 201 to 232,
        // the last one starting at 1009. The loop ends at the first head that cannot be patched.
        for (uint32_t start = 513, head = 201; built && start <= 1024; start += 16, ++head) built = patch(start, head, pack, why);
    }
    rebuild_patch_indexes();
    // The option is global, so it is set just for the save and goes back to false whether or not
    // that worked.
    show_auto_virtual_dimmer = spec.auto_virtual_dimmer;
    const std::string show = show_folder_show_path(spec);
    const bool saved = built && save_show_file(show.c_str(), 0) == 1;
    show_auto_virtual_dimmer = false;
    if (built && !saved) {
        why = "save_show_file failed for " + show;
        built = false;
    }
    if (built && spec.with_autosave_copy) {
        // Takes the four characters of ".shw" off and puts ".sbk" in their place, so "Tour.shw" is
        // copied as "Tour.sbk" next to it.
        const std::string copy = show.substr(0, show.size() - 4) + ".sbk";
        if (save_show_file(copy.c_str(), 0) != 1) {
            why = "save_show_file failed for " + copy;
            built = false;
        }
    }
    if (built && spec.pb1_last_active) {
        // Describes PB1 as running its first step from page 1 with the fader at 256. The state is
        // reset before, so no other playback is saved as active, and again after the file is
        // written.
        reset_playback_state();
        playback_state.active[0] = 1;
        playback_state.loaded_page[0] = 1;
        playback_state.current_step[0] = 0;
        playback_state.fader_level[0] = 256;
        // The started console weighs the file's stamp against its own clock, the machine's.
        platform::ManualClock machine;
        machine.wall_base_s = int64_t(std::time(nullptr));
        platform::set_clock(&machine);
        if (save_playback_status_file("show/playbackstatus.dat") != 1) {
            why = "save_playback_status_file failed";
            built = false;
        }
        // The clock set above is a local object, so it must be taken away again before this block
        // ends; the failure path passes here as well.
        platform::set_clock(nullptr);
        reset_playback_state();
    }
    empty_show_tables();
    return built;
}

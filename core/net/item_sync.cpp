#include "core/net/item_sync.h"

#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/layout_records.h"
#include "core/files/palette_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/small_show_records.h"
#include "core/files/stack_records.h"
#include "core/files/structure_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_fields.h"
#include "core/files/record_writer.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/window_ids.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/show_grab.h"
#include "core/net/sync_roles.h"
#include "core/heads/personality_registry.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/palettes.h"
#include "core/show/channel_slots.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/fx_waves.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/dimmer_curves.h"
#include "core/show/engine_post_seam.h"
#include "core/engine/engine_builders.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

const ItemKind item_kinds[item_kind_count] = {
    {"scene", 'S', 2, 1, 5000, true},      {"stack", 'C', 3, 1, 2000, true},
    {"pf", 'F', 4, 0x1000, 0x4fff, true}, {"group", 'G', 5, 1, 5000, true},
    {"bank", 'B', 6, 1, 500, true},       {"text", 'A', 7, 1, 1000, true},
    {"fx", 'X', 8, 1, 1000, true},         {"wave", 'W', 9, 1, 199, true},
    {"person", 'P', 15, 1, 0xffffffff, true}, {"autom", 'D', 18, 0, 0xffff, true},
    {"curve", 'U', 19, 1, 20, true},      {"grid", 'R', 10, 1, 5100, true},
    {"exec grid", 'M', 11, 1, 100, true}, {"key macro", 'K', 13, 1, 500, true},
    {"view", 'Z', 14, 1, 48, true},       {"item", 'H', 16, 1, 102901, true},
    {"lamp", 'L', 17, 1, 0xffffffff, true},
};

namespace {

constexpr uint32_t header_bytes = 36;
constexpr uint16_t removal_personality = 15;
constexpr int kind_scene = 0, kind_stack = 1, kind_palette = 2, kind_group = 3, kind_page = 4, kind_text = 5,
              kind_fx = 6, kind_wave = 7, kind_automation = 9, kind_curve = 10, kind_grid = 11, kind_exec_grid = 12,
              kind_key_macro = 13, kind_view = 14, kind_layout_item = 15,
              kind_personality = 8, kind_lamp = 16;
// The acknowledged counters by kind and id; an item not listed is in step (0). A curve keeps its
// own in its record.
std::unordered_map<uint64_t, int32_t> acks;
// Set while received records load, so that no change hook sends them back.
bool applying = false;

Curve* curve_at(uint32_t n);
uint64_t ack_key(int kind, uint32_t id) { return uint64_t(kind) << 32 | id; }
void set_ack(int kind, uint32_t id, int32_t value) {
    if (kind == kind_curve) {
        if (Curve* c = curve_at(id)) c->sync_marker = value;
        return;
    }
    if (value == 0) acks.erase(ack_key(kind, id));
    else acks[ack_key(kind, id)] = value;
}

bool is_sync_peer(int n) { return link_is_open(n) && (comms_links[n].link_flags & (link_show_sync | link_visualiser)); }

int master_link() {
    const uint32_t ip = setup_value(opt_show_data_sync_ip);
    return sync_slave() && ip != 0 ? find_link(ip) : -1;
}

Cue* cue_at(uint32_t n) { return n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr; }

void redraw(std::initializer_list<uint32_t> windows) {
    for (uint32_t w : windows) request_window_redraw(w);
}

// What item sync needs of each kind it carries: the item's change counter (nullptr when the item
// does not exist), its show records, the loader of a received record (true when it loaded), the
// removal, and what a loaded or removed item refreshes.
struct ItemOps {
    uint32_t* (*counter)(uint32_t id);
    bool (*write)(RecordWriter& w, uint32_t id);
    bool (*load)(RecordReader& r, bool reduced);
    bool (*remove)(uint32_t id);
    void (*refresh)(uint32_t id);
};

const ItemOps scene_ops{
    [](uint32_t id) -> uint32_t* { Cue* c = cue_at(id); return c ? &c->change_count : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_cue_record(w, cue_at(id), false) != 0; },
    [](RecordReader& r, bool reduced) {
        return (reduced ? load_reduced_cue_record(r, false, nullptr, true, false) : load_cue_record(r, false, nullptr, true)) !=
               nullptr;
    },
    [](uint32_t id) { return remove_cue(id) != 0; },
    [](uint32_t id) {
        if (Cue* c = cue_at(id)) c->flags |= cue_flag_changed;
        // The playbacks holding the cue reload it in the engine, as after a local edit (else a
        // takeover would play the old cue); a cue taken from a peer is not announced again.
        refresh_playback_stacks();
        recount_cue_references();
        special_cue_changed(id);
        redraw({window_cue_store, window_cue, window_timeline});
    },
};

CueStack* stack_at(uint32_t n) { return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr; }
const ItemOps stack_ops{
    [](uint32_t id) -> uint32_t* { CueStack* s = stack_at(id); return s ? &s->change_count : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_stack_record(w, stack_at(id)) != 0; },
    [](RecordReader& r, bool) { return load_stack_record_for_sync(r, true) != 0; },
    [](uint32_t id) { return remove_cue_stack(id, true) != 0; },
    [](uint32_t id) {
        // A playback running the stack takes the received steps; the stack is not sent on again.
        if (CueStack* s = stack_at(id)) push_received_stack(*s);
        // The windows that list stacks, for a stack received or removed.
        redraw({window_cue_store, window_stack_store, window_cue_stack, window_cue});
    },
};

Group* group_at(uint32_t n) { return n >= 1 && n <= max_groups ? group_table[n] : nullptr; }
const ItemOps group_ops{
    [](uint32_t id) -> uint32_t* {
        Group* g = group_at(id);
        return g ? reinterpret_cast<uint32_t*>(&g->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) { return write_group_record(w, group_at(id)) != 0; },
    [](RecordReader& r, bool) { return read_group_record(r, true) != nullptr; },
    [](uint32_t id) { return delete_group(id) != 0; },
    [](uint32_t id) {
        // The group's automatic grid follows its new members; the visualiser's live room takes
        // the group as it now stands (or drops it when it was removed).
        build_group_grid(id, false);
        vis_update_group(id);
        request_data_windows_redraw();
    },
};

// Every text 1-1000 keeps its counter, also while it holds nothing: an emptied text goes out as
// an empty record, which empties the peer's (the show file writes no record for it).
const ItemOps text_ops{
    [](uint32_t id) -> uint32_t* {
        return id >= 1 && id <= max_show_texts ? &show_text_table[id].change_counter : nullptr;
    },
    [](RecordWriter& w, uint32_t id) {
        if (!show_text_table[id].text) {
            show_record_printf(w, "A,%04x,\"\",%08x;\n", id, loaded_change_count(show_text_table[id].change_counter));
            return true;
        }
        return write_text_record(w, id) != 0;
    },
    [](RecordReader& r, bool) { return read_text_record(r) != 0; },
    [](uint32_t id) {
        if (id < 1 || id > max_show_texts || !show_text_table[id].text) return false;
        std::free(show_text_table[id].text);
        show_text_table[id].text = nullptr;
        return true;
    },
    [](uint32_t) { request_data_windows_redraw(); },
};

Grid* grid_at(uint32_t n) { return n >= 1 && n <= max_grid_number ? grid_table[n] : nullptr; }
const ItemOps grid_ops{
    [](uint32_t id) -> uint32_t* {
        Grid* g = grid_at(id);
        return g ? reinterpret_cast<uint32_t*>(&g->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) { return write_grid_record(w, id, false) != 0; },
    [](RecordReader& r, bool) { return read_grid_record(r, true) != nullptr; },
    [](uint32_t id) { return delete_grid(id) != 0; },
    [](uint32_t) {
        redraw({window_outputs, window_outputs_2, window_outputs_3, window_outputs_4});
        request_data_windows_redraw();
    },
};

// A palette's id is its type in bits 12-14 and its number.
Palette* palette_at(uint32_t id) {
    if (id < 0x1000 || id > 0x4fff) return nullptr;
    Palette** slot = palette_slot(uint16_t(id));
    return slot ? *slot : nullptr;
}
const ItemOps palette_ops{
    [](uint32_t id) -> uint32_t* { Palette* p = palette_at(id); return p ? &p->change_count : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_palette_record(w, palette_at(id)) != 0; },
    [](RecordReader& r, bool reduced) {
        return (reduced ? load_reduced_palette_record(r, true, false) : load_palette_record_for_sync(r, true)) != 0;
    },
    // The whole palette goes, as the operator's removal on the sending console did.
    [](uint32_t id) {
        return remove_attributes_from_palette(uint16_t(id | palette_reference_bit), ~uint64_t(0)) != 0;
    },
    [](uint32_t) { request_data_windows_redraw(); },
};

// Every page exists; a page removal is not acted on by consoles.
const ItemOps page_ops{
    [](uint32_t id) -> uint32_t* { return id >= 1 && id <= max_page_number ? &page_table[id].change_count : nullptr; },
    [](RecordWriter& w, uint32_t id) {
        write_page_record(w, uint16_t(id), page_table[id]);
        return true;
    },
    [](RecordReader& r, bool) { return load_page_record(r) != 0; },
    [](uint32_t) { return false; },
    [](uint32_t) {
        // The playbacks on the page take its stacks, so that a takeover plays the master's page.
        sync_playbacks_to_pages();
        reapply_playback_test_levels();
        mark_playbacks_dirty();   // their legends may name the page's stacks
        update_all_playback_legends();
        request_data_windows_redraw();
    },
};

KeyMacro* key_macro_at(uint32_t n) { return n >= 1 && n <= max_key_macros ? key_macro_table[n] : nullptr; }
const ItemOps key_macro_ops{
    [](uint32_t id) -> uint32_t* {
        KeyMacro* k = key_macro_at(id);
        return k ? reinterpret_cast<uint32_t*>(&k->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) { return write_key_macro_record(w, id) != 0; },
    [](RecordReader& r, bool) { return read_key_macro_record(r, true) != 0; },
    [](uint32_t id) {
        KeyMacro* k = key_macro_at(id);
        if (!k) return false;
        free_key_macro(k);
        key_macro_table[id] = nullptr;
        return true;
    },
    [](uint32_t) {
        redraw({window_macro});
        request_data_windows_redraw();
    },
};

// User curve n reaches the engine as dimmer curve n + 3 and as curve n + 19.
Curve* curve_at(uint32_t n) { return n >= 1 && n <= user_curve_count ? user_curve_table[n] : nullptr; }
const ItemOps curve_ops{
    [](uint32_t id) -> uint32_t* { Curve* c = curve_at(id); return c ? &c->change_counter : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_curve_record(w, id) != 0; },
    [](RecordReader& r, bool) { return read_curve_record(r) != 0; },
    [](uint32_t id) {
        Curve* c = curve_at(id);
        if (!c) return false;
        free_curve(c);
        user_curve_table[id] = nullptr;
        engine::engine_post_remove_dimmer_curve(uint16_t(id + 3));
        engine::engine_post_remove_curve(uint16_t(id + 19));
        return true;
    },
    [](uint32_t id) {
        if (const Curve* c = curve_at(id)) {
            engine::engine_post_dimmer_curve(uint16_t(id + 3), c->points, c->point_count);
            engine::engine_post_curve(uint16_t(id + 19), c->points, c->point_count);
        }
        refresh_user_curve_names();
        request_data_windows_redraw();
    },
};

WindowLayout* view_at(uint32_t n) { return n >= 1 && n <= max_stored_views ? window_layout_table[n] : nullptr; }
const ItemOps view_ops{
    [](uint32_t id) -> uint32_t* {
        WindowLayout* v = view_at(id);
        return v ? reinterpret_cast<uint32_t*>(&v->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) { return write_view_record(w, id) != 0; },
    [](RecordReader& r, bool) { return read_view_record(r, true) != 0; },
    [](uint32_t id) {
        WindowLayout* v = view_at(id);
        if (!v) return false;
        free_window_layout(v);
        window_layout_table[id] = nullptr;
        return true;
    },
    [](uint32_t) {
        request_data_windows_redraw();
        // The layout buttons carry the layouts' names.
        call_hook(SubsystemHook::update_layout_buttons);
    },
};

Fx* fx_at(uint32_t n) { return n >= 1 && n <= max_fx_number ? fx_table[n] : nullptr; }
const ItemOps fx_ops{
    [](uint32_t id) -> uint32_t* { Fx* f = fx_at(id); return f ? &f->change_count : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_fx_record(w, uint16_t(id), false) != 0; },
    [](RecordReader& r, bool) { return load_fx_record(r, nullptr, true) != 0; },
    [](uint32_t id) {
        Fx* f = fx_at(id);
        if (!f) return false;
        free_fx(f);
        fx_table[id] = nullptr;
        return true;
    },
    [](uint32_t) { redraw({window_fx, window_cue_stack, window_cue}); },
};

// Another console's wave is found by its name: a wave of that name is refilled in place (the FX
// that play it keep it) and is not passed on again. A wave new here takes the sender's number when
// no wave holds it, so the cues and programmer FX that name that number find it; otherwise the
// load's wave-id map leads the sender's number to the wave that now holds the record.
bool load_synced_wave(RecordReader& r) {
    std::vector<const FxWave*> had;
    for (const FxWave* w = wave_list; w; w = w->next) had.push_back(w);
    uint16_t theirs = 0;
    FxWave* wave = load_wave_record(r, false, &theirs, true, false);
    if (!wave) return false;
    if (wave->id == theirs || theirs == 0 || theirs > 200) return true;
    const bool is_new = std::find(had.begin(), had.end(), wave) == had.end();
    if (is_new && theirs < 200 && !find_wave(theirs)) {
        unlink_wave(wave);
        wave->id = theirs;
        insert_wave(wave);
        return true;
    }
    show_load_state.wave_id_remap[theirs] = wave->id;
    return true;
}

// A wave that FX still play here is never freed under them: only an unused one is removed.
const ItemOps wave_ops{
    [](uint32_t id) -> uint32_t* {
        FxWave* w = id < 200 ? find_wave(uint16_t(id)) : nullptr;
        return w ? &w->change_count : nullptr;
    },
    [](RecordWriter& w, uint32_t id) {
        const FxWave* wave = find_wave(uint16_t(id));
        if (wave) write_wave_record(w, wave);
        return wave != nullptr;
    },
    [](RecordReader& r, bool) { return load_synced_wave(r); },
    [](uint32_t id) { return free_wave_if_unused(uint16_t(id)); },
    [](uint32_t) { redraw({window_fx, window_cue, window_fx_editor}); },
};

Automation* automation_with_id(uint32_t id) {
    for (Automation* a = automation_list; a; a = a->next)
        if (a->id == id) return a;
    return nullptr;
}
const ItemOps automation_ops{
    [](uint32_t id) -> uint32_t* { Automation* a = automation_with_id(id); return a ? &a->change_counter : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_automation_record(w, automation_with_id(id)) != 0; },
    [](RecordReader& r, bool) { return read_automation_record(r, true, true) != nullptr; },
    [](uint32_t id) { return remove_automation_record(uint16_t(id)) != 0; },
    [](uint32_t) { redraw({window_macro}); },
};

ExecGrid* exec_grid_at(uint32_t n) { return n >= 1 && n <= max_exec_grids ? exec_grid_table[n] : nullptr; }
// An exec grid travels as its M record and the N records of its items, which follow it. It is
// read aside and replaces the held grid only when every record of it read well.
bool load_exec_grid(RecordReader& r) {
    ExecGrid* g = read_exec_grid_record_aside(r);
    if (!g) return false;
    for (;;) {
        RecordReader next = r;
        char letters[160];
        if (!show_record_read_line(next, letters) || std::strcmp(letters, "N") != 0) break;
        r = next;
        read_exec_grid_item_record_of(r, g);
        if (r.record_failed) {
            free_exec_grid(g);
            return false;
        }
    }
    free_exec_grid(exec_grid_table[g->id]);
    exec_grid_table[g->id] = g;
    return true;
}
const ItemOps exec_grid_ops{
    [](uint32_t id) -> uint32_t* { ExecGrid* g = exec_grid_at(id); return g ? &g->change_counter : nullptr; },
    [](RecordWriter& w, uint32_t id) { return write_exec_grid_records(w, id) != 0; },
    [](RecordReader& r, bool) { return load_exec_grid(r); },
    [](uint32_t id) {
        ExecGrid* g = exec_grid_at(id);
        if (!g) return false;
        free_exec_grid(g);
        exec_grid_table[id] = nullptr;
        return true;
    },
    [](uint32_t) { redraw({window_execute, window_execute_2, window_execute_3}); },
};

const ItemOps layout_item_ops{
    [](uint32_t id) -> uint32_t* {
        LayoutItem* i = find_layout_item(id);
        return i ? reinterpret_cast<uint32_t*>(&i->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) {
        const LayoutItem* i = find_layout_item(id);
        return i && write_layout_item_record(w, *i) != 0;
    },
    [](RecordReader& r, bool) { return read_layout_item_record(r, true) != 0; },
    [](uint32_t id) {
        LayoutItem* i = find_layout_item(id);
        if (!i) return false;
        delete_layout_item(i);
        patch_changed |= patch_changed_layout;
        return true;
    },
    [](uint32_t) { request_data_windows_redraw(); },
};

// A received head type replaces the loaded one of its id in place, so the heads patched with it
// keep their channels: a record whose channel count or names differ from a head type in use is
// refused by the reader. A head type not loaded yet is loaded under its own id.
const ItemOps personality_ops{
    [](uint32_t id) -> uint32_t* {
        Personality* p = id <= max_personality_id ? find_personality_by_id(uint16_t(id)) : nullptr;
        return p ? reinterpret_cast<uint32_t*>(&p->change_counter) : nullptr;
    },
    [](RecordWriter& w, uint32_t id) {
        const Personality* p = find_personality_by_id(uint16_t(id));
        return p && write_personality_record(w, p) != 0;
    },
    [](RecordReader& r, bool) {
        RecordReader peek = r;
        const uint16_t id = show_record_read_hex(peek);
        Personality* held = id >= 1 && id <= max_personality_id ? find_personality_by_id(id) : nullptr;
        uint16_t file_id = 0;
        return read_personality_record(r, true, &file_id, held, false, false) != nullptr;
    },
    [](uint32_t id) {
        // Never a head type still patched.
        Personality* p = id <= max_personality_id ? find_personality_by_id(uint16_t(id)) : nullptr;
        return p && release_unused_personality(p, false) != 0;
    },
    [](uint32_t) {
        send_patch_to_engine();
        redraw({window_patch, 11});   // and the head editor
    },
};

// A patched channel's lamp record: no counter of its own (sent as 0), taken only from the master,
// and only for a channel patched here with the same head type and offset.
uint32_t lamp_counter = 0;
const ItemOps lamp_ops{
    [](uint32_t id) -> uint32_t* {
        lamp_counter = 0;
        return valid_channel(id) && channel_slot_table[id].personality ? &lamp_counter : nullptr;
    },
    [](RecordWriter& w, uint32_t id) { return write_patch_channel_record(w, channel_slot_table[id]) != 0; },
    [](RecordReader& r, bool) { return read_patch_channel_record(r, true) != 0; },
    [](uint32_t) { return false; },   // consoles ignore lamp removals
    [](uint32_t id) {
        engine::engine_post_channel_range(id, 1);
        redraw({window_patch});
    },
};

// In the order of item_kinds; a kind without ops is not carried yet.
const ItemOps* const kind_ops[item_kind_count] = {
    &scene_ops,       &stack_ops, &palette_ops, &group_ops,      &page_ops,       &text_ops,
    &fx_ops,          &wave_ops,  &personality_ops, &automation_ops, &curve_ops,      &grid_ops,
    &exec_grid_ops,   &key_macro_ops, &view_ops, &layout_item_ops, &lamp_ops};

int kind_index(const ItemKind* k) { return k ? int(k - item_kinds) : -1; }

int kind_for_removal(uint16_t removal) {
    for (int k = 0; k < item_kind_count; ++k)
        if (item_kinds[k].removal_kind == removal && kind_ops[k]) return k;
    return -1;
}

// Writes the item's records behind the header of the area; the text length, or -1 when it did
// not fit.
long write_item_text(uint8_t* area, int kind, uint32_t id) {
    const size_t capacity = comms_message_limit - 40;
    RecordWriter w;
    show_record_writer_to_memory(w, reinterpret_cast<char*>(area + header_bytes), capacity);
    const bool ok = kind_ops[kind]->write(w, id);
    const size_t n = show_record_bytes_written(w);
    const bool fitted = ok && w.overflow_count == 0 && n + 3 <= capacity;
    show_record_writer_to_memory(w, nullptr, 0);
    return fitted ? long(n) : -1;
}

void fill_header(uint8_t* m, uint16_t flags, int32_t ct, uint32_t id, size_t text_length) {
    put_u16(m + 8, comms_item_sync);
    put_u16(m + 10, flags);
    put_u32(m + 12, item_record_version);
    put_u32(m + 16, uint32_t(ct));
    put_u16(m + 20, uint16_t(id));
    put_u16(m + 22, uint16_t(setup_value(opt_show_file_format)));
    put_u32(m + 24, id);
    put_u32(m + 28, 0);
    put_u32(m + 32, 0);
    std::memset(m + header_bytes + text_length, 0, 3);
}

}  // namespace

const ItemKind* item_kind_for_letter(char letter) {
    for (const ItemKind& k : item_kinds)
        if (k.letter == letter) return &k;
    return nullptr;
}

int32_t item_change_ack(int kind, uint32_t id) {
    if (kind == kind_curve) {
        const Curve* c = curve_at(id);
        return c ? c->sync_marker : 0;
    }
    const auto at = acks.find(ack_key(kind, id));
    return at == acks.end() ? 0 : at->second;
}

bool item_change_count(int kind, uint32_t id, int32_t& ct) {
    const uint32_t* counter = kind >= 0 && kind < item_kind_count && kind_ops[kind] ? kind_ops[kind]->counter(id) : nullptr;
    // An emptied text keeps its counter but is held by nobody.
    if (kind == kind_text && counter && !show_text_table[id].text) counter = nullptr;
    ct = counter ? int32_t(*counter) : 0;
    return counter != nullptr;
}

int item_kind_for_removal(uint16_t removal) { return kind_for_removal(removal); }

int32_t cue_change_ack(uint32_t n) { return n <= max_cue_number ? item_change_ack(kind_scene, n) : -1; }

int send_item_sync(int kind, uint32_t id, uint16_t flags, int origin) {
    if (kind < 0 || kind >= item_kind_count || !kind_ops[kind] || !comms_message_limit) return 0;
    const uint32_t* counter = kind_ops[kind]->counter(id);
    if (!counter) return 0;
    const int32_t ct = int32_t(*counter);
    // Sends name an exec grid "exec"; received ones log it as "exec grid".
    const char* word = kind == kind_exec_grid ? "exec" : item_kinds[kind].word;
    if (flags & sync_to_master) {
        if (setup_value(opt_country) == 1) {
            show_message("Multiprogramming not supported in US", true);
            return 0;
        }
        const int n = master_link();
        if (n < 0) return 0;
        uint8_t* m = comms_tx_area(n);
        const long text = write_item_text(m, kind, id);
        if (text < 0) return 0;
        log_printf("Slave send %s sync %i, ct %i", word, int(id), int(ct));
        fill_header(m, flags, ct, id, size_t(text));
        return send_comms_message(n, uint32_t(text) + 39) ? 1 : 0;
    }
    // Every slave gets the same complete message, each in its own link's area.
    const uint8_t* first = nullptr;
    long text = -1;
    int result = 0;
    bool logged = false;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!is_sync_peer(n) || ((flags & sync_not_to_origin) && n == origin)) continue;
        uint8_t* m = comms_tx_area(n);
        if (!first) {
            text = write_item_text(m, kind, id);
            if (text < 0) return 0;
            fill_header(m, flags, ct, id, size_t(text));
            first = m;
        } else {
            std::memcpy(m, first, size_t(text) + 39);
        }
        if (!logged) log_printf("Master send %s sync %i, ct %i", word, int(id), int(ct));
        logged = true;
        result = send_comms_message(n, uint32_t(text) + 39) ? 1 : 0;
    }
    return result;
}

int send_cue_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_scene, id, flags); }
int send_cue_stack_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_stack, id, flags); }
int send_palette_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_palette, id, flags); }
int send_group_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_group, id, flags); }
int send_page_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_page, id, flags); }
int send_text_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_text, id, flags); }
int send_fx_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_fx, id, flags); }
int send_wave_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_wave, id, flags); }
int send_personality_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_personality, id, flags); }
int send_automation_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_automation, id, flags); }
int send_curve_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_curve, id, flags); }
int send_grid_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_grid, id, flags); }
int send_exec_grid_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_exec_grid, id, flags); }
int send_key_macro_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_key_macro, id, flags); }
int send_view_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_view, id, flags); }
int send_layout_item_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_layout_item, id, flags); }
int send_lamp_sync(uint32_t id, uint16_t flags) { return send_item_sync(kind_lamp, id, flags); }

namespace {

// A change goes out through its kind's sender.
using KindSender = int (*)(uint32_t id, uint16_t flags);
KindSender kind_sender(int kind) {
    static const KindSender senders[item_kind_count] = {
        &send_cue_sync,         &send_cue_stack_sync, &send_palette_sync,  &send_group_sync,
        &send_page_sync,        &send_text_sync,      &send_fx_sync,       &send_wave_sync,
        &send_personality_sync, &send_automation_sync, &send_curve_sync,   &send_grid_sync,
        &send_exec_grid_sync,   &send_key_macro_sync, &send_view_sync,     &send_layout_item_sync,
        &send_lamp_sync,
    };
    return senders[kind];
}

}  // namespace

int item_changed(int kind, uint32_t id) {
    if (kind < 0 || kind >= item_kind_count || !kind_ops[kind]) return 0;
    uint32_t* counter = kind_ops[kind]->counter(id);
    if (!counter) return 0;
    show_changed_mark = true;
    if (applying) return 1;
    if (sync_slave()) {
        kind_sender(kind)(id, sync_to_master);
        return 1;
    }
    ++*counter;
    set_ack(kind, id, -1);
    if (sync_master()) kind_sender(kind)(id, sync_to_slaves);
    return 1;
}

int cue_changed(uint32_t id) {
    Cue* cue = cue_at(id);
    if (!cue) return 0;
    cue->flags &= uint16_t(~cue_flag_sync_pending);
    return item_changed(kind_scene, id);
}

int send_item_command(uint16_t flags, uint16_t kind, uint32_t id, uint16_t value, int32_t ct) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        const bool chosen = (flags & sync_to_master) ? n == master_link() : is_sync_peer(n);
        if (!chosen) continue;
        uint8_t* m = comms_tx_area(n);
        std::memset(m, 0, 40);
        put_u16(m + 8, comms_item_command);
        put_u16(m + 10, flags);
        put_u16(m + 12, kind);
        put_u16(m + 14, uint16_t(id));
        put_u16(m + 16, value);
        put_u32(m + 20, uint32_t(ct));
        put_u32(m + 24, id);
        sent |= send_comms_message(n, 40) ? 1 : 0;
    }
    return sent;
}

int send_item_removal(int kind, uint32_t id) {
    if (kind < 0 || kind >= item_kind_count || !kind_ops[kind]) return 0;
    const uint32_t* counter = kind_ops[kind]->counter(id);
    if (!counter) return 0;   // no such item to announce
    show_changed_mark = true;
    const int32_t ct = int32_t(*counter);
    if (applying) return 1;
    const uint16_t removal = item_kinds[kind].removal_kind;
    if (sync_slave()) send_item_command(sync_to_master, removal, id, 0, ct);
    else if (sync_master()) send_item_command(sync_to_slaves, removal, id, 0, ct);
    return 1;
}

int send_cue_removal(uint32_t id) { return send_item_removal(kind_scene, id); }
int sync_cue_stack_changed(uint32_t id) { return item_changed(kind_stack, id); }
int send_cue_stack_removal(uint32_t id) { return send_item_removal(kind_stack, id); }
int sync_group_changed(uint32_t id) { return item_changed(kind_group, id); }
int send_group_removal(uint32_t id) { return send_item_removal(kind_group, id); }
int text_changed(uint32_t id) { return id >= 1 && id <= max_show_texts ? item_changed(kind_text, id) : 0; }
int sync_grid_changed(uint32_t id) { return item_changed(kind_grid, id); }
// Callers may hand a palette's reference word (bit 15 set).
int sync_palette_changed(uint32_t id) { return item_changed(kind_palette, id & 0x7fff); }
int send_remove_palette(uint32_t id) { return send_item_removal(kind_palette, id & 0x7fff); }
int sync_page_changed(uint32_t page) { return page >= 1 ? item_changed(kind_page, page) : 0; }
int sync_key_macro_changed(uint32_t id) { return item_changed(kind_key_macro, id); }
int curve_changed(uint32_t id) { return id != 0 ? item_changed(kind_curve, id) : 0; }
int view_changed(uint32_t id) { return item_changed(kind_view, id); }
int send_remove_view(uint32_t id) { return send_item_removal(kind_view, id); }

int send_removal_command(uint16_t removal_kind, uint32_t id, int32_t ct) {
    show_changed_mark = true;
    if (applying) return 1;
    if (sync_slave()) send_item_command(sync_to_master, removal_kind, id, 0, ct);
    else if (sync_master()) send_item_command(sync_to_slaves, removal_kind, id, 0, ct);
    // A linked visualiser forgets a removed layout item also outside a session.
    else if (removal_kind == item_kinds[kind_layout_item].removal_kind && any_link_is_visualiser())
        send_item_command(sync_to_slaves, removal_kind, id, 0, ct);
    return 1;
}
// Visualisers also forget a removed head type when this console is in no session.
int send_personality_removal(uint32_t id) {
    if (applying) return 1;
    const Personality* p = id <= max_personality_id ? find_personality_by_id(uint16_t(id)) : nullptr;
    if (!p) return 0;   // no such head type to announce
    send_removal_command(removal_personality, id, p->change_counter);
    if (any_link_is_visualiser()) send_item_command(sync_to_slaves, removal_personality, id, 0, 0);
    return 1;
}

int personality_changed(uint32_t id) {
    if (id < 1 || id > max_personality_id || !find_personality_by_id(uint16_t(id))) return 0;
    const int result = item_changed(kind_personality, id);
    // A visualiser follows this console's head types also when it leads no session or follows a
    // master (a slave's own edit then goes to its master and to its visualiser).
    if (!applying && !sync_master() && any_link_is_visualiser())
        send_personality_sync(id, sync_to_slaves);
    return result;
}

int lamp_state_changed(uint32_t channel) {
    if (!valid_channel(channel) || !channel_slot_table[channel].personality) return 0;
    // A slave's lamp states are its own: nothing is sent, nothing marked.
    if (sync_slave()) return 1;
    show_changed_mark = true;
    if (applying) return 1;
    if (sync_master() || any_link_is_visualiser()) send_lamp_sync(channel, sync_to_slaves);
    return 1;
}

int fx_changed(uint32_t id) { return item_changed(kind_fx, id); }
int send_remove_fx(uint32_t id) { return send_item_removal(kind_fx, id); }
int send_wave_removal(uint32_t id) { return send_item_removal(kind_wave, id); }
// Consoles ignore a page removal; the value is the caller's second number.
int send_page_removal(uint32_t page, uint16_t value) {
    const uint32_t* counter = kind_ops[kind_page]->counter(page);
    if (!counter) return 0;
    show_changed_mark = true;
    if (applying) return 1;
    const uint16_t removal = item_kinds[kind_page].removal_kind;
    if (sync_slave()) send_item_command(sync_to_master, removal, page, value, int32_t(*counter));
    else if (sync_master()) send_item_command(sync_to_slaves, removal, page, value, int32_t(*counter));
    return 1;
}
// Only a linked visualiser forgets an unpatched channel; the channel is still patched here.
int send_channel_removal(uint32_t channel) {
    if (!valid_channel(channel) || !channel_slot_table[channel].personality) return 0;
    if (!applying && any_link_is_visualiser())
        send_item_command(sync_to_slaves, item_kinds[kind_lamp].removal_kind, channel, 0, 0);
    return 1;
}
int sync_wave_changed(uint32_t id) { return item_changed(kind_wave, id); }
int automation_changed(uint32_t id) { return item_changed(kind_automation, id); }
int send_remove_automation(uint32_t id) { return send_item_removal(kind_automation, id); }
int sync_exec_grid_changed(uint32_t id) { return item_changed(kind_exec_grid, id); }
int send_remove_exec_grid(uint32_t id) { return send_item_removal(kind_exec_grid, id); }
int sync_layout_item_changed(uint32_t id) {
    const int result = item_changed(kind_layout_item, id);
    // A visualiser follows this console's 3D layout also when it leads no session or follows a master.
    if (result && !applying && !sync_master() && any_link_is_visualiser())
        send_layout_item_sync(id, sync_to_slaves);
    return result;
}
int send_remove_curve(uint32_t id) { return id != 0 ? send_item_removal(kind_curve, id) : 0; }
int send_key_macro_removal(uint32_t id) { return send_item_removal(kind_key_macro, id); }
int send_grid_removal(uint32_t id) { return send_item_removal(kind_grid, id); }

// A master takes a slave's records only from a trusted show-sync link; a slave (and the
// stand-alone visualiser) only from the link of the console it follows.
static bool accepted_from(int link, uint16_t flags) {
    if (link < 0 || link >= comms_link_count || !link_is_open(link)) return false;
    const CommsLink& l = comms_links[link];
    if (flags & sync_to_slaves) {
        const uint32_t ip = setup_value(opt_show_data_sync_ip);
        const bool follower = sync_slave() || comms_router_role == CommsRouterRole::visualiser;
        return follower && ip != 0 && l.ip == ip;
    }
    return (flags & sync_to_master) && sync_master() && l.trusted && (l.link_flags & link_show_sync);
}

int receive_item_sync(int link, const uint8_t* m, uint32_t length) {
    if (length < 40) return 0;
    const uint16_t flags = get_u16(m + 10);
    if (!accepted_from(link, flags)) return 0;
    uint32_t id = get_u32(m + 24);
    if (id == 0) id = get_u16(m + 20);
    const size_t text_length = length - 39;
    // The text ends at its NUL or the message's end, whichever comes first.
    const char* text = reinterpret_cast<const char*>(m + header_bytes);
    const size_t used = strnlen(text, text_length);
    apply_item_sync(get_u32(m + 12), int32_t(get_u32(m + 16)), text, used, flags, id, get_u16(m + 22), link);
    if (flags & sync_refused) {
        char message[40];
        std::snprintf(message, sizeof message, "Sync failed id %i ", int(id));
        show_message(message, true);
        log_printf("%s", message);
        log_trace(28, 13, id, 0);
    }
    return 1;
}

// Palette entries and curves show their id in hex, and no id when refused; lamps say nothing.
static void log_sync_received(int k, uint32_t id, int32_t ct, const uint32_t* refused_held) {
    if (k == kind_lamp) return;
    const char* word = item_kinds[k].word;
    const bool hex = k == kind_palette || k == kind_curve;
    if (refused_held && hex) log_printf("Fail sync %s rcvd ct %i had %i", word, int(ct), int(*refused_held));
    else if (refused_held) log_printf("Fail sync %s %i rcvd ct %i had %i", word, int(id), int(ct), int(*refused_held));
    else if (hex) log_printf("Sync %s %04x rcvd ct %i", word, unsigned(id), int(ct));
    else log_printf("Sync %s %i rcvd ct %i", word, int(id), int(ct));
}

int apply_item_sync(uint32_t version, int32_t ct, const char* text, size_t length, uint16_t flags, uint32_t id,
                    uint16_t format, int link) {
    const bool from_master = !(flags & sync_to_master);
    if (from_master && !(show_sync_flags & 0x4)) {
        master_change_during_fetch();
        return 0;
    }
    if (!from_master && !sync_master()) return 0;
    RecordReader r;
    show_record_reader_from_memory(r, text, length, uint16_t(version), format);
    show_record_begin(r);
    char letters[160];
    bool all_loaded = true;
    while (show_record_read_line(r, letters)) {
        // A console saving the reduced format writes its cues and palettes as s and f records.
        const bool reduced = std::strcmp(letters, "s") == 0 || std::strcmp(letters, "f") == 0;
        // Groups above 200 are written as g records, read like G ones.
        const bool upper = reduced || std::strcmp(letters, "g") == 0;
        // An exec grid item on its own is always taken.
        if (std::strcmp(letters, "N") == 0) {
            applying = true;
            const bool loaded = read_exec_grid_item_record(r) != nullptr;
            applying = false;
            if (loaded) exec_grid_ops.refresh(id);
            else all_loaded = false;
            continue;
        }
        const ItemKind* kind = item_kind_for_letter(upper ? char(letters[0] - 'a' + 'A') : letters[0]);
        const int k = kind_index(kind);
        if (k < 0 || !kind->built || !kind_ops[k] || letters[1] != 0) continue;
        // Waves, automations and layout items take any id; a palette id of another type is
        // loaded too (it has no counter to compare).
        const bool any_id = k == kind_wave || k == kind_automation || k == kind_layout_item || k == kind_palette;
        if (!any_id && (id < kind->first_id || id > kind->last_id)) continue;
        if (k == kind_lamp && !from_master) continue;   // the patch is the master's
        const ItemOps& ops = *kind_ops[k];
        // The record must be the item the header names: its number is its first field.
        RecordReader peek = r;
        char field[160];
        uint32_t number = show_record_read_field(peek, field) == 0 ? uint32_t(std::strtoul(field, nullptr, 16)) : 0;
        // A palette's record may carry its reference bit (0x8000) with the number.
        if (k == kind_palette) number &= 0x7fff;
        if (number != id) {
            log_printf("Sync %s %i: the record names %x", item_kinds[k].word, int(id), unsigned(number));
            all_loaded = false;
            continue;
        }
        const uint32_t* held = ops.counter(id);
        if (!from_master && held && int32_t(*held) != ct) {
            set_ack(k, id, -1);
            log_sync_received(k, id, ct, held);
            if (sync_master()) send_item_sync(k, id, sync_to_slaves | sync_refused, -1);
            continue;
        }
        applying = true;
        const bool loaded = ops.load(r, reduced);
        applying = false;
        if (!loaded) {
            log_printf("Sync %s %i not loaded", item_kinds[k].word, int(id));
            all_loaded = false;
            continue;
        }
        // The loaded item keeps the counter its record carries.
        set_ack(k, id, 0);
        log_sync_received(k, id, ct, nullptr);
        ops.refresh(id);
        if (!from_master) send_item_sync(k, id, sync_to_slaves | sync_not_to_origin, link);
    }
    request_data_windows_redraw();
    show_changed_mark = true;
    return all_loaded ? 1 : 0;
}

void receive_item_command(int link, const uint8_t* m, uint32_t length) {
    if (length < 40 || !accepted_from(link, get_u16(m + 10))) return;
    apply_item_command(link, m);
}

int apply_item_command(int, const uint8_t* m) {
    const uint16_t flags = get_u16(m + 10);
    uint32_t id = get_u32(m + 24);
    if (id == 0) id = get_u16(m + 14);
    const int32_t ct = int32_t(get_u32(m + 20));
    const bool from_master = !(flags & sync_to_master);
    const uint16_t removal = get_u16(m + 12);
    const int k = kind_for_removal(removal);
    // Pages always exist and the patch is the master's: consoles ignore both removals.
    if (k < 0 || k == kind_page || k == kind_lamp) return 1;
    const ItemOps& ops = *kind_ops[k];
    const uint32_t* held = ops.counter(id);
    // A head type goes whatever its counter, but never while patched (its remove refuses that).
    if (!held || !(from_master || k == kind_personality || int32_t(*held) == ct)) return 1;
    applying = true;
    const bool removed = ops.remove(id);
    applying = false;
    // Out of step, the show fetched next may still hold what the master removed.
    if (removed && from_master && !(show_sync_flags & 0x4)) master_change_during_fetch();
    set_ack(k, id, 0);
    if (removed) ops.refresh(id);   // a refused removal changed nothing to show
    return 1;
}

void slave_patch_changed() {
    show_sync_flags = (show_sync_flags & ~0x4u) | 0x20u;
    log_trace(28, 12, setup_value(opt_show_data_sync_ip), 0);
}

int check_sync_allowed() {
    if (!sync_slave()) return 1;
    if (show_sync_flags & 0x4) {
        if (setup_value(opt_country) != 1) return 1;
        show_message("Action not allowed in US", true);
        return 0;
    }
    show_message("Action not allowed - not synchronised", true);
    log_trace(28, 14, setup_value(opt_show_data_sync_ip), 0);
    return 0;
}

bool not_following_master() { return !sync_slave() || setup_value(opt_show_data_sync_ip) == 0; }

void reset_item_sync() {
    forget_item_acks();
    for (uint32_t n = 1; n <= user_curve_count; ++n)
        if (Curve* c = curve_at(n)) c->sync_marker = 0;
    applying = false;
    // A loaded show's items start in step, as their records do.
    add_show_table_clearer(&forget_item_acks);
}

void forget_item_acks() { acks.clear(); }

#include "core/show/object_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/programmer_seam.h"

namespace {

void* raw_alloc(size_t size, bool zero) {
    if (take_show_allocation_failure()) return nullptr;
    if (size == 0) size = 1;
    return zero ? std::calloc(1, size) : std::malloc(size);
}

void report(const char* kind) {
    char text[64];
    std::snprintf(text, sizeof text, "Out of space for %s data", kind);
    post_command_line_message(text, true);
}

void* block(size_t size, const char* kind) {
    void* p = raw_alloc(size, true);
    if (!p) report(kind);
    return p;
}

template <typename T>
T* record(size_t extra, const char* kind) {
    return static_cast<T*>(block(sizeof(T) + extra, kind));
}

template <typename T>
T* after(void* base, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

uint32_t channels_now() {
    const uint32_t n = patch_channel_count();
    return n ? n : console_channel_count();
}

}  // namespace

void* alloc_show_memory(size_t size) {
    void* p = raw_alloc(size, false);
    if (!p) post_command_line_message("Out of space for general malloc", true);
    return p;
}

Personality* new_personality(uint16_t n) {
    Personality* p = record<Personality>(0, "person");
    if (!p) return nullptr;
    p->channel_count = n;
    p->dmx_min = 1;
    p->dmx_max = 512;
    p->dmx_divby = 1;
    p->usage_count = 0;
    p->channels = nullptr;
    p->next = nullptr;
    p->change_counter = 1;
    for (int a = 0; a < 64; ++a) p->coarse_channel_of[a] = p->fine_channel_of[a] = no_channel_index;
    std::memset(p->encoder_attribute, 0xff, sizeof p->encoder_attribute);
    return p;
}

PersonalityChannel* new_personality_channels(uint16_t n) {
    PersonalityChannel* c = static_cast<PersonalityChannel*>(block(sizeof(PersonalityChannel) * n, "person"));
    for (uint16_t i = 0; c && i < n; ++i) c[i].type = channel_ltp;
    return c;
}

Group* new_group(uint16_t id, uint32_t n) {
    Group* g = record<Group>(n * sizeof(uint32_t), "group");
    if (!g) return nullptr;
    g->member_count = n;
    g->members = after<uint32_t>(g, sizeof(Group));
    g->id = id;
    g->change_counter = 1;
    return g;
}

WindowLayout* window_layout_table[window_layout_slots];

WindowLayout* new_window_layout(uint16_t id, uint16_t n, uint16_t m) {
    const size_t entries = size_t(n) * sizeof(WindowLayoutEntry);
    WindowLayout* l = record<WindowLayout>(entries + size_t(m) * sizeof(WindowLayoutExtra), "view");
    if (!l) return nullptr;
    l->entry_count = n;
    l->extra_count = m;
    if (n) l->entries = after<WindowLayoutEntry>(l, sizeof(WindowLayout));
    if (m) l->extra_entries = after<WindowLayoutExtra>(l, sizeof(WindowLayout) + entries);
    l->number = id;
    l->change_counter = 1;
    return l;
}

AttributeRange* new_attribute_ranges(uint16_t n) {
    return static_cast<AttributeRange*>(block(sizeof(AttributeRange) * n, "personality range"));
}

PersonalityPreset* new_personality_preset(uint16_t n) {
    PersonalityPreset* p = record<PersonalityPreset>(n * sizeof(PresetEntry), "preset");
    if (!p) return nullptr;
    p->entry_count = n;
    p->entries = after<PresetEntry>(p, sizeof(PersonalityPreset));
    return p;
}

PersonalityMacro* new_personality_macro(uint16_t n) {
    PersonalityMacro* m = record<PersonalityMacro>(n, "macro");
    if (!m) return nullptr;
    m->data = after<uint8_t>(m, sizeof(PersonalityMacro));
    return m;
}

MultiPatchSlot* new_multi_patch_slots(uint16_t n) {
    return static_cast<MultiPatchSlot*>(block(sizeof(MultiPatchSlot) * n, "multi patch"));
}

PersonalityElement* new_personality_elements(uint16_t n) {
    return static_cast<PersonalityElement*>(block(sizeof(PersonalityElement) * n, "personality element"));
}

KeyMacro* new_key_macro(uint16_t n) {
    KeyMacro* k = record<KeyMacro>(n * sizeof(KeyMacroStep), "key macro");
    if (!k) return nullptr;
    k->step_count = n;
    k->steps = after<KeyMacroStep>(k, sizeof(KeyMacro));
    k->change_counter = 1;
    return k;
}

LayoutItem* new_layout_item() {
    LayoutItem* i = record<LayoutItem>(0, "item");
    if (i) i->change_counter = 1;
    return i;
}

ShowBitmap* new_show_bitmap(uint16_t id, uint16_t width, uint16_t height, uint16_t frames) {
    ShowBitmap* b = record<ShowBitmap>(0, "bitmap");
    if (!b) return nullptr;
    const size_t pixels = size_t(width) * height * (frames ? frames : 1);
    b->pixels = static_cast<uint32_t*>(raw_alloc(pixels * sizeof(uint32_t), true));
    if (!b->pixels) {
        std::free(b);
        report("bitmap");
        return nullptr;
    }
    b->id = id;
    b->width = width;
    b->height = height;
    b->frames = frames;
    return b;
}

Grid* new_grid(uint16_t number, uint16_t width, uint16_t height, uint16_t capacity_rows) {
    Grid* g = record<Grid>(0, "grid");
    if (!g) return nullptr;
    g->cells = static_cast<GridCell*>(raw_alloc(size_t(width) * capacity_rows * sizeof(GridCell), true));
    if (!g->cells) {
        std::free(g);
        report("grid");
        return nullptr;
    }
    g->number = number;
    g->width = width;
    g->height = height;
    g->capacity_rows = capacity_rows;
    g->change_counter = 1;
    return g;
}

GridCell* new_grid_cells(uint32_t n) { return static_cast<GridCell*>(block(sizeof(GridCell) * n, "grid")); }

GridCellPosition* new_grid_positions(uint32_t n) {
    return static_cast<GridCellPosition*>(block(sizeof(GridCellPosition) * n, "grid pos"));
}

Automation* new_automation() {
    Automation* a = static_cast<Automation*>(raw_alloc(sizeof(Automation), true));
    if (!a) {
        post_command_line_message("Out of space for automation", true);
        return nullptr;
    }
    a->change_counter = 1;
    return a;
}

UndoState* new_undo_state() {
    const uint32_t n = channels_now() + 1;
    UndoState* u = record<UndoState>(n * sizeof(UndoEntry), "undo");
    if (!u) return nullptr;
    u->channel_count = n;
    u->entries = after<UndoEntry>(u, sizeof(UndoState));
    return u;
}

SavedSelection* new_save_selection() {
    const uint32_t n = channels_now() + 1;
    SavedSelection* s = record<SavedSelection>(n * sizeof(SavedSelectionEntry), "save select");
    if (!s) return nullptr;
    s->channel_count = n;
    s->entries = after<SavedSelectionEntry>(s, sizeof(SavedSelection));
    return s;
}

BacktrackEntry* new_backtrack_data() {
    return static_cast<BacktrackEntry*>(block(sizeof(BacktrackEntry) * (channels_now() + 1), "backtrack"));
}

ExecGridItem* new_exec_grid_item(uint16_t id) {
    ExecGridItem* i = record<ExecGridItem>(0, "exec grid");
    if (i) i->id = id;
    return i;
}

ExecGrid* new_exec_grid(uint16_t id, uint16_t rows, uint16_t columns) {
    ExecGrid* g = record<ExecGrid>(size_t(rows) * columns * sizeof(ExecGridItem*), "exec grid");
    if (!g) return nullptr;
    g->id = id;
    g->flags = 1;
    g->default_width = 1024;
    g->default_height = 768;
    g->rows = rows;
    g->columns = columns;
    g->cells = after<ExecGridItem*>(g, sizeof(ExecGrid));
    return g;
}

OptionTable* new_option_table(uint32_t n, bool extended) {
    OptionTable* t = record<OptionTable>(n * sizeof(OptionEntry) + (extended ? 1024 : 0), "option");
    if (!t) return nullptr;
    t->count = n;
    t->entries = after<OptionEntry>(t, sizeof(OptionTable));
    if (extended) t->extra = after<uint8_t>(t, sizeof(OptionTable) + n * sizeof(OptionEntry));
    return t;
}

NetPort* new_net_ports(uint32_t n) { return static_cast<NetPort*>(block(sizeof(NetPort) * n, "net port")); }

HeadModeList* new_head_mode_list(uint16_t n) {
    HeadModeList* l = record<HeadModeList>(n * sizeof(HeadModeEntry), "head mode");
    if (!l) return nullptr;
    l->count = n;
    l->entries = after<HeadModeEntry>(l, sizeof(HeadModeList));
    return l;
}

Curve* new_curve(uint16_t id) {
    Curve* c = record<Curve>(0, "curve");
    if (c) c->id = id;
    return c;
}

GridControl* new_grid_control(uint32_t width, uint32_t height, uint32_t a, uint32_t b) {
    const size_t cells = size_t(width) * height;
    GridControl* g = record<GridControl>(cells * 3 * sizeof(uint32_t), "grid control");
    if (!g) return nullptr;
    g->width = g->width_copy = width;
    g->height = g->height_copy = height;
    g->a = a;
    g->b = b;
    g->levels = after<uint32_t>(g, sizeof(GridControl));
    g->pairs = after<uint32_t>(g, sizeof(GridControl) + cells * sizeof(uint32_t));
    g->fixed = g->fixed_area;
    return g;
}

void free_window_layout(WindowLayout* layout) { std::free(layout); }
void free_personality_preset(PersonalityPreset* preset) { std::free(preset); }
void free_personality_macro(PersonalityMacro* macro) { std::free(macro); }
void free_key_macro(KeyMacro* macro) { std::free(macro); }
void free_head_mode_list(HeadModeList* list) { std::free(list); }
void free_personality_channels(PersonalityChannel* channels) { std::free(channels); }
void free_attribute_ranges(AttributeRange* ranges) { std::free(ranges); }
void free_multi_patch_slots(MultiPatchSlot* slots) { std::free(slots); }
void free_personality_elements(PersonalityElement* elements) { std::free(elements); }

namespace {
void free_presets_and_macros(Personality* p) {
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i) {
        PersonalityPreset* next = pr->next;
        free_personality_preset(pr);
        pr = next;
    }
    PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < p->macro_count; ++i) {
        PersonalityMacro* next = m->next;
        free_personality_macro(m);
        m = next;
    }
}
}  // namespace

void free_personality(Personality* p) {
    if (!p) return;
    if (p->range_count) free_attribute_ranges(p->ranges);
    free_presets_and_macros(p);
    if (p->slot_count) free_multi_patch_slots(p->slots);
    free_personality_channels(p->channels);
    if (p->element_entry_count) free_personality_elements(p->element_entries);
    std::free(p);
}

int clear_personality_contents(Personality* p) {
    if (!p) return 0;
    free_attribute_ranges(p->ranges);
    free_presets_and_macros(p);
    free_multi_patch_slots(p->slots);
    p->ranges = nullptr;
    p->presets = nullptr;
    p->macros = nullptr;
    p->slots = nullptr;
    p->range_count = p->preset_count = p->macro_count = p->slot_count = 0;
    for (uint16_t i = 0; p->channels && i < p->channel_count; ++i) p->channels[i].range_count = p->channels[i].first_range = 0;
    return 1;
}

void free_group(Group* group) {
    if (!group) return;
    std::free(group->subselection);
    std::free(group);
}

void free_layout_item(LayoutItem* item) {
    if (!item) return;
    std::free(item->text);
    std::free(item);
}

void free_show_bitmap(ShowBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    std::free(bitmap);
}

void free_grid(Grid* grid) {
    if (!grid) return;
    std::free(grid->cells);
    std::free(grid->positions);
    std::free(grid);
}

void free_grid_cells(GridCell* cells) { std::free(cells); }
void free_grid_positions(GridCellPosition* positions) { std::free(positions); }
void free_save_selection(SavedSelection* block) { std::free(block); }
void free_backtrack_data(BacktrackEntry* entries) { std::free(entries); }
void free_option_table(OptionTable* table) { std::free(table); }
void free_net_ports(NetPort* ports) { std::free(ports); }
void free_curve(Curve* curve) { std::free(curve); }
void free_grid_control(GridControl* control) { std::free(control); }

void free_undo_state(UndoState* state) {
    if (!state) return;
    for (FxInstance* f = state->fx_list; f;) {
        FxInstance* next = f->next;
        free_fx_instance(f);
        f = next;
    }
    std::free(state);
}

void free_exec_grid_item(ExecGridItem* item) { std::free(item); }

void free_exec_grid(ExecGrid* grid) {
    if (!grid) return;
    for (uint32_t c = 0; c < uint32_t(grid->rows) * grid->columns; ++c)
        for (ExecGridItem* i = grid->cells[c]; i;) {
            ExecGridItem* next = i->next;
            free_exec_grid_item(i);
            i = next;
        }
    std::free(grid);
}

void free_automation(Automation* node) {
    if (!node) return;
    std::free(node->text);
    std::free(node);
}

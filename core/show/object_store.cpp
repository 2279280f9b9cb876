#include "core/show/object_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/programmer_seam.h"

namespace {

int failures_pending = 0;

void* raw_alloc(size_t size, bool zero) {
    if (failures_pending > 0) {
        --failures_pending;
        return nullptr;
    }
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

void fail_next_show_allocations(int n) { failures_pending = n; }

void* alloc_show_memory(size_t size) {
    void* p = raw_alloc(size, false);
    if (!p) post_command_line_message("Out of space for general malloc", true);
    return p;
}

Cue* new_cue(uint16_t id, uint32_t n, uint32_t m) {
    Cue* c = record<Cue>(n * sizeof(CueChannelEntry) + m * sizeof(CueGroupTime), "scene");
    if (!c) return nullptr;
    c->channel_count = n;
    c->group_time_count = m;
    if (n > 0) {
        c->channels = after<CueChannelEntry>(c, sizeof(Cue));
        if (m > 0) c->group_times = after<CueGroupTime>(c, sizeof(Cue) + n * sizeof(CueChannelEntry));
    }
    c->id = id;
    c->change_counter = 1;
    return c;
}

CueStack* new_cue_stack(uint16_t id) {
    CueStack* s = record<CueStack>(0, "stack");
    if (!s) return nullptr;
    s->id = id;
    std::memcpy(s->settings, show_settings.default_stack_settings, sizeof s->settings);
    s->level_a = s->level_b = 256;
    s->level_c = 256;
    s->step_count = 0;
    s->steps = nullptr;
    s->change_counter = 1;
    return s;
}

CueStep* new_cue_steps(uint16_t n) { return static_cast<CueStep*>(block(sizeof(CueStep) * n, "stack step")); }

FxInstance* new_fx_instance(uint32_t n, uint32_t w, uint32_t c, uint32_t m) {
    const size_t heads = n * sizeof(FxHeadEntry);
    const size_t area = w > 0 ? size_t(c) * w : 0;
    FxInstance* f = record<FxInstance>(heads + area + m * 2 * sizeof(uint32_t) + 8, "wave inst");
    if (!f) return nullptr;
    f->marker = fx_instance_marker;
    f->format = 48;
    f->next = nullptr;
    f->head_count = n;
    f->heads = after<FxHeadEntry>(f, sizeof(FxInstance));
    if (w > 0) {
        f->area_columns = c;
        f->area = after<uint8_t>(f, sizeof(FxInstance) + heads);
    }
    f->entry_count = m;
    if (m > 0) {
        // Keep the word entries aligned after the byte area.
        const size_t offset = (sizeof(FxInstance) + heads + area + 3) & ~size_t(3);
        f->entries = after<uint32_t>(f, offset);
    }
    return f;
}

OverrideList* new_override_list(uint32_t n) {
    OverrideList* o = static_cast<OverrideList*>(raw_alloc(sizeof(OverrideList) + n * 2 * sizeof(uint32_t), false));
    if (!o) {
        report("override");
        return nullptr;
    }
    o->count = n;
    o->entries = after<uint32_t>(o, sizeof(OverrideList));
    return o;
}

Fx* new_fx(uint16_t id, uint32_t n, uint32_t m) {
    Fx* f = record<Fx>((n + 2 * m) * 2 * sizeof(uint32_t), "fx");
    if (!f) return nullptr;
    f->id = id;
    f->change_counter = 1;
    f->step_count = n;
    f->entry_count = m;
    f->steps = after<uint32_t>(f, sizeof(Fx));
    f->entries = after<uint32_t>(f, sizeof(Fx) + n * 2 * sizeof(uint32_t));
    return f;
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

Palette* new_palette(uint32_t n) {
    Palette* p = record<Palette>(n * 2 * sizeof(uint32_t), "pf");
    if (!p) return nullptr;
    p->capacity = p->used = n;
    p->entries = after<uint32_t>(p, sizeof(Palette));
    p->change_counter = 1;
    return p;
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

FxWave* new_fx_wave(uint16_t id, uint16_t d1, uint16_t d2, uint16_t d3) {
    const size_t samples = size_t(d1) * d2 * d3;
    FxWave* w = record<FxWave>(samples * sizeof(uint16_t), "wave");
    if (!w) return nullptr;
    w->d1 = d1;
    w->d2 = d2;
    w->d3 = d3;
    w->id = id;
    w->change_counter = 1;
    w->samples = w->inline_samples;
    return w;
}

WindowLayout* new_window_layout(uint16_t id, uint16_t n, uint16_t m) {
    WindowLayout* l = record<WindowLayout>((size_t(n) + m) * sizeof(uint32_t), "view");
    if (!l) return nullptr;
    l->window_count = n;
    l->secondary_count = m;
    if (n) l->windows = after<uint32_t>(l, sizeof(WindowLayout));
    if (m) l->secondary = after<uint32_t>(l, sizeof(WindowLayout) + n * sizeof(uint32_t));
    l->id = id;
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
    KeyMacro* k = record<KeyMacro>(n * sizeof(KeyStep), "key macro");
    if (!k) return nullptr;
    k->step_count = n;
    k->steps = after<KeyStep>(k, sizeof(KeyMacro));
    k->change_counter = 1;
    return k;
}

LayoutItem* new_layout_item() {
    LayoutItem* i = record<LayoutItem>(0, "item");
    if (i) i->change_counter = 1;
    return i;
}

char* dup_show_text(const char* text) {
    const size_t n = std::strlen(text ? text : "") + 1;
    char* copy = static_cast<char*>(raw_alloc(n, false));
    if (!copy) {
        post_command_line_message("Out of space for text", true);
        return nullptr;
    }
    std::memcpy(copy, text ? text : "", n);
    return copy;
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

int resize_fx_wave(FxWave* wave, uint16_t d1, uint16_t d2, uint16_t d3) {
    if (!wave) return 0;
    if (wave->d1 == d1 && wave->d2 == d2 && wave->d3 == d3) return 1;
    uint16_t* samples = static_cast<uint16_t*>(raw_alloc(size_t(d1) * d2 * d3 * sizeof(uint16_t), true));
    if (!samples) {
        report("wave");
        return 0;
    }
    for (uint32_t i = 0; i < d1 && i < wave->d1; ++i)
        for (uint32_t j = 0; j < d2 && j < wave->d2; ++j)
            for (uint32_t k = 0; k < d3 && k < wave->d3; ++k)
                samples[(i * d2 + j) * d3 + k] = wave->samples[(i * wave->d2 + j) * wave->d3 + k];
    if (wave->samples != wave->inline_samples) std::free(wave->samples);
    wave->samples = samples;
    wave->d1 = d1;
    wave->d2 = d2;
    wave->d3 = d3;
    return 1;
}

void free_cue(Cue* cue) {
    if (!cue) return;
    FxInstance* f = cue->fx_list;
    for (uint32_t i = 0; f && i < cue->fx_count; ++i) {
        FxInstance* next = f->next;
        free_fx_instance(f);
        f = next;
    }
    std::free(cue);
}

void free_cue_stack(CueStack* stack) { std::free(stack); }

void free_cue_steps(CueStep* steps, uint16_t n) {
    if (!steps) return;
    for (uint16_t i = 0; i < n; ++i) {
        std::free(steps[i].text);
        std::free(steps[i].macro_text);
        std::free(steps[i].extra_text);
        std::free(steps[i].note_text);
    }
    std::free(steps);
}

void free_override_list(OverrideList* list) { std::free(list); }
void free_palette(Palette* palette) { std::free(palette); }
void free_window_layout(WindowLayout* layout) { std::free(layout); }
void free_personality_preset(PersonalityPreset* preset) { std::free(preset); }
void free_personality_macro(PersonalityMacro* macro) { std::free(macro); }
void free_key_macro(KeyMacro* macro) { std::free(macro); }
void free_show_text(char* text) { std::free(text); }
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

void free_fx_wave(FxWave* wave) {
    if (!wave) return;
    if (wave->samples != wave->inline_samples) std::free(wave->samples);
    std::free(wave);
}

void free_fx_instance(FxInstance* fx) {
    if (!fx) return;
    fx->marker = 0;
    free_grid_control(fx->grid_control);
    std::free(fx);
}

void free_fx(Fx* fx) {
    if (!fx) return;
    free_cue(fx->cue);
    std::free(fx);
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

void free_exec_grid_item(ExecGridItem* item) {
    if (!item) return;
    std::free(item->data);
    std::free(item);
}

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

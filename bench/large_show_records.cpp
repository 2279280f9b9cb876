/*
 * Fills the global show tables with records whose contents follow from their numbers alone, so the
 * same channel count gives the same show each time. Waves are inserted first because the cues that
 * carry an FX look theirs up with find_wave; stacks refer to cues by number and are then placed on
 * pages by pointer.
 */
#include "bench/large_show_records.h"

#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"

#include <cstdio>

void add_large_show_records(uint32_t channels) {
    for (uint16_t id = 1; id <= 10; ++id) {
        FxWave* w = new_fx_wave(id, 1, 3, 16);
        std::snprintf(w->name, sizeof w->name, "wave %d", id);
        insert_wave(w);
    }
    for (uint16_t n = 1; n <= max_cue_number; ++n) {
        Cue* c = new_cue(n, 200, n % 10 == 0 ? 200 : 0);
        std::snprintf(c->name, sizeof c->name, "Cue %d", n);
        // The remainder keeps channels within 1 to channels, which must not be zero.
        for (uint32_t i = 0; i < 200; ++i) c->entries[i] = {1 + (n * 7 + i * 16) % channels, uint8_t(i), 0, 0};
        if (n % 5 == 0) {
            FxInstance* fx = new_fx_instance(8, 0, 0, 0);
            // Here n is a multiple of 5, so n % 10 is 0 or 5 and only waves 1 and 6 are used.
            fx->wave = find_wave(uint16_t(1 + n % 10));
            fx->period_ms = 2000;
            for (uint32_t i = 0; i < 8; ++i) fx->channels[i] = {1 + i * 16, 2000, 1000, 100, 0, 2};
            c->fx_list = fx;
            c->fx_count = 1;
        }
        cue_table[n] = c;
    }
    for (uint16_t n = 1; n <= 500; ++n) {
        CueStack* s = new_cue_stack(n);
        s->steps = new_cue_steps(20);
        s->step_count = 20;
        for (uint16_t i = 0; i < 20; ++i) s->steps[i] = {uint16_t((i + 1) % 20), 0, uint16_t(1 + (n * 20 + i) % 5000),
                                                          0, 0, 0, float(i + 1), "", nullptr, nullptr, nullptr,
                                                          nullptr, 0, 0, 0};
        cue_stack_table[n] = s;
        // Stack 201 lands on page 1, slot 201, and stack 202 on page 2, slot 0.
        page_table[1 + n / 202].stacks[n % 202] = s;
    }
    for (int type = 0; type < 4; ++type)
        for (int p = 0; p < 250; ++p) {
            Palette* pal = new_palette(100);
            // The type plus one fills the bits from 12 up: type 0, p 0 gives 0x1001.
            pal->id = uint16_t((type + 1) << 12 | (p + 1));
            for (uint32_t i = 0; i < 100; ++i) pal->entries[i] = {1 + i * 16 + uint32_t(type), uint8_t(p), 0, 0};
            palette_tables[type][p] = pal;
        }
}

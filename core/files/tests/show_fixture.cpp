#include "core/files/tests/show_fixture.h"

#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

void reset_fixture_patch() {
    clear_show_file_tables();
    reset_file_hook_recorder();
    test_patch_reset(2048);
    for (int h = 0; h < 4; ++h) test_patch_head(1 + h * 8, 8, 1);
    for (int h = 0; h < 2; ++h) test_patch_head(33 + h * 6, 6, 2);
}

namespace {

FxWave* add_wave(uint16_t id, const char* name, uint16_t heads, uint16_t attribs, uint16_t steps) {
    FxWave* w = new_fx_wave(id, heads, attribs, steps);
    std::snprintf(w->name, sizeof w->name, "%s", name);
    for (size_t i = 0; i < size_t(heads) * attribs * steps; ++i) w->samples[i] = uint16_t((i * 37) % 256 | ((i % 7) << 8));
    for (uint16_t a = 0; a < attribs; ++a) w->attributes[a] = uint32_t(4 + a);
    w->flags = 0x0012;
    w->default_period = 40, w->default_size = 200, w->default_spread = 1, w->default_word = 0x1234;
    w->flags2 = 2, w->default_width = 500, w->icon_id = 0x2A000007, w->change_count = 9;
    w->pixel_map_fx = 3, w->pixel_map_spare[2] = 5;
    insert_wave(w);
    return w;
}

FxInstance* add_instance(Cue* cue, FxWave* wave, uint32_t channels, uint32_t first_channel) {
    FxInstance* fx = new_fx_instance(channels, 0, 0, 0);
    fx->wave = wave;
    fx->options = 0x32;
    fx->fade_in = 33, fx->fade_out = 66;
    fx->period_ms = 2000;
    fx->xfade = 1000;
    fx->size = 180;
    fx->spread = 1500;
    fx->segments = 2, fx->layout_flags = 0x0400, fx->link_word = 0xdeadbeef;
    fx->width = 300, fx->extra_words[1] = 7;
    fx->init_offset = 250;
    fx->fx_palettes[0] = 0x10001, fx->fx_palettes[9] = 9;
    for (uint32_t i = 0; i < channels; ++i)
        fx->channels[i] = {first_channel + i * 8, 2000, 1000, int16_t(180 - i), uint16_t(i * 250), 2};
    FxInstance** tail = &cue->fx_list;
    while (*tail) tail = &(*tail)->next;
    *tail = fx;
    ++cue->fx_count;
    return fx;
}

Cue* add_cue(uint16_t number, const char* name, uint32_t entries, bool times) {
    Cue* cue = new_cue(number, entries, times ? entries : 0);
    std::snprintf(cue->name, sizeof cue->name, "%s", name);
    for (uint32_t i = 0; i < entries; ++i) {
        cue->entries[i] = {1 + i, uint8_t(i * 11), 0, 0};
        if (times) cue->channel_times[i] = {uint16_t(i), uint16_t(2 * i), i % 2 ? 1u : 0u};
    }
    cue->int_in_fade = 100, cue->int_out_fade = 200, cue->pos_delay = 5, cue->beam_fade = 7;
    cue->fx_in_delay = 1, cue->fx_out_fade = 3;
    cue->icon_id = 0x2A000001 + number, cue->cue_options = 1, cue->change_count = 4;
    recalc_cue_max_times(cue);
    cue_table[number] = cue;
    return cue;
}

}  // namespace

void build_fixture_show() {
    reset_fixture_patch();
    FxWave* circle = add_wave(3, "circle", 1, 2, 4);
    circle->flags |= 0x8000;   // inbuilt
    FxWave* user = add_wave(7, "My Wave", 2, 5, 3);

    Cue* c1 = add_cue(1, "Opening", 12, true);
    c1->entries[9] = {10, 50, 0, 0x8000 | 0x3000 | 2};   // colour palette 2, its level for channel 10
    add_instance(c1, circle, 2, 1);
    add_cue(2, "Blackout", 0, false);
    Cue* c3 = add_cue(17, "Big look, 1", 40, false);
    add_instance(c3, user, 5, 2);
    add_cue(5000, "Last", 3, false);

    CueStack* s1 = new_cue_stack(1);
    std::snprintf(s1->name, sizeof s1->name, "Main");
    s1->steps = new_cue_steps(3);
    s1->step_count = 3;
    for (uint16_t i = 0; i < 3; ++i) {
        CueStep& st = s1->steps[i];
        st.next_step = uint16_t((i + 1) % 3);
        st.second_step = i;
        st.cue_number = i == 2 ? 17 : uint16_t(i + 1);
        st.wait = 10u * i;
        st.step_flags = 0x4100;
        st.trigger_time = 0x100 + i;
        st.cue_id = 1.5f + float(i);
        std::snprintf(st.text, sizeof st.text, "step %d", i);
    }
    s1->steps[0].macro_text = dup_show_text("GO 2");
    s1->steps[1].comment_text = dup_show_text("hold, then fade; \\ slowly");
    s1->steps[2].audio_text = dup_show_text("track1.wav");
    s1->override_list = new_override_list(3);
    s1->override_list->entries[0] = {3, 200, 0, 0};
    s1->override_list->entries[1] = {2000, 10, 0, 0x9005};
    s1->override_list->entries[2] = {2048, 0, 0, 0};
    s1->stack_flags = 0x08000010, s1->chase_step_ms = 500;
    s1->int_in_fade = 33, s1->pos_delay = 2;
    s1->chase_crossfade = 128, s1->chase_words[1] = 9, s1->default_dword = 0x11;
    s1->option_word_1 = 0xffffffff, s1->option_words_2_5[3] = 4, s1->option_word_6 = 6, s1->option_word_7 = 7;
    s1->scale_1 = 300, s1->option_word_8 = 8, s1->option_word_9 = 0xF00, s1->option_word_10 = 10;
    s1->option_word_11 = 11, s1->option_word_12 = 12, s1->option_list[0] = 5, s1->option_list[9] = 500;
    s1->change_count = 3;
    cue_stack_table[1] = s1;
    CueStack* s2 = new_cue_stack(2000);
    std::snprintf(s2->name, sizeof s2->name, "Empty");
    cue_stack_table[2000] = s2;

    Page& p1 = page_table[1];
    std::snprintf(p1.name, sizeof p1.name, "Act 1");
    p1.stacks[0] = s1;
    p1.stacks[201] = s2;
    p1.playback_words[0] = 0x80000001;   // all bits, not only the low 16
    p1.fader_levels[0] = 255;
    p1.flags = 3, p1.first_word = 0x77, p1.change_count = 5;
    page_table[0].stacks[5] = s2;
    current_pages[0] = 1, current_pages[16] = 500;
    extra_button_mode = 4, extra_button_pages[8] = 2;

    for (int type = 1; type <= 4; ++type) {
        Palette* p = new_palette(3);
        p->id = uint16_t(type << 12 | (type == 3 ? 2 : 1));
        std::snprintf(p->name, sizeof p->name, "Pal %d", type);
        for (uint32_t i = 0; i < 3; ++i) p->entries[i] = {2 + i * 8, uint8_t(50 * i), 0, 0};
        p->icon_id = uint32_t(type), p->change_count = 2, p->flags = 2;   // bit 0 (refers to another palette) follows the entries
        *palette_slot(p->id) = p;
    }

    Fx* fx1 = new_fx(1, 0, 0);
    std::snprintf(fx1->name, sizeof fx1->name, "Circle");
    fx1->cue_number = 1, fx1->fx_word = 2, fx1->fx_flags = 0x30, fx1->change_count = 6;
    fx_table[1] = fx1;
    Fx* fx2 = new_fx(1000, 2, 1);
    std::snprintf(fx2->name, sizeof fx2->name, "Generic");
    fx2->channel_map[0] = {1, 0, 4};
    fx2->channel_map[1] = {9, 0, 5};
    std::snprintf(fx2->head_types[0], 16, "Spot 1");
    fx2->body = new_cue(0, 0, 0);
    add_instance(fx2->body, circle, 2, 1);
    fx_table[1000] = fx2;
}

std::string dump_show_tables() {
    std::ostringstream o;
    for (const FxWave* w = wave_list; w; w = w->next) {
        o << "W" << w->id << " " << w->name << " " << w->heads << "x" << w->attribs << "x" << w->steps << " f"
          << w->flags << " " << w->default_period << "," << w->default_size << "," << w->default_spread << ","
          << w->default_word << "," << w->flags2 << "," << w->default_width << " i" << w->icon_id << " c"
          << w->change_count << " p" << w->pixel_map_fx << "," << w->pixel_map_spare[0] << ","
          << w->pixel_map_spare[1] << "," << w->pixel_map_spare[2] << " a";
        for (uint32_t a = 0; a < w->attribs; ++a) o << w->attributes[a] << ",";
        o << " s";
        for (size_t i = 0; i < size_t(w->heads) * w->attribs * w->steps; ++i) o << w->samples[i] << ",";
        o << "\n";
    }
    auto dump_cue = [&](const Cue* c) {
        o << "S" << c->number << " " << c->name << " e" << c->entry_count << " t" << c->channel_time_count << " fx"
          << c->fx_count << " ";
        for (uint16_t t : {c->int_in_delay, c->int_in_fade, c->int_out_delay, c->int_out_fade, c->pos_delay,
                           c->pos_fade, c->colour_delay, c->colour_fade, c->beam_delay, c->beam_fade, c->fx_in_delay,
                           c->fx_in_fade, c->fx_out_delay, c->fx_out_fade})
            o << t << ",";
        o << " l" << c->longest_delay << "," << c->longest_fade << "," << c->longest_total << " f" << c->flags << " i"
          << c->icon_id << " o" << c->cue_options << " c" << c->change_count << "\n ";
        for (uint32_t i = 0; i < c->entry_count; ++i)
            o << c->entries[i].channel << ":" << int(c->entries[i].level) << ":" << c->entries[i].reference << " ";
        for (uint32_t i = 0; i < c->channel_time_count; ++i)
            o << "t" << c->channel_times[i].delay << "/" << c->channel_times[i].fade << "/" << c->channel_times[i].flags;
        const FxInstance* fx = c->fx_list;
        for (uint32_t i = 0; fx && i < c->fx_count; ++i, fx = fx->next) {
            o << "\n  FX w" << fx->wave->id << " n" << fx->channel_count << " o" << fx->options << " " << fx->fade_in
              << "," << fx->fade_out << "," << fx->period_ms << "," << fx->xfade << "," << fx->size << ","
              << fx->spread << "," << fx->segments << "," << fx->layout_flags << "," << fx->width << ","
              << fx->extra_words[0] << "," << fx->extra_words[1] << "," << fx->extra_words[2] << "," << fx->link_word
              << "," << fx->init_offset << " p";
            for (uint32_t p : fx->fx_palettes) o << p << ",";
            for (uint32_t k = 0; k < fx->channel_count; ++k) {
                const FxChannelEntry& e = fx->channels[k];
                o << " [" << e.channel << "," << e.period_ms << "," << e.xfade << "," << e.size << "," << e.offset
                  << "," << e.options << "]";
            }
        }
        o << "\n";
    };
    for (const Cue* c : cue_table)
        if (c) dump_cue(c);
    for (const CueStack* s : cue_stack_table) {
        if (!s) continue;
        o << "C" << s->number << " " << s->name << " n" << s->step_count << " f" << s->stack_flags << " ch"
          << s->chase_step_ms << " ";
        for (uint16_t t : {s->int_in_delay, s->int_in_fade, s->int_out_delay, s->int_out_fade, s->pos_delay,
                           s->pos_fade, s->colour_delay, s->colour_fade, s->beam_delay, s->beam_fade})
            o << t << ",";
        o << s->chase_crossfade << ",";
        for (uint16_t w : s->chase_words) o << w << ",";
        o << s->default_dword << " " << s->option_word_1 << ",";
        for (uint16_t w : s->option_words_2_5) o << w << ",";
        o << s->option_word_6 << "," << s->option_word_7 << "," << s->scale_1 << "," << s->scale_2 << ","
          << s->option_word_8 << "," << s->option_word_9 << "," << s->option_word_10 << "," << s->option_word_11
          << "," << s->option_word_12 << " l";
        for (uint16_t w : s->option_list) o << w << ",";
        o << " c" << s->change_count << "\n";
        for (uint32_t i = 0; i < s->step_count; ++i) {
            const CueStep& st = s->steps[i];
            auto text = [](const char* t) { return t ? t : "-"; };
            o << "  " << st.next_step << "," << st.second_step << "," << st.cue_number << "," << st.wait << ","
              << st.step_flags << "," << st.trigger_time << "," << st.cue_id << "," << st.text << ","
              << text(st.macro_text) << "," << text(st.comment_text) << "," << text(st.audio_text) << ","
              << text(st.media_text) << "\n";
        }
        if (s->override_list)
            for (uint32_t i = 0; i < s->override_list->count; ++i)
                o << "  o" << s->override_list->entries[i].channel << ":" << int(s->override_list->entries[i].level)
                  << ":" << s->override_list->entries[i].reference << "\n";
    }
    for (int p = 0; p <= max_page_number; ++p) {
        const Page& page = page_table[p];
        if (!page_is_programmed(page)) continue;
        o << "B" << p << " " << page.name << " f" << page.flags << " " << page.first_word << " c" << page.change_count;
        for (int i = 0; i < playback_count; ++i)
            if (page.stacks[i] || page.playback_words[i] || page.fader_levels[i])
                o << " [" << i << ":" << (page.stacks[i] ? page.stacks[i]->number : 0) << ":" << page.playback_words[i]
                  << ":" << page.fader_levels[i] << "]";
        o << "\n";
    }
    o << "Q";
    for (uint16_t p : current_pages) o << p << ",";
    o << " m" << extra_button_mode << " ";
    for (uint16_t p : extra_button_pages) o << p << ",";
    o << "\n";
    for (const auto& table : palette_tables)
        for (const Palette* p : table) {
            if (!p) continue;
            o << "F" << p->id << " " << p->name << " f" << p->flags << " i" << p->icon_id << " c" << p->change_count;
            for (uint32_t i = 0; i < p->entry_count; ++i)
                o << " " << p->entries[i].channel << ":" << int(p->entries[i].level) << ":" << p->entries[i].reference;
            o << "\n";
        }
    for (const Fx* fx : fx_table) {
        if (!fx) continue;
        o << "X" << fx->id << " " << fx->name << " q" << fx->cue_number << " " << fx->fx_word << "," << fx->fx_flags
          << " c" << fx->change_count;
        for (uint32_t i = 0; i < fx->map_count; ++i)
            o << " m" << fx->channel_map[i].channel << ":" << fx->channel_map[i].head_type << ":"
              << fx->channel_map[i].attribute;
        for (uint32_t i = 0; i < fx->type_count; ++i) o << " t" << fx->head_types[i];
        o << "\n";
        if (fx->body) dump_cue(fx->body);
    }
    return o.str();
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

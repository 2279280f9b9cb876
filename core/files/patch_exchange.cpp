#include "core/files/patch_exchange.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/services/file_access.h"
#include "core/platform/csv_cells.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/panel_channel_values.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"
#include "core/show/mapped_heads.h"
#include "core/show/page_table.h"
#include "core/show/programmer_seam.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/object_store.h"
#include "core/show/patch_window.h"
#include "core/show/show_link_seam.h"

namespace {

std::string gel_text(uint16_t gel) {
    const int series = gel / 1000, place = gel % 1000;
    const char* name = gel < gel_count ? gel_name(series, series == 4 ? place * 10 : place) : "";
    if (*name) return std::string(name).substr(0, 29);
    return std::to_string(gel);
}

const char* const usitt_keywords[] = {"INVALID", "CLEAR", "CONSOLE", "IDENT", "MANUFACTURER", "PATCH",
                                      "SET", "ENDDATA", "CUE", "GROUP", "SUB", "CHAN", "DOWN",
                                      "FOLLOWON", "LINK", "PART", "TEXT", "UP"};

}  // namespace

int export_patch_csv(const char* path) {
    FILE* f = path ? fopen_utf8(path, "w") : nullptr;
    if (!f) return 0;
    std::fputs("Headno,Headname,Dmxno,Headtype,Gel,Pinv,Tinv,Swap\n", f);
    for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
        const uint32_t ch = patched_channel_order[i];
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || s->head_offset != 0) continue;
        const Personality* p = s->personality;
        bool pan_invert = false, tilt_invert = false, swap = false;
        for (uint16_t c = 0; p->channels && c < p->channel_count; ++c) {
            const ChannelSlot* h = slot_of(ch + c);
            if (!h) break;
            if (p->channels[c].attribute == 4) {
                pan_invert |= (h->patch_flags & patch_inverted) != 0;
                swap |= (h->patch_flags & patch_pan_tilt_swap) != 0;
            } else if (p->channels[c].attribute == 5) {
                tilt_invert |= (h->patch_flags & patch_inverted) != 0;
            }
        }
        char number[16], address[24];
        std::snprintf(number, sizeof number, "%04d", int(s->head_number));
        if (s->patch_flags & patch_no_output)
            std::snprintf(address, sizeof address, "Unpatched");
        else
            std::snprintf(address, sizeof address, "%i-%03d", int((ch - 1) / 512 + 1), int((ch - 1) % 512 + 1));
        char name[sizeof s->text + 1];
        std::snprintf(name, sizeof name, "%.*s", int(sizeof s->text), s->text);
        std::fprintf(f, "%s,%s,%s,%s,%s,%s,%s,%s\n", number, csv_cell(name).c_str(), address,
                     csv_cell(personality_file_name(p)).c_str(), csv_cell(gel_text(s->gel).c_str()).c_str(),
                     pan_invert ? "yes" : "no", tilt_invert ? "yes" : "no", swap ? "yes" : "no");
    }
    const bool ok = std::fclose(f) == 0;
    return ok ? 1 : 0;
}

int tokenize_usitt_line(const char* line, UsittToken* tokens) {
    if (!line || !tokens) return 0;
    std::string text(line);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int count = 0;
    bool pending = false, hex = false, fraction = false;
    uint32_t whole = 0;
    int fraction_digits = 0, hundredths = 0;
    auto add = [&](uint32_t code, float value, const std::string& word) {
        if (count >= usitt_max_tokens) return;
        UsittToken& t = tokens[count++];
        t.code = code;
        t.value = value;
        std::snprintf(t.text, sizeof t.text, "%s", word.c_str());
    };
    auto flush = [&]() {
        if (!pending) return;
        add(hex ? usitt_hex : usitt_decimal, float(whole) + float(hundredths) / 100.0f, "");
        pending = hex = fraction = false;
        whole = 0;
        fraction_digits = hundredths = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '!') break;
        if (std::strchr(" \t,/<=>@", c)) {
            flush();
            continue;
        }
        const bool hex_digit = hex && ((c >= 'A' && c <= 'F') || std::isdigit(static_cast<unsigned char>(c)));
        if (hex_digit) {
            whole = whole * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            pending = true;
            if (!fraction) {
                whole = whole * 10 + uint32_t(c - '0');
            } else if (fraction_digits < 2) {
                hundredths += (c - '0') * (fraction_digits == 0 ? 10 : 1);
                ++fraction_digits;
            }
            continue;
        }
        if (c == 'H') {
            pending = hex = true;
            continue;
        }
        if (c == '.') {
            pending = fraction = true;
            continue;
        }
        if (c == '$') {
            flush();
            const bool shared = i + 1 < text.size() && text[i + 1] == '$';
            std::string rest = text.substr(i + (shared ? 2 : 1));
            rest = rest.substr(0, rest.find_first_of("\r\n!"));
            add(shared ? usitt_maker_shared : usitt_maker, 0, rest);
            break;
        }
        if (c >= 'A' && c <= 'Z') {
            uint32_t found = 0;
            for (uint32_t k = 1; k <= usitt_up && !found; ++k)
                if (text.compare(i, std::strlen(usitt_keywords[k]), usitt_keywords[k]) == 0) found = k;
            if (!found) continue;
            flush();
            add(found, 0, usitt_keywords[found]);
            i += std::strlen(usitt_keywords[found]) - 1;
            if (found == usitt_text_keyword) {
                size_t from = i + 1;
                while (from < text.size() && text[from] == ' ') ++from;
                std::string rest = text.substr(from);
                add(usitt_text, 0, rest.substr(0, rest.find_first_of("\r\n!")));
                break;
            }
        }
    }
    flush();
    return count;
}

namespace {

// What the records of a USITT file are building at the moment.
struct UsittImport {
    enum Kind { none, cue, group, sub } kind = none;
    int type = 0;
    bool patch_seen = false, failed = false;
    uint32_t stack = 0;       // the stack of the CUE records
    uint32_t sub_stack = 0;   // the stack of the current SUB record
    uint32_t cue_number = 0;  // the cue records fill; setting a level may move the cue itself
    bool had_down = false;
    uint32_t current_group = 0;

    Cue* current_cue() const {
        return (kind == cue || kind == sub) && cue_number <= max_cue_number ? cue_table[cue_number] : nullptr;
    }
    CueStack* current_stack() const {
        const uint32_t n = kind == sub ? sub_stack : stack;
        return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr;
    }
    // A cue that never had a DOWN record fades out as it faded in; a finished sub's stack is
    // announced and, when loaded, goes to the engine again.
    void close() {
        if (Cue* c = current_cue(); c && !had_down) {
            c->int_out_fade = c->fx_out_fade = c->int_in_fade;
            c->int_out_delay = c->fx_out_delay = c->int_in_delay;
            recalc_cue_max_times(c);
        }
        if (kind == sub) {
            if (CueStack* s = current_stack()) {
                cue_stack_changed(s->number);
                s->stack_flags |= stack_changed_flag;
                refresh_playback_stacks();
                mark_playbacks_dirty();
            }
            sub_stack = 0;
        }
        kind = none;
        cue_number = 0;
        current_group = 0;
    }
};

uint16_t usitt_ticks(const UsittToken* t, int n, int at) {
    if (at >= n || t[at].code != usitt_decimal) return 0;
    return uint16_t(std::min(t[at].value * 33.3333f, 65535.0f));
}

// A decimal level is a percentage, a hexadecimal one a DMX value; both stop at full.
uint8_t usitt_level(const UsittToken& t) {
    if (t.code == usitt_hex) return uint8_t(std::min(t.value, 255.0f));
    const float percent = std::clamp(t.value, 0.0f, 100.0f);
    return uint8_t(percent * 255.0f / 100.0f);
}

// Imported steps wait for GO rather than following on.
void wait_for_go(CueStep& step) { step.step_flags = (step.step_flags & ~step_follows_chase) | step_wait_for_go; }

// The cue stack step number as typed, for the step store to read; the operator's text comes back.
bool store_usitt_step(uint32_t stack, uint32_t cue, float number) {
    char typed[command_line_capacity];
    std::snprintf(typed, sizeof typed, "%s", command_line_text);
    std::snprintf(command_line_text, command_line_capacity, "%2.2f", number);
    const bool stored = store_cue_in_stack(stack, cue, false);
    std::snprintf(command_line_text, command_line_capacity, "%s", typed);
    CueStack* s = stack <= max_cue_stack_number ? cue_stack_table[stack] : nullptr;
    if (!stored || !s || last_edited_step >= s->step_count) return false;
    wait_for_go(s->steps[last_edited_step]);
    wait_for_go(s->steps[0]);
    return true;
}

int start_usitt_cue(UsittImport& in, const UsittToken& number) {
    if (in.type & 1 && !in.patch_seen) {
        in.failed = true;
        return 1;
    }
    const uint32_t c = find_free_cue_number(1);
    if (!c) return 0;
    if (!in.stack) {
        in.stack = find_free_cue_stack_number(1);
        if (!in.stack) return 1;
    }
    Cue* cue = new_cue(uint16_t(c), 0, 0);
    if (!cue) return 0;
    cue_table[c] = cue;
    const bool first = !cue_stack_table[in.stack];
    if (!store_usitt_step(in.stack, c, number.value)) return 1;
    if (first) assign_stack_to_playback(1, 0, in.stack);
    in.kind = UsittImport::cue;
    in.cue_number = c;
    in.had_down = false;
    return 1;
}

// SUB number [page]: a stack of one new cue on that playback, when the playback holds none. The
// page is the decimal number after the sub number (page 1 without one); subs count from 1.
int start_usitt_sub(UsittImport& in, const UsittToken* t, int n) {
    const uint32_t number = uint32_t(t[1].value);
    const uint32_t page = n > 2 && t[2].code == usitt_decimal && t[2].value >= 1 ? uint32_t(t[2].value) : 1;
    if (number < 1 || number > uint32_t(playback_count) || page > max_page_number) return 1;
    const uint32_t pb = number - 1;
    if (page_stack_number(page, pb)) return 1;
    const uint32_t c = find_free_cue_number(1);
    if (!c) return 0;
    Cue* cue = new_cue(uint16_t(c), 0, 0);
    if (!cue) return 0;
    cue_table[c] = cue;
    if (!record_cue_to_playback(page, pb, c, false)) return 1;
    const uint32_t made = page_stack_number(page, pb);
    CueStack* s = made >= 1 && made <= max_cue_stack_number ? cue_stack_table[made] : nullptr;
    if (!s || s->step_count == 0) return 1;
    wait_for_go(s->steps[0]);
    in.kind = UsittImport::sub;
    in.sub_stack = made;
    in.cue_number = c;
    in.had_down = false;
    return 1;
}

void usitt_times(UsittImport& in, const UsittToken* t, int n, bool down) {
    Cue* cue = in.current_cue();
    if (!cue) return;
    const uint16_t time = usitt_ticks(t, n, 1), delay = usitt_ticks(t, n, 2);
    if (down) {
        cue->int_out_fade = cue->fx_out_fade = time;
        cue->int_out_delay = cue->fx_out_delay = delay;
        in.had_down = true;
    } else {
        cue->int_in_fade = cue->fx_in_fade = time;
        cue->pos_fade = cue->colour_fade = cue->beam_fade = time;
        cue->int_in_delay = cue->pos_delay = cue->colour_delay = cue->beam_delay = cue->fx_in_delay = delay;
    }
    recalc_cue_max_times(cue);
}

}  // namespace

namespace {

// usitt.csv in the working folder: each line's tokens, to see how a file was read.
void trace_usitt_line(FILE* trace, const UsittToken* t, int n) {
    if (!trace) return;
    // Whole numbers as the file gave them, however large (a value past int is no reason to fail).
    for (int k = 0; k < n; ++k) {
        const double whole = std::trunc(double(t[k].value));
        if (t[k].code == usitt_decimal) std::fprintf(trace, "%.0f,", whole);
        else if (t[k].code == usitt_hex) std::fprintf(trace, "H%.0f,", whole);
        else std::fprintf(trace, "%s,", t[k].text);
    }
    std::fputc('\n', trace);
}

}  // namespace

int read_usitt_ascii(const char* path, int type) {
    FILE* f = path ? fopen_utf8(path, "r") : nullptr;
    if (!f) return 0;
    FILE* trace = fopen_utf8("usitt.csv", "w");
    const uint32_t channels = console_channel_count();
    UsittImport in;
    in.type = type;
    char line[2048];
    UsittToken t[usitt_max_tokens];
    int result = 1;
    while (result && std::fgets(line, sizeof line, f)) {
        const int n = tokenize_usitt_line(line, t);
        trace_usitt_line(trace, t, n);
        if (n < 1) continue;
        const uint32_t code = t[0].code;
        if (code == usitt_cue || code == usitt_group || code == usitt_sub || code == usitt_maker ||
            code == usitt_maker_shared)
            in.close();
        const bool number = n > 1 && (t[1].code == usitt_decimal || t[1].code == usitt_hex);
        if (code == usitt_patch && (type & 1)) {
            // PATCH page, then triples of channel, dimmer and level.
            for (int k = 2; k + 1 < n; k += 3) {
                if ((t[k].code & 0x8000) == 0 || (t[k + 1].code & 0x8000) == 0) break;
                const uint32_t head = uint32_t(t[k].value), start = uint32_t(t[k + 1].value);
                if (head < 1 || head > max_head_number || start < 1 || start > channels) continue;
                patch_mapped_head(head, start, "Generic_Dimmer", 1, "Dimmer", 0);
            }
            rebuild_patch_indexes();
            in.patch_seen = true;
        } else if (!(type & 2)) {
            continue;
        } else if (code == usitt_cue && number) {
            result = start_usitt_cue(in, t[1]);
        } else if (code == usitt_sub && number) {
            result = start_usitt_sub(in, t, n);
        } else if (code == usitt_group && number) {
            const uint32_t g = uint32_t(t[1].value);
            if (g >= 1 && g <= max_groups && !group_table[g]) {
                group_table[g] = new_group(uint16_t(g), 0);
                if (group_table[g]) {
                    in.kind = UsittImport::group;
                    in.current_group = g;
                }
            }
        } else if (code == usitt_chan) {
            for (int k = 1; k + 1 < n; k += 2) {
                const uint32_t head = uint32_t(t[k].value);
                const uint32_t ch = head >= 1 && head <= max_head_number ? find_head_channel_by_number(head) : 0;
                if (!ch) continue;
                if (in.current_cue())
                    set_cue_channel(ch, usitt_level(t[k + 1]), 0, nullptr, in.cue_number);
                else if (in.kind == UsittImport::group)
                    add_head_to_group(ch, in.current_group);
            }
        } else if (code == usitt_down || code == usitt_up) {
            usitt_times(in, t, n, code == usitt_down);
        } else if (code == usitt_text_keyword && n > 1) {
            if (in.kind == UsittImport::group && group_table[in.current_group]) {
                std::snprintf(group_table[in.current_group]->name, sizeof group_table[in.current_group]->name, "%s", t[1].text);
            } else if (Cue* cue = in.current_cue()) {
                std::snprintf(cue->name, sizeof cue->name, "%s", t[1].text);
                CueStack* s = in.current_stack();
                if (s && in.kind == UsittImport::sub)
                    std::snprintf(s->name, sizeof s->name, "%s", t[1].text);
                else if (s && last_edited_step < s->step_count)
                    std::snprintf(s->steps[last_edited_step].text, sizeof s->steps[last_edited_step].text, "%s", t[1].text);
            }
        }
    }
    in.close();
    std::fclose(f);
    if (trace) std::fclose(trace);
    if (CueStack* s = in.stack && in.stack <= max_cue_stack_number ? cue_stack_table[in.stack] : nullptr) {
        cue_stack_changed(in.stack);
        s->stack_flags |= stack_changed_flag;
        refresh_playback_stacks();
    }
    rebuild_patch_indexes();
    refresh_panel_channel_values();
    if (!result) return 0;
    return in.failed ? 0 : 1;
}

int import_usitt_ascii(const char* path, int type) {
    const int result = read_usitt_ascii(path, type);
    if (!result && (type & 2)) return read_usitt_ascii(path, 2);
    return result;
}

#include "core/remote/wand_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/status_line.h"
#include "core/remote/wand_message.h"
#include "core/remote/wand_remote.h"

namespace {

WandWindowSource source;

const char* const window_names[wand_last_window + 1] = {
    "",           "Outputs",     "Programmer",    "Patch",        "Setup",        "Group",        "Attribute",
    "Intensity",  "Beam",        "Colour",        "Position",     "Head Editor",  "Cue",          "Stack Store",
    "Cue Stack",  "Page",        "Cue Store",     "Playbacks",    "File Manager", "Help",         "Macro",
    "Debug",      "Record Options", "Palette View", "FX",         "Outputs 2",    "Cue Stack 2",  "Execute",
    "Media",      "FX Editor",   "Programmer 2",  "Timeline",     "Media 2",      "Outputs 3",    "Outputs 4",
    "Network Manager", "Visualiser", "Media Player", "Stage Plot", "", "", "", ""};

bool window_state(int window, WandWindowState* out) {
    return window >= 1 && window <= wand_last_window && source.state && source.state(window, out);
}

// Copies text and its NUL at p + used when it fits within the payload; false when it does not.
bool append_text(uint8_t* p, size_t* used, const std::string& text) {
    if (*used + text.size() + 1 > wand_payload_capacity) return false;
    std::memcpy(p + *used, text.c_str(), text.size() + 1);
    *used += text.size() + 1;
    return true;
}

}  // namespace

void set_wand_window_source(const WandWindowSource& s) { source = s; }

int send_wand_window_state(uint32_t address, int window) {
    WandWindowState s;
    const bool known = window_state(window, &s);
    uint8_t* p = wand_payload();
    put_u16(p + 4, uint16_t(window));
    if (known) {
        put_u16(p + 6, s.title_word);
        put_u16(p + 8, s.state);
        for (int i = 0; i < 22; ++i) put_u16(p + 10 + 2 * i, s.record_words[i]);
        for (int i = 0; i < 128; ++i) put_u16(p + 54 + 2 * i, s.column_widths[i]);
        for (int i = 0; i < 4; ++i) put_u16(p + 310 + 2 * i, s.tail_words[i]);
        put_u16(p + 318, uint16_t(s.columns));
        put_u16(p + 320, s.extra_word);
        put_u16(p + 322, s.redraw);
    }
    return send_wand_message(address, wand_window_state, 324);
}

int send_wand_window_columns(uint32_t address, int window) {
    WandWindowState s;
    if (!window_state(window, &s)) return 0;
    uint8_t* p = wand_payload();
    put_u16(p, uint16_t(window));
    size_t used = 4;
    uint16_t count = 0;
    const size_t titles = std::min<size_t>(s.column_titles.size(), 128);
    for (size_t c = 0; c < titles; ++c) {
        const bool narrow = c < s.title_widths.size() && s.title_widths[c] < 6;
        if (!append_text(p, &used, narrow ? std::string() : s.column_titles[c].substr(0, 39))) break;
        ++count;
    }
    put_u16(p + 2, count);
    return send_wand_message(address, wand_window_columns, uint16_t(used));
}

int send_wand_window_items(uint32_t address, int window, uint32_t first, uint32_t count) {
    WandWindowState s;
    if (!window_state(window, &s) || !source.item) return 0;
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(first) + count, s.item_count));
    uint8_t* p = wand_payload();
    size_t used = 4;
    uint16_t records = 0;
    int sent = 0;
    auto flush = [&] {
        put_u16(p, uint16_t(window));
        put_u16(p + 2, records);
        sent += send_wand_message(address, wand_window_items, uint16_t(used));
        p = wand_payload();
        used = 4;
        records = 0;
    };
    for (uint32_t item = first; item < end; ++item) {
        WandWindowItem cell;
        if (!source.item(window, item, &cell)) break;
        for (std::string& t : cell.text) t = t.substr(0, 39);
        const size_t length = 16 + cell.text[0].size() + cell.text[1].size() + cell.text[2].size() + 3;
        // A record never runs past the payload: what is packed goes first.
        if (used + length > wand_payload_capacity) flush();
        uint8_t* r = p + used;
        put_u16(r, uint16_t(item));
        put_u16(r + 2, uint16_t(length));
        put_u16(r + 4, cell.value);
        put_u16(r + 6, cell.flags);
        put_u32(r + 8, cell.media);
        put_u32(r + 12, cell.colour);
        used += 16;
        for (const std::string& t : cell.text) append_text(p, &used, t);
        ++records;
    }
    if (records) flush();
    return sent;
}

int send_wand_window_list(uint32_t address) {
    const int current = source.current_window ? source.current_window() : 0;
    WandWindowState s;
    const bool known = window_state(current, &s);
    uint8_t* p = wand_payload();
    put_u16(p + 4, wand_last_window + 1);
    put_u16(p + 6, uint16_t(known ? current : 0));
    for (int w = 0; w <= wand_last_window; ++w) std::snprintf(reinterpret_cast<char*>(p + 10 + 20 * w), 20, "%s", window_names[w]);
    if (known) {
        const int views = std::min<int>(s.view_count, 15);
        put_u16(p + 8, uint16_t(views));
        for (int v = 0; v < views; ++v) {
            char* name = reinterpret_cast<char*>(p + 1010 + 20 * v);
            if (size_t(v) < s.view_names.size()) std::snprintf(name, 20, "%s", s.view_names[size_t(v)].c_str());
            else std::snprintf(name, 20, "View %i", v + 1);
        }
    }
    return send_wand_message(address, wand_window_list, 1310);
}

int wand_window_select(int window, uint32_t item, bool browse_only, const std::string& text) {
    WandWindowState s;
    if (!window_state(window, &s) || item >= s.item_count) return 0;
    if (source.scroll_to) source.scroll_to(window, item);
    if (browse_only) return 1;
    if (!text.empty()) set_command_line_text(text.c_str());
    if (source.enter) source.enter(window);
    return 1;
}

int wand_window_command(int window, bool open, int view) {
    if (window < 1 || window > wand_last_window) return 0;
    if (open) return source.open ? source.open(window) : 0;
    return source.set_view ? source.set_view(window, view) : 0;
}

// The INTENSITY window's filter steps: each turn moves a filter one candidate in the turn's
// direction, whatever its size; a candidate is one that leaves some head passing the other filters.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/intensity_window.h"

namespace {

constexpr int16_t generic_dimmer_id = 1;

// Sums the steps; the direction (-1, 1) once they are not 0, else 0.
int take_direction(int32_t& accumulator, int steps) {
    accumulator += steps;
    if (accumulator == 0) return 0;
    const int direction = accumulator > 0 ? 1 : -1;
    accumulator = 0;
    return direction;
}

template <typename F>
void for_each_head(F&& f) {
    for (uint32_t pos = 0; pos < patched_head_count && head_start_order; ++pos) {
        const ChannelSlot* s = slot_of(head_start_order[pos]);
        if (s && s->personality && s->head_offset == 0) f(*s);
    }
}

}  // namespace

int step_type_filter(int steps) {
    IntensityWindowState& st = intensity_window_state();
    const int direction = take_direction(st.type_steps, steps);
    if (!direction) return 0;
    const int current = st.type_filter;
    int best = -1;
    for_each_head([&](const ChannelSlot& s) {
        const int id = s.personality->id;
        const bool beyond = current == -1 || (direction > 0 ? id > current : id < current);
        if (!beyond || !count_filtered_heads(st.gel_filter, int16_t(id), st.name_filter_on, st.name_filter)) return;
        if (best == -1 || (direction > 0 ? id < best : id > best)) best = id;
    });
    st.type_filter = int16_t(best);
    return 1;
}

int step_gel_filter(int steps) {
    IntensityWindowState& st = intensity_window_state();
    const int direction = take_direction(st.gel_steps, steps);
    if (!direction) return 0;
    const int current = st.gel_filter == 0xffff ? -1 : st.gel_filter;
    int best = -1;
    for_each_head([&](const ChannelSlot& s) {
        const int gel = s.gel;
        if (st.type_filter == generic_dimmer_id && (gel == 1 || gel == 2)) return;
        const bool beyond = current == -1 || (direction > 0 ? gel > current : gel < current);
        if (!beyond || !count_filtered_heads(uint16_t(gel), st.type_filter, st.name_filter_on, st.name_filter)) return;
        if (best == -1 || (direction > 0 ? gel < best : gel > best)) best = gel;
    });
    st.gel_filter = best == -1 ? 0xffff : uint16_t(best);
    return 1;
}

int step_name_filter(int steps) {
    IntensityWindowState& st = intensity_window_state();
    const int direction = take_direction(st.name_steps, steps);
    if (!direction) return 0;
    const bool off = st.name_filter_on != 1;
    // From "off" the walk needs a first head with a name to start from.
    if (off && (!patched_head_count || !head_start_order || !channel_slot_table[head_start_order[0]].text[0])) {
        st.name_filter_on = -1;
        st.name_filter[0] = 0;
        return 1;
    }
    std::string best;
    const std::string current = st.name_filter;
    for_each_head([&](const ChannelSlot& s) {
        if (!s.text[0]) return;
        char name[16];
        std::snprintf(name, sizeof name, "%.15s", s.text);
        const int order = off ? 0 : strcasecmp(name, current.c_str());
        if (!off && (direction > 0 ? order <= 0 : order >= 0)) return;
        // A name is offered by the gel and type filters alone, whatever selected-only says.
        const int16_t selected_only = st.selected_only;
        st.selected_only = 0;
        const bool passes = count_filtered_heads(st.gel_filter, st.type_filter, 1, name) > 0;
        st.selected_only = selected_only;
        if (!passes) return;
        if (best.empty() || (direction > 0 ? strcasecmp(name, best.c_str()) < 0 : strcasecmp(name, best.c_str()) > 0))
            best = name;
    });
    st.name_filter_on = best.empty() ? -1 : 1;
    std::snprintf(st.name_filter, sizeof st.name_filter, "%s", best.c_str());
    return 1;
}

/*
 * Holds the universe table and the input statistics, and derives addresses, send order and refresh
 * ticks. A new table is taken whole, and a universe whose enable bit changed is stamped with the
 * engine tick. Input noted later updates the statistics; the stamp holds back loop detection for
 * about a second, after which the table is searched for an enabled output on the same address.
 * Publishing copies the live statistics under a lock, and readers of that copy see nothing newer
 * until the next publish.
 */
#include "core/output/universe_settings.h"

#include <cstring>
#include <mutex>

// Both addresses are spread over three words. Output: bits 0-3 of flags, 24-27 of second, 8-15 of
// third. Input: bits 4-7, 28-31 and 16-23 of the same words.
UniverseTable engine_universe_table;
UniverseUnicastTargets universe_unicast_table[max_universes];
UniverseInputMonitor universe_input_monitor[max_universes];

namespace {

std::mutex published_input_lock;
UniverseInputMonitor published_input[max_universes];

// 1999.999 and 33.3333 ticks, compared as the engine compares them.
constexpr double input_silence_ticks = 1999.999;
constexpr double one_second_ticks = 33.3333;

}  // namespace

int universe_count_for_console_type(uint32_t console_type) {
    if (console_type == 4) return 200;
    if (console_type == 3) return 127;
    return 64;
}

// The three arrays need max_universes entries whatever count says, because whole tables are
// copied. The count only limits which universes may keep their enable bit; the other bits stay,
// also above it.
void take_universe_table(int count, const uint32_t* flags, const uint32_t* second, const uint32_t* third) {
    if (count < 0) count = 0;
    if (count > max_universes) count = max_universes;
    uint32_t previous[max_universes];
    std::memcpy(previous, engine_universe_table.flags, sizeof previous);
    std::memcpy(engine_universe_table.flags, flags, sizeof engine_universe_table.flags);
    std::memcpy(engine_universe_table.second, second, sizeof engine_universe_table.second);
    std::memcpy(engine_universe_table.third, third, sizeof engine_universe_table.third);
    // Cleared before the comparison: a universe above the count that was off stays off and gets no
    // stamp, even when the incoming table enables it.
    for (int u = count; u < max_universes; ++u) engine_universe_table.flags[u] &= ~universe_output_enabled;
    // The receivers ignore loops for a second after a universe's output was switched.
    for (int u = 0; u < max_universes; ++u)
        if ((previous[u] ^ engine_universe_table.flags[u]) & universe_output_enabled)
            universe_input_monitor[u].configuration_tick = output_engine.engine_tick;
    output_engine.engine_universe_count = count;
}

uint16_t universe_output_address(int universe) { return table_output_address(engine_universe_table, universe); }

uint16_t table_output_address(const UniverseTable& t, int universe) {
    if (universe < 0 || universe >= max_universes) return 0;
    return uint16_t(((t.third[universe] >> 8) & 0xFF) << 8 | ((t.second[universe] >> 24) & 0xF) << 4 |
                    (t.flags[universe] & 0xF));
}

uint16_t universe_input_address(int universe) { return table_input_address(engine_universe_table, universe); }

uint16_t table_input_address(const UniverseTable& t, int universe) {
    if (universe < 0 || universe >= max_universes) return 0;
    return uint16_t(((t.third[universe] >> 16) & 0xFF) << 8 | ((t.second[universe] >> 28) & 0xF) << 4 |
                    ((t.flags[universe] >> 4) & 0xF));
}

// Looks at the protocol bits only, not at universe_output_enabled, so a universe with its output
// switched off can still count.
bool table_has_network_output(const UniverseTable& t, int universe) {
    constexpr uint32_t network_outputs =
        universe_artnet_output | universe_sacn_output | universe_shownet_output | universe_pathport_output;
    return universe >= 0 && universe < max_universes && (t.flags[universe] & network_outputs);
}

bool table_has_network_input(const UniverseTable& t, int universe) {
    constexpr uint32_t network_inputs =
        universe_artnet_input | universe_sacn_input | universe_shownet_input | universe_pathport_input;
    return universe >= 0 && universe < max_universes && (t.flags[universe] & network_inputs);
}

void set_universe_input_address(UniverseTable& t, int universe, uint16_t address) {
    if (universe < 0 || universe >= max_universes) return;
    t.third[universe] = (t.third[universe] & ~0x00FF0000u) | uint32_t((address >> 8) & 0xFF) << 16;
    // The cast comes before the shift: a sub-net of 8 or more shifted by 28 would not fit a signed
    // int.
    t.second[universe] = (t.second[universe] & ~0xF0000000u) | uint32_t((address >> 4) & 0xF) << 28;
    t.flags[universe] = (t.flags[universe] & ~0xF0u) | uint32_t(address & 0xF) << 4;
}

void set_universe_output_address(UniverseTable& t, int universe, uint16_t address) {
    if (universe < 0 || universe >= max_universes) return;
    t.third[universe] = (t.third[universe] & ~0x0000FF00u) | uint32_t((address >> 8) & 0xFF) << 8;
    t.second[universe] = (t.second[universe] & ~0x0F000000u) | uint32_t((address >> 4) & 0xF) << 24;
    t.flags[universe] = (t.flags[universe] & ~0x0Fu) | uint32_t(address & 0xF);
}

bool is_universe_refresh_tick(uint32_t tick, int universe) { return tick % 33 == uint32_t(universe) % 33; }

// Writes each index from 0 to count - 1 once and returns how many there are; entries after that
// are left unwritten.
int universe_send_order(int count, uint32_t pass, uint32_t output_rate_mode, int (&order)[max_universes]) {
    if (count < 0) count = 0;
    if (count > max_universes) count = max_universes;
    int n = 0;
    auto visit = [&](int from, int to) {   // from .. to - 1
        for (int u = from; u < to; ++u) order[n++] = u;
    };
    if (!(output_rate_mode & rate_mode_mixed_universes)) {
        visit(0, count);
    } else if (count > 12) {
        // More than 12 universes make at least two groups, so the modulus is not zero and start +
        // 6 stays within count. With 20 universes there are 3 groups; pass 4 starts at 6 and runs
        // 6-19, then 0-5.
        int groups = count / 6;
        int start = 6 * int(pass % uint32_t(groups));
        visit(start, start + 6);
        visit(start + 6, count);
        visit(0, start);
    } else if (pass % 2 == 1) {
        visit(0, count);
    } else {
        visit(count / 2, count);
        visit(0, count / 2);
    }
    return n;
}

// The lock does not cover the live array, so this belongs on the thread that updates it.
void publish_universe_input_monitor() {
    std::lock_guard held(published_input_lock);
    std::memcpy(published_input, universe_input_monitor, sizeof published_input);
}

UniverseInputMonitor published_universe_input(int universe) {
    if (universe < 0 || universe >= max_universes) return {};
    std::lock_guard held(published_input_lock);
    return published_input[universe];
}

void note_universe_input_level(int universe, uint8_t value) {
    if (universe < 0 || universe >= max_universes) return;
    const uint32_t t = output_engine.engine_tick;
    UniverseInputMonitor& m = universe_input_monitor[universe];
    // Has to run before last_receive_tick is overwritten below, since it needs the previous
    // packet's tick.
    if (double(t) > double(m.last_receive_tick) + input_silence_ticks) m.input_start_tick = t;
    m.previous_receive_tick = m.last_receive_tick;
    m.last_receive_tick = t;
    if (value != m.monitored_value) {
        m.monitored_value = value;
        // Zero means no change was seen yet, so the first change sets no gap.
        if (m.last_change_tick != 0 && t - m.last_change_tick > m.longest_change_gap)
            m.longest_change_gap = t - m.last_change_tick;
        m.last_change_tick = t;
    }
}

void note_universe_input(int universe, uint32_t source, uint8_t value, uint32_t protocol_bit, uint16_t address) {
    if (universe < 0 || universe >= max_universes) return;
    note_universe_input_level(universe, value);
    const uint32_t t = output_engine.engine_tick;
    UniverseInputMonitor& m = universe_input_monitor[universe];
    // Zero stands for no source yet. One packet can raise the count twice, for a new source and
    // for a loop.
    if (m.last_source != 0 && m.last_source != source) ++m.source_changes;
    m.last_source = source;
    if (m.configuration_tick != 0 && double(t) <= double(m.configuration_tick) + one_second_ticks) return;
    for (int k = 0; k < max_universes; ++k) {
        uint32_t f = engine_universe_table.flags[k];
        if (!(f & protocol_bit) || !(f & universe_output_enabled) || universe_output_address(k) != address) continue;
        ++m.source_changes;
        ++universe_input_monitor[k].source_changes;
        m.loop_time = t;
        universe_input_monitor[k].loop_time = t;
        // Only the lowest matching universe is marked, even if several send to this address.
        break;
    }
}

void mark_universe_takeover(uint16_t universe, uint16_t flag) {
    if (universe >= max_universes) return;
    UniverseInputMonitor& m = universe_input_monitor[universe];
    if (flag) m.takeover_timer = output_engine.engine_tick;
    else m.other_source_tick = 0;
}

void reset_universe_input_monitor() {
    const bool first_second = double(output_engine.engine_tick) < one_second_ticks;
    // Members are cleared one by one because configuration_tick and previous_receive_tick are
    // kept, and the two receive ticks go only in the first second.
    for (UniverseInputMonitor& m : universe_input_monitor) {
        m.monitored_value = 0;
        m.last_change_tick = 0;
        m.longest_change_gap = 0;
        m.takeover_timer = 0;
        m.input_start_tick = 0;
        m.last_source = 0;
        m.source_changes = 0;
        m.loop_time = 0;
        if (first_second) {
            m.last_receive_tick = 0;
            m.other_source_tick = 0;
        }
    }
}

void reset_universe_source_counts() {
    for (UniverseInputMonitor& m : universe_input_monitor) {
        // With no source remembered, the next packet sets one without counting a change.
        m.last_source = 0;
        m.source_changes = 0;
        m.loop_time = 0;
    }
}

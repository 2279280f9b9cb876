// The OUTPUTS windows' data from the engine: every GUI pass with an OUTPUTS window open posts the
// read commands the view needs, and the engine's answers (through its event queue, one tick
// later) fill the GUI's copies.
// Also the two views the window paints itself, the movement plot and the bar chart.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/engine/engine_builders.h"
#include "core/engine/engine_capture.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_tick.h"
#include "core/heads/personality.h"
#include "core/programmer/head_colour.h"
#include "core/output/universe_settings.h"
#include "core/show/channel_slots.h"
#include "core/input/subsystem_hooks.h"

#include <QPainter>
#include <algorithm>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/setup/outputs_window.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

OutputsEngineData data;
// Set by an answer that brought a value the copies did not hold; the windows redraw only then.
bool copies_changed = false;

constexpr uint32_t request_tag = 0x4f555431;   // the feed's own answers
constexpr uint32_t universe_channels = 512;
constexpr uint32_t attribute_pan = 4, attribute_tilt = 5;

struct PaintedSize {
    int width = 0, height = 0;
} last_painted;

// Where the movement plot drew its dots last time: the window keeps its pixels between passes,
// so these are wiped before the heads are drawn again.
std::vector<QPoint> movement_plot_positions;

// Copies an answer into a copy, noting whether anything differed.
void take_answer(void* to, const void* from, size_t bytes) {
    if (!bytes) return;
    if (std::memcmp(to, from, bytes) != 0) copies_changed = true;
    std::memcpy(to, from, bytes);
}

void copy_bytes(uint8_t* to, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (!to || first < 1 || first > data.channels) return;
    if (count > data.channels - (first - 1)) count = data.channels - (first - 1);
    take_answer(to + first - 1, bytes, count);
}

void levels_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == request_tag) copy_bytes(data.output_levels, first + 1, bytes, count);
}

void input_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request == request_tag) copy_bytes(data.dmx_input, first + 1, bytes, count);
}

void values_read(uint32_t request, uint32_t first, const uint16_t* words, uint32_t count) {
    if (request != request_tag || first < 1 || first > data.channels || !data.engine_values) return;
    if (count > data.channels - (first - 1)) count = data.channels - (first - 1);
    take_answer(data.engine_values + first, words, size_t(count) * 2);
}

void sources_read(uint32_t request, uint32_t mode, uint32_t first, const uint32_t* words, uint32_t count) {
    if (request != request_tag || first < 1 || first > data.channels) return;
    uint32_t* to = mode == engine::source_words_input ? data.input_sources : data.output_sources;
    if (!to) return;
    if (count > data.channels - (first - 1)) count = data.channels - (first - 1);
    take_answer(to + first, words, size_t(count) * 4);
}

void statistics_read(uint32_t request, uint16_t mode, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request != request_tag || !data.input_statistics || first >= data.channels) return;
    if (count > data.channels - first) count = data.channels - first;
    take_answer(data.input_statistics + first, bytes, count);
    if (data.statistics_mode != mode) copies_changed = true;
    data.statistics_mode = mode;
}

void counters_read(uint32_t request, uint16_t protocol, const engine::ReceiverCounter* counters, uint32_t count) {
    if (request != request_tag || (protocol != engine::receiver_artnet && protocol != engine::receiver_sacn)) return;
    const int k = protocol == engine::receiver_artnet ? 0 : 1;
    const uint32_t universes = k == 0 ? 256 : 200;
    for (uint32_t u = 0; u < universes; ++u) {
        const uint32_t packets = u < count ? counters[u].packets : 0, conflicts = u < count ? counters[u].conflicts : 0;
        if (packets != data.network_packets[k][u] || conflicts != data.network_conflicts[k][u]) copies_changed = true;
        data.network_packets[k][u] = packets;
        data.network_conflicts[k][u] = conflicts;
    }
}

constexpr int outputs_windows[] = {1, 25, 33, 34};

// Open anywhere, an external monitor too: the window reads the copies.
bool is_open(int window) {
    const ConsoleWindow* w = console_window(window);
    return w && (w->state & window_shown);
}

bool outputs_window_open() {
    for (int window : outputs_windows)
        if (is_open(window)) return true;
    return false;
}

// The overviews some open OUTPUTS window shows: bit 0 Art-Net, bit 1 sACN.
uint32_t overviews_shown() {
    uint32_t shown = 0;
    for (int window : outputs_windows) {
        const OutputsWindowState& st = outputs_window_state(window);
        if (is_open(window) && st.view == outputs_view_dmx && (st.network_view == 1 || st.network_view == 2))
            shown |= st.network_view;
    }
    return shown;
}

uint32_t channel_count() { return data.channels; }

// The last channel of a patched head (0 with nothing patched): no sheet shows a source beyond it.
uint32_t last_head_channel() {
    uint32_t last = 0;
    for (const ChannelSlot* h = patched_head_list; h; h = h->next_patched) {
        const uint32_t n = head_channel_count(h->channel);
        if (n && h->channel + n - 1 > last) last = h->channel + n - 1;
    }
    return last < data.channels ? last : data.channels;
}

// After a batch of engine answers: the open OUTPUTS windows redraw when a copy changed.
void answers_taken() {
    if (!copies_changed) return;
    copies_changed = false;
    mark_outputs_windows_dirty();
}

// 16-bit value of a channel: coarse × 256 + fine when the channel has a fine channel.
uint32_t sixteen_bit(const ChannelSlot& s) {
    uint32_t v = uint32_t(outputs_level(s.channel)) << 8;
    if (s.fine_link && s.fine_link <= data.channels) v |= outputs_level(s.fine_link);
    return v;
}

const ChannelSlot* attribute_channel(uint32_t head, uint32_t attribute) {
    const uint32_t n = head_channel_count(head);
    for (uint32_t i = 0; i < n; ++i) {
        const ChannelSlot* s = slot_of(head + i);
        if (s && s->attribute == attribute && !(s->patch_flags & patch_fine)) return s;
    }
    return nullptr;
}

void outputs_paint_movement(int window, QPainter* p, OutputsWindowState& st) {
    ConsoleWindow* w = console_window(window);
    const QColor background = scheme_colour(SchemeRole::background), text = scheme_colour(SchemeRole::text);
    const int width = w->width, height = w->height;
    p->setPen(text);
    if (st.repaint || width != last_painted.width || height != last_painted.height) {
        p->fillRect(0, 0, width, height, background);
        st.repaint = 0;
        if (window != outputs_window_id) {
            p->drawText(QRect(0, 0, width, 20), Qt::AlignLeft, "View only available in Output Window 1");
            return;
        }
        last_painted = {width, height};
    } else if (window != outputs_window_id) {
        return;
    }
    for (const QPoint& at : movement_plot_positions) p->fillRect(at.x(), at.y(), 40, 20, background);
    movement_plot_positions.clear();
    st.plot_dot_count = 0;
    const bool inputs = outputs_inputs_mode();
    for (const ChannelSlot* h = patched_head_list; h; h = h->next_patched) {
        if (h->head_offset != 0) continue;
        const ChannelSlot* pan = attribute_channel(h->channel, attribute_pan);
        const ChannelSlot* tilt = attribute_channel(h->channel, attribute_tilt);
        if (!pan && !tilt) continue;
        const int x = int((pan ? sixteen_bit(*pan) : 0) * uint32_t(width > 20 ? width - 20 : 0) / 65536);
        const int y = int((tilt ? sixteen_bit(*tilt) : 0) * uint32_t(height > 40 ? height - 40 : 0) / 65536);
        // Each dot in the colour its head shows (from the received DMX in INPUTS mode).
        const uint32_t colour = inputs ? head_dmx_colour(h->channel, true) : head_output_colour(h->channel);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(QRgb(colour)));
        p->drawEllipse(x, y, 10, 10);
        p->setPen(text);
        p->drawText(QRect(x + 10, y, 30, 20), Qt::AlignLeft, QString("H%1").arg(h->head_number));
        movement_plot_positions.push_back(QPoint(x, y));
        ++st.plot_dot_count;
    }
}

void outputs_paint_chart(int window, QPainter* p, OutputsWindowState& st) {
    ConsoleWindow* w = console_window(window);
    st.repaint = 0;
    const QColor background = scheme_colour(SchemeRole::background), text = scheme_colour(SchemeRole::text);
    const QColor grey = scheme_colour(SchemeRole::dim_face), white = scheme_colour(SchemeRole::cell_face);
    const int width = w->width, height = w->height;
    p->fillRect(0, 0, width, height, background);
    p->setPen(text);
    for (int n = 0; n <= 500; n += 50) p->drawText(QRect(50 + 56 * (n / 50), 0, 50, 15), Qt::AlignLeft, QString::number(n));
    const uint8_t* levels = outputs_inputs_mode() ? data.dmx_input : data.output_levels;
    for (uint32_t u = st.universe, bottom = 45; levels && int(bottom) < height - 25 && (u + 1) * universe_channels <= data.channels;
         ++u, bottom += 25) {
        // A universe that outputs draws its levels in the text colour: in the background colour
        // a channel at full looked like no bar at all.
        const bool enabled = (engine_universe_table.flags[u] & universe_output_enabled) != 0;
        const QColor level_colour = enabled ? text : white;
        p->setPen(text);
        p->drawText(QRect(QPoint(4, int(bottom) - 17), QPoint(50, int(bottom))), Qt::AlignLeft, QString("Uni %1").arg(u + 1));
        int x = 50;
        for (uint32_t i = 0; i < universe_channels && x < width; ++i) {
            const int v = levels[u * universe_channels + i] / 12;
            p->setPen(grey);
            p->drawLine(x, int(bottom) - 22, x, int(bottom) - v - 1);
            p->setPen(level_colour);
            if (v > 0) p->drawLine(x, int(bottom), x, int(bottom) - v);
            x += (i + 1) % 50 == 0 ? 3 : (i + 1) % 10 == 0 ? 2 : 1;
        }
    }
}

// Ten seconds of one channel: 1000 samples of 10 ms, the engine's trace ring as it publishes it.
void outputs_paint_scope(int window, QPainter* p, OutputsWindowState& st) {
    ConsoleWindow* w = console_window(window);
    st.repaint = 0;
    const QColor background = scheme_colour(SchemeRole::background), text = scheme_colour(SchemeRole::text);
    const int h = w->height;
    p->fillRect(0, 0, w->width, h, background);
    p->setPen(text);
    p->drawLine(2, 2, 2, h - 2);
    p->drawLine(2, h - 2, 1005, h - 2);
    p->setPen(QColor(0x30, 0x30, 0x30));
    for (int x = 105; x <= 1005; x += 100) p->drawLine(x, 5, x, h - 5);
    for (int k = 1; k <= 16; ++k) {
        const int y = h - 3 - k * (h - 10) / 16;
        p->drawLine(3, y, 1005, y);
    }
    uint8_t samples[1000];
    uint16_t position = 0;
    engine::read_channel_trace(samples, &position);
    auto y_of = [h](int v) { return (255 - v) * (h - 10) / 255 + 5; };
    p->setPen(text);
    for (int i = 0; i < 1000; ++i) {
        if (i >= position && i <= position + 29) continue;   // the gap in front of the pen
        const int c = samples[i], u = i > 0 ? samples[i - 1] : c;
        if (i > 0 && c != u && i != position + 30) p->drawLine(i + 5, y_of(c), i + 5, y_of(u));
        else p->drawPoint(i + 5, y_of(c));
    }
}

}  // namespace

OutputsEngineData& outputs_engine_data() { return data; }

bool allocate_outputs_engine_data(uint32_t channels) {
    free_outputs_engine_data();
    if (!channels) channels = universe_channels;
    data.output_levels = static_cast<uint8_t*>(std::calloc(channels, 1));
    data.dmx_input = static_cast<uint8_t*>(std::calloc(channels, 1));
    data.output_sources = static_cast<uint32_t*>(std::calloc(size_t(channels) + 1, 4));
    data.input_sources = static_cast<uint32_t*>(std::calloc(size_t(channels) + 1, 4));
    data.engine_values = static_cast<uint16_t*>(std::calloc(size_t(channels) + 1, 2));
    data.input_statistics = static_cast<uint8_t*>(std::calloc(channels, 1));
    if (!data.output_levels || !data.dmx_input || !data.output_sources || !data.input_sources || !data.engine_values ||
        !data.input_statistics) {
        free_outputs_engine_data();
        return false;
    }
    data.channels = channels;
    // Nothing has answered yet: every channel without a source.
    for (uint32_t c = 0; c <= channels; ++c) data.output_sources[c] = data.input_sources[c] = 0xff;
    return true;
}

void free_outputs_engine_data() {
    std::free(data.output_levels);
    std::free(data.dmx_input);
    std::free(data.output_sources);
    std::free(data.input_sources);
    std::free(data.engine_values);
    std::free(data.input_statistics);
    data = OutputsEngineData{};
}

void connect_outputs_engine_answers() {
    engine::EngineEventHandlers& h = engine::engine_event_handlers();
    h.levels_read = &levels_read;
    h.dmx_input_read = &input_read;
    h.channel_sources_read = &sources_read;
    h.engine_values_read = &values_read;
    h.dmx_test_read = &statistics_read;
    h.receiver_counters_read = &counters_read;
    h.mark_level_windows_dirty = &answers_taken;
}

int outputs_request_engine_data() {
    // The copies follow the console's channel count (sized again after the universes changed).
    const uint32_t channels = patch_channel_count();
    if (channels && channels != data.channels && !allocate_outputs_engine_data(channels)) return 0;
    const uint32_t n = channel_count();
    // Nothing reads the copies while no OUTPUTS window is open; the engine keeps a chosen input
    // statistic counting meanwhile, and the first pass with a window open asks again. The walk
    // over the heads waits for that answer: with a big rig it is most of a display pass.
    if (!n || !outputs_window_open()) return 0;
    const uint32_t patched = last_head_channel();
    constexpr int small_panel_mode = 8, small_panel_channels = 48;
    const bool inputs = outputs_inputs_mode();
    // Each open window is fed what its own view shows: a second OUTPUTS window on another
    // universe, or on the chart, would otherwise show the levels window 1 asked for.
    std::vector<uint16_t> universes;
    bool all_levels = false, values = false, others = false;
    const OutputsWindowState* scope = nullptr;
    const OutputsWindowState* statistic = nullptr;
    for (int window : outputs_windows) {
        if (!is_open(window)) continue;
        const OutputsWindowState& st = outputs_window_state(window);
        // The movement plot is drawn in window 1 only; the chart in any window.
        const bool graphics =
            (st.view == outputs_view_movement && window == outputs_window_id) || st.view == outputs_view_chart;
        if (st.view == outputs_view_dmx) {
            if (std::find(universes.begin(), universes.end(), st.universe) == universes.end())
                universes.push_back(st.universe);
        } else {
            others = true;
            all_levels = all_levels || graphics;
        }
        const bool heads = st.view == outputs_view_heads || st.view == outputs_view_heads_parked;
        const bool chans = st.view == outputs_view_chans || st.view == outputs_view_chans_parked;
        values = values || (heads && st.heads_value_mode == outputs_origin && st.origin_mode == 1) ||
                 (chans && (st.view_flags & outputs_colours));
        if (!scope && st.view == outputs_view_chart && (st.view_flags & outputs_scope)) scope = &st;
        if (!statistic && st.input_filter) statistic = &st;
    }
    if (call_hook(SubsystemHook::panel_mode) == small_panel_mode) {
        // The first-run panel shows only the first channels.
        engine::engine_post_read_channel_levels(0, std::min<uint32_t>(small_panel_channels, n), request_tag);
    } else if (inputs) {
        for (uint16_t u : universes) {
            const uint32_t first = uint32_t(u) * universe_channels + 1;
            if (first + universe_channels - 1 <= n) engine::engine_post_read_dmx_input(first - 1, universe_channels, request_tag);
        }
        if (all_levels) engine::engine_post_read_dmx_input(0, n, request_tag);
        if (others && patched)
            engine::engine_post_read_channel_sources(1, patched, uint16_t(engine::source_words_input), request_tag);
    } else {
        if (all_levels) {
            engine::engine_post_read_channel_levels(0, n, request_tag);
        } else {
            for (uint16_t u : universes) {
                const uint32_t first = uint32_t(u) * universe_channels + 1;
                if (first + universe_channels - 1 <= n)
                    engine::engine_post_read_channel_levels(first - 1, universe_channels, request_tag);
            }
        }
        if (values && patched) engine::engine_post_read_engine_values(1, patched, 0, request_tag);
    }
    if (scope) engine::engine_post_channel_trace(uint32_t(scope->scope_channel), inputs ? 0 : 1);
    if (patched) engine::engine_post_read_channel_sources(1, patched, uint16_t(engine::source_words_output), request_tag);
    if (statistic)
        engine::engine_post_dmx_test_buffer(0, n, data.input_statistics, n, statistic->input_filter, request_tag);
    const uint32_t overviews = overviews_shown();
    if (overviews & 1) engine::engine_post_read_receiver_counters(engine::receiver_artnet, request_tag);
    if (overviews & 2) engine::engine_post_read_receiver_counters(engine::receiver_sacn, request_tag);
    return 1;
}

void outputs_post_input_statistic(uint16_t mode) {
    data.statistics_mode = 0;
    if (data.channels)
        engine::engine_post_dmx_test_buffer(0, data.channels, data.input_statistics, data.channels,
                                            uint16_t(mode | engine::dmx_test_restart), request_tag);
}

bool outputs_input_statistic(const OutputsWindowState& st, uint32_t ch, uint8_t* value) {
    if (!st.input_filter || st.input_filter != data.statistics_mode || ch < 1 || ch > data.channels) return false;
    *value = data.input_statistics[ch - 1];
    return true;
}

void outputs_network_counts(uint16_t network_view, uint32_t universe, uint32_t* packets, uint32_t* conflicts) {
    const bool known = (network_view == 1 && universe < 256) || (network_view == 2 && universe < 200);
    *packets = known ? data.network_packets[network_view - 1][universe] : 0;
    *conflicts = known ? data.network_conflicts[network_view - 1][universe] : 0;
}

uint32_t outputs_source_word(uint32_t ch) {
    if (ch < 1 || ch > data.channels) return 0xff;
    return outputs_inputs_mode() ? data.input_sources[ch] : data.output_sources[ch];
}

uint8_t outputs_level(uint32_t ch) {
    if (ch < 1 || ch > data.channels) return 0;
    return outputs_inputs_mode() ? data.dmx_input[ch - 1] : data.output_levels[ch - 1];
}

uint16_t outputs_engine_value(uint32_t ch) {
    return ch >= 1 && ch <= data.channels && data.engine_values ? data.engine_values[ch] : 0;
}

int outputs_paint(int window, QPainter* painter) {
    OutputsWindowState& st = outputs_window_state(window);
    if (!painter || !console_window(window)) return 0;
    if (st.view == outputs_view_movement) outputs_paint_movement(window, painter, st);
    else if (st.view == outputs_view_chart && (st.view_flags & outputs_scope)) outputs_paint_scope(window, painter, st);
    else if (st.view == outputs_view_chart) outputs_paint_chart(window, painter, st);
    else return 0;
    return 1;
}

#include "core/show/control_heads.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/engine/engine_state.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"

uint32_t lamp_control_channel = 0;

// One byte of the engine's published output frame.
uint8_t control_head_level(uint32_t ch) {
    const engine::EngineState& e = engine::es;
    if (ch < 1 || ch > e.channel_count || !e.buffers.output) return 0;
    return std::atomic_ref<uint8_t>(e.buffers.output[ch - 1]).load(std::memory_order_relaxed);
}

namespace {

struct MidiOutHead {
    uint32_t channel;
    int32_t status, data1, data2;
};
std::vector<MidiOutHead> midi_out_heads;
size_t midi_cursor = 0;

bool generic_named(const Personality* p, const char* name) {
    return p && strcasecmp(p->manufacturer, "generic") == 0 && strcasecmp(p->short_name, name) == 0;
}

uint8_t output_level(uint32_t ch) { return control_head_level(ch); }

void read_levels(MidiOutHead& h) {
    h.status = output_level(h.channel);
    h.data1 = output_level(h.channel + 1);
    h.data2 = output_level(h.channel + 2);
}

}  // namespace

void find_lamp_control_head() {
    lamp_control_channel = 0;
    const Personality* lamps = nullptr;
    for (const Personality* p = personality_list; p && !lamps; p = p->next)
        if (generic_named(p, "cvlamps")) lamps = p;
    if (!lamps) return;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality == lamps && s->head_offset == 0) {
            lamp_control_channel = s->channel;
            return;
        }
}

void rebuild_midi_out_heads() {
    midi_out_heads.clear();
    uint32_t last_head = 0;
    bool any = false;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!generic_named(s->personality, "cvmidi") || (any && s->head_number == last_head)) continue;
        any = true;
        last_head = s->head_number;
        if (s->personality->channel_count <= 2) continue;
        MidiOutHead h{s->channel, 0, 0, 0};
        read_levels(h);
        midi_out_heads.push_back(h);
    }
    midi_cursor = 0;
}

uint32_t midi_out_head_count() { return uint32_t(midi_out_heads.size()); }

int midi_out_message(uint8_t s, uint8_t d1, uint8_t d2, uint8_t* out) {
    if (s < 0x80) return 0;
    out[0] = s, out[1] = d1, out[2] = d2;
    if (s >= 0xC0 && s <= 0xDF) return d1 <= 0x7F ? 2 : 0;
    if (s == 0xF1 || s >= 0xF3) return 1;
    return d1 <= 0x7F && d2 <= 0x7F ? 3 : 0;
}

void send_midi_out_heads(uint16_t midi_output_setting, int (*send)(const uint8_t* bytes, int length)) {
    if (!midi_output_setting || midi_out_heads.empty() || !send) return;
    const size_t visits = std::min<size_t>(midi_out_heads.size(), 10);
    for (size_t v = 0; v < visits; ++v) {
        MidiOutHead& h = midi_out_heads[midi_cursor];
        midi_cursor = (midi_cursor + 1) % midi_out_heads.size();
        const MidiOutHead before = h;
        read_levels(h);
        if (h.status == before.status && h.data1 == before.data1 && h.data2 == before.data2) continue;
        uint8_t message[3];
        if (const int n = midi_out_message(uint8_t(h.status), uint8_t(h.data1), uint8_t(h.data2), message)) send(message, n);
    }
}

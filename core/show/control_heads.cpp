/*
 * Reads levels back from the engine's output so that patched heads can drive the console's lamps
 * and MIDI output. After a patch change, find_lamp_control_head and rebuild_midi_out_heads look
 * through the patched list again; between changes, send_midi_out_heads visits the MIDI heads in
 * rotation and each one compares its levels with those it last stored.
 */
#include "core/show/control_heads.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/engine/engine_state.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"

uint32_t lamp_control_channel = 0;

// One byte of the engine's published output frame.
uint8_t control_head_level(uint32_t ch) {
    const engine::EngineState& e = engine::es;
    if (ch < 1 || ch > e.channel_count || !e.engine_channel_buffers.output) return 0;
    // Each byte is loaded on its own, so nothing ties three levels read in a row to the same
    // frame.
    return std::atomic_ref<uint8_t>(e.engine_channel_buffers.output[ch - 1]).load(std::memory_order_relaxed);
}

namespace {

bool generic_named(const Personality* p, const char* name) {
    return p && strcasecmp(p->manufacturer, "generic") == 0 && strcasecmp(p->short_name, name) == 0;
}

}  // namespace

MidiOutHeadList midi_out_heads;

MidiOutHead::MidiOutHead(const ChannelSlot* head)
    : slot(head->channel),
      status(control_head_level(head->channel)),
      data1(control_head_level(head->channel + 1)),
      data2(control_head_level(head->channel + 2)) {}

void MidiOutHead::send_if_changed(int (*send)(const uint8_t* bytes, int length)) {
    const int32_t s = control_head_level(slot), d1 = control_head_level(slot + 1), d2 = control_head_level(slot + 2);
    if (s == status && d1 == data1 && d2 == data2) return;
    // Stored even when the levels form no message, so an invalid combination is not tried again
    // until a level moves.
    status = s, data1 = d1, data2 = d2;
    uint8_t message[3];
    if (const int n = midi_out_message(uint8_t(s), uint8_t(d1), uint8_t(d2), message)) send(message, n);
}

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
    while (MidiOutHead* h = midi_out_heads.first) {
        midi_out_heads.first = h->next;
        delete h;
    }
    midi_out_heads.count = 0;
    MidiOutHead** tail = &midi_out_heads.first;
    uint32_t last_head = 0;
    bool any = false;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        // The list holds a head's further channels too, so a repeated head number is skipped. The
        // any flag lets a first head numbered 0 through, as last_head also starts at 0.
        if (!generic_named(s->personality, "cvmidi") || (any && s->head_number == last_head)) continue;
        any = true;
        last_head = s->head_number;
        if (s->personality->channel_count <= 2) continue;
        *tail = new MidiOutHead(s);
        tail = &(*tail)->next;
        ++midi_out_heads.count;
    }
    midi_out_heads.cursor = midi_out_heads.first;
}

uint32_t midi_out_head_count() { return midi_out_heads.count; }

// out needs room for three bytes whatever the length. 0x90, 60, 100 gives 3 and 0xC0, 5 gives 2,
// while a data byte above 0x7F in either gives 0.
int midi_out_message(uint8_t s, uint8_t d1, uint8_t d2, uint8_t* out) {
    if (s < 0x80) return 0;
    out[0] = s, out[1] = d1, out[2] = d2;
    if (s >= 0xC0 && s <= 0xDF) return d1 <= 0x7F ? 2 : 0;
    if (s == 0xF1 || s >= 0xF3) return 1;
    return d1 <= 0x7F && d2 <= 0x7F ? 3 : 0;
}

void send_midi_out_heads(uint16_t midi_output_setting, int (*send)(const uint8_t* bytes, int length)) {
    if (!midi_output_setting || !midi_out_heads.first || !send) return;
    const uint32_t visits = std::min<uint32_t>(midi_out_heads.count, 10);
    for (uint32_t v = 0; v < visits; ++v) {
        MidiOutHead* at = midi_out_heads.cursor;
        // The cursor moves before sending: with 12 heads, the first pass visits 2 to 11 and the
        // next 12, then 1 to 9.
        midi_out_heads.cursor = at && at->next ? at->next : midi_out_heads.first;
        midi_out_heads.cursor->send_if_changed(send);
    }
}

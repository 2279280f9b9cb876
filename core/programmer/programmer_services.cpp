#include "core/programmer/programmer_services.h"

#include "core/show/channel_slots.h"

bool channel_recalc_pending = false;
bool pan_tilt_fine = false;
uint16_t grand_master_level = 256;
uint16_t prog_master_level = 256;
uint16_t prog_level_override = 0xffff;
ProgrammerOptions programmer_options{};
ProgrammerServiceCalls programmer_service_calls{};

namespace {
ChannelReadback readback_reader = nullptr;
}

int mark_channel_for_recalc(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    s->selection_flags |= 0x1000000;
    channel_recalc_pending = true;
    return 1;
}

void set_channel_readback(ChannelReadback reader) { readback_reader = reader; }

uint32_t channel_readback_value(uint32_t ch) { return readback_reader ? readback_reader(ch) : 0xffu; }

void cue_changed(uint16_t cue) {
    ++programmer_service_calls.cue_changed;
    programmer_service_calls.last_changed_cue = cue;
}

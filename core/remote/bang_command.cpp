#include "core/remote/bang_command.h"

#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"

namespace {

constexpr uint32_t message_screen_bits = 0x3, message_no_net = 0x4, message_net_only = 0x8;

BangMessageSink message_sink = nullptr;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits, saturated well below any overflow; p moves past them.
int read_number(const char*& p) {
    int v = 0;
    for (; digit(*p); ++p) v = v > 100000 ? v : v * 10 + (*p - '0');
    return v;
}

}  // namespace

bool parse_bang_text(const char* text, BangText& out) {
    out = BangText{};
    if (!text || text[0] != '!') return false;
    const char* p = text + 1;
    if (*p == '!') {
        out.flag = true;
        ++p;
    }
    // A header "delay[,time]!" only when it is closed by its "!"; otherwise it is the message.
    const char* q = p;
    const int delay = read_number(q);
    int time = 5;
    bool time_given = false;
    if (*q == ',') {
        ++q;
        time = read_number(q);
        time_given = true;
    }
    if (*q == '!' && (q != p)) {
        out.delay = delay;
        if (time_given) out.time = time;
        p = q + 1;
    }
    out.message = p;
    return true;
}

int run_bang_command(const char* text) {
    const uint32_t option = setup_value(opt_message_window);
    BangText bang;
    if ((option & message_screen_bits) == 0 || !parse_bang_text(text, bang)) return 0;
    int done = 0;
    // Shown here after its delay; the linked consoles get it at once (the window does not pass
    // it on again).
    if (!(option & message_net_only) && message_sink)
        done = message_sink(bang.message.c_str(), bang.delay, bang.time, bang.flag ? 1 : 0) ? 1 : 0;
    if (!(option & message_no_net)) {
        HookArgs args;
        args.a = bang.time;
        args.b = bang.flag ? 1 : 0;
        args.text = bang.message.c_str();
        if (call_hook(SubsystemHook::send_message_to_linked_consoles, args)) done = 1;
    }
    return done;
}

int run_step_bang_text(uint16_t p, uint16_t step) {
    const CueStack* s = p < playback_count ? playback_state.stack[p] : nullptr;
    if (!s || !s->steps || step >= s->step_count) return 0;
    const char* text = s->steps[step].comment_text;
    return text && text[0] == '!' ? run_bang_command(text) : 0;
}

void set_bang_message_sink(BangMessageSink sink) { message_sink = sink; }

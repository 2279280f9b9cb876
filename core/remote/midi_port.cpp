#include "core/remote/midi_port.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/input/input_events.h"
#include "core/input/setup_options.h"
#include "core/remote/midi_input.h"

namespace {

constexpr uint32_t timecode_from_usb_midi = 5;

struct MidiPort {
    bool input_failed = false;
    int index = -1;
    unsigned known_port_count = 0;
    std::string device_name;
    unsigned polls = 0;
    unsigned reopen_at = 0;   // a poll count; 0 = no reopen pending
    bool reported_missing = false;
    bool reported_failure = false;
    // The library's last error, kept by its callback until the failed call's caller throws it.
    bool error_kept = false;
    RtMidiError::Type error_type = RtMidiError::UNSPECIFIED;
    std::string error_text;
};
MidiPort port;

}  // namespace

std::unique_ptr<RtMidiIn> midi_input_device;
std::unique_ptr<RtMidiOut> midi_output_device;

namespace {

// With a callback set the library neither prints nor throws; warnings stay quiet, errors are kept
// so the call that failed is seen to fail.
void keep_errors(RtMidiError::Type type, const std::string& text, void*) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    port.error_kept = true;
    port.error_type = type;
    port.error_text = text;
}

void throw_kept_error() {
    if (!port.error_kept) return;
    port.error_kept = false;
    throw RtMidiError(port.error_text, port.error_type);
}

void silent_jack(const char*) {}

bool alsa_sequencer_present() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// The JACK library prints its complaints when no server answers; a silent probe that never starts
// one keeps a machine without JACK quiet.
bool jack_server_running() {
    jack_set_error_function(&silent_jack);
    jack_set_info_function(&silent_jack);
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("Corvane MIDI probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

std::unique_ptr<RtMidiIn> open_input(RtMidi::Api api) {
    try {
        auto in = std::make_unique<RtMidiIn>(api, "RtMidi Input Client", midi_queue_limit);
        in->setErrorCallback(&keep_errors, nullptr);
        return in;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// The one input object: the ALSA sequencer when it has ports, else a JACK server that runs, else
// the sequencer without ports (a device may come later). Said once in the log.
RtMidiIn* input() {
    if (midi_input_device || port.input_failed) return midi_input_device.get();
    const char* found = nullptr;
    std::unique_ptr<RtMidiIn> alsa = alsa_sequencer_present() ? open_input(RtMidi::LINUX_ALSA) : nullptr;
    if (alsa && alsa->getPortCount() > 0) {
        midi_input_device = std::move(alsa);
        found = "the ALSA sequencer";
    } else if (jack_server_running() && (midi_input_device = open_input(RtMidi::UNIX_JACK))) {
        found = "a JACK server";
    } else if (alsa) {
        midi_input_device = std::move(alsa);
        found = "the ALSA sequencer";
    }
    if (!midi_input_device) {
        port.input_failed = true;
        log_printf_plain("MIDI input not available: no ALSA sequencer and no JACK server");
        return nullptr;
    }
    log_printf_plain("MIDI input through %s, %u ports", found, midi_input_device->getPortCount());
    // The output twin on the same system; no output port is ever opened through it.
    try {
        midi_output_device = std::make_unique<RtMidiOut>(midi_input_device->getCurrentApi(), "RtMidi Output Client");
        midi_output_device->setErrorCallback(&keep_errors, nullptr);
    } catch (const RtMidiError&) {
        midi_output_device.reset();
    }
    return midi_input_device.get();
}

void store_device_name(const std::string& name) {
    port.device_name = name;
    std::snprintf(settings_record_state.port_texts[midi_device_port_text], 160, "%s", name.substr(0, 159).c_str());
}

bool begins_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

void close_port() {
    if (RtMidiIn* in = midi_input_device.get()) {
        try {
            in->closePort();
            throw_kept_error();
        } catch (const RtMidiError&) {
        }
    }
}

void hand_on(const uint8_t* m, size_t n) {
    const uint8_t status = m[0];
    if (status == 0xf1) {
        if (setup_value(opt_timecode_decode) == timecode_from_usb_midi && n >= 2) decode_mtc_quarter_frame(status, m[1]);
    } else if (status == 0xf8) {
        handle_midi_clock(status);
    } else if (status == 0xf0) {
        if (n >= 3 && m[n - 1] == 0xf7) post_msc_event(uint32_t(n - 1), m + 1);
    } else if (status < 0xf0) {
        post_midi_event(uint32_t(status & 0x0f) + 1, 0, uint32_t(n), m);
    }
}

}  // namespace

size_t midi_message_length(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xf0) return (status >> 4) == 0xc || (status >> 4) == 0xd ? 2 : 3;
    if (status == 0xf1 || status == 0xf3) return 2;
    if (status == 0xf2) return 3;
    return 1;
}

void split_midi_bytes(const uint8_t* bytes, size_t count, const std::function<void(const uint8_t*, size_t)>& take) {
    std::vector<uint8_t> message;
    size_t wanted = 0;     // bytes a channel or common message needs
    uint8_t running = 0;   // the channel status that data bytes without one of their own repeat
    bool exclusive = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xf8) {
            // Real-time bytes may come between any two others and leave the message around them be.
            take(&b, 1);
            continue;
        }
        if (b >= 0x80 && b != 0xf7) {
            // Any other status ends what came before it: a system exclusive without its end is
            // dropped, not carried into the next message.
            message.assign(1, b);
            exclusive = b == 0xf0;
            wanted = exclusive ? 0 : midi_message_length(b);
            running = b < 0xf0 ? b : 0;
        } else if (exclusive) {
            message.push_back(b);
            if (b == 0xf7) {
                take(message.data(), message.size());
                message.clear();
                exclusive = false;
            }
            continue;
        } else if (b == 0xf7) {
            message.clear();
            continue;
        } else if (message.empty()) {
            if (!running) continue;
            message.assign(1, running);
            wanted = midi_message_length(running);
            message.push_back(b);
        } else {
            message.push_back(b);
        }
        if (message.size() == wanted) {
            take(message.data(), message.size());
            message.clear();
        }
    }
}

int midi_input_port_count() {
    RtMidiIn* in = input();
    if (!in) return 0;
    try {
        const unsigned count = in->getPortCount();
        throw_kept_error();
        return int(count);
    } catch (const RtMidiError&) {
        return 0;
    }
}

std::vector<std::string> list_midi_input_ports() {
    std::vector<std::string> names;
    RtMidiIn* in = input();
    if (!in) return names;
    try {
        const unsigned n = in->getPortCount();
        throw_kept_error();
        for (unsigned i = 0; i < n; ++i) {
            names.push_back(in->getPortName(i));
            throw_kept_error();
        }
    } catch (const RtMidiError&) {
    }
    return names;
}

int open_midi_input(int index) {
    RtMidiIn* in = input();
    const int count = midi_input_port_count();
    port.known_port_count = unsigned(count);
    if (!in || index < 0 || index >= count) {
        port.index = -1;
        store_device_name("");
        close_port();
        return 1;
    }
    port.index = index;
    try {
        port.error_kept = false;
        if (in->isPortOpen()) in->closePort();
        const std::string name = in->getPortName(unsigned(index));
        throw_kept_error();
        if (port.device_name.empty() || !begins_with(name, port.device_name)) store_device_name(name);
        in->openPort(unsigned(index), "RtMidi Input");
        throw_kept_error();
        in->ignoreTypes(false, false, true);
        throw_kept_error();
        port.reopen_at = 0;
        port.reported_missing = false;
        port.reported_failure = false;
        log_printf_plain("MIDI input %s open", name.c_str());
        return 0;
    } catch (const RtMidiError& e) {
        // Said once until the port opens again: the retries come every 50 polls.
        if (!port.reported_failure) log_printf_plain("MIDI input could not be opened: %s", e.getMessage().c_str());
        port.reported_failure = true;
        close_port();
        return 2;
    }
}

int open_midi_input_by_name(const std::string& name) {
    if (name.empty()) return open_midi_input(-1);
    store_device_name(name);
    const std::vector<std::string> names = list_midi_input_ports();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!begins_with(names[i], name)) continue;
        const int result = open_midi_input(int(i));
        if (result != 0) port.reopen_at = port.polls + midi_reopen_polls;
        return result;
    }
    if (!port.reported_missing) log_printf_plain("MIDI input %s not found (%u ports)", name.c_str(), unsigned(names.size()));
    port.reported_missing = true;
    port.reopen_at = port.polls + midi_reopen_polls;
    return 1;
}

int open_saved_midi_input() {
    const char* saved = settings_record_state.port_texts[midi_device_port_text];
    return open_midi_input_by_name(std::string(saved, strnlen(saved, 159)));
}

int midi_input_index() { return port.index; }

bool midi_input_is_open() {
    RtMidiIn* in = midi_input_device.get();
    return in && in->isPortOpen();
}

const std::string& midi_device_name() { return port.device_name; }

bool poll_midi_input() {
    ++port.polls;
    if (port.polls == 1) open_saved_midi_input();
    // The ports are listed only when their number changed since the last open; while the device
    // stays away the number stays changed, so the test repeats every tenth poll.
    if (!port.device_name.empty() && port.polls % 10 == 0 &&
        unsigned(midi_input_port_count()) != port.known_port_count) {
        const std::vector<std::string> names = list_midi_input_ports();
        bool present = false;
        for (const std::string& n : names) present = present || begins_with(n, port.device_name);
        if (!present) {
            if (!port.reported_missing) log_printf_plain("MIDI input %s gone", port.device_name.c_str());
            port.reported_missing = true;
            port.reopen_at = port.polls + midi_reopen_polls;
        }
    }
    if (port.reopen_at) {
        if (port.polls <= port.reopen_at) return false;
        port.reopen_at = port.polls + midi_reopen_polls;
        if (open_midi_input_by_name(port.device_name) != 0) return false;
        port.reopen_at = 0;
    }
    if (port.index < 0 || !midi_input_device) return false;
    if (!midi_input_is_open() && open_midi_input_by_name(port.device_name) != 0) return false;
    std::vector<unsigned char> message;
    for (int i = 0; i < midi_messages_per_poll; ++i) {
        try {
            midi_input_device->getMessage(&message);
            throw_kept_error();
        } catch (const RtMidiError&) {
            port.reopen_at = port.polls + midi_reopen_polls;
            if (setup_value(opt_timecode_decode) == timecode_from_usb_midi) reset_mtc_decoder();
            return false;
        }
        if (message.empty()) return true;
        split_midi_bytes(message.data(), message.size(), &hand_on);
    }
    return true;
}

void reset_midi_port() {
    close_port();
    midi_input_device.reset();
    midi_output_device.reset();
    port.input_failed = false;
    port.index = -1;
    port.known_port_count = 0;
    port.device_name.clear();
    port.polls = 0;
    port.reopen_at = 0;
    port.reported_missing = false;
    port.reported_failure = false;
    port.error_kept = false;
}

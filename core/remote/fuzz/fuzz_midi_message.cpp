// Any bytes as MIDI: a MIDI map line with the input as the message it expands, an MSC message
// (no show is loaded, so no cue exists), quarter frames, and the status texts.
#include <cstring>
#include <string>

#include "core/remote/midi_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MidiMapEntry entry = parse_midi_map_line(reinterpret_cast<const char*>(data), size);
    if (entry.pattern_length > midi_pattern_max || std::strlen(entry.command) >= midi_template_size) __builtin_trap();
    const std::string text = expand_midi_template(entry.command, data, size);
    if (text.size() > 3 * midi_template_size) __builtin_trap();
    (void)midi_entry_matches(entry, data, size);

    float cue = 0, list = 0;
    parse_msc_cue_numbers(data, size, cue, list);
    handle_msc_input(data, size);
    for (size_t i = 0; i + 1 < size; i += 2) decode_mtc_quarter_frame(data[i], data[i + 1]);
    char out[200];
    format_last_midi_message(out, sizeof out);
    format_timecode_status(out, sizeof out);
    return 0;
}

#pragma once
// Reading received OSC: one message or a bundle of messages, as a view into the receiver's buffer,
// and typed reads of the first argument with the console's coercions. Every read stays inside the
// message's length.
#include <cstddef>
#include <cstdint>

struct OscMessage {
    const uint8_t* start = nullptr;   // the address
    size_t length = 0;
    const char* tags = nullptr;       // the type tags after the ','
    size_t arguments = 0;             // offset of the next unread argument
};

// 0, -1 (no type-tag string inside the length) or -2 (tags not ended inside the length, or the
// arguments would start past the end).
int parse_osc_message(OscMessage& message, const uint8_t* buffer, size_t length);

struct OscBundle {
    const uint8_t* start = nullptr;
    size_t length = 0;
    size_t cursor = 16;
};
bool is_osc_bundle(const uint8_t* buffer, size_t length);
// The bundle's time tag (bytes 8-15), 0 when the bundle is shorter. It is read and ignored: every
// element acts at once, in order.
uint64_t osc_bundle_time_tag(const OscBundle& bundle);
// The next element that parses; false at the end or when an element's size is negative or runs
// past the bundle.
bool next_bundle_element(OscBundle& bundle, OscMessage& message);

// The readers take the argument's type from the first type tag and move the argument cursor
// past the 4 bytes they read.
// The first argument as a level 0-100; -1 when there is none or it is not a number. NaN counts
// as 0, infinities as the nearer end.
int osc_arg_level100(OscMessage& message);
// The first argument as an integer (floats truncated and limited to 32 bits, NaN 0); -1 without
// type tags, 0 for empty tags or another type.
int32_t osc_arg_int(OscMessage& message);
// Non-zero numbers are true; no argument is true; other types are false.
bool osc_arg_bool(OscMessage& message);
// True when the first argument is a number ('i' or 'f').
bool osc_arg_numeric(const OscMessage& message);
// The string argument at the cursor, which moves past it; null when the first tag is not 's' or
// the string does not end inside the message.
const char* osc_next_string(OscMessage& message);
// The 4 bytes of a MIDI argument at the cursor; false when the message does not hold them.
bool osc_arg_midi(const OscMessage& message, uint8_t (&bytes)[4]);

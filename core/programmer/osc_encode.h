#pragma once
// Open Sound Control 1.0 messages: the address pattern, the type tags and the arguments.
#include <cstddef>
#include <cstdint>

// One argument slot: a 32-bit word or a pointer. 'i' and 'm' / 's' take one slot; 'f' (a double,
// low word first), 'b' (size, then pointer), 'h', 't' and 'd' (low word first) take two.
struct OscSlot {
    uint32_t word = 0;
    const void* pointer = nullptr;
};

// The message length, or -1 (address does not fit), -2 (type tags do not fit), -3 (an argument
// does not fit) or -4 (an unknown type tag). The buffer is zero-filled first.
int osc_encode_message(uint8_t* out, size_t length, const char* address, const char* type_tags, const OscSlot* slots);

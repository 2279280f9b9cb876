#pragma once
// The last live DMX input of every universe this console stands ready to take over from another
// console. The engine thread keeps it while the input arrives; when this console takes such a
// universe over, the GUI thread loads it into the programmer so that the universe holds the
// levels the other console last sent until the takeover fade clears them.
#include <cstdint>

// Engine thread: the 512 levels of universe u (from 0) just received.
void keep_universe_input(uint32_t universe, const uint8_t* data);
// GUI thread: the kept levels become the programmer values of the universe's patched channels,
// and the programmer goes to the engine at once. 0 (and nothing changes) when the universe never
// received input.
int snapshot_universe_input(uint32_t universe);
void forget_universe_inputs();
// The 512 levels of universe u (from 0) become the programmer values of its patched channels
// (inverted channels upside down); the caller sends the programmer. 0 when none is patched.
int capture_universe_input(uint32_t universe, const uint8_t* levels);

#pragma once
// Cutting UTF-8 text to a byte limit without splitting a character: every bounded copy of a
// name or message into a fixed field goes through here.
#include <cstddef>

// Bytes of text (length bytes long) to keep so that at most limit stay and the kept bytes end on a
// character boundary.
size_t utf8_cut_length(const char* text, size_t length, size_t limit);

#pragma once
// A head type written as a fixed-record fixture file for another console family: one 1727-byte
// record per DMX channel and a trailer, little-endian, text fields blank-padded, some of them
// scrambled. Head file saves write one under <root>/<manufacturer>/<name>[_<mode>].FIX and list
// it back as text in heads/decode.fix.
#include <cstddef>

#include "core/heads/personality.h"

constexpr size_t fixture_record_size = 1727;
constexpr int fixture_range_slots = 50;
constexpr int fixture_max_channels = 32;

// The field scrambling; applying it twice restores the text. Stops at a zero byte.
void scramble_fixture_text(char* text, size_t length);

// Reads one text field of a record back: trailing blanks removed, unscrambled when asked.
// out holds at least width + 1 bytes.
void read_fixture_field(const unsigned char* field, size_t width, bool scrambled, char* out);

// 1 when written. Nothing for a null head type, a multi-type list head, one over 32 channels,
// a two-part head whose companion type is neither loaded nor readable from its head file (one read
// for the export is released after it), or names that are not plain file names.
// root (null: the data folder's "mega") must exist; its manufacturer folder is made when missing.
int export_fix_file(const Personality* p, bool list, const char* root = nullptr);

// Writes the text listing of a fixture file to heads/decode.fix; 0 when either file cannot be
// opened or the file holds no whole record.
int list_fix_file(const char* path);

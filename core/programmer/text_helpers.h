#pragma once
// Small text clean-ups, the dotted address and CSV field readers, and id/name table lookups.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/platform/csv_cells.h"

// apply_text_case_option is core/input/formatting_settings.h's.
int name_match_key(char* out, const char* text);
int dashes_for_path_chars(char* text);
// The first number lands in the low byte: "192.168.0.1" gives 0x0100A8C0.
uint32_t parse_ip_address(const char* text);
// The same for operator text that goes on the wire: exactly four decimal octets of at most three
// digits and 255, nothing around them; false (address untouched) for anything else.
bool parse_ipv4_strict(const char* text, uint32_t* address);
// read_csv_field: core/platform/csv_cells.h (the library's files read it too).

struct ValueNameEntry {
    int32_t id;
    char name[40];
};

// Tables of rows of a 32-bit value and a 40-character name: these and the select dialogs' rows
// share the two lookups below through the fields named here.
// The index of the row holding value; 0 (the first row) when none does or there is no table.
template <class Row>
int value_table_row(const Row* table, uint16_t rows, int32_t value, int32_t Row::*value_field) {
    if (!table) return 0;
    for (int i = 0; i < rows; ++i)
        if (table[i].*value_field == value) return i;
    return 0;
}
// The name of the row holding value, else "%i" of the value; returns the row's index (0 when none).
template <class Row, size_t N>
int format_value_table_row(char* out, size_t out_length, const Row* table, uint16_t rows, int32_t value,
                           int32_t Row::*value_field, const char (Row::*name_field)[N]) {
    if (out_length == 0) return 0;
    const int i = value_table_row(table, rows, value, value_field);
    if (table && rows > 0 && table[i].*value_field == value) {
        const char(&name)[N] = table[i].*name_field;
        size_t n = 0;
        while (n < N && name[n]) ++n;
        std::snprintf(out, out_length, "%.*s", int(n), name);
        return i;
    }
    std::snprintf(out, out_length, "%i", int(value));
    return 0;
}

inline int format_value_table_name(char* out, size_t out_length, const ValueNameEntry* table, uint16_t rows,
                                   int32_t value) {
    return format_value_table_row(out, out_length, table, rows, value, &ValueNameEntry::id, &ValueNameEntry::name);
}
inline int find_value_table_index(const ValueNameEntry* table, uint16_t rows, int32_t value) {
    return value_table_row(table, rows, value, &ValueNameEntry::id);
}

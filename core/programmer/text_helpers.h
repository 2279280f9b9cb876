#pragma once
// Small text clean-ups, the dotted address and CSV field readers, and id/name table lookups.
#include <cstddef>
#include <cstdint>

// apply_text_case_option is core/input/formatting_settings.h's.
int squash_lower(char* out, const char* text);
int name_match_key(char* out, const char* text);
int strip_dashes_and_blanks(char* text);
int strip_control_chars(char* text);
int dashes_for_path_chars(char* text);
int strip_blanks(char* text);
void path_to_backslashes(char* path);
char* collapse_double_slashes(char* path);
// The first number lands in the low byte: "192.168.0.1" gives 0x0100A8C0.
uint32_t parse_ip_address(const char* text);
// The same for operator text that goes on the wire: exactly four decimal octets of at most three
// digits and 255, nothing around them; false (address untouched) for anything else.
bool parse_ipv4_strict(const char* text, uint32_t* address);
// The field from position to the next ',' (at most out_length - 1 characters kept); returns the
// position after the comma or of the end.
size_t read_csv_field(const char* line, size_t position, char* out, size_t out_length);

struct ValueNameEntry {
    int32_t id;
    char name[40];
};
int format_value_table_name(char* out, size_t out_length, const ValueNameEntry* table, uint16_t rows, int32_t value);
int find_value_table_index(const ValueNameEntry* table, uint16_t rows, int32_t value);

#pragma once
// The patch as a CSV file for paperwork, and the patch of a USITT ASCII show file.
#include <cstdint>

// "Headno,Headname,Dmxno,Headtype,Gel,Pinv,Tinv,Swap" and one line per head in patched-channel
// order; a field holding a comma or a quote is quoted, so any CSV reader gets the same cells.
// 1 when written, 0 when the file cannot be created.
int export_patch_csv(const char* path);

constexpr uint32_t usitt_decimal = 0x8000, usitt_hex = 0x8001, usitt_text = 0x8002;
constexpr uint32_t usitt_maker = 18, usitt_maker_shared = 19;  // "$" and "$$" keywords
constexpr int usitt_max_tokens = 40;

// USITT keyword codes, 1 to 17.
enum UsittKeyword : uint32_t {
    usitt_clear = 1, usitt_console, usitt_ident, usitt_manufacturer, usitt_patch, usitt_set, usitt_enddata,
    usitt_cue, usitt_group, usitt_sub, usitt_chan, usitt_down, usitt_followon, usitt_link, usitt_part,
    usitt_text_keyword, usitt_up,
};

struct UsittToken {
    uint32_t code;
    float value;
    char text[16];
};

// Splits one line (upper-cased) into at most 40 tokens; the count.
int tokenize_usitt_line(const char* line, UsittToken* tokens);
// Reads a USITT ASCII file's PATCH records into generic dimmers (channel as head number, dimmer
// as start channel; levels are ignored). 1 when read, 0 when the file cannot be opened.
int read_usitt_patch(const char* path);

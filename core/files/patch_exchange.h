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
// Import types: bit 1 the patch, bit 2 the cues and groups ("Patch only" 1, "Patch + Cues" 3).
// PATCH records patch generic dimmers named "Dimmer" (channel as head number, dimmer as start
// channel; levels ignored; a dimmer of that number patched elsewhere moves); CUE records become
// cues of a new cue stack on playback 0 of page 1 with their CHAN levels (percentages, above
// 100 % taken as 100 %; hexadecimal as DMX values), UP and DOWN times and TEXT; SUB records a
// stack of one cue on playback sub - 1 of the page given after it (page 1 without one) when that
// playback holds none; GROUP records become groups. Each line's tokens are traced in usitt.csv of
// the data folder. 0 when the file cannot be opened, no cue number is free, or, with the patch, a
// cue came before any patch record.
int read_usitt_ascii(const char* path, int type);
// read_usitt_ascii, and once more as cues only when a patch-and-cues import failed.
int import_usitt_ascii(const char* path, int type);

#pragma once
// What the head library index and the file windows read from a head file without keeping a head
// type, and the load of a head type with the companion of an older two-part head.
#include <cstddef>
#include <cstdint>

struct Personality;

struct PersonalitySummary {
    char description[100];   // short name and mode (the mode alone in files before version 26)
    char own_description[50];
    uint32_t channel_total;
    uint32_t index_word;
    char manufacturer[50], short_name[16], mode[50];
    char capture_make[50], capture_name[50], wysiwyg_name[50];
    char old_file_name[50];
    uint32_t filters;
    uint8_t attribute_channel[64];   // channel index of each attribute, 255 = none
    char element_text[16];           // "%iE" or "%iDE" for multi-element heads
    uint16_t esta_manufacturer_id, rdm_model_id, rdm_personality;
};

// 1 when the file opened and holds a complete head type (the summary is filled from its first P
// record), else 0.
int read_personality_summary(const char* path, PersonalitySummary& out);

struct HeadIndexEntry;
// A head index entry's names, channel count, words, RDM numbers and attribute table from the head
// file's summary (the head library's reader of head files); false, the entry untouched, when the
// file gives no summary.
bool fill_index_entry_from_summary(const char* path, HeadIndexEntry* entry);

// The head file of a two-part head type's companion in the heads folder: "manufacturer_short
// name_mode" (without a mode "manufacturer_short name"), else its stored file name, in any letter
// case. Fills path (160 bytes); false, with a log line, when there is none.
bool find_personality_file(const Personality* p, char* path);

// What the file windows show of a head file: the head type is loaded (or the loaded one of that
// file name used), analysed and released again unless a patched head or the head editor holds it.
// 1, or 0 when no head type could be read.
int read_personality_file_info(const char* path, char* text, size_t text_size, uint32_t* channel_total,
                               uint32_t* analysis_flags, uint32_t* filters);
// The head editor window, which keeps a head type it holds loaded. Empty: no editor.
struct PersonalityAnalysisHooks {
    bool (*open_in_head_editor)(const Personality* p) = nullptr;
};
extern PersonalityAnalysisHooks personality_analysis_hooks;

// read_personality_file, then the separately stored companion of an older two-part head type.
Personality* load_personality(const char* path, Personality* replace);

#pragma once
// What the head library index and the file windows read from a head file without keeping a head
// type, and the load of a head type with the companion of an older two-part head.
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

// 1 when the file opened (the summary is filled from its first P record), else 0.
int read_personality_summary(const char* path, PersonalitySummary& out);

// Where the head library keeps the companion of a two-part head type; owned by the fixture
// library. The default finds none.
struct PersonalityFileHooks {
    // Fills path (160 bytes) with the head file of that manufacturer, short name and mode, or of
    // that file name; false when there is none.
    bool (*find_personality_file)(char* path, const char* manufacturer, const char* short_name, const char* mode,
                                  const char* file_name);
};
extern PersonalityFileHooks personality_file_hooks;

// read_personality_file, then the separately stored companion of an older two-part head type.
Personality* load_personality(const char* path, Personality* replace);

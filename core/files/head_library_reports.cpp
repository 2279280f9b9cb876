/*
 * Walks the head files of the heads folder, reads each into a record of its own and turns that
 * record into CSV rows before freeing it. The error columns come from the flags read after
 * analyse_personality has run, so the analysis has to precede the row. The three streams are
 * opened together before the first head is read and closed together after the walk. The closing
 * message takes its two counts from the head index, not from the rows written.
 */
#include "core/files/head_library_reports.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/head_mode_list.h"
#include "core/files/personality_analysis.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/head_summary.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/show/object_store.h"

namespace {

// The check-flag columns, bit 27 first; bit 17 has no name.
const char* const check_columns[28] = {"DMX,",     "Grid,",    "Beam Shape,", "Weight,",  "Params,",    "Gobo N,",
                                       "Zoom T,",  "Gobo Icon,", "Col Icon,", "Int T/LTP,", ",",        "Rge Vals,",
                                       "Speed T,", "Gobo T,",  "Col T,",      "Iris T,",  "Shut T,",    "PrisR,",
                                       "Prism,",   "Zoom,",    "Focus,",      "Frost,",   "Iris,",      "Beam Sp,",
                                       "Col Sp,",  "Pos Sp,",  "Enc Clash,",  "Attr Clash,"};

// Attribute 4 alone is not enough: 16 or 6 must be there too. The result labels a head of kind 0
// in the error report and fills a 1 or 0 column in the summary.
bool is_mover(const Personality* p) {
    return personality_has_attribute(p, 4) && (personality_has_attribute(p, 16) || personality_has_attribute(p, 6));
}

// The options are tested in order and the first one set wins, so a type with both person_repeat
// and person_master reads "Repeat".
std::string repeat_type(const Personality* p) {
    std::string t;
    if (p->options & person_repeat) t = "Repeat";
    else if (p->options & person_elements_before) t = "Before";
    else if (p->options & person_elements_after) t = "After";
    else if (p->options & person_master) t = "Multi";
    else if (p->options & person_duplicate) t = "Dup";
    // Tested apart from the chain above, so a type with none of those options but with 0x8 gives
    // just "-E".
    if (p->options2 & 0x8) t += "-E";
    return t;
}

// A range counts when the top byte of its value is not zero: 0x06000026 counts, 0x00000026 does
// not. Without a range table the result is 0.
int icon_range_count(const Personality* p) {
    int n = 0;
    for (uint16_t i = 0; p->ranges && i < p->range_count; ++i) n += (uint32_t(p->ranges[i].value) >> 24) ? 1 : 0;
    return n;
}

void write_error_line(FILE* f, const Personality* p, uint32_t checks) {
    char kind_text[16];
    const uint32_t kind = p->shape & 0xff;
    const char* shape = kind == 0 ? (is_mover(p) ? "None (Mover)" : "None") : head_kind_name(kind, kind_text, sizeof kind_text);
    std::fprintf(f, "%s,%s,%s,%i,%s,%s,%i,%i,%i,%i,%i,%i,%s,", p->manufacturer, p->short_name, p->mode,
                 int(personality_channel_count(p)), shape, repeat_type(p).c_str(), int(p->element_count),
                 int(personality_channels_per_element(p)), int(p->range_count), int(p->preset_count),
                 int(p->macro_count), icon_range_count(p), (checks & 0x0fffffff) ? "ERRORS" : "");
    // A clear bit still writes its comma, which keeps the later columns in place. Bit 27 takes
    // check_columns[0] and bit 0 takes check_columns[27].
    for (int bit = 27; bit >= 0; --bit) std::fputs((checks >> bit) & 1 ? check_columns[27 - bit] : ",", f);
    char expected[160];
    if (p->mode[0]) std::snprintf(expected, sizeof expected, "%s_%s_%s", p->manufacturer, p->short_name, p->mode);
    else std::snprintf(expected, sizeof expected, "%s_%s", p->manufacturer, p->short_name);
    // The names are compared exactly, so a difference in letter case alone is reported as
    // "Mismatch".
    std::fprintf(f, "%s,%s,%s,\n", expected, p->file_name, std::strcmp(expected, p->file_name) ? "Mismatch" : "");
}

}  // namespace

int write_head_library_reports() {
    const std::string folder = heads_folder_path();
    FILE* files[3] = {};
    const char* const names[3] = {"person_errors.csv", "multi.csv", "summary.csv"};
    for (int i = 0; i < 3; ++i) {
        files[i] = std::fopen((folder + "/" + names[i]).c_str(), "we");
        if (files[i]) continue;
        // Closes the streams opened before the one that failed, so that none leaks on this early
        // return.
        for (int j = 0; j < i; ++j) std::fclose(files[j]);
        return 0;
    }
    FILE *errors = files[0], *multi = files[1], *summary = files[2];
    post_command_line_message("Creating person_errors.csv report...", false);
    std::fputs("Man,Name,Mode,Num Chans,Shape,Rep Type,Extra Heads,Extra Chans,Num Ranges,Num Palettes,Num Macros,"
               "Num Icons,Errors,",
               errors);
    for (const char* column : check_columns) std::fputs(column, errors);
    std::fputs("\n", errors);
    for_each_head_file(folder.c_str(), [&](const char* name) {
        // Each file is read apart from the loaded head types, so no patched head is touched.
        const std::string path = folder + "/" + name;
        Personality* p = read_personality_file_detached(path.c_str());
        // A file that cannot be read gets no row in any of the reports.
        if (!p) return true;
        // A head file marked 0x8 is written again in the present format, unless it has parts.
        if ((p->options2 & 0x8) && !(p->options & (person_elements_before | person_elements_after)))
            save_personality_file(path.c_str(), p);
        analyse_personality(p);
        const uint32_t checks = p->analysis_flags;
        write_error_line(errors, p, checks);
        // Only types with elements before or after get a row in multi.csv, which also names the
        // other head type they refer to.
        if (p->options & (person_elements_before | person_elements_after))
            std::fprintf(multi, "%s,%s,%s,%i,%s,%i,%i,%s,%s,%s\n", p->manufacturer, p->short_name, p->mode,
                         int(personality_channel_count(p)), repeat_type(p).c_str(), int(p->element_count),
                         int(personality_channels_per_element(p)), p->other_manufacturer, p->other_short_name,
                         p->other_mode);
        std::fprintf(summary, "%s,%s,%s,%i,%i,%i,%i,%i\n", p->manufacturer, p->short_name, p->mode,
                     int(personality_channel_count(p)), is_mover(p) ? 1 : 0,
                     (p->head_width || p->head_height) ? 1 : 0, int(p->power_position), int(p->controls_position));
        free_personality(p);
        return true;
    });
    for (FILE* f : files) std::fclose(f);
    char done[96];
    std::snprintf(done, sizeof done, "Completed report %i person %i fix", int(head_index()->entries.size()),
                  int(count_head_types()));
    post_command_line_message(done, false);
    return 1;
}

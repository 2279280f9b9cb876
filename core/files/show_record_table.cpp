/*
 * Keeps record loaders by letter, section writers by section and table clearers in order of
 * registration, in arrays private to this file. They start out null, so a letter without a loader
 * yields null and a section without a writer writes nothing.
 */
#include "core/files/show_record_table.h"

namespace {

ShowRecordLoader loaders[128];
ShowSectionWriter section_writers[int(ShowSection::count)];
constexpr int max_clearers = 16;
ShowTableClearer clearers[max_clearers];
int clearer_count = 0;

}  // namespace

void set_show_record_loader(char letter, ShowRecordLoader loader) {
    auto i = static_cast<unsigned char>(letter);
    if (i < 128) loaders[i] = loader;
}

ShowRecordLoader show_record_loader(char letter) {
    // Without the cast a byte above 127 could be a negative index where char is signed.
    auto i = static_cast<unsigned char>(letter);
    return i < 128 ? loaders[i] : nullptr;
}

void set_show_section_writer(ShowSection section, ShowSectionWriter writer) {
    section_writers[int(section)] = writer;
}

void write_show_section(RecordWriter& w, ShowSection section) {
    if (ShowSectionWriter writer = section_writers[int(section)]) writer(w);
}

void add_show_table_clearer(ShowTableClearer clearer) {
    if (!clearer) return;
    for (int i = 0; i < clearer_count; ++i)
        if (clearers[i] == clearer) return;
    if (clearer_count < max_clearers) clearers[clearer_count++] = clearer;
}

void run_show_table_clearers() {
    for (int i = 0; i < clearer_count; ++i) clearers[i]();
}

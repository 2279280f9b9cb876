#include "core/files/show_record_table.h"

namespace {

ShowRecordLoader loaders[128];
ShowSectionWriter section_writers[int(ShowSection::count)];

}  // namespace

void set_show_record_loader(char letter, ShowRecordLoader loader) {
    auto i = static_cast<unsigned char>(letter);
    if (i < 128) loaders[i] = loader;
}

ShowRecordLoader show_record_loader(char letter) {
    auto i = static_cast<unsigned char>(letter);
    return i < 128 ? loaders[i] : nullptr;
}

void set_show_section_writer(ShowSection section, ShowSectionWriter writer) {
    section_writers[int(section)] = writer;
}

void write_show_section(RecordWriter& w, ShowSection section) {
    if (ShowSectionWriter writer = section_writers[int(section)]) writer(w);
}

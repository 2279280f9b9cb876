// Feeds arbitrary bytes to the record reader from memory, reading every field kind in turn.
#include "core/files/record_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordReader r;
    show_record_reader_from_memory(r, reinterpret_cast<const char*>(data), size, 0x55, 0);
    show_record_begin(r);
    char letters[record_field_capacity];
    char text[record_field_capacity];
    // Runs on across records instead of restarting. A full record takes 40 fields and 40 % 9 is 4,
    // so the record after the first full one starts with the int reader.
    int kind = 0;
    for (int records = 0; records < 10000 && show_record_read_line(r, letters); ++records) {
        for (int field = 0; field < 40; ++field, ++kind) {
            switch (kind % 9) {
                case 0: show_record_read_hex8(r); break;
                case 1: show_record_read_hex(r); break;
                case 2: show_record_read_hex32(r); break;
                case 3: show_record_read_hex64(r); break;
                case 4: show_record_read_int(r); break;
                case 5: show_record_read_float(r); break;
                case 6: show_record_read_masked_float(r); break;
                // This reader is given a limit of 16, while the field reader below takes no size
                // and needs the whole buffer.
                case 7: show_record_read_text(r, text, 16); break;
                case 8: show_record_read_field(r, text); break;
            }
            // Leaves before kind is stepped, so the reader that met the end of the record is the
            // first one used on the next.
            if (r.record_ended) break;
        }
    }
    return 0;
}

/*
 * Bounds a count read from a record by the text still unread, summing what remains of the current
 * line, the block and the file, or of the memory text.
 */
#include "core/files/record_limits.h"

#include "core/files/record_reader.h"

#include <sys/stat.h>

uint64_t record_remaining_bytes(RecordReader& r) {
    uint64_t in_line = r.line_length > r.position ? uint64_t(r.line_length - r.position) : 0;
    if (r.file) {
        // The file's size is asked once a reader; later the blocks read since count it down.
        if (r.file_unread < 0) {
            struct stat st;
            long at = std::ftell(r.file);
            if (at < 0 || fstat(fileno(r.file), &st) != 0) return in_line;
            // The file position already lies past the loaded block, so that block is not counted
            // here: 40000 bytes sized after one 16384-byte block give 23616, and the next full
            // block leaves 7232.
            r.file_unread = st.st_size > at ? int64_t(st.st_size - at) : 0;
            r.block_bytes_at_size = r.block_bytes_read;
        }
        const uint64_t since = r.block_bytes_read - r.block_bytes_at_size;
        const uint64_t unread = uint64_t(r.file_unread) > since ? uint64_t(r.file_unread) - since : 0;
        return in_line + uint64_t(r.block_length - r.block_position) + unread;
    }
    if (!r.memory) return in_line;
    return in_line + (r.memory_length > r.memory_offset ? r.memory_length - r.memory_offset : 0);
}

bool record_count_fits(RecordReader& r, uint64_t count, uint64_t fields_each, uint64_t table_limit) {
    // Ten items of three fields need 30 bytes left.
    if (count <= table_limit && count * fields_each <= record_remaining_bytes(r)) return true;
    show_record_parse_error(r, "Count beyond end of record");
    return false;
}

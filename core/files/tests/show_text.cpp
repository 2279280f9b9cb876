/*
 * Runs the full show writer into a fixed static buffer and returns the bytes written as a string,
 * failing the calling test on overflow.
 */
#include "core/files/tests/show_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/files/record_writer.h"
#include "core/files/show_save.h"

std::string show_as_text() {
    static char buffer[400000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    write_show_records(*w, "memory.shw");
    EXPECT_EQ(w->overflow_count, 0u);
    return std::string(buffer, show_record_bytes_written(*w));
}

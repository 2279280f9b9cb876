// Throughput of the record writer and reader on a block of typical records.
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Reserves 96 bytes a record plus 64 spare, writes the records into that memory and returns the
// buffer cut down to the bytes used. For 10000 records the buffer starts at 960064 bytes.
std::vector<char> make_block(size_t records) {
    std::vector<char> buffer(records * 96 + 64);
    RecordWriter w;
    show_record_writer_to_memory(w, buffer.data(), buffer.size());
    for (size_t i = 0; i < records; ++i)
        show_record_printf(w, "C,%04x,%04x,%08x,%f,\"%s\",\n", unsigned(i), 0x1f, 0xdeadbeefu, 1.25,
                           show_record_text(w, "Cue name", 15));
    // Without this cut the reader would be handed the unused tail of the buffer too, and the byte
    // rate of the read benchmark would count it.
    buffer.resize(show_record_bytes_written(w));
    return buffer;
}

void BM_RecordRead(benchmark::State& state) {
    std::vector<char> block = make_block(10000);
    for (auto _ : state) {
        // A reader is used up once it reaches the end of the block, so each pass starts a new one.
        RecordReader r;
        show_record_reader_from_memory(r, block.data(), block.size(), 0x55, 0);
        show_record_begin(r);
        char letters[record_field_capacity], name[16];
        uint32_t sum = 0;
        while (show_record_read_line(r, letters)) {
            // Fields are taken in the order make_block writes them: two short hex fields, one
            // 32-bit hex field, the float, then the text.
            sum += show_record_read_hex(r) + show_record_read_hex(r) + show_record_read_hex32(r);
            sum += uint32_t(show_record_read_float(r));
            show_record_read_text(r, name, sizeof name);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}
BENCHMARK(BM_RecordRead);

// The time includes allocating and trimming the buffer, since each pass builds a whole block from
// nothing.
void BM_RecordWrite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(make_block(10000));
}
BENCHMARK(BM_RecordWrite);

}  // namespace

#pragma once
// The F record of a palette.
struct Palette;
struct RecordReader;
struct RecordWriter;

int load_palette_record(RecordReader& r, bool replacing);
int load_palette_record_for_sync(RecordReader& r, bool replacing);
int write_palette_record(RecordWriter& w, const Palette* palette);
// Intensity, position, colour and beam, each in number order.
void write_all_palette_records(RecordWriter& w);

#pragma once
// The F record of a palette.
struct Palette;
struct RecordReader;
struct RecordWriter;

int load_palette_record(RecordReader& r, bool replacing);
int load_palette_record_for_sync(RecordReader& r, bool replacing);
int write_palette_record(RecordWriter& w, const Palette* palette);
int load_reduced_palette_record(RecordReader& r, bool replacing, bool importing);
// The f record: channels run-length written, values only where they differ from the last value
// of the same channel of the same head type.
int write_reduced_palette_record(RecordWriter& w, const Palette* palette, bool selected_only);
// Intensity, position, colour and beam, each in number order.
void write_all_palette_records(RecordWriter& w);

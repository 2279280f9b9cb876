#pragma once
// The F record of a palette.
#include <cstdint>

struct Palette;
struct RecordReader;
struct RecordWriter;

int load_palette_record(RecordReader& r, bool replacing);
// The fields of an F record after its id, name and entry count, as a palette of that id outside
// the tables (null when the record failed). channel_map (map_size entries) translates the file's
// channels during an import, in place of the check against the patch.
Palette* read_palette_record_fields(RecordReader& r, uint16_t id, const char* name, uint32_t count,
                                    const uint32_t* channel_map, uint32_t map_size);
int load_palette_record_for_sync(RecordReader& r, bool replacing);
int write_palette_record(RecordWriter& w, const Palette* palette);
int load_reduced_palette_record(RecordReader& r, bool replacing, bool importing);
// The fields of an f record after its id, name and entry count, as a palette of that id outside
// the tables (null when the record failed). channel_map (map_size entries) translates the file's
// channels during an import, in place of the check against the patch.
Palette* read_reduced_palette_fields(RecordReader& r, uint16_t id, const char* name, uint32_t count,
                                     const uint32_t* channel_map, uint32_t map_size);
// The f record: channels run-length written, values only where they differ from the last value
// of the same channel of the same head type.
int write_reduced_palette_record(RecordWriter& w, const Palette* palette, bool selected_only);
// The palettes of one table in number order.
void write_intensity_palettes(RecordWriter& w);
void write_position_palettes(RecordWriter& w);
void write_colour_palettes(RecordWriter& w);
void write_beam_palettes(RecordWriter& w);
// Intensity, position, colour and beam, each in number order.
void write_all_palette_records(RecordWriter& w);

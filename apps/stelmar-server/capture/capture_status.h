#pragma once
// tystatus.dat, the screen-capture mode's status file in the data folder: the feeds ("ef"), the
// network interface ("en") and the feeds' DMX outputs ("ed"). Read at the start of the mode,
// written at its end.
#include <cstdint>

struct RecordReader;
struct RecordWriter;

namespace ScreenCapture {

// One "ef" record per feed of the controller, in order.
void write_feed_records(RecordWriter& w);
// An "ef" record whose letters have been read: the feed at its id, every value held to what the
// feed editor allows. A record for an id past the feeds MSEX can stream is refused with an error.
void load_feed_record(RecordReader& r, uint16_t version);

// One "ed" record per feed: its DMX output settings.
void write_output_records(RecordWriter& w);
// An "ed" record: the settings of the feed's DMX output, held to the setup dialog's ranges; a
// record for a feed not in the list is read and ignored.
void load_output_record(RecordReader& r);

bool load_capture_status();
bool save_capture_status();

}  // namespace ScreenCapture

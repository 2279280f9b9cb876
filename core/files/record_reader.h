#pragma once
// The one reader of the show record format, from an open file or from a block of memory.
//
// A record is its letters and comma-separated fields ending with ';', over any number of lines.
// Line ends and tabs are dropped wherever they stand; '\' outside quotes starts a comment to the
// end of the line; a quote opens a quoted run only as a field's first character.
//
// All state lives in the RecordReader a caller owns, so two threads can read two texts at once.
#include <cstdint>
#include <cstdio>

constexpr int record_line_capacity = 9999;    // characters of one line; longer lines come in pieces
constexpr int record_field_capacity = 160;    // field and letter buffers; 159 characters kept
constexpr uint16_t record_format_version = 0x55;
// The version record of the last status or show file read (0 before any).
extern uint16_t last_read_record_version;

struct RecordReader {
    FILE* file = nullptr;
    const char* memory = nullptr;   // memory source when file is null
    size_t memory_length = 0;
    size_t memory_offset = 0;

    // A file is read in blocks: the bytes of the block not yet taken into lines.
    char block[16384];
    int block_length = 0;
    int block_position = 0;
    uint64_t block_bytes_read = 0;   // all blocks read from the file so far
    // The file's unread bytes, found once: -1 until then, else the count at block_bytes_at_size.
    int64_t file_unread = -1;
    uint64_t block_bytes_at_size = 0;

    char line[record_line_capacity + 1] = {};
    int line_length = 0;
    int position = 0;
    int line_number = 0;
    // Where the record whose letters were read last began: its line and its place in that line.
    int record_start_line = 0;
    int record_start = 0;

    bool record_ended = true;
    bool end_of_text = false;
    bool in_quotes = false;
    bool unscrambling = false;
    uint8_t key = 0;

    uint16_t show_file_version = 0;
    uint16_t show_file_flags = 0;
    bool expanded_personality_marker = false;
    // A head file expanded from the library pack has a plain marker line and scrambled lines
    // after it: the first line with text after the marker decides.
    bool marker_form_known = false;

    // Set when a field of the current record could not be taken as it stands (a number that is
    // not one or does not fit, an over-long field); cleared when the next record starts.
    // Loaders drop a record with this flag set.
    bool record_failed = false;
    // A skip ran into the end of the text before the record's semicolon: the text was cut inside
    // a record. Cleared by show_record_begin only.
    bool cut_off = false;
    char last_error[80] = {};
    // The first parse error of the read and its line (0: none), for the message that names the file.
    int first_error_line = 0;
    char first_error[80] = {};
    // The file's name for the error messages of readers that load many files (head files); null
    // for a show, whose errors name only the line.
    const char* source_name = nullptr;
};

// Whether a field is left to read in the record: a count read from a damaged file may run far
// past its fields, and a text that ends without closing its record ends the count too.
inline bool record_has_more(const RecordReader& r) { return !r.record_ended && !r.end_of_text; }

// Sources. A file reader clears the unscrambling flag; set it after this call for a file known
// to be scrambled. A memory block carries no V record, so its version and flags come along.
void show_record_reader_from_file(RecordReader& r, FILE* file);
void show_record_reader_from_memory(RecordReader& r, const char* text, size_t length, uint16_t version,
                                    uint16_t format_flags);

// Reads the first line. A file whose first byte has the high bit set is scrambled.
void show_record_begin(RecordReader& r);
// Starts the next record, skipping what is left of the current one; letters gets 160 bytes.
// 1 when letters were read, 0 at the end of the text.
int show_record_read_line(RecordReader& r, char* letters);
// With letters: show_record_read_line unless the text has ended. With null: the following
// field reads start at the current position (a record whose letters were already consumed).
int show_record_next(RecordReader& r, char* letters);
// Reads the next field into text (160 bytes). 0 when a field was read, non-zero when the record
// or the text had already ended (text is then empty).
int show_record_read_field(RecordReader& r, char* text);

uint8_t show_record_read_hex8(RecordReader& r);
uint16_t show_record_read_hex(RecordReader& r);
uint32_t show_record_read_hex32(RecordReader& r);
uint64_t show_record_read_hex64(RecordReader& r);
int32_t show_record_read_int(RecordReader& r);
float show_record_read_float(RecordReader& r);
float show_record_read_masked_float(RecordReader& r);
// Reads up to count hex words (16 bits each) of a record that may end before them, as the records
// of older files do; the number read.
int show_record_read_hex_words(RecordReader& r, uint32_t* out, int count);
// Copies at most size - 1 characters (at most 159) of the next field to dst.
void show_record_read_text(RecordReader& r, char* dst, size_t size);

// Consumes the rest of the current record up to and including its semicolon; nothing when the
// record has already ended.
void show_record_skip_record(RecordReader& r);

// Pack expansion: like the reads above, but what they pass over is copied to out through the
// writer, so that a pack splits into its single files.
struct RecordWriter;
int show_record_read_line_copy(RecordReader& r, RecordWriter* out, char* letters);
void show_record_copy_skip(RecordReader& r, RecordWriter& out);
void show_record_copy_record(RecordReader& r, RecordWriter& out);

// Reports a problem in a record as "Line %i : %-50s" on the command line and in the log, once
// for a run of identical messages, followed by " in <file>" when the reader has a source name;
// marks the current record failed.
void show_record_parse_error(RecordReader& r, const char* message);
void show_record_clear_last_error(RecordReader& r);

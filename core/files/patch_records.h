#pragma once
// The patch as L records: one per patched DMX channel.
#include <cstdint>

struct RecordReader;
struct RecordWriter;
struct ChannelSlot;
struct Personality;

// 1 when the channel was patched (load) or updated (sync), 0 when the record was refused.
int read_patch_channel_record(RecordReader& r, bool sync);
// The fields of an L record after its channel number: text, patch flags, head-type id and offset.
struct PatchRecordHeader {
    char text[16];
    uint32_t flags, id, offset;
};
PatchRecordHeader read_patch_record_header(RecordReader& r);
// The fields of an L record after the head-type offset, into a slot that already holds its head
// type and offset: text, flags completed for the channel, levels, head number, gel and the rest
// by file version.
// importing: the import's form - the flags completed but not masked by version nor given the
// type's colour mixing, and no field after the hang type read.
void read_patch_slot_fields(RecordReader& r, ChannelSlot& slot, const Personality* p, const char* text, uint32_t flags,
                            bool importing = false);
// The L record of one channel: compact (ending after the gel) when nothing after it is set. The
// export of selected heads writes every field up to the hang type, the flags with eight digits and
// no tag colour, each record followed by a blank line.
enum class PatchRecordForm { show, head_export };
int write_patch_channel_record(RecordWriter& w, const ChannelSlot& slot, PatchRecordForm form = PatchRecordForm::show);
int write_all_patch(RecordWriter& w);

// The L loader and the patch section writer.
void register_patch_records();

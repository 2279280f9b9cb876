#pragma once
// The patch as L records: one per patched DMX channel.
struct RecordReader;
struct RecordWriter;
struct ChannelSlot;

// 1 when the channel was patched (load) or updated (sync), 0 when the record was refused.
int read_patch_channel_record(RecordReader& r, bool sync);
int write_patch_channel_record(RecordWriter& w, const ChannelSlot& slot);
int write_all_patch(RecordWriter& w);

// The L loader and the patch section writer.
void register_patch_records();

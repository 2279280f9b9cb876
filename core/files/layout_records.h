#pragma once
// The 3D layout as H records: one per layout item, in list order.
struct RecordReader;
struct RecordWriter;
struct LayoutItem;

// 1, also when the item is dropped; 0 when no item could be made. sync: an item of the same id
// is refilled in place.
int read_layout_item_record(RecordReader& r, bool sync);
// An H record of an imported show, while the visualiser inserts heads on its own: a head item on
// an imported head's new channel, with a new id; other items fail the record. 1 when imported or
// passed over.
int import_layout_item_record(RecordReader& r);
int write_layout_item_record(RecordWriter& w, const LayoutItem& item);
int write_all_layout_items(RecordWriter& w);

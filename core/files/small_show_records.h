#pragma once
// Stored views (Z), automations (D), user curves (U), users (u), RDM devices (r), key macros (K)
// and show texts (A).
//
// Key macros, user curves and views load into and save from the show model's key_macro_table,
// user_curve_table and window_layout_table; the RDM devices into and from the console's
// rdm_device_table. Automations and texts are held here, whole, until their owning subsystems take
// the tables over.
#include <cstdint>

#include "core/show/show_records.h"

struct RecordReader;
struct RecordWriter;

constexpr uint32_t max_stored_views = 48;
constexpr uint32_t max_automations = 199;   // ids 0-198
constexpr uint32_t max_show_texts = 1000;

// Views load into and save from the show model's window_layout_table (layouts 1-48).

extern Automation* automation_list;
// The lowest automation id from 0 to 198 that no automation holds; -1 when all are taken.
int first_free_automation_id();

struct ShowText {
    char* text;
    uint32_t change_counter;
};
extern ShowText show_text_table[max_show_texts + 1];
// Texts 1 to 1000 (the pixel-map heads' media texts, page × 256 + image): a copy of text takes
// the slot's place and the old one is freed. 0 for a slot outside 1-1000 or when no copy could be
// made; the slot then keeps its text.
int replace_show_text(uint32_t number, const char* text);
// The slot's text, or null.
const char* show_text(uint32_t number);

int read_view_record(RecordReader& r, bool replace);
int write_view_record(RecordWriter& w, uint32_t number);
Automation* read_automation_record(RecordReader& r, bool strict, bool replace);
// Told the id of each automation a record has just loaded or replaced, so the owner of the
// triggers' run-time state starts it afresh (null: nobody is told).
void set_automation_loaded_sink(void (*sink)(uint16_t id));
// Unlinks and frees the automation; 0 when it is not in the list.
int remove_automation_record(Automation* a);
int remove_automation_record(uint16_t id);
int write_automation_record(RecordWriter& w, const Automation* a);
int write_all_automation(RecordWriter& w);
int read_curve_record(RecordReader& r);
int write_curve_record(RecordWriter& w, uint32_t number);
int write_all_curves(RecordWriter& w);
int read_users_record(RecordReader& r);
int write_users_record(RecordWriter& w);
// restore (show load): the console's RDM device table becomes the record's devices with their
// personality, address and footprint; apply: each stored device the console knows now is sent its
// stored personality and address.
int read_rdm_devices_record(RecordReader& r, bool restore, bool apply);
// Every device of the console's RDM device table; 0 and nothing written when it is empty.
int write_rdm_devices_record(RecordWriter& w);
// The RDM devices a show file stored that the console knows now get their stored personality and
// address again; the device table stays as it is. "Can't open show file" and 0 when it cannot be
// read.
int load_rdm_settings_from_show(const char* path);
int read_key_macro_record(RecordReader& r, bool replace);
// The fields after the number, as key macro number (replacing one there once read whole).
int read_key_macro_fields(RecordReader& r, uint32_t number);
int write_key_macro_record(RecordWriter& w, uint32_t number);
int read_text_record(RecordReader& r);
int write_text_record(RecordWriter& w, uint32_t number);
int write_all_text_records(RecordWriter& w);

void clear_small_show_records();

#pragma once
// Show items kept in step between the consoles of a net session. An editor's change hook bumps
// the item's change counter and sends the item, as the text record the show file holds for it,
// inside a type-29 message: a slave to its master (flags 1), a master to its slaves (flags 2; 18
// when it passes a slave's change on, not back to that slave; 6 when it refuses a slave's change
// and sends its own version). Removals travel as 40-byte type-32 item commands. The receiver
// decides with the counters whether a slave's change is taken. GUI thread only.
#include <cstddef>
#include <cstdint>

constexpr uint16_t sync_to_master = 1, sync_to_slaves = 2, sync_refused = 4, sync_not_to_origin = 0x10;
constexpr uint32_t item_record_version = 85;

// One row per item kind: the word of its log lines, its record letter, the kind number of its
// removal command and the ids a receiver takes. `built` is false for a kind whose records this
// console cannot yet carry; such messages are skipped.
struct ItemKind {
    const char* word;
    char letter;
    uint16_t removal_kind;
    uint32_t first_id, last_id;
    bool built;
};
constexpr int item_kind_count = 17;
extern const ItemKind item_kinds[item_kind_count];
const ItemKind* item_kind_for_letter(char letter);

// The change hook of an item of kind (an index of item_kinds): counts the change on a console
// that is not a slave and sends the item on; 1, or 0 for a missing item or a kind not carried.
int item_changed(int kind, uint32_t id);
// The removal sender: announces the item's removal before it goes; 1, or 0 for a kind not carried.
int send_item_removal(int kind, uint32_t id);
// Sends the item with the flags; `origin` is the link a passed-on change came from (-1 none). 1
// when sent on at least one link.
int send_item_sync(int kind, uint32_t id, uint16_t flags, int origin = -1);
// Each kind's sender: its item with the flags, to the master or the slaves (as send_item_sync).
int send_cue_sync(uint32_t id, uint16_t flags);
int send_cue_stack_sync(uint32_t id, uint16_t flags);
int send_palette_sync(uint32_t id, uint16_t flags);
int send_group_sync(uint32_t id, uint16_t flags);
int send_page_sync(uint32_t id, uint16_t flags);
int send_text_sync(uint32_t id, uint16_t flags);
int send_fx_sync(uint32_t id, uint16_t flags);
int send_wave_sync(uint32_t id, uint16_t flags);
int send_personality_sync(uint32_t id, uint16_t flags);
int send_automation_sync(uint32_t id, uint16_t flags);
int send_curve_sync(uint32_t id, uint16_t flags);
int send_grid_sync(uint32_t id, uint16_t flags);
int send_exec_grid_sync(uint32_t id, uint16_t flags);
int send_key_macro_sync(uint32_t id, uint16_t flags);
int send_view_sync(uint32_t id, uint16_t flags);
int send_layout_item_sync(uint32_t id, uint16_t flags);
int send_lamp_sync(uint32_t id, uint16_t flags);
// The acknowledged counter (-1: not seen in step since its last change).
int32_t item_change_ack(int kind, uint32_t id);
// The item's change counter; false when this console holds no such item.
bool item_change_count(int kind, uint32_t id, int32_t& ct);
// The kind (an index of item_kinds) whose removals carry the kind number; -1 for none carried.
int item_kind_for_removal(uint16_t removal_kind);

// The hooks of each kind carried.
int cue_changed(uint32_t cue);
int send_cue_removal(uint32_t cue);
int sync_cue_stack_changed(uint32_t stack);
int send_cue_stack_removal(uint32_t stack);
int sync_group_changed(uint32_t group);
int send_group_removal(uint32_t group);
int text_changed(uint32_t text);
int sync_grid_changed(uint32_t grid);
int send_grid_removal(uint32_t grid);
int sync_palette_changed(uint32_t palette);   // type << 12 | number
int send_remove_palette(uint32_t palette);
int sync_page_changed(uint32_t page);
int sync_key_macro_changed(uint32_t macro);
int send_key_macro_removal(uint32_t macro);
int curve_changed(uint32_t curve);   // user curve 1-20
int send_remove_curve(uint32_t curve);
int view_changed(uint32_t view);
int send_remove_view(uint32_t view);
int fx_changed(uint32_t fx);
int send_remove_fx(uint32_t fx);
int sync_wave_changed(uint32_t wave);
int send_wave_removal(uint32_t wave);
// A page emptied (value: the caller's second number, 0 for the whole page), to the master or the slaves.
int send_page_removal(uint32_t page, uint16_t value);
// A patched channel about to be unpatched, to the linked visualisers only; 0 for an unpatched channel.
int send_channel_removal(uint32_t channel);
int automation_changed(uint32_t automation);
int send_remove_automation(uint32_t automation);
int sync_exec_grid_changed(uint32_t grid);
int send_remove_exec_grid(uint32_t grid);
// A head type changed here (its editor's hook): counted and sent like every item, and to a
// linked visualiser also outside a session. 0 for no such head type.
int personality_changed(uint32_t personality);
// A patched channel's patch data changed: a master (or a console with a visualiser linked) sends
// its lamp record; a slave never does. 0 for an unpatched channel.
int lamp_state_changed(uint32_t channel);
// A head type's removal, to the master or the slaves, and once more to any visualiser link.
int send_personality_removal(uint32_t personality);
// Layout items are removed through send_removal_command (their callers hold the counter: the
// show layer's send_remove_layout_item).
int sync_layout_item_changed(uint32_t item);
// The removal of an item whose kind the caller names (automations, layout items, personalities),
// with the item's change counter, to the master or the slaves.
int send_removal_command(uint16_t removal_kind, uint32_t id, int32_t ct);
int send_item_command(uint16_t flags, uint16_t kind, uint32_t id, uint16_t value, int32_t ct);

// A patch change tried on a slave: it is out of step and fetches its master's show again.
void slave_patch_changed();

// The dispatcher's handlers of type 29 and 32 (length is the message's framed length). A type 29
// from a console that is neither this console's master nor a slave of it is dropped (0).
int receive_item_sync(int link, const uint8_t* message, uint32_t length);
void receive_item_command(int link, const uint8_t* message, uint32_t length);
// Carries out an accepted item command (40 bytes): removes the item it names when it exists and,
// from a slave, when its counter is the one this console holds. Always 1.
int apply_item_command(int link, const uint8_t* message);
// Applies the records of one item-sync text; 1 when every record loaded.
int apply_item_sync(uint32_t version, int32_t ct, const char* text, size_t length, uint16_t flags, uint32_t id,
                    uint16_t format, int link);

// 1 when an edit may go ahead on this console (a slave must be in step with its master).
int check_sync_allowed();
// True unless this console is a slave with a master to follow: its patch is then the master's.
bool not_following_master();
// The acknowledged counter of a cue (-1: not seen in step since its last change).
int32_t cue_change_ack(uint32_t cue);

void reset_item_sync();
// Every item in step again (acknowledged 0): the tables of a new show are about to load.
void forget_item_acks();

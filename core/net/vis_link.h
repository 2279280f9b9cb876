#pragma once
// What keeps a visualiser on a console link in step with the console: the view and source
// (type 35), the selection (type 40), and the visualiser source flags while a visualiser is linked.
#include <cstdint>

void send_vis_view_to_links();
void handle_vis_view(const uint8_t* message, uint32_t length);
// Type 40 with the selected heads, to every visualiser link.
void send_selection_to_vis();
// The base-task stage "check select": the selection goes to the visualisers when it changed.
void check_selection_for_vis();
// A visualiser link opened, or the last one went: the source flags follow and the engine hears.
void visualiser_link_opened();
void last_visualiser_link_dropped();

// Type 36 to the visualiser links: each universe's output address and protocol (1 Art-Net,
// 2 Pathport, 3 ShowNet, 4 sACN, 0 off), so a visualiser listens where the console sends.
void send_universe_setup_to_links();
// Type 36 from the followed console: this console's universes become inputs of the same protocol
// and address; 1 when any universe changed (the engine then takes the new table).
int handle_universe_setup(const uint8_t* message, uint32_t length);
// Type 39 to every link (the stand-alone visualiser's head picks): the channel and the action
// (1 exclusion, 2 select, 3 add, 4 deselect, 5 deselect all, 6 select only); 1 when sent on one.
int send_channel_action(uint32_t channel, uint32_t action);
// Type 42 to every link (the stand-alone visualiser's drags): move the layout item by the three
// offsets, or turn it by the three angles; children carries the items hanging on it, third_option
// (moves only) is the move's third option. 1 when sent on one.
int send_layout_item_move(uint32_t item_id, const float (&values)[3], bool turn, bool children, bool third_option);
// Type 37 to the visualiser links: draw the snapshot of the icon (with the requesting operation's
// argument); 1 when sent on one. The request is logged either way.
int request_vis_snapshot(uint32_t icon_id, uint16_t argument);
// Type 37 in the visualiser, from the console it follows: the snapshot is drawn.
void handle_snapshot_request(const uint8_t* message, uint32_t length);
// Type 38 to every link: the visualiser drew the snapshot the icon asked for.
int send_snapshot_done(uint32_t icon_id);
// Type 38: the visualiser drew a palette's snapshot; the icon is read again.
void handle_snapshot_done(const uint8_t* message, uint32_t length);
struct PaletteEntry;
// Type 41 to every link (the stand-alone visualiser's focus): the (channel, byte) entries of a
// selection object, as many as fit a message; 1 when sent on one. None: nothing is sent.
int send_selection_object(const PaletteEntry* entries, uint32_t count);
// Type 41: the channels and bytes of a visualiser's selection object applied to the selection.
void handle_selection_object(const uint8_t* message, uint32_t length);
// A selection object: an unnamed position palette over the entries (channel, byte), which stay
// the caller's. apply_palette_object applies its position channels to the selected heads with hard
// values; the visualiser inside this program uses it too. A null object, or one without entries,
// does nothing (0).
struct Palette;
Palette selection_object(PaletteEntry* entries, uint32_t count);
int apply_palette_object(Palette* object);
// Type 44 to every link: the focus line (active, position x y z, two rotations and its length).
void send_focus_line_to_links(uint32_t active, const float (&values)[6]);
void handle_focus_line(const uint8_t* message, uint32_t length);

// What the visualiser layer does with what arrived: read an icon again, set the focus line.
struct VisLinkHooks {
    void (*reload_icon)(uint32_t icon_id) = nullptr;
    // The stand-alone visualiser only: draw a requested snapshot (the console leaves it empty).
    void (*draw_snapshot)(uint32_t icon_id, uint32_t argument) = nullptr;
    void (*set_focus_line)(uint32_t active, const float (&values)[6]) = nullptr;
    // After a universe setup changed the universes: the protocol sockets open again for them.
    void (*reopen_universe_sockets)() = nullptr;
};
VisLinkHooks& vis_link_hooks();

void reset_vis_link();

#pragma once
// The link to the Capture visualiser: one TCP connection (port 4811) that carries CITP with the
// visualiser's CAEX extension. The console sends the levels of the universes marked for Capture,
// their names, its selection and patch, and asks for the visualiser's patch, frame names, fixture
// list and live-view images; in patch mode 4 it applies the selection, patch, frame names and
// fixture list the visualiser sends. The link is found through CITP discovery, Capture's
// broadcasts on UDP 4810 (from a trusted sender only) or, when a marked universe says Capture runs
// on this computer, 127.0.0.1. What the link carries is obeyed only while its peer is trusted, or
// while it is the console's own connection to the Capture the operator says runs on this computer.
//
// The levels go out from the engine thread (capture_send_dmx); everything else runs on the GUI
// thread in the base task's "vis" stage. Both threads send through one locked path, so a message
// is always written whole.
#include <cstddef>
#include <cstdint>

namespace engine {
struct DmxFrame;
}

constexpr uint16_t capture_tcp_port = 4811, capture_broadcast_port = 4810;

bool capture_link_active();
bool capture_local_candidate();
bool capture_universe_marked(uint32_t universe);
bool capture_connected();
int capture_connect(uint32_t address, uint16_t port);
int capture_listen_and_connect();
// Fills the 24-byte header of message (size bytes in all) and sends it whole; 1 on success.
int capture_send(uint8_t* message, size_t size, uint32_t layer, uint32_t code);
void capture_close();
// The universes' link marks changed (or the operator restarts the link): an open link closes and
// the next pass connects again at once, to the peer the marks now name, or stays closed when no
// universe is marked any more.
void request_capture_link_reopen();

// The universe's name (SDMX UNam), sent before its first levels on a connection; engine thread.
// 1 when sent.
int capture_send_universe_name(uint32_t universe);
void send_capture_deselect(int32_t head_number);
void capture_select_head(uint32_t head_number);
void capture_send_selection();
void capture_send_unpatch(uint32_t channel);
void send_capture_patch(uint32_t channel);
void capture_request_frames();
void capture_enter_show();
void capture_request_fixture_list();
void capture_request_patch();
// Asks Capture's live view for the picture of icon_id; 1 when the request was sent.
int capture_request_snapshot(uint32_t icon_id);
void capture_request_live_image(const uint8_t* status, size_t length);
void capture_set_frame_name(uint32_t head_number, const char* name);
// The show's selection hook: a head number just selected or deselected, -1 when all were.
void capture_select_hook(int32_t head_number);

// Engine thread, at the capture sender position.
void capture_send_dmx(const engine::DmxFrame& frame);
// The base-task stage "vis": connects while the link is active, then receives.
int capture_link_tick();
// Handles one whole received message as the receiver does (tests and the fuzzer).
void capture_handle_message(const uint8_t* message, size_t length);
// Feeds received bytes into the framing (tests and the fuzzer); false when the link was closed.
bool capture_take_bytes(const uint8_t* data, size_t length);

// The selection sent by the "check select" stage when it changed.
void capture_check_selection();
// Installs the engine-thread sender at the capture position.
void install_capture_sender();
void reset_capture_link();

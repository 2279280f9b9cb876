#pragma once
// The NETWORK window (35, "NET MANAGER"): the Keldnet devices and their ports, the Art-Net node
// list, the RDM devices and one device's parameters, read straight from the output layer's tables
// on the GUI thread. Edits and buttons change them only through the output layer's operations.
#include <cstddef>
#include <cstdint>

#include "core/output/rdm_devices.h"

class QPainter;

struct KeldnetDevice;
struct KeldnetPort;
struct WindowCell;
struct SelectChoice;

inline constexpr int network_window_id = 35;

enum NetworkView : uint32_t {
    network_view_devices = 0,
    network_view_ports = 1,
    network_view_artnet = 2,
    network_view_rdm = 3,
    network_view_sacn = 4,
    network_view_pids = 5,
};

struct NetworkWindowState {
    uint32_t view = 0;
    KeldnetDevice* found_device = nullptr;
    KeldnetPort* found_port = nullptr;
    int32_t found_row = 0;
    int32_t port_index = 0;
    // The RDM device of the row last looked up, by UID: the table grows under the engine thread.
    bool rdm_chosen = false;
    RdmUid rdm_uid{};
    int32_t filter_on = 0;
    int32_t filter_universe = 0;
    uint32_t pending_answer = 0;
    uint16_t encoder_edit = 0;
    int32_t insert_model = 0x334A;
};
NetworkWindowState& network_window_state();
void reset_network_window_state();
// A copy of the chosen RDM device as the table holds it now; false when none is chosen or it went.
bool network_rdm_device(RdmDevice* out);

// Model words and the text tables the cells and the choice lists share.
const char* keldnet_model_name(uint16_t model);
extern const SelectChoice network_profile_choices[8];
extern const SelectChoice network_sync_choices[4];
extern const SelectChoice network_led_choices[4];

int network_window_init(int id);
int network_paint_hook(int id, QPainter* painter);
int network_record_item(int id, uint32_t item);
int network_move_item(int id, uint32_t to, uint32_t from);
int network_copy_item(int id, uint32_t to, uint32_t from);
int network_set_view(int id, uint32_t view, int quiet);
void network_find_row(int32_t row);
int network_draw_title(int id);
int network_cell_text(int id, uint32_t item, WindowCell* cell);

int network_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* current,
                        int* flags, char* text);
int network_set_item(int id, uint32_t item);
int network_remove_item(int id, uint32_t item);
int network_encoder_turned(int id, int encoder);

int network_window_proc(int id, int message, uint16_t code, int parameter);
int network_soft_buttons(int id);
void network_encoder_legend(int id, int encoder);
int network_button_action(int id, int button);
int network_enter(int id, uint32_t key);
int list_firmware_versions();

// Operator text checked before it goes on the wire: a name of printable ASCII of at most
// capacity - 1 characters (empty allowed). Addresses go through parse_ipv4_strict.
bool network_name_acceptable(const char* text, size_t capacity);

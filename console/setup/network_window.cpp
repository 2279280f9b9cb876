#include "console/setup/network_window.h"

#include "core/output/artnet.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_devices.h"
#include "core/output/rdm_queue.h"
// After the core headers: Qt keywords clash with record field names.
#include "console/windows/boxs.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

NetworkWindowState state;

const char view_names[window_max_views][16] = {"Devices", "Ports", "Art-Net", "RDM", "SACN", "RDM PIDs"};
constexpr uint32_t view_columns[6] = {15, 14, 14, 15, 14, 12};
constexpr uint32_t rdm_columns = 15;

const char* const device_headings[] = {"ID",          "Name",     "Status",   "Type",        "Config",
                                       "Uni",         "IP Address", "Subnet Mask", "Mode Sw", "Uni Sw",
                                       "MAC Address", "Firmware", "Up Time",  "Sync",        "LED"};
const char* const port_headings[] = {"ID",  "Dev Name", "Port",   "Port Name", "Cons Uni", "Config", "Protocol",
                                     "Uni", "Length",   "Rate",   "Frame",     "MAB",      "Break",  "Status"};
const char* const node_headings[] = {"IP", "Name", "Start uni", "Num ports", "Cons Uni", "ESTA code", "Long name"};
const char* const rdm_headings[] = {"Uni",          "Type",  "RDM Uni",        "Addr",  "Chans",
                                    "Per",          "Tot",   "Manufacturer",   "Model", "Mode",
                                    "UID",          "Model ID (hex)", "Curve", "Freq",  "Factory"};
const char* const pid_headings[] = {"PID (hex)", "Description", "Value", "Size", "Data Type", "Class",
                                    "Min",       "Max",         "Default", "Type", "Unit",    "Prefix"};

bool in_use(const KeldnetDevice& d) { return (d.flags & keldnet_in_use) != 0; }

void set_widths(ConsoleWindow& w, std::initializer_list<std::pair<int, int>> widths) {
    for (const auto& [column, width] : widths) w.column_widths[column] = w.column_min_widths[column] = uint16_t(width);
}

void set_headings(ConsoleWindow& w, const char* const* headings, size_t n) {
    for (int c = 0; c < window_titled_columns; ++c) w.column_titles[c][0] = 0;
    const size_t limit = std::min<size_t>({n, size_t(w.columns), size_t(window_titled_columns)});
    for (size_t c = 0; c < limit; ++c) std::snprintf(w.column_titles[c], sizeof w.column_titles[c], "%s", headings[c]);
}

// The rows the RDM view lists, through the universe filter.
uint32_t rdm_rows() {
    if (!state.filter_on) return uint32_t(rdm_device_table.size());
    uint32_t n = 0;
    for (const RdmDevice& d : rdm_device_table) n += int32_t(d.universe) == state.filter_universe;
    return n;
}

}  // namespace

const SelectChoice network_profile_choices[8] = {
    {0, "Custom"}, {1, "ACN Out"}, {2, "Art-Net Out"}, {3, "ACN In"}, {4, "Art-Net In"},
    {5, "Art-Net Out Same Uni"}, {6, "ACN Out Same Uni"}, {7, "Match Console Outputs"}};
const SelectChoice network_sync_choices[4] = {{0, "None"}, {1, "Within Unit"}, {2, "Multi Unit"}, {3, "Reserved"}};
const SelectChoice network_led_choices[4] = {{0, "Normal"}, {1, "Off"}, {2, "Locate"}, {3, "Reserved"}};

const char* keldnet_model_name(uint16_t model) {
    switch (model) {
    case keldnet_product_eight_port: return "W69";
    case keldnet_product_five_port: return "V63";
    case keldnet_product_four_port: return "W65";
    case keldnet_product_three_port: return "Stelmar Box";
    case keldnet_product_two_output: return "Q75";
    case keldnet_product_output_and_input: return "PoE";
    default: return "Unknown";
    }
}

NetworkWindowState& network_window_state() { return state; }
void reset_network_window_state() { state = NetworkWindowState{}; }

bool network_rdm_device(RdmDevice* out) {
    if (!state.rdm_chosen) return false;
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    const RdmDevice* d = rdm_find_device(state.rdm_uid);
    if (!d) return false;
    *out = *d;
    return true;
}

// The window paints only its cells; record, move and copy have nothing to act on.
int network_paint_hook(int, QPainter*) { return 0; }
int network_record_item(int, uint32_t) { return 0; }
int network_move_item(int, uint32_t, uint32_t) { return 0; }
int network_copy_item(int, uint32_t, uint32_t) { return 0; }

int network_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "NETWORK");
    w->kind = 1;
    w->row_height_nominal = w->row_height = 20;
    network_set_view(id, state.view, 1);
    ConsoleWindowCallbacks& c = w->callbacks;
    c = ConsoleWindowCallbacks{};
    w->paintTitle = &network_paint_hook;
    c.refreshItems = [](int id2) { network_draw_title(id2); };
    c.itemText = [](int id2, uint32_t item, WindowCell* cell) { network_cell_text(id2, item, cell); };
    c.windowProc = &network_window_proc;
    c.recordItem = &network_record_item;
    c.moveItem = &network_move_item;
    c.copyItem = &network_copy_item;
    c.setItem = &network_set_item;
    c.removeItem = &network_remove_item;
    c.editPrompt = &network_edit_prompt;
    c.setView = [](int id2, uint16_t view, int) { network_set_view(id2, view, 0); };
    w->view_names = view_names;
    w->view_count = 5;
    state.pending_answer = 0;
    state.insert_model = keldnet_product_five_port;
    return 1;
}

int network_set_view(int id, uint32_t view, int quiet) {
    ConsoleWindow* wp = console_window(id);
    if (!wp || view > network_view_pids) return 0;
    ConsoleWindow& w = *wp;
    switch_window_view(id, state.view, view);
    state.view = view;
    state.found_device = nullptr;
    state.found_port = nullptr;
    if (view != network_view_rdm && view != network_view_pids) state.rdm_chosen = false;
    state.found_row = state.port_index = state.filter_universe = state.filter_on = 0;
    w.flags |= 0x820;
    w.tab_count = 0;
    w.title_height = 20;
    w.columns = view_columns[view];
    for (int c = 0; c < window_max_columns; ++c) w.column_widths[c] = w.column_min_widths[c] = 70;
    switch (view) {
    case network_view_devices:
        set_widths(w, {{0, 40}, {1, 120}, {3, 100}, {4, 120}, {6, 100}, {7, 100}, {8, 50}, {9, 50}, {10, 120}});
        break;
    case network_view_ports:
        set_widths(w, {{0, 40}, {1, 120}, {2, 40}, {3, 120}, {5, 50}, {7, 90}, {8, 35}, {9, 35}, {10, 35}, {11, 35},
                       {12, 35}});
        break;
    case network_view_artnet: set_widths(w, {{0, 70}, {1, 120}, {6, 140}}); break;
    case network_view_rdm:
        w.title_height = 45;
        set_widths(w, {{0, 35}, {2, 60}, {3, 35}, {4, 35}, {5, 35}, {6, 35}, {7, 120}, {8, 120}, {9, 120}, {10, 100}});
        break;
    case network_view_pids: {
        set_widths(w, {{0, 70}, {1, 120}, {2, 120}});
        RdmDevice d;
        if (network_rdm_device(&d)) rdm_request_parameters(&d);
        break;
    }
    default: break;
    }
    if (!quiet) {
        network_soft_buttons(id);
        mark_window_dirty(id);
    }
    send_artnet_poll();
    return 1;
}

void network_find_row(int32_t row) {
    switch (state.view) {
    case network_view_devices: {
        if (state.found_device && state.found_row == row) return;
        state.found_device = nullptr;
        state.found_port = nullptr;
        int32_t n = 0;
        for (KeldnetDevice& d : keldnet_device_table) {
            if (!in_use(d)) continue;
            if (n++ != row) continue;
            state.found_device = &d;
            state.found_port = d.port_count ? &d.ports[0] : nullptr;
            state.found_row = row;
            return;
        }
        return;
    }
    case network_view_ports: {
        if (state.found_device && state.found_port && state.found_row == row) return;
        state.found_device = nullptr;
        state.found_port = nullptr;
        int32_t before = 0;
        for (KeldnetDevice& d : keldnet_device_table) {
            if (!in_use(d)) continue;
            const int32_t ports = std::min<int32_t>(d.port_count, keldnet_max_ports);
            if (row >= before && row < before + ports) {
                state.found_device = &d;
                state.port_index = row - before;
                state.found_port = &d.ports[state.port_index];
                state.found_row = row;
                return;
            }
            before += ports;
        }
        return;
    }
    case network_view_rdm: {
        state.rdm_chosen = false;
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        if (row < 0) return;
        int32_t n = 0;
        for (const RdmDevice& d : rdm_device_table)
            if ((!state.filter_on || int32_t(d.universe) == state.filter_universe) && n++ == row) {
                state.rdm_chosen = true;
                state.rdm_uid = d.uid();
                return;
            }
        return;
    }
    default: return;
    }
}

int network_draw_title(int id) {
    ConsoleWindow* wp = console_window(id);
    if (!wp) return 0;
    ConsoleWindow& w = *wp;
    state.found_device = nullptr;
    state.found_port = nullptr;
    state.found_row = state.port_index = 0;
    w.flags &= ~window_flag_message_band;
    w.columns = view_columns[state.view];
    uint32_t rows = 0;
    switch (state.view) {
    case network_view_devices:
        for (const KeldnetDevice& d : keldnet_device_table) rows += in_use(d);
        break;
    case network_view_ports:
        for (const KeldnetDevice& d : keldnet_device_table)
            if (in_use(d)) rows += std::min<uint32_t>(d.port_count, keldnet_max_ports);
        break;
    case network_view_artnet: rows = artnet_node_capacity; break;
    case network_view_pids: rows = rdm_parameter_capacity; break;
    default: break;
    }
    if (state.view == network_view_rdm) {
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        w.flags |= window_flag_message_band;
        w.message[0] = 0;
        rows = rdm_rows();
        w.rows = rows;
        w.item_count = rows * rdm_columns;
        if (w.cursor / rdm_columns < rows) {
            network_find_row(int32_t(w.cursor / rdm_columns));
            RdmDevice d;
            if (network_rdm_device(&d)) rdm_device_status_text(w.message, sizeof w.message, d);
        }
        if (w.cursor >= w.item_count || w.first_item >= w.item_count) w.cursor = w.first_item = 0;
    } else if (state.view == network_view_sacn) {
        w.rows = w.item_count = w.cursor = w.first_item = 0;
    } else {
        w.rows = rows;
        w.item_count = w.columns * rows;
        if (w.cursor >= w.item_count || w.first_item >= w.item_count) w.cursor = w.first_item = 0;
    }
    for (int e : {400, 401, 402, 403, 404, 405, 406, 407}) network_encoder_legend(id, e);
    switch (state.view) {
    case network_view_devices: set_headings(w, device_headings, std::size(device_headings)); break;
    case network_view_ports: set_headings(w, port_headings, std::size(port_headings)); break;
    case network_view_artnet:
    case network_view_sacn: set_headings(w, node_headings, std::size(node_headings)); break;
    case network_view_rdm: set_headings(w, rdm_headings, std::size(rdm_headings)); break;
    default: set_headings(w, pid_headings, std::size(pid_headings)); break;
    }
    char title[200] = "NET MANAGER";
    if (state.view == network_view_rdm) {
        std::snprintf(title, sizeof title, "NET MANAGER (%i devs)", int(rows));
    } else if (RdmDevice d; state.view == network_view_pids && network_rdm_device(&d)) {
        std::snprintf(title, sizeof title, "NET MANAGER (%.40s %.40s)", d.manufacturer_label, d.model_description);
    }
    set_window_title(id, title);
    return 1;
}

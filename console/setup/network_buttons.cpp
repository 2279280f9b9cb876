// NET MANAGER's window procedure, soft buttons, encoders and the answers it waits for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/keldnet_firmware.h"
#include "core/output/artnet_rdm.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_patching.h"
#include "core/output/rdm_queue.h"
#include "core/output/rdm_report.h"
#include "core/output/rdmnet.h"
#include "core/files/small_show_records.h"
#include "core/services/data_paths.h"
#include "core/input/shell_state.h"
// After the core headers: Qt keywords clash with record field names.
#include "console/setup/network_window.h"
#include "console/setup/outputs_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The numbers are the answers that network_enter accepts for pending answer 5, and they are also
// the patch modes handed to rdm_set_patch_mode.
const SelectChoice readdress_choices[2] = {{1, "Readdress physical fixtures"}, {2, "Repatch show to fixtures"}};

NetworkWindowState& st() { return network_window_state(); }

// The cursor counts cells across the rows: cell 17 in a window of 5 columns is in row 3. Without a
// window or columns the answer is row 0, which also avoids a division by zero.
uint32_t cursor_row(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && w->columns ? w->cursor / w->columns : 0;
}

// Shown after a change to the devices or ports view, so that an empty list is explained when the
// option is off.
void wings_warning() {
    if (!setup_value(opt_wings_and_interfaces)) show_message("Wings are disabled. Information will not appear here", true);
}

// A lit button is its normal value with the lowest bit set, so 2 becomes 3.
void view_button(int id, int button, const char* name, uint32_t lit_view, int shown) {
    set_soft_button(button, "VIEW", name, "", id, button, st().view == lit_view ? (shown | 1) : shown);
}

// All twenty buttons are blanked first, so nothing of the previous view stays behind. The view's
// own faces follow, and their numbers have to agree with the cases in keldnet_button, rdm_button
// and network_button_action.
void set_buttons(int id) {
    const uint32_t v = st().view;
    for (int b = 200; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
    // Devices and ports are both Keldnet views. Passing the current view as the one to light makes
    // this button lit in either of them.
    view_button(id, 200, "KELDNET", v <= network_view_ports ? v : network_view_devices, 2);
    if (v <= network_view_ports) set_soft_button(200, "VIEW", "KELDNET", "", id, 200, 3);
    view_button(id, 201, "ART-NET", network_view_artnet, 2);
    view_button(id, 202, "SACN", network_view_sacn, 2);
    view_button(id, 203, "RDM", network_view_rdm, 2);
    switch (v) {
    case network_view_devices:
    case network_view_ports:
        set_soft_button(204, "VIEW", "DEVICES", "", id, 204, v == network_view_devices ? 0x203 : 0x202);
        set_soft_button(205, "VIEW", "PORTS", "", id, 205, v == network_view_devices ? 0x102 : 0x103);
        set_soft_button(206, "CONFIG", "DEVICE", "", id, 206, 2);
        set_soft_button(209, "INSERT", "V63 MK1", "", id, 209, 2);
        set_soft_button(211, "UPGRADE", "DEVICE", "", id, 211, 2);
        break;
    case network_view_artnet:
        set_soft_button(206, "REFRESH", "NODES", "", id, 206, 2);
        set_soft_button(207, "FORCE", "DISCOVERY", "", id, 207, 2);
        // A shifted face shares its button number with the plain one. The two actions are told
        // apart later by the shift flag that network_button_action reads.
        set_soft_button_shifted(207, "GET", "RDM TOD", "", id, 207, 2);
        set_soft_button(209, "VIEW", "STATS", "", id, 209, 2);
        break;
    case network_view_rdm: {
        set_soft_button(204, "VIEW", "PIDS", "", id, 204, 0x102);
        set_soft_button(205, "DISCOVER", "ALL", "", id, 205, 2);
        set_soft_button_shifted(205, "GET TOD", "ALL", "", id, 205, 2);
        set_soft_button(206, "GET", "INFO", "", id, 206, 2);
        set_soft_button_shifted(206, "CLEAR", "RDM", "", id, 206, 2);
        set_soft_button(207, "AUTO", "ADDRESS", "", id, 207, 2);
        set_soft_button_shifted(207, "RESTORE", "ADDRESS", "", id, 207, 2);
        set_soft_button(208, "CREATE", "HEAD", "", id, 208, 2);
        set_soft_button(209, "PATCH", "RDM HEAD", "", id, 209, 2);
        set_soft_button_shifted(209, "PATCH", "ALL RDM", "", id, 209, 2);
        // The face follows rdm_patch_mode, the same value rdm_button tests to decide between
        // ending the mode and asking for one. After a change of mode the buttons therefore have to
        // be set again.
        if (rdm_patch_mode) set_soft_button(211, "END", rdm_patch_mode == 1 ? "READDRESS" : "REPATCH", "", id, 211, 3);
        else set_soft_button(211, "MANUAL", "REPATCH", "", id, 211, 2);
        break;
    }
    case network_view_sacn:
        set_soft_button(207, "GET", "ENDPOINTS", "", id, 207, 2);
        set_soft_button(209, "VIEW", "STATS", "", id, 209, 2);
        break;
    case network_view_pids:
        set_soft_button(204, "VIEW", "PIDS", "", id, 204, 0x103);
        set_soft_button(206, "REFRESH", "PIDS", "", id, 206, 2);
        set_soft_button(208, "GET", "SLOTS", "", id, 208, 2);
        set_soft_button(209, "LOG", "RDM", "", id, 209, 2);
        break;
    default: break;
    }
    set_soft_button(210, "CLOSE", "WINDOW", "", id, 210, 2);
}

// Devices and ports rows look their device up; views 0 and 1 only.
KeldnetDevice* cursor_device(int id) {
    network_find_row(int32_t(cursor_row(id)));
    return st().found_device;
}

// The row has to be looked up before the device is asked for, otherwise the answer would be for an
// earlier row. The caller gets the device in its own variable, and d may be used only when the
// result is true.
bool cursor_rdm_device(int id, RdmDevice* d) {
    network_find_row(int32_t(cursor_row(id)));
    return network_rdm_device(d);
}

// Sends the Art-Net request for the node in the cursor's row: shift only asks for its table of
// devices, without shift the node is told to discover again. A row above 99 gives 0, and a row
// without a node gives 1 and sends nothing.
int node_button(int id, bool shift) {
    const uint32_t row = cursor_row(id);
    if (row > 99) return 0;
    const ArtnetNode n = artnet_node_copy(int(row));
    if (!artnet_node_in_use(n)) return 1;
    const uint8_t* r = n.reply;
    // The node's first output address, put together from net, subnet and switch: 1, 2 and 3 give
    // 256 + 32 + 3 = 291.
    const uint16_t start = uint16_t(r[poll_reply::net_switch] * 256 + r[poll_reply::sub_switch] * 16 + r[poll_reply::sw_out]);
    // The port count is a two-byte field with the high byte first, so the byte after its start is
    // the low one.
    const int ports = r[poll_reply::num_ports + 1];
    if (shift) {
        send_artnet_tod_request(artnet_node_address(n), start, ports);
        post_command_line_message("Requested RDM ToD from node", false);
    } else {
        send_artnet_tod_flush(artnet_node_address(n), start, ports);
        post_command_line_message("Requested node to perform RDM discovery", false);
    }
    mark_window_dirty(id);
    return 1;
}

// The device's place in the device table (rows of a filtered view are not table indexes), -1 once gone.
int rdm_table_index(const RdmDevice& d) {
    // The table is searched under its lock and compared by uid, because d is the caller's copy and
    // not an entry of the table.
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    for (size_t k = 0; k < rdm_device_table.size(); ++k)
        if (rdm_device_table[k].uid() == d.uid()) return int(k);
    return -1;
}

void patch_cursor_rdm(int id) {
    RdmDevice d;
    if (!cursor_rdm_device(id, &d)) return;
    const int index = rdm_table_index(d);
    if (index >= 0 && rdm_patch_device_head(index)) show_message("Patched head", false);
    else show_message(rdm_error_text, true);
}

// The number of devices is read once under the lock, which is released again before the patching
// starts. The message counts successes, as in "Patched 3 of 5", and is shown as an error unless
// every device was patched.
void patch_all_rdm() {
    int total = 0, done = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
        total = int(rdm_device_table.size());
    }
    for (int k = 0; k < total; ++k) done += rdm_patch_device_head(k) ? 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "Patched %i of %i", done, total);
    show_message(text, done != total);
}

// Handles the buttons and encoder presses of the RDM view. Where an action needs an answer from
// the operator it only sets pending_answer and opens a dialog; network_enter does the work when
// Enter arrives.
int rdm_button(int id, int button, bool shift) {
    RdmDevice d;
    switch (button) {
    case 204:
        // The parameters are those of the cursor's device, not of the row painted last.
        network_find_row(int32_t(cursor_row(id)));
        network_set_view(id, network_view_pids, 0);
        break;
    case 205:
        if (shift) {
            post_command_line_message("Getting ToD for all RDM ports", false);
            rdm_request_tod_all();
        } else {
            post_command_line_message("Forcing discovery on all RDM ports", false);
            rdm_start_discovery();
        }
        mark_window_dirty(id);
        break;
    case 206:
        if (shift) {
            post_command_line_message("Clearing all RDM data", false);
            // The lock is held to the end of this branch, so the table and the choice of a device
            // are cleared together. The choice has to go too, as the device it stands for is no
            // longer in the table.
            std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
            rdm_reset_device_table();
            st().rdm_chosen = false;
        } else {
            post_command_line_message("Refreshing RDM data", false);
            rdm_refresh_all();
        }
        mark_window_dirty(id);
        break;
    case 207:
        if (!shift) {
            // Makes the next Enter count as the reply to this question. Nothing is readdressed
            // until network_enter has seen a Y.
            st().pending_answer = 6;
            open_confirm_dialog(id, "Readdress all RDM fixtures to fit universe?");
        } else {
            // RESTORE ADDRESS: the addresses a show file stored, set on the devices again.
            st().pending_answer = 7;
            show_message("", false);
            // The chooser is a hook that may not be set, in which case no dialog opens. The file
            // name it is asked for comes back as pending answer 7.
            if (auto choose = window_hooks().open_file_chooser) choose(id, show_dir_path(), ".shw", 0x110);
        }
        break;
    case 208:
        if (cursor_rdm_device(id, &d) && rdm_create_head_from_device(d, rdm_queue_state.now))
            post_command_line_message("Trying to create head", true);
        else
            post_command_line_message("Could not create head", true);
        mark_window_dirty(11);
        break;
    case 209:
        if (shift) patch_all_rdm();
        else patch_cursor_rdm(id);
        break;
    case 211:
        if (rdm_patch_mode) {
            rdm_set_patch_mode(0);
            show_message("Ended RDM readdress/repatch", false);
            // Sets the faces again, so that button 211 goes back from END to MANUAL REPATCH.
            network_soft_buttons(id);
        } else {
            open_select_dialog(id, "RDM readdress/repatch?", readdress_choices, 2, 0, nullptr, nullptr);
            st().pending_answer = 5;
        }
        break;
    case 400: {
        // The first press only turns the filter on and keeps its universe; later presses step
        // through the universes, backwards with shift. Universes count from 0 and wrap round: with
        // 4 of them the last is 3, and the step after 3 is 0. A universe count of 0 is treated as
        // 1.
        NetworkWindowState& s = st();
        const int last = std::max(1, int(console_settings.universe_count)) - 1;
        if (!s.filter_on) s.filter_on = 1;
        else if (shift) s.filter_universe = s.filter_universe <= 0 ? last : s.filter_universe - 1;
        else s.filter_universe = s.filter_universe >= last ? 0 : s.filter_universe + 1;
        mark_window_dirty(id);
        break;
    }
    case 401:
        st().filter_on = !st().filter_on;
        mark_window_dirty(id);
        break;
    case 402:
        // The mode is switched first, so the cursor's device is sent the new state: it starts to
        // identify itself when the test goes on and stops when it goes off.
        rdm_set_test_mode(!rdm_test_mode());
        network_encoder_legend(id, 402);
        if (cursor_rdm_device(id, &d)) rdm_identify_device(d, rdm_test_mode());
        break;
    default: break;
    }
    return 1;
}

// Handles the buttons of the devices and ports views. The two view buttons do nothing when their
// view is already showing, and the dialogs opened here are answered in network_enter.
int keldnet_button(int id, int button, bool shift) {
    NetworkWindowState& s = st();
    switch (button) {
    case 204:
        if (s.view == network_view_ports) {
            network_set_view(id, network_view_devices, 0);
            wings_warning();
        }
        break;
    case 205:
        if (s.view == network_view_devices) {
            network_set_view(id, network_view_ports, 0);
            wings_warning();
        }
        break;
    case 206: {
        KeldnetDevice* d = cursor_device(id);
        if (!d) break;
        // Ports can be mapped only on a device in Keldnet mode. Testing it before the dialog
        // spares the operator a question whose answer would be refused; network_enter tests it
        // once more, since the device is looked up again there.
        if (!(d->flags & keldnet_mode)) {
            post_command_line_message("Device not set to Keldnet", true);
            break;
        }
        open_select_dialog(id, "Select DMX profile", network_profile_choices, 8, 0, nullptr, nullptr);
        s.pending_answer = 2;
        break;
    }
    case 208:
        if (shift) {
            KeldnetDevice* d = cursor_device(id);
            // The number is taken from the command line, and only 1 to 4 is sent. Text without a
            // number reads as 0 and is ignored.
            const int n = std::atoi(command_line_text);
            if (d && n >= 1 && n <= 4) send_keldnet_device_value(*d, uint32_t(n));
        }
        break;
    case 209:
        s.insert_model = 0x334A;
        // Calls network_enter itself instead of waiting for the operator: answer 4 opens the
        // profile dialog there and moves on to answer 1, so the next Enter inserts the device.
        s.pending_answer = 4;
        network_enter(id, 0);
        break;
    case 211: {
        KeldnetDevice* d = cursor_device(id);
        if (!d) {
            post_command_line_message("No device fitted", true);
            break;
        }
        // Both refusals come before pending_answer is set, so a later Enter is not mistaken for a
        // firmware version.
        if (list_firmware_versions() == 0) {
            post_command_line_message("No firmware files - download latest Corvane", true);
            break;
        }
        s.pending_answer = 3;
        char prompt[80];
        std::snprintf(prompt, sizeof prompt, "Select new firmware version (current %04X)", unsigned(d->firmware));
        open_select_dialog_current(id, prompt, nullptr);
        break;
    }
    default: break;
    }
    return 1;
}

// Checks in order that a version was given, that it lies in 1 to 65535, that the cursor's row
// still has a device, that the image for its product loads, and that the device is online. The
// first failure reports itself and ends the upgrade before keldnet_firmware_step is reached.
void answer_firmware(int id) {
    if (!command_line_text[0]) return post_command_line_message("No firmware specified", true);
    const long version = std::strtol(command_line_text, nullptr, 10);
    if (version <= 0 || version > 0xFFFF) return show_message("No firmware specified", true);
    KeldnetDevice* d = cursor_device(id);
    if (!d) return post_command_line_message("Device not fitted", true);
    if (!load_keldnet_firmware(d->product, uint16_t(version))) return show_message("Failed to load firmware", true);
    clear_message();
    // Another product's image is refused by the upgrade itself, which says so.
    if (!(d->flags & keldnet_online)) return post_command_line_message("Device not fitted", true);
    keldnet_firmware_step(d);
}

}  // namespace

// Messages other than focus and commands are accepted without effect. Commands are passed on by
// their code, and after a cursor move in the RDM view the data of the new device is requested
// here.
int network_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        network_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // Only the press of Enter counts, not its release. The whole parameter is handed on, flags
        // included, because network_enter may pass it to apply_command_to_selection.
        if ((parameter & window_key_press) && (parameter & 0xFFFF) == 13) network_enter(id, uint32_t(parameter));
        break;
    case command_encoder: network_encoder_turned(id, parameter); break;
    case command_layout_value: network_set_view(id, uint32_t(parameter & 0xFF), 0); break;
    case command_cursor_moved: {
        network_encoder_legend(id, 404);
        // The encoder legend above is renewed in every view, while the rest of this case concerns
        // RDM devices alone.
        if (st().view != network_view_rdm) break;
        RdmDevice d;
        if (!cursor_rdm_device(id, &d)) break;
        // The cursor's device is the current device that stepping and readdressing start from.
        if (const int index = rdm_table_index(d); index >= 0) rdm_set_current_device(index);
        // In test mode moving the cursor makes the new device identify itself, and no further data
        // is asked for.
        if (rdm_test_mode()) {
            rdm_identify_device(d, true);
            break;
        }
        // The owners are the devices whose personalities and sensors are held at present. They are
        // copied under the lock and compared after it is released, so the requests below are made
        // without holding it here.
        RdmUid personality_owner, sensor_owner;
        {
            std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
            personality_owner = rdm_personality_owner;
            sensor_owner = rdm_sensor_owner;
        }
        // Requests go out only for data that belongs to another device, so moving within the same
        // row does not ask again. The dimmer settings are fetched along with the sensors.
        if (d.uid() != personality_owner) rdm_request_personalities(&d);
        if (d.uid() != sensor_owner) {
            rdm_request_sensors(&d);
            rdm_request_dimmer_settings(&d);
        }
        break;
    }
    // Forgets the open question, so the next Enter works on the selection again instead of
    // answering a dialog that was cancelled.
    case command_cancel: st().pending_answer = 0; break;
    case command_soft_button:
    case command_held_released: network_button_action(id, parameter); break;
    default: break;
    }
    return 1;
}

// Gives 0 and changes nothing unless the window is the current one, as the buttons and encoders
// are shared between windows.
int network_soft_buttons(int id) {
    if (current_window_id() != id) return 0;
    set_buttons(id);
    reset_encoder_order();
    const bool rdm = st().view == network_view_rdm;
    set_soft_button(400, rdm ? "Next Uni" : "", "", "", id, 400, rdm ? 2 : 0);
    set_soft_button(401, rdm ? "All/Uni" : "", "", "", id, 401, rdm ? 2 : 0);
    set_soft_button(402, rdm ? "On/Off" : "", "", "", id, 402, rdm ? 2 : 0);
    set_soft_button(404, "", "", "", id, 404, 0);
    // Attached before the legends are set, because network_encoder_legend returns without doing
    // anything for an encoder that this window does not own.
    for (int e : {400, 401, 402, 404}) {
        attach_encoder(e, id, e);
        network_encoder_legend(id, e);
    }
    // The remaining encoders, 403 and 405 to 419, are blanked; 404 was set up just above and is
    // left out.
    for (int e = 403; e < 420; ++e) {
        if (e == 404) continue;
        set_soft_button(e, "", "", "", id, e, 0);
        set_encoder_legend(e, "", "", "", id, e, 0, 0);
    }
    soft_button_owner_window = id;
    return 1;
}

void network_encoder_legend(int id, int encoder) {
    if (encoder_owner(encoder, id) != id) return;
    const NetworkWindowState& s = st();
    const bool rdm = s.view == network_view_rdm;
    char text[16];
    switch (encoder) {
    case 400:
        if (!rdm) return set_encoder_legend(400, "", "", "", id, 400, 0, 0);
        // Universes are stored from 0 and shown from 1, so a filter on universe 0 reads "1".
        if (s.filter_on) std::snprintf(text, sizeof text, "%i", int(s.filter_universe) + 1);
        else std::snprintf(text, sizeof text, "All");
        return set_encoder_legend(400, "Universe", text, "", id, 400, 2, 0);
    case 401:
        if (!rdm) return set_encoder_legend(401, "", "", "", id, 401, 0, 0);
        return set_encoder_legend(401, "View", s.filter_on ? "Universe" : "All", "", id, 401, 2, 0);
    case 402:
        if (!rdm) return set_encoder_legend(402, "", "", "", id, 402, 0, 0);
        return set_encoder_legend(402, "RDM Test", rdm_test_mode() ? "On" : "Off", "", id, 402, 2, 0);
    case 404: {
        const ConsoleWindow* w = console_window(id);
        // Encoder 404 is marked as usable only when the cursor stands on an existing item, and not
        // in the devices view.
        const bool on = s.view != network_view_devices && w && w->cursor < w->item_count;
        return set_encoder_legend(404, "", "", "", id, 404, on ? 2 : 0, 0);
    }
    default: return;
    }
}

// Buttons 200 to 203 and 210 mean the same in every view and are dealt with first. The others
// depend on the view, so one number such as 207 can start quite different actions.
int network_button_action(int id, int button) {
    NetworkWindowState& s = st();
    const bool shift = shift_held();
    switch (button) {
    case 200:
        network_set_view(id, network_view_devices, 0);
        wings_warning();
        return 1;
    case 201: return network_set_view(id, network_view_artnet, 0);
    case 202: return network_set_view(id, network_view_sacn, 0);
    case 203: return network_set_view(id, network_view_rdm, 0);
    case 210:
        mark_window_dirty(id);
        post_window_message(id, message_close, 0, 0);
        return 1;
    default: break;
    }
    switch (s.view) {
    case network_view_devices:
    case network_view_ports: return keldnet_button(id, button, shift);
    case network_view_artnet:
        if (button == 206) {
            clear_and_poll_artnet_nodes();
            post_command_line_message("Refreshing Art-Net node table", false);
            mark_window_dirty(id);
        } else if (button == 207) {
            return node_button(id, shift);
        } else if (button == 209) {
            outputs_show_artnet();
            post_window_message(outputs_window_id, message_command, command_open, 0);
        }
        return 1;
    case network_view_rdm: return rdm_button(id, button, shift);
    case network_view_sacn:
        if (button == 207) {
            rdmnet_request_endpoints();
            post_command_line_message("Requested RDMNET endpoints", false);
        } else if (button == 209) {
            outputs_show_sacn();
            post_window_message(outputs_window_id, message_command, command_open, 0);
        }
        return 1;
    case network_view_pids: {
        RdmDevice d;
        // The cursor's row is not looked up here: the device is the one rdm_button chose before it
        // switched to this view. Without one, the refresh and slot requests are left out and no
        // report is written.
        const bool chosen = network_rdm_device(&d);
        if (button == 206) {
            post_command_line_message("Refreshing PID data", false);
            if (chosen) rdm_request_parameters(&d);
        } else if (button == 208) {
            if (chosen) {
                rdm_request_personalities(&d);
                rdm_request_slots(&d, false);
            }
            post_command_line_message("Getting modes and slot info", false);
        } else if (button == 209) {
            show_message(chosen && rdm_write_report(&d) ? "Wrote log" : "Failed to write log", false);
        }
        return 1;
    }
    default: return 1;
    }
}

// Enter either answers the open question in pending_answer or, when that is 0, applies the command
// line to the selected items. Answers 1, 2, 3, 5, 6 and 7 set pending_answer back to 0 before they
// act, so a refused or failed answer is not tried again by the next Enter. The device is looked up
// afresh from the cursor, not remembered from the time of the question.
int network_enter(int id, uint32_t key) {
    NetworkWindowState& s = st();
    const uint32_t answer = s.pending_answer;
    // Reads the answer as a profile from 0 to 7, in step with the eight choices offered. A number
    // is cleared from the command line even when it is out of range, and profile is written only
    // when the result is true.
    auto chosen_profile = [](int* profile) {
        if (!command_line_text[0]) return false;
        const long p = std::strtol(command_line_text, nullptr, 10);
        clear_command_line();
        if (p < 0 || p > 7) return false;
        *profile = int(p);
        return true;
    };
    int profile = 0;
    switch (answer) {
    case 0:
        // With no command mode active, Enter counts as a set command.
        if (!(command_mode & mode_active_mask)) command_mode |= mode_set;
        apply_command_to_selection(id, key);
        mark_window_dirty(id);
        return 1;
    case 1:
        s.pending_answer = 0;
        close_select_dialog();
        // The profile is tested first, so no device id is asked for when the answer is not valid.
        // The model is the one keldnet_button stored when INSERT was pressed.
        if (chosen_profile(&profile) &&
            add_keldnet_device(next_keldnet_device_id(), uint16_t(profile), uint16_t(s.insert_model)))
            post_command_line_message("Inserted device", false);
        break;
    case 2:
        s.pending_answer = 0;
        close_select_dialog();
        if (chosen_profile(&profile)) {
            KeldnetDevice* d = cursor_device(id);
            if (d && (d->flags & keldnet_mode) && map_keldnet_ports(*d, d->id, uint16_t(profile)))
                post_command_line_message("Configured ports", false);
        }
        break;
    case 3:
        s.pending_answer = 0;
        close_select_dialog();
        answer_firmware(id);
        break;
    case 4:
        // Reached straight from the INSERT button. It returns without clearing pending_answer,
        // since the profile the operator picks next is handled as answer 1.
        close_select_dialog();
        open_select_dialog(id, "Select DMX profile", network_profile_choices, 8, 0, nullptr, nullptr);
        s.pending_answer = 1;
        return 1;
    case 5: {
        s.pending_answer = 0;
        close_select_dialog();
        // Anything but "1" or "2" gives mode 0, which also ends a mode that was already running.
        const int mode = strcasecmp(command_line_text, "1") == 0 ? 1 : strcasecmp(command_line_text, "2") == 0 ? 2 : 0;
        rdm_set_patch_mode(mode);
        network_soft_buttons(id);
        if (mode == 1) show_message("RDM readdress mode set", false);
        else if (mode == 2) show_message("RDM repatch show mode set", false);
        else show_message("Cancelled RDM readdress/repatch mode", true);
        break;
    }
    case 6: {
        s.pending_answer = 0;
        close_confirm_dialog();
        // Only "Y" or "y" goes ahead; an empty command line counts as a refusal.
        if (strcasecmp(command_line_text, "Y") != 0) {
            show_message("Cancelled", true);
            break;
        }
        // With the filter on only its universe is readdressed, otherwise all of them up to the
        // configured count.
        const bool done = s.filter_on ? rdm_readdress_universe(uint32_t(s.filter_universe), false)
                                      : rdm_readdress_all(console_settings.universe_count, false);
        show_message(done ? "Readdressed all heads" : "Failed to readdress all heads", !done);
        break;
    }
    case 7: {
        s.pending_answer = 0;
        // An empty command line means that no file was chosen. It is reported as a failed load,
        // and no file is read.
        const bool loaded = command_line_text[0] && load_rdm_settings_from_show(data_path_utf8(command_line_text));
        if (loaded) show_message("Loaded RDM config from file and configured fixtures", false);
        else show_message("RDM load failed", true);
        break;
    }
    default: return 1;
    }
    mark_window_dirty(id);
    return 1;
}

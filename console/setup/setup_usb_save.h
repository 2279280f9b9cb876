#pragma once
// What SETUP writes to the removable drive: the show (a name for the copy, the current show's own
// name by default, the reduced-format question, then the show saved into the show folder under a
// temporary name and copied with its extras archive in the background), and the session log.
#include <QStringList>
#include <memory>

#include <cstdint>

inline constexpr uint16_t setup_step_usb_name = 8, setup_step_usb_save = 65, setup_step_save_to_hard_disk = 17;

// Action 0x40014: "USB Stick not mounted" without a drive, else the name is asked. 1.
int setup_save_to_usb_action(int id);
// Steps 8 and 65 with the command line as the answer; 0 for another step.
int run_setup_usb_step(int id);
// SAVE LOG: the session log made from the log folder, and with to_usb copied to the drive. 1.
int setup_session_log_action(bool to_usb);
// The copy's end: the temporary files go; on success the command line says so. The reduced
// format names itself.
void usb_show_saved(bool success, const std::shared_ptr<QStringList>& temporary_files);

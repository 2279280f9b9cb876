/*
 * Saves the current show to a USB stick after asking for a name and a format, and copies the
 * session log there on request. Answers arrive in separate calls, joined by setup_state.step, the
 * command line and usb_show_path, which the name step must fill before the save step uses it. The
 * show is written to the show folder first, then a queue copies it and its extras archive,
 * starting only when the archive is done. usb_show_saved runs at the end of that copy, removes the
 * temporary files and reports success.
 */
#include "console/setup/setup_usb_save.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>

#include "console/setup/file_manager.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_messages.h"
#include "core/files/extras_archive.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_save.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/log_maintenance.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/platform/clock.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "core/services/file_operator.h"
#include "core/input/console_hardware_hooks.h"

namespace {

// The bit of the show file format option that asks for the reduced format. save_step clears it for
// a single save and then puts the option back.
constexpr uint16_t reduced_format_bit = 0x8;
constexpr uint32_t save_holdoff_s = 300;

// The copy's path on the drive, between the name and the save.
char usb_show_path[path_buffer_size] = "";
// Kept at file level because the copy finishes after save_step has returned, and usb_show_saved
// needs it to choose its message.
bool last_save_reduced = false;

// Cuts after whichever separator comes last, so "a/b\c.shw" gives "c.shw". A path without one is
// returned whole. The result points into the argument and lives only as long as it does.
const char* file_name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    if (back && (!slash || back > slash)) slash = back;
    return slash ? slash + 1 : path;
}

int name_step() {
    setup_state.step = setup_step_usb_save;
    close_keyboard_dialog();
    const char* folder = usb_stick_folder();
    // A typed name is passed through setup_safe_name and given the shw extension. With nothing
    // typed, the current show's file name is used without its folder, so the copy lands directly
    // in the stick's folder.
    if (command_line_text[0]) {
        char name[160];
        setup_safe_name(name, sizeof name, command_line_text);
        std::snprintf(usb_show_path, sizeof usb_show_path, "%s/%s", folder, name);
        set_file_extension_if_named(usb_show_path, "shw", true);
    } else {
        std::snprintf(usb_show_path, sizeof usb_show_path, "%s/%s", folder, file_name_of(current_show_name));
    }
    show_message("", false);
    return open_confirm_dialog(setup_window_id, "Save in Reduced Show format (only loadable in v1.7.2.0 and above)");
}

int save_step() {
    setup_state.step = 0;
    close_confirm_dialog();
    const uint32_t format = setup_value(opt_show_file_format);
    // Reduced needs both a yes and the option's bit already set; a yes with the bit off gives a
    // normal save.
    const bool reduced = setup_answered_yes() && (format & reduced_format_bit);
    // The option is changed only for the duration of the save. With format 0xA and the answer no,
    // it reads 0x2 while save_show_file runs and 0xA again afterwards.
    if (!reduced) set_setup_value(opt_show_file_format, format & ~uint32_t(reduced_format_bit));
    show_message("", false);
    // Must come before name is taken from usb_show_path below, so that the temporary file and the
    // messages carry the suffix too.
    if (reduced) add_reduced_suffix(usb_show_path);
    file_manager_before_save();
    char message[260];
    std::snprintf(message, sizeof message, "Trying to save %s.  May take some time", usb_show_path);
    show_message(message, false);
    set_activity_holdoff(save_holdoff_s);
    // The show goes to the show folder first: a drive pulled half way loses only the copy.
    const int ms = int(platform::monotonic_ms() % 1000);
    const char* name = file_name_of(usb_show_path);
    const QString temporary = show_file_path(QStringLiteral("tmp_%1_%2").arg(ms).arg(QString::fromUtf8(name)));
    const QByteArray temporary_utf8 = temporary.toUtf8();
    const int saved = save_show_file(temporary_utf8.constData(), 0);
    set_activity_holdoff(0);
    mark_all_windows_dirty();
    // Restored before the result is tested, so a failed save leaves the option as it was too.
    set_setup_value(opt_show_file_format, format);
    const QString archive = QString::fromStdString(show_extras_archive_path(temporary_utf8.constData()));
    if (!saved) {
        show_message("Unable to save - check Hard Drive", true);
        // No copy is queued on this path, so usb_show_saved will not run and the temporary files
        // have to be removed here.
        remove_utf8(temporary_utf8.constData());
        remove_utf8(archive.toUtf8().constData());
        return 1;
    }
    last_save_reduced = reduced;
    const QString target = QString::fromUtf8(usb_show_path);
    const QString file = QString::fromUtf8(name);
    QPointer<FileOperator> queue = new_checked_file_copy_queue(
        QStringLiteral("Saving ") + file + QStringLiteral(" to USB : @fn/@tot @pc"),
        QStringLiteral("Saved ") + file + QStringLiteral(" to USB"), QStringLiteral("Checking @dst : @fn/@tot @pc"),
        // The queue's list holds what it copied from: the temporary files.
        [](bool success, file_list_t copied) { usb_show_saved(success, copied); });
    queue_file_copy(queue, target, temporary, false);
    // The archive's name on the stick is derived from the show's name there, not from the
    // temporary one, so the two still belong together after the copy.
    queue_file_copy(queue, QString::fromStdString(show_extras_archive_path(usb_show_path)), archive, false);
    complete_file_queue(queue);
    // The show's icons travel with it, as a save to the show folder archives them; the copy starts
    // once the archive is written.
    const std::function<void()> kick = make_copy_kick(queue);
    // The archive path and the kick are captured by value, since the callback may run after this
    // function has returned.
    archive_show_extras(temporary_utf8.constData(), [archive, kick] {
        // A show without icons has no archive of its own: the copy takes an empty one.
        if (!QFile::exists(archive)) QFile(archive).open(QIODevice::WriteOnly);
        kick();
    });
    return 1;
}

}  // namespace

int setup_save_to_usb_action(int id) {
    if (!usb_stick_folder()[0]) {
        show_message("USB Stick not mounted", true);
        return 1;
    }
    if (!platform_show_prompt_allowed()) return 1;
    // Set only once both tests have passed, so a refusal leaves the conversation state untouched.
    setup_state.step = setup_step_usb_name;
    return open_keyboard_dialog(id, "Enter show name, return for last used", "");
}

int setup_session_log_action(bool to_usb) {
    show_message("Creating session file", false);
    // Without a summary there is nothing to copy, and without to_usb the log just written is all
    // that was wanted.
    if (!write_log_summary() || !to_usb) return 1;
    const char* folder = usb_stick_folder();
    if (!folder[0]) {
        show_message("USB Stick not mounted", true);
        return 1;
    }
    file_manager_before_save();
    show_message("Trying to save session log to USB.  May take some time", false);
    set_activity_holdoff(save_holdoff_s);
    const QString target = QString::fromUtf8(folder) + QStringLiteral("/sessionlog.txt");
    copy_file_with_messages(target, QString::fromUtf8(data_path_utf8("log/sessionlog.txt")),
                            QStringLiteral("Saving session log to USB : @pc"), QString(), [](bool success, file_list_t) {
                                // The copy outlives this function, so the holdoff is lifted here,
                                // on success and on failure alike.
                                set_activity_holdoff(0);
                                if (success)
                                    post_command_line_message("Session log saved to USB", false);
                                else
                                    post_command_line_message("Unable to save - please reinsert USB and try again", true);
                            });
    return 1;
}

int run_setup_usb_step(int) {
    switch (setup_state.step) {
    case setup_step_usb_name: return name_step();
    case setup_step_usb_save: return save_step();
    default: return 0;
    }
}

void usb_show_saved(bool success, const std::shared_ptr<QStringList>& temporary_files) {
    // The temporary files go whether or not the copy succeeded. The list may be null, in which
    // case there is nothing to remove.
    if (temporary_files)
        for (const QString& f : *temporary_files) remove_utf8(f.toUtf8().constData());
    if (success)
        post_command_line_message(last_save_reduced ? "Show saved REDUCED FORMAT to USB" : "Show saved to USB", false);
}

// The menu entries that ask through a dialog of their own: Save a Copy, Open show folder,
// Change Files Location, Install Head file(s) and About (the VZF Converter opens through its hook).
// Before any Qt header: the head records have a member named like a Qt keyword.
#include "core/heads/head_index.h"

#include "console/shell/menu_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>

#include "console/setup/setup_window.h"
#include "console/shell/main_window.h"
#include "console/windows/file_location_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/services/file_access.h"
#include "core/services/file_operator.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/services/data_folder_tools.h"
#include "core/services/data_paths.h"

namespace {

// Neither number takes parameters here: both actions are run with two zero arguments, so whatever
// else they need has to be in place beforehand.
constexpr uint32_t save_copy_action = 0x40043;
constexpr uint32_t recreate_index_action = 0x40047;

QString show_folder() { return data_path(QString::fromUtf8(show_dir_path())); }

}  // namespace

// The chosen path travels as the command-line text, since the action's own arguments are both
// zero. The text must therefore be set before the action runs.
void save_show_copy_to(const QString& chosen) {
    set_command_line_text(chosen.toLocal8Bit().constData());
    run_setup_action(save_copy_action, 0, 0);
}

// Starts from the data folder's real location, where the dialogs here start from data_path; the
// result goes to a file browser outside the program.
QString explorer_show_folder() { return data_folder_real_location() + QDir::separator() + QStringLiteral("show"); }

// The four arg calls fill %1 to %4 in turn, giving v1.8.0.5. The bold tags rely on help_about
// setting the box to rich text.
QString about_box_text() {
    return QStringLiteral("<b>Corvane</b> ") + QStringLiteral("v%1.%2.%3.%4").arg(1).arg(8).arg(0).arg(5);
}

// Returns the chosen list unchanged, so it is no record of what was copied. The queue's end
// callback ignores both its arguments and asks for the index rebuild whatever they report.
QStringList install_head_files(const QStringList& chosen) {
    // The closing slash matters: bare file names are appended straight to this string below.
    const QString heads = data_path(QString::fromUtf8(show_dir_path())) + QStringLiteral("/heads/");
    QDir().mkpath(heads);
    // One queue for the whole choice, so its progress counts the files; the head index is
    // rebuilt once, after the last copy.
    QPointer<FileOperator> queue =
        new_file_copy_queue(QStringLiteral("Copying @src to heads folder: @fn/@tot @pc"),
                            QStringLiteral("Heads imported successfully"),
                            [](bool, file_list_t) { run_setup_action(recreate_index_action, 0, 0); });
    for (const QString& source : chosen) {
        // Cuts after the last separator of either kind: in C:\lib\spot.hed the slash search gives
        // -1 and the backslash search 6, so mid(7) leaves spot.hed. With no separator cut is -1
        // and mid(0) keeps the whole name.
        const int cut = std::max(source.lastIndexOf('/'), source.lastIndexOf('\\'));
        // The destination comes before the source.
        queue_file_copy(queue, heads + source.mid(cut + 1), source, true);
    }
    complete_file_queue(queue);
    return chosen;
}

void CvMainWindow::file_save_copy() {
    QFileDialog dialog(nullptr, tr("Choose name to save copy as"), show_folder());
    // AnyFile accepts a name that does not exist yet, as a new copy needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!dialog.exec() || dialog.selectedFiles().isEmpty()) return;
    save_show_copy_to(dialog.selectedFiles().first());
}

void CvMainWindow::file_open_explorer() { open_in_file_browser(explorer_show_folder()); }

void CvMainWindow::file_print_window() {
    const int id = current_window_id();
    // Two values mean that no window is current, and both must be ruled out before the id reaches
    // the hook.
    if (id == 0 || id == no_current_window_id) return;
    if (auto open = window_hooks().open_window_report) open(id);
}

void CvMainWindow::file_paperwork() {
    if (auto open = window_hooks().open_paperwork) open();
}

void CvMainWindow::tools_change_file_loc() {
    if (data_dir_is_default()) {
        // show() returns at once, so the dialog lives on the heap and deletes itself when closed.
        auto* dialog = new FileLocationDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    QMessageBox::information(this, tr("File locations"),
                             tr("Your show files and other data are now stored in ") + data_path(QString()));
}

void CvMainWindow::tools_import_head() {
    QFileDialog dialog(nullptr, tr("Choose head file to add to Corvane"));
    // ExistingFiles allows several heads in one choice, which then share one copy queue.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("*.hed"));
    if (!dialog.exec() || dialog.selectedFiles().isEmpty()) return;
    install_head_files(dialog.selectedFiles());
}

void CvMainWindow::help_about() {
    QMessageBox box(QMessageBox::Information, tr("About Corvane"), about_box_text());
    box.setTextFormat(Qt::RichText);
    box.exec();
}

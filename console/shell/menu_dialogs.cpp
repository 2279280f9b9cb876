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
#include <cstring>

#include "console/setup/setup_window.h"
#include "console/shell/main_window.h"
#include "console/windows/file_location_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/services/data_folder_tools.h"
#include "core/services/data_paths.h"

namespace {

constexpr uint32_t save_copy_action = 0x40043;
constexpr int show_extension_bytes = 4;   // ".shw"

QString canonical_folder(const QString& path) { return QFileInfo(QDir(path).absolutePath()).canonicalFilePath(); }

QString show_folder() { return canonical_folder(data_path(QString::fromUtf8(show_dir_path()))); }

}  // namespace

QString save_copy_name(const QString& chosen, QString* error) {
    auto refuse = [&](const char* why) {
        if (error) *error = QString::fromLatin1(why);
        return QString();
    };
    if (chosen.isEmpty()) return refuse("No name chosen for the copy");
    const QFileInfo info(chosen);
    const QString folder = canonical_folder(info.absolutePath());
    if (folder.isEmpty() || folder != show_folder()) return refuse("A copy of the show is saved in the show folder only");
    const QByteArray name = info.completeBaseName().toUtf8();
    if (name.isEmpty() || !is_plain_file_name(name.constData())) return refuse("Not a valid name for a show copy");
    // SETUP builds "<show folder>/<name>.shw" in a path buffer of its own size.
    const int room = path_buffer_size - 1 - int(std::strlen(show_dir_path())) - 1 - show_extension_bytes;
    if (name.size() > room) return refuse("Name too long for a show copy");
    if (error) error->clear();
    return QString::fromUtf8(name);
}

bool save_show_copy_to(const QString& chosen) {
    QString error;
    const QString name = save_copy_name(chosen, &error);
    if (name.isEmpty()) {
        show_message(error.toUtf8().constData(), true);
        return false;
    }
    set_command_line_text(name.toUtf8().constData());
    run_setup_action(save_copy_action, 0, 0);
    return true;
}

QString explorer_show_folder() { return data_folder_real_location() + QDir::separator() + QStringLiteral("show"); }

QString about_box_text() {
    return QStringLiteral("<b>Corvane</b> ") + QStringLiteral("v%1.%2.%3.%4").arg(1).arg(8).arg(0).arg(5);
}

QStringList install_head_files(const QStringList& chosen) {
    QStringList copied;
    QDir().mkpath(data_path(QString::fromStdString(heads_folder_path())));
    for (const QString& source : chosen) {
        const QByteArray file = QFileInfo(source).fileName().toUtf8();
        char target[path_buffer_size];
        QString why;
        if (!file.endsWith(".hed") || !head_file_path(file.constData(), target, sizeof target))
            why = QStringLiteral("Not a head file: %1");
        else if (QFile::exists(data_path(QString::fromUtf8(target))))
            why = QStringLiteral("A head file %1 is in the heads folder already, not replaced");
        else if (!QFile::copy(source, data_path(QString::fromUtf8(target))))
            why = QStringLiteral("Unable to copy %1 to the heads folder");
        if (!why.isEmpty()) {
            show_message(why.arg(QString::fromUtf8(file)).toUtf8().constData(), true);
            continue;
        }
        refresh_head_index_for_file(target);
        copied << source;
    }
    if (!copied.isEmpty()) show_message("Heads imported successfully", false);
    return copied;
}

void CvMainWindow::file_save_copy() {
    QFileDialog dialog(nullptr, tr("Choose name to save copy as"), show_folder());
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!dialog.exec() || dialog.selectedFiles().isEmpty()) return;
    save_show_copy_to(dialog.selectedFiles().first());
}

void CvMainWindow::file_open_explorer() { open_in_file_browser(explorer_show_folder()); }

void CvMainWindow::file_print_window() {
    const int id = current_window_id();
    if (id == 0 || id == no_current_window_id) return;
    if (auto open = window_hooks().open_window_report) open(id);
}

void CvMainWindow::file_paperwork() {
    if (auto open = window_hooks().open_paperwork) open();
}

void CvMainWindow::tools_change_file_loc() {
    if (data_dir_is_default()) {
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

/*
 * Shows the data-folder check's messages as modal boxes. The installer fills a prompt table with
 * the three helpers and hands it to the check, which calls them later. Each helper writes its text
 * to standard error before its box blocks.
 */
#include "core/services/data_folder_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "core/services/data_folder_check.h"

namespace {

void print(const QString& title, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

void critical_box(const QString& title, const QString& text) {
    print(title, text);
    QMessageBox::critical(nullptr, title, text);
}

void critical_abort_box(const QString& title, const QString& text) {
    print(title, text);
    QMessageBox::critical(nullptr, title, text, QMessageBox::Abort);
}

bool question_box(const QString& title, const QString& text) {
    print(title, text);
    // Closing the box without an answer counts as No.
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void install_data_folder_message_boxes(bool (*run_location_dialog)()) {
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    // Members left null here, restart_program among them, get the check's defaults in
    // set_data_folder_prompts.
    DataFolderPrompts prompts;
    prompts.critical = &critical_box;
    prompts.critical_abort = &critical_abort_box;
    prompts.ask_yes_no = &question_box;
    prompts.run_location_dialog = run_location_dialog;
    set_data_folder_prompts(prompts);
}

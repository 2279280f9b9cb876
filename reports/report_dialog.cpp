/*
 * Runs the window in which the operator chooses the paperwork and sends it to a printer, a PDF or
 * a CSV file. The form's controls hold the current choice, while storedOptions holds the last one
 * loaded, to which the reset button returns. Printing and PDF creation hand the current choice and
 * the room to a ReportDocument; success goes through accept(), which saves the choice and closes
 * the window. The CSV buttons build a single table model, write it and leave the window open.
 */
#include "reports/report_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "media/src/file_utils.h"
#include "reports/fixture_table_model.h"
#include "reports/position_table_models.h"
#include "reports/report_document.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"

namespace {

// The reports window's boxes carry the visualiser's name in both programs: the plots it prints are
// the visualiser's.
void warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Keldwyn Quillon"), text, QMessageBox::Ok);
}

}  // namespace

// A null show name counts as an empty one. The table name becomes part of the file name, so a
// translated table name changes the suggestion too.
QString report_csv_name(const char* show_file_name, const QString& table_name) {
    // The show's folder part as the operator knows it: below the data folder, not from the root.
    const QString show = strip_data_path(QString::fromUtf8(show_file_name ? show_file_name : ""));
    return strip_file_extension(show) + "-" + table_name + ".csv";
}

ReportDialog::ReportDialog(std::shared_ptr<Vis::Room> r, QWidget* parent) : QDialog(parent), room(std::move(r)) {
    ui = build_report_form(this);
    // In the visualiser printButton stays null, so it must be tested before use.
    if (!reports_in_visualiser) printButton = ui.buttonBox->addButton(tr("Print..."), QDialogButtonBox::ActionRole);
    QPushButton* pdf_button = ui.buttonBox->addButton(tr("Create PDF..."), QDialogButtonBox::ActionRole);
    if (printButton) connect(printButton, &QPushButton::clicked, this, &ReportDialog::print);
    connect(pdf_button, &QPushButton::clicked, this, &ReportDialog::pdf);
    connect(ui.fixtureCSVButton, &QPushButton::clicked, this, &ReportDialog::fixtureCSV);
    connect(ui.dimmerCSVButton, &QPushButton::clicked, this, &ReportDialog::dimmerCSV);
    connect(ui.positionCSVButton, &QPushButton::clicked, this, &ReportDialog::positionCSV);
    connect(ui.fixturePositionCSVButton, &QPushButton::clicked, this, &ReportDialog::fixturePositionCSV);
    connect(ui.buttonBox, &QDialogButtonBox::clicked, this, &ReportDialog::buttonClicked);
    // Another report dialog's choice reaches this one through the visualiser's settings.
    if (vis_settings_exists()) {
        const std::shared_ptr<Vis::Settings> settings = vis_get_settings();
        setReportOptions(settings->reportOptions);
        connect(settings.get(), &Vis::Settings::reportOptionsChanged, this, &ReportDialog::setReportOptions);
    } else {
        setReportOptions(Vis::ReportOptions(QFlag(saved_report_options)));
    }
}

// Also runs as a slot when the shared settings change, and then overwrites choices not yet
// accepted in this window. The new options become the state that reset returns to.
void ReportDialog::setReportOptions(Vis::ReportOptions rp) {
    applyReportOptions(rp, ui);
    storedOptions = rp;
}

void ReportDialog::buttonClicked(QAbstractButton* b) {
    if (ui.buttonBox->buttonRole(b) == QDialogButtonBox::ResetRole) applyReportOptions(storedOptions, ui);
}

// The choice goes to saved_report_options in either case, and also to the visualiser's settings
// when they exist; the constructor reads from the same two places.
void ReportDialog::accept() {
    const Vis::ReportOptions o = currentReportOptions(ui);
    saved_report_options = o;
    if (vis_settings_exists()) vis_get_settings()->setReportOptions(o);
    QDialog::accept();
}

void ReportDialog::print() {
    // The slot is public and can be called without the button, so it tests the program again.
    if (reports_in_visualiser) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(tr("Print Paperwork"));
    if (dialog.exec() != QDialog::Accepted) return;
    ReportDocument document(QString::fromUtf8(current_show_name));
    // A failed job skips accept(): the window stays open with its choices, and they are not saved.
    if (document.print(&printer, room, currentReportOptions(ui))) {
        accept();
        return;
    }
    warn(this, print_error_text(document.lastError));
    document.lastError = 0;
}

void ReportDialog::pdf() {
    // The document is made before the file is chosen because its name supplies the suggested file
    // name.
    ReportDocument document(QString::fromUtf8(current_show_name));
    QPrinter printer(QPrinter::HighResolution);
    // With the format set here, a name typed without the .pdf ending still gives a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString suggested = report_save_path(document.documentName + ".pdf");
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Create PDF of paperwork"), suggested, tr("PDF Files (*.pdf)"));
    // Cancelling the file dialog returns an empty name; the result of remember_report_folder()
    // decides whether the export goes on.
    if (!remember_report_folder(chosen)) return;
    printer.setOutputFileName(chosen);
    if (document.print(&printer, room, currentReportOptions(ui))) {
        accept();
        return;
    }
    warn(this, pdf_error_text(document.lastError));
    document.lastError = 0;
}

void ReportDialog::exportCsv(ReportTableModel& model) {
    const QString suggested = report_save_path(report_csv_name(current_show_name, model.tableName()));
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Create CSV File"), suggested, tr("CSV Files (*.csv)"));
    if (remember_report_folder(chosen)) model.writeCsv(chosen);
}

void ReportDialog::fixtureCSV() {
    // The order follows the button as it stands now, not the stored options. The unique_ptr
    // deletes the sheet at the end of the slot, which also takes it off the dialog's list of
    // children.
    std::unique_ptr<FixtureTableModel> model(make_fixture_sheet(ui.fixtureDMXButton->isChecked(), this));
    exportCsv(*model);
}

void ReportDialog::dimmerCSV() {
    std::unique_ptr<FixtureTableModel> model(make_dimmer_sheet(this));
    exportCsv(*model);
}

void ReportDialog::positionCSV() {
    PositionTableModel model(this);
    exportCsv(model);
}

void ReportDialog::fixturePositionCSV() {
    FixturePositionTableModel model(this);
    exportCsv(model);
}

void exec_report_dialog(QWidget* parent) {
    ReportDialog dialog(vis_get_room(0), parent);
    dialog.exec();
}

ReportDialog* open_paperwork_dialog(QWidget* parent) {
    // The live room may not be built yet, so it is brought up to date before the dialog receives
    // it. A null room is passed on and makes ReportDocument::print() fail with its own error.
    std::shared_ptr<Vis::Room> room = vis_get_room(vis_live_room);
    if (room && !room->built) vis_update_rooms();
    auto* dialog = new ReportDialog(room, parent);
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

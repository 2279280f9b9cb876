/*
 * Puts a Create PDF button on the shared report form and prints the chosen plots and sheets to a
 * file named after the show. open_paperwork_pdf_dialog fetches the live room, has it built if need
 * be and passes it on; the dialog shares ownership, so the room lasts until the print. Progress
 * and outcome go to the command line.
 */
#include "hosted/paperwork_dialog.h"

#include <QDialogButtonBox>
#include <QPrinter>
#include <QPushButton>

#include "console/shell/console_style.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "reports/report_document.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"

PaperWorkDialog::PaperWorkDialog(std::shared_ptr<Vis::Room> r, int windowId, QWidget* parent)
    : CvDialog(windowId, parent), room(std::move(r)) {
    ui = build_report_form(this);
    setStyle(console_style());
    QPushButton* pdf_button = ui.buttonBox->addButton(tr("Create PDF..."), QDialogButtonBox::ActionRole);
    // This replaces the standard buttons only; the Create PDF button added above stays in the box.
    ui.buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    connect(pdf_button, &QPushButton::clicked, this, &PaperWorkDialog::pdf);
    for (QWidget* w : {static_cast<QWidget*>(ui.fixtureCSVButton), static_cast<QWidget*>(ui.dimmerCSVButton),
                       static_cast<QWidget*>(ui.positionCSVButton), static_cast<QWidget*>(ui.fixturePositionCSVButton)})
        w->hide();
    setWindowTitle(tr("Write Paperwork to show folder"));
    applyReportOptions(Vis::ReportOptions(QFlag(saved_report_options)), ui);
}

PaperWorkDialog::~PaperWorkDialog() = default;

QString PaperWorkDialog::pdfPath() const {
    // The ReportDocument is made just for its documentName, so the file carries the name the
    // report gives itself.
    return show_file_path(ReportDocument(QString::fromUtf8(current_show_name)).documentName + ".pdf");
}

void PaperWorkDialog::pdf() {
    post_command_line_message(tr("Saving paperwork to show folder").toUtf8().constData(), false);
    ReportDocument document(QString::fromUtf8(current_show_name));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath());
    if (document.print(&printer, room, currentReportOptions(ui))) {
        post_command_line_message(tr("Paperwork saved").toUtf8().constData(), false);
        accept();
        return;
    }
    // A failed print leaves the dialog open with its options as set, so the user can try again or
    // cancel.
    post_command_line_message(pdf_error_text(document.lastError).toUtf8().constData(), true);
}

PaperWorkDialog* open_paperwork_pdf_dialog(QWidget* parent) {
    std::shared_ptr<Vis::Room> room = vis_get_room(vis_live_room);
    // A room no visualiser has built yet holds nothing to plot: it is built from the show first.
    if (room && !room->built) vis_update_rooms();
    auto* dialog = new PaperWorkDialog(room, paperwork_dialog_id, parent);
    dialog->show();
    return dialog;
}

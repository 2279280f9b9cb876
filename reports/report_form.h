#pragma once
// The form the report and paperwork dialogs share: the "Plots" and "Patch Sheets" groups, the CSV
// export buttons and the button box, with the mapping between its controls and the options.
#include "reports/report_options.h"

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

struct ReportForm {
    QGroupBox* plotBox;
    QCheckBox *headPlotBox, *DMXPlotBox, *frontPlotBox, *riggingBox, *individualPlotsBox;
    QGroupBox* patchBox;
    QCheckBox* fixturePatchBox;
    QPushButton* fixtureCSVButton;
    QRadioButton *fixtureHeadButton, *fixtureDMXButton;
    QCheckBox* dimmerPatchBox;
    QPushButton* dimmerCSVButton;
    QCheckBox* positionBox;
    QPushButton *positionCSVButton, *fixturePositionCSVButton;
    QDialogButtonBox* buttonBox;
};

// Builds the form on the dialog; accepted and rejected of its button box close the dialog.
ReportForm build_report_form(QDialog* dialog);
Vis::ReportOptions currentReportOptions(const ReportForm& form);
void applyReportOptions(Vis::ReportOptions options, const ReportForm& form);
// The printers' messages for a document's error code.
QString pdf_error_text(int last_error);
QString print_error_text(int last_error);

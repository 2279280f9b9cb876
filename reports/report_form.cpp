/*
 * Creates the controls the report dialogs share and converts between their check marks and the
 * report options word. build_report_form has to run first: it fills the struct of widget pointers,
 * and the two mapping functions use those pointers without a null check. The widgets end up owned
 * by the dialog through Qt's parent tree, so a ReportForm only borrows them and must not be used
 * once the dialog is gone. currentReportOptions and applyReportOptions mirror each other, so a new
 * option needs a line in both. The two error functions stand apart and only turn a code into a
 * translated sentence.
 */
#include "reports/report_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The context string is half of the lookup key in the translation files, and it stays
// "ReportDialog" whichever dialog holds the form. Changing it or a source text drops the
// translation back to the English text.
QString tr_form(const char* text) { return QCoreApplication::translate("ReportDialog", text); }

// Hands back the pointer with its own type, so a widget can be created, named and stored in one
// expression. Code that finds a control with findChild or a style sheet rule depends on these
// names.
template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

ReportForm build_report_form(QDialog* dialog) {
    // The braces set every pointer to null until its widget is made.
    ReportForm f{};
    // A dialog that already has a name keeps it.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("ReportDialog"));
    dialog->setWindowTitle(tr_form("Reports"));
    dialog->resize(399, 530);
    auto* layout = new QVBoxLayout(dialog);

    f.plotBox = named(new QGroupBox(tr_form("Plots"), dialog), "plotBox");
    // Qt disables the contents of a checkable group while it is unchecked but leaves their check
    // marks alone, so the choices inside survive switching the group off and on.
    f.plotBox->setCheckable(true);
    f.plotBox->setChecked(false);
    auto* plots = new QVBoxLayout(f.plotBox);
    // The boxes are made without a parent; adding them to the layout of plotBox below gives them
    // one, and with it an owner.
    f.headPlotBox = named(new QCheckBox(tr_form("Draw plot showing head numbers")), "headPlotBox");
    f.DMXPlotBox = named(new QCheckBox(tr_form("Draw plot showing DMX numbers")), "DMXPlotBox");
    f.frontPlotBox = named(new QCheckBox(tr_form("Draw plot showing front view")), "frontPlotBox");
    f.riggingBox = named(new QCheckBox(tr_form("Draw rigging plots")), "riggingBox");
    f.individualPlotsBox = named(new QCheckBox(tr_form("Draw individual plots of each lighting position")), "individualPlotsBox");
    for (QCheckBox* b : {f.headPlotBox, f.DMXPlotBox, f.frontPlotBox, f.riggingBox, f.individualPlotsBox}) plots->addWidget(b);
    layout->addWidget(f.plotBox);

    f.patchBox = named(new QGroupBox(tr_form("Patch Sheets"), dialog), "patchBox");
    f.patchBox->setCheckable(true);
    f.patchBox->setChecked(false);
    auto* grid = new QGridLayout(f.patchBox);
    grid->setContentsMargins(9, 9, 9, 9);
    f.fixturePatchBox = named(new QCheckBox(tr_form("Fixtures")), "fixturePatchBox");
    f.fixtureCSVButton = named(new QPushButton(tr_form("Export CSV...")), "fixtureCSVButton");
    // Radio buttons exclude each other among the children of one parent. This widget of their own
    // makes the two sort buttons a pair and lets them share one grid cell.
    auto* sort_box = new QWidget;
    auto* sort_layout = new QVBoxLayout(sort_box);
    // The sort buttons sit close under "Fixtures" and above "Dimmers"; their sides keep the indent.
    const QMargins sides = sort_layout->contentsMargins();
    sort_layout->setContentsMargins(sides.left(), 0, sides.right(), 0);
    f.fixtureHeadButton = named(new QRadioButton(tr_form("Sort by Head No")), "fixtureHeadButton");
    // One of the pair is chosen from the start, so a form that has had no options applied still
    // has a sort order.
    f.fixtureHeadButton->setChecked(true);
    f.fixtureDMXButton = named(new QRadioButton(tr_form("Sort by DMX address")), "fixtureDMXButton");
    sort_layout->addWidget(f.fixtureHeadButton);
    sort_layout->addWidget(f.fixtureDMXButton);
    f.dimmerPatchBox = named(new QCheckBox(tr_form("Dimmers")), "dimmerPatchBox");
    f.dimmerCSVButton = named(new QPushButton(tr_form("Export CSV...")), "dimmerCSVButton");
    f.positionBox = named(new QCheckBox(tr_form("Rigging")), "positionBox");
    f.positionCSVButton = named(new QPushButton(tr_form("Export CSV...")), "positionCSVButton");
    f.fixturePositionCSVButton = named(new QPushButton(tr_form("Fixture Positions CSV...")), "fixturePositionCSVButton");
    grid->addWidget(f.fixturePatchBox, 0, 0);
    grid->addWidget(f.fixtureCSVButton, 0, 1);
    grid->addWidget(sort_box, 1, 0);
    grid->addWidget(f.dimmerPatchBox, 2, 0);
    grid->addWidget(f.dimmerCSVButton, 2, 1);
    grid->addWidget(f.positionBox, 3, 0);
    grid->addWidget(f.positionCSVButton, 3, 1);
    grid->addWidget(f.fixturePositionCSVButton, 4, 1);
    const int stretches[4] = {1, 2, 1, 1};
    // Row 1, the sort buttons, gets two of the five shares of stretch. Row 4, with the fixture
    // positions button, is not in the loop and keeps stretch 0.
    for (int r = 0; r < 4; ++r) grid->setRowStretch(r, stretches[r]);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(f.patchBox);

    // Cancel raises rejected. Reset raises neither accepted nor rejected, so the dialog has to
    // handle its click itself.
    f.buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Reset, Qt::Horizontal, dialog), "buttonBox");
    layout->addWidget(f.buttonBox);
    QObject::connect(f.buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(f.buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return f;
}

// Boxes inside an unchecked group are read as well, so their bits are kept while the group bit is
// off. Patch Sheets, Fixtures and Sort by Head No alone give 0x0013.
Vis::ReportOptions currentReportOptions(const ReportForm& f) {
    Vis::ReportOptions o;
    if (f.patchBox->isChecked()) o |= Vis::PatchSheets;
    if (f.fixturePatchBox->isChecked()) o |= Vis::FixtureSheet;
    // Sorting by DMX address has no bit of its own; it is the absence of this one.
    if (f.fixtureHeadButton->isChecked()) o |= Vis::SortByHeadNumber;
    if (f.dimmerPatchBox->isChecked()) o |= Vis::DimmerSheet;
    if (f.plotBox->isChecked()) o |= Vis::Plots;
    if (f.headPlotBox->isChecked()) o |= Vis::HeadNumberPlots;
    if (f.DMXPlotBox->isChecked()) o |= Vis::DmxNumberPlots;
    if (f.frontPlotBox->isChecked()) o |= Vis::FrontViewPlots;
    if (f.riggingBox->isChecked()) o |= Vis::RiggingPlots;
    if (f.individualPlotsBox->isChecked()) o |= Vis::PositionPlots;
    if (f.positionBox->isChecked()) o |= Vis::RiggingSheet;
    return o;
}

// Bits without a control are lost on the way through the form: applying 0xFFFF and reading it back
// gives 0x9F37.
void applyReportOptions(Vis::ReportOptions o, const ReportForm& f) {
    f.patchBox->setChecked(o & Vis::PatchSheets);
    f.fixturePatchBox->setChecked(o & Vis::FixtureSheet);
    f.fixtureHeadButton->setChecked(o & Vis::SortByHeadNumber);
    // Needed besides the line above: Qt ignores unchecking the checked button of an exclusive
    // pair, so only checking the other one can switch the order to DMX address.
    f.fixtureDMXButton->setChecked(!(o & Vis::SortByHeadNumber));
    f.dimmerPatchBox->setChecked(o & Vis::DimmerSheet);
    f.plotBox->setChecked(o & Vis::Plots);
    f.headPlotBox->setChecked(o & Vis::HeadNumberPlots);
    f.DMXPlotBox->setChecked(o & Vis::DmxNumberPlots);
    f.frontPlotBox->setChecked(o & Vis::FrontViewPlots);
    f.riggingBox->setChecked(o & Vis::RiggingPlots);
    f.individualPlotsBox->setChecked(o & Vis::PositionPlots);
    f.positionBox->setChecked(o & Vis::RiggingSheet);
}

// Codes other than 1 and 2, among them ReportDocument::no_room_error, get the general sentence.
QString pdf_error_text(int last_error) {
    if (last_error == 1) return tr_form("Could not create PDF file");
    if (last_error == 2) return tr_form("Could not finish creating PDF, is the disc full?");
    return tr_form("Could not create PDF");
}

QString print_error_text(int last_error) {
    if (last_error == 1) return tr_form("Could not begin printing.");
    if (last_error == 2) return tr_form("Problem while printing.");
    return tr_form("Could not print paperwork");
}

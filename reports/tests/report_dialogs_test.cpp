// The report dialog: the options its controls show and store, and the CSV exports through the
// save dialog.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "reports/report_dialog.h"
#include "reports/report_document.h"
#include "reports/tests/report_show.h"
#include "vis/room.h"

namespace {

// Runs each dialog test on the report test show with a show name set, because the suggested file
// names start with it. The name is a global, so TearDown empties it again before the base class
// cleans up. Each test also gets its own temporary folder for exports.
class ReportDialogs : public ReportShowTest {
protected:
    void SetUp() override {
        ReportShowTest::SetUp();
        // The blank is deliberate input: it has to turn into an underscore in the offered file
        // name.
        std::strcpy(current_show_name, "My Show.shw");
    }
    void TearDown() override {
        current_show_name[0] = 0;
        ReportShowTest::TearDown();
    }
    QTemporaryDir dir;
};

// Starts from a word with all 16 low bits set, so each control must show as on, and accepting
// shows which bits the form can carry.
TEST_F(ReportDialogs, AllOptionsTurnEveryControlOnAndAcceptStoresOnlyTheControlsBits) {
    saved_report_options = 0xFFFF;
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    const ReportForm& f = dialog.form();
    // The casts give check boxes and the radio button one common type, without which the braced
    // list has no single element type to loop over.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.headPlotBox), static_cast<QAbstractButton*>(f.DMXPlotBox),
                               static_cast<QAbstractButton*>(f.frontPlotBox), static_cast<QAbstractButton*>(f.riggingBox),
                               static_cast<QAbstractButton*>(f.individualPlotsBox), static_cast<QAbstractButton*>(f.fixturePatchBox),
                               static_cast<QAbstractButton*>(f.fixtureHeadButton), static_cast<QAbstractButton*>(f.dimmerPatchBox),
                               static_cast<QAbstractButton*>(f.positionBox)})
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_TRUE(f.plotBox->isChecked() && f.patchBox->isChecked());
    EXPECT_EQ(dialog.windowTitle(), "Reports");
    dialog.accept();
    // 0xFFFF without 0x60C8, the bits that no control stands for.
    EXPECT_EQ(saved_report_options, 0x9F37u);
}

TEST_F(ReportDialogs, ResetBringsBackTheStoredOptionsAndCancelStoresNothing) {
    saved_report_options = 0x0013;   // patch sheets, fixtures, by head number
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    const ReportForm& f = dialog.form();
    EXPECT_TRUE(f.fixtureCSVButton->isEnabled());
    f.patchBox->setChecked(false);
    // The button was not touched itself: Qt disables it together with the group it sits in.
    EXPECT_FALSE(f.fixtureCSVButton->isEnabled()) << "exports only while Patch Sheets is on";
    f.fixtureDMXButton->setChecked(true);
    f.plotBox->setChecked(true);
    // The handler is called directly with the Reset button, as a click would do. By now the patch
    // group, the sort order and the plot group all differ from the stored word, so Reset has three
    // things to put back.
    dialog.buttonClicked(f.buttonBox->button(QDialogButtonBox::Reset));
    EXPECT_EQ(uint32_t(currentReportOptions(f)), 0x0013u);
    dialog.reject();
    EXPECT_EQ(saved_report_options, 0x0013u);
}

TEST_F(ReportDialogs, AnotherDialogsChoiceReachesAnOpenOneThroughTheVisualiserSettings) {
    // Holding this pointer keeps the settings object alive until the test ends, so both dialogs
    // and the checks below work on the same one.
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    saved_report_options = 0xFFFF;
    ReportDialog open(std::make_shared<Vis::Room>(), nullptr);
    ReportDialog other(std::make_shared<Vis::Room>(), nullptr);
    other.form().plotBox->setChecked(false);
    other.accept();
    // The earlier 0x9F37 less 0x8000, the bit of the Plots group.
    EXPECT_EQ(saved_report_options, 0x1F37u);
    EXPECT_EQ(settings->reportOptions, 0x1F37u);
    // Nothing was called on this dialog; the change reached it when the other one was accepted.
    EXPECT_FALSE(open.form().plotBox->isChecked());
    open.form().plotBox->setChecked(true);
    // If Reset went back to the options the dialog opened with, Plots would stay on here.
    open.buttonClicked(open.form().buttonBox->button(QDialogButtonBox::Reset));
    EXPECT_FALSE(open.form().plotBox->isChecked()) << "the followed choice is what Reset returns to";
}

TEST_F(ReportDialogs, FixtureExportWritesTheChosenFileAndAFailedWriteSaysNothing) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    // Addresses run on across universes of 512: 513 is the first address of the second one and is
    // exported as 02-001. Head 1 gets the higher address so that sorting by head and sorting by
    // address give different orders.
    head(513, 1, spot);
    head(1, 2, spot);
    std::strcpy(report_folder, QDir(dir.path()).absolutePath().toUtf8().constData());
    // Without the 0x0002 bit the sheet goes by DMX address, so head 2 at 01-001 comes before head
    // 1 at 02-001 in the expected text.
    saved_report_options = 0x0011;   // sorted by DMX address
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    dialog.show();
    const QString path = dir.path() + "/fixtures.csv";
    // The answer has to be arranged before the export starts, because the export waits for its
    // file dialog.
    answer_file_dialog(path);
    dialog.fixtureCSV();
    EXPECT_EQ(file_text(path), "Head No ,DMX ,Position ,Hang ,Manufacturer ,Model ,Mode\n"
                               "2 ,01-001 , , ,Acme ,Spot ,Std\n"
                               "1 ,02-001 , , ,Acme ,Spot ,Std\n");
    EXPECT_TRUE(dialog.isVisible()) << "an export does not close the dialog";

    QString said;
    // A folder nobody can create files in, root included.
    answer_file_dialog(QStringLiteral("/proc/fixtures.csv"));
    // This answer is a trap: a message box raised by the failed export would take it and fill
    // said.
    answer_message_box(&said);
    dialog.fixtureCSV();
    EXPECT_TRUE(dialog.isVisible());
    // An assertion that ends the test, because if the export had used up the answer, nothing would
    // be left to close the box opened below.
    ASSERT_TRUE(said.isEmpty()) << said.toStdString();
    // The answer still waiting goes to a box of the test's own.
    QMessageBox::information(nullptr, QStringLiteral("Test"), QStringLiteral("taken"));
    // Shows that the waiting answer was working all along, so the empty text above really means
    // that no box appeared.
    EXPECT_EQ(said.toStdString(), "taken");
}

// The dialog starts from the visualiser settings' options where they exist.
TEST_F(ReportDialogs, TheDialogStartsFromTheVisualiserSettingsOptions) {
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    saved_report_options = 0xFFFF;
    // The two sources differ on purpose: 0x0011 in the form can only have come from the settings
    // object, not from the saved word of 0xFFFF.
    settings->reportOptions = Vis::PatchSheets | Vis::FixtureSheet;
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    EXPECT_EQ(uint32_t(currentReportOptions(dialog.form())), 0x0011u);
}

// Both patch sheets carry one table name: the dimmer export offers the fixture export's file.
TEST_F(ReportDialogs, TheDimmerExportOffersTheFixturePatchName) {
    head(1, 1, head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 1), "House Left");
    // The offered path starts in the remembered folder, so pointing it at the temporary one keeps
    // the export out of the user's documents.
    std::strcpy(report_folder, QDir(dir.path()).absolutePath().toUtf8().constData());
    saved_report_options = 0x0015;
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    dialog.show();
    answer_file_dialog(QString());   // the offered name, as it stands
    dialog.dimmerCSV();
    // "My Show.shw" loses its extension, the table name Fixture Patch follows, and both blanks
    // become underscores.
    const std::string written = file_text(dir.path() + "/My_Show-Fixture_Patch.csv");
    // rfind with position 0 tries only the very start, so this checks that the file begins with
    // the dimmer sheet's columns.
    EXPECT_EQ(written.rfind("Head No ,Head Name ,Beam Angle ,Gel ,Position ,Hang ,DMX", 0), 0u) << written;
    EXPECT_NE(written.find("House Left"), std::string::npos) << written;
    // The full listing also shows that no second file was written under another name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"My_Show-Fixture_Patch.csv"});
}

// A PDF that cannot be written is said in a box named for the visualiser, in the console too, and
// the dialog stays for another try.
TEST_F(ReportDialogs, AFailedPdfIsSaidInTheVisualisersNameAndTheDialogStays) {
    // The flag is global; if an earlier test had left it on, this one would no longer show what
    // the console does.
    ASSERT_FALSE(reports_in_visualiser);
    saved_report_options = 0x0011;
    ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
    dialog.show();
    QString text, title;
    // A folder nobody can create files in, root included.
    answer_file_dialog(QStringLiteral("/proc/paperwork.pdf"));
    answer_message_box(&text, &title);
    dialog.pdf();
    EXPECT_EQ(title.toStdString(), "Keldwyn Quillon");
    // This is the text for error code 1, the job that could not begin.
    EXPECT_EQ(text.toStdString(), "Could not create PDF file");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ReportDialogs, TheVisualisersDialogHasNoPrintButAPdfNamingIt) {
    // Must be set before the dialog is built, since the buttons are checked right after
    // construction.
    reports_in_visualiser = true;
    {
        ReportDialog dialog(std::make_shared<Vis::Room>(), nullptr);
        QStringList buttons;
        for (QAbstractButton* b : dialog.form().buttonBox->buttons()) buttons << b->text();
        EXPECT_FALSE(buttons.contains("Print...")) << buttons.join(", ").toStdString();
        EXPECT_TRUE(buttons.contains("Create PDF..."));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/vis.pdf");
    ReportDocument document("Show.shw");
    // The sheet needs at least one row: a sheet without rows starts a page but prints no header
    // band, and the name is looked for in that header.
    head(1, 1, head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20));
    EXPECT_TRUE(document.print(&printer, std::make_shared<Vis::Room>(), Vis::ReportOptions(QFlag(0x0011))));
    // Put back before the early return below, so that later tests start with the flag off. The
    // checks above are EXPECTs, which do not leave the test when they fail, so this line is still
    // reached.
    reports_in_visualiser = false;
    // Without the tool only the reading of the text is left out; the dialog and the printing have
    // been checked by then.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return;
    EXPECT_NE(run_tool("pdftotext", {dir.path() + "/vis.pdf", "-"}).find("Keldwyn Quillon"), std::string::npos);
}

}  // namespace

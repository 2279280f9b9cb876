// The console's paperwork dialog: the paperwork PDF in the show folder, and its failure said.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>

#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "hosted/paperwork_dialog.h"
#include "reports/tests/report_show.h"
#include "vis/room.h"

namespace {

class ReportDialogs : public ReportShowTest {
protected:
    void SetUp() override {
        ReportShowTest::SetUp();
        // The PDF takes its name from this one, with the extension replaced.
        std::strcpy(current_show_name, "My Show.shw");
    }
    void TearDown() override {
        // The show name is a global, so it is blanked for the tests that follow.
        current_show_name[0] = 0;
        ReportShowTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(ReportDialogs, PaperworkWritesTheShowsPdfIntoTheShowFolder) {
    set_data_folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/show"));
    // With this value the form must open with the patch and fixture patch boxes ticked and the
    // plot box clear.
    saved_report_options = 0x0011;
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    head(1, 1, spot);
    auto* dialog = new PaperWorkDialog(std::make_shared<Vis::Room>(), paperwork_dialog_id, nullptr);
    const ReportForm& f = dialog->form();
    EXPECT_EQ(dialog->windowTitle(), "Write Paperwork to show folder");
    EXPECT_TRUE(f.fixtureCSVButton->isHidden() && f.fixturePositionCSVButton->isHidden());
    EXPECT_EQ(f.buttonBox->button(QDialogButtonBox::Reset), nullptr);
    EXPECT_TRUE(f.patchBox->isChecked() && f.fixturePatchBox->isChecked() && !f.plotBox->isChecked());
    // Makes the form differ from the saved options. Without this change, the later check that they
    // still read 0x0011 would pass even if the dialog stored them.
    f.dimmerPatchBox->setChecked(true);
    const QString pdf = dialog->pdfPath();
    EXPECT_EQ(pdf, QDir(dir.path()).absoluteFilePath("show/My Show.pdf"));
    dialog->pdf();
    // A PDF starts with these five characters, so this shows that real output was written and not
    // just an empty file.
    EXPECT_EQ(file_text(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(saved_report_options, 0x0011u) << "the paperwork dialog stores no options";
    EXPECT_EQ(last_message(), "Paperwork saved");
    // The data folder outlives the test, while the temporary directory is removed with the
    // fixture.
    set_data_folder(QString());
}

TEST_F(ReportDialogs, APaperworkPdfThatCannotBeWrittenIsSaidAsAnError) {
    set_data_folder(dir.path());   // no show folder in it
    auto* dialog = new PaperWorkDialog(std::make_shared<Vis::Room>(), paperwork_dialog_id, nullptr);
    dialog->show();
    dialog->pdf();
    EXPECT_EQ(last_message(), "Could not create PDF file");
    EXPECT_TRUE(last_message_is_error());
    // A failed write must leave the dialog open, so it is shown first and deleted by the test
    // itself.
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
    set_data_folder(QString());
}

}  // namespace

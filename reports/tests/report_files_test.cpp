// Report files: the CSV of a table against its golden file, the suggested save paths and the
// remembered report folder, and a CSV that cannot be written.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <cstring>

#include "core/files/status_file.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/services/data_paths.h"
#include "reports/fixture_table_model.h"
#include "reports/report_dialog.h"
#include "reports/report_options.h"
#include "reports/report_table_model.h"
#include "reports/tests/report_show.h"

namespace {

// Adds nothing to ReportShowTest but a suite name. The tests change process-wide settings such as
// report_folder and saved_report_options, so a test that checks one gives it a known value first.
class ReportFiles : public ReportShowTest {};

// The patch is built to reach the awkward cells: a text starting with =, one with quotes, one with
// a comma, a non-ASCII name and a head without output. The whole file is compared, so a change to
// columns, row order or quoting shows up here.
TEST_F(ReportFiles, FixtureCsvMatchesItsGoldenFile) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    Personality* par = head_type("Evil_Par.hed", "=Evil", "Par \"64\"", "8, 16", 1, 0);
    Personality* utf8 = head_type("Acme_Spot2.hed", "Acme", "Sp\xC3\xB6t", "Std", 1, 20);
    ChannelSlot& first = head(1, 1, spot);
    first.window_half[1] = 4;
    head(513, 3, utf8);
    ChannelSlot& hidden = head(20, 2, par);
    hidden.patch_flags |= patch_no_output;
    const uint32_t truss = layout_group("LX1", 0x10001, 0, 6, 0).id;
    layout_head_item(1, 1, spot->id, truss, 0, 6, 0);

    QTemporaryDir dir;
    const QString path = dir.path() + "/fixtures.csv";
    std::unique_ptr<FixtureTableModel> sheet(make_fixture_sheet(false, nullptr));
    ASSERT_TRUE(sheet->writeCsv(path));
    EXPECT_EQ(file_text(path), file_text(QStringLiteral(CORVANE_REPORTS_GOLDEN "/fixture_patch.csv")));
}

// Two columns of fixed texts: offsets and labels as a derived table would give them.
class OffsetTable : public ReportTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    // The index must be valid, since row and column go into the arrays unchecked.
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return rows[size_t(i.row())][size_t(i.column())];
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Offset") : QStringLiteral("Label");
    }
    std::vector<std::array<QString, 2>> rows{{QStringLiteral("-1.5"), QStringLiteral("=1+2")},
                                              {QStringLiteral("-12"), QStringLiteral("-1+cmd")},
                                              {QStringLiteral("0.25"), QStringLiteral("@A1")}};
};

// Each right-hand text starts with a character that a spreadsheet may read as a formula, and gets
// an apostrophe in front. -1.5 and -12 start with a minus too, but are numbers as a whole and stay
// bare; -1+cmd is not one. The first column ends in a space before its comma, the last does not.
TEST_F(ReportFiles, NegativeNumbersAreWrittenAsTheyStandAndFormulasGuarded) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/offsets.csv";
    OffsetTable table;
    ASSERT_TRUE(table.writeCsv(path));
    EXPECT_EQ(file_text(path), "Offset ,Label\n-1.5 ,'=1+2\n-12 ,'-1+cmd\n0.25 ,'@A1\n");
}

TEST_F(ReportFiles, ACsvThatCannotBeWrittenIsAFailure) {
    QTemporaryDir dir;
    std::unique_ptr<FixtureTableModel> sheet(make_fixture_sheet(false, nullptr));
    // writeCsv does not create a missing folder.
    EXPECT_FALSE(sheet->writeCsv(dir.path() + "/no such folder/x.csv"));
    EXPECT_FALSE(sheet->writeCsv(QStringLiteral("/proc/fixtures.csv"))) << "a folder nobody can write, root included";
}

TEST_F(ReportFiles, SuggestedNamesAreCleanedIntoTheRememberedFolder) {
    // Just the file name is compared, because the folder in front depends on a setting made
    // further down. A slash in the show's name turns into an underscore, while show_base_name
    // drops the folder and cuts at the first dot.
    EXPECT_EQ(QFileInfo(report_save_path(report_csv_name("My Show.shw", "Fixture Patch"))).fileName(),
              "My_Show-Fixture_Patch.csv");
    EXPECT_EQ(QFileInfo(report_save_path(report_csv_name("", "Truss and Pipes"))).fileName(), "-Truss_and_Pipes.csv");
    EXPECT_EQ(QFileInfo(report_save_path(report_csv_name("shows/Act 1.shw", "Positions"))).fileName(),
              "shows_Act_1-Positions.csv");
    EXPECT_EQ(show_base_name("shows/My Show.v2.shw"), "My Show");
    {
        QTemporaryDir data;
        set_data_folder(data.path());
        // The named byte array keeps the characters alive for the pointer passed on below.
        const QByteArray loaded = (data.path() + "/show/Gala.shw").toUtf8();
        EXPECT_EQ(QFileInfo(report_save_path(report_csv_name(loaded.constData(), "Positions"))).fileName(),
                  "show_Gala-Positions.csv") << "the folder part starts at the data folder";
        // The setting outlives this block but the temporary folder does not, so it is replaced
        // first.
        set_data_folder(QString());
    }

    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // The argument is a file path; the file need not exist, and its folder is what is kept.
    ASSERT_TRUE(remember_report_folder(folder + "/chosen.pdf"));
    EXPECT_STREQ(report_folder, folder.toUtf8().constData());
    EXPECT_EQ(report_save_path("a b:c/d*e?f`g,h;i\"j'k.csv"), folder + "/a_b_c_d_e_f_g_h_i_j_k.csv");

    EXPECT_FALSE(remember_report_folder(folder + "/missing/x.csv"));
    EXPECT_FALSE(remember_report_folder(QString()));
    EXPECT_STREQ(report_folder, folder.toUtf8().constData()) << "a refused folder leaves the setting";

    // Written straight into the buffer, because remember_report_folder refuses a missing folder.
    // The save path then falls back to the documents folder.
    std::strcpy(report_folder, "/no/such/folder");
    EXPECT_EQ(report_save_path("x.pdf"),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/x.pdf"));
}

TEST_F(ReportFiles, AFolderTooLongForTheSettingIsNotRememberedCut) {
    QTemporaryDir dir;
    // Each turn of the loop adds 8 bytes but 7 characters, as the ö takes two in UTF-8, so the
    // length is measured in bytes.
    QString deep = QFileInfo(dir.path()).canonicalFilePath();
    while (deep.toUtf8().size() < 170) deep += QString::fromUtf8("/f\xC3\xB6lder");
    // The folder has to exist, so that its length is the one thing that keeps it out of the
    // setting.
    ASSERT_TRUE(QDir().mkpath(deep));
    std::strcpy(report_folder, "show");
    // True here does not mean remembered: a folder that is too long leaves the old value, whereas
    // a missing one gives false.
    EXPECT_TRUE(remember_report_folder(deep + "/x.csv")) << "the file is still written";
    EXPECT_STREQ(report_folder, "show");
}

TEST_F(ReportFiles, TheOptionsAndTheFolderAreKeptInTheStatusFile) {
    QTemporaryDir dir;
    register_status_file_records();
    const std::string path = (dir.path() + "/status.dat").toStdString();
    char show[160];
    for (const uint32_t options : {0x0013u, 0u}) {
        saved_report_options = options;
        std::strcpy(report_folder, "/shows/paper work");
        ASSERT_EQ(save_status_file("", path.c_str()), 1);
        reset_settings_record_state();
        // Emptied in memory, so that the text compared below can come only from the file.
        report_folder[0] = 0;
        ASSERT_EQ(load_status_settings(path.c_str(), show), 1);
        drain_engine_queue();   // the settings posted the universes to the engine
        EXPECT_EQ(saved_report_options, options ? options : 0xFFFFu) << "a stored 0 reads back as everything";
        EXPECT_STREQ(report_folder, "/shows/paper work");
    }
}

}  // namespace

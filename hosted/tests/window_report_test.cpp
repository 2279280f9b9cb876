// Any console window as a table: the table name, the columns chosen by default, the rows of list
// and grid windows, and the dialog's column boxes, CSV and PDF; a window that draws itself can
// not be printed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "reports/report_document.h"
#include "reports/report_options.h"
#include "console/windows/tests/widget_test_application.h"
#include "reports/tests/report_test_tools.h"
#include "hosted/window_report.h"

namespace {

// Each test window has its own slot in console_window_table: a list of kind 0, a grid of kind 1
// and a window of kind 2.
constexpr int list_window = 20, grid_window = 21, drawn_window = 22;

// The item index counts from 0 and the text from 1, so index 0 gives "Item 1". Index 1 stops after
// its first text, and index 2 alone gets a third one. Four items therefore give three table rows:
// indexes 0, 2 and 3.
void list_item_text(int, uint32_t item, WindowCell* cell) {
    std::snprintf(cell->text1, sizeof cell->text1, "Item %u", item + 1);
    if (item == 1) return;   // only a first text: not listed
    // The outer blanks and the two-byte letter are there on purpose: the table must hand both on
    // unchanged, and the CSV test expects them too.
    std::snprintf(cell->text2, sizeof cell->text2, "  Sp\xC3\xB6t %u  ", item + 1);
    if (item == 2) std::snprintf(cell->text3, sizeof cell->text3, "x, y");
}

// A grid of three columns; the middle one stays empty.
class GridBox : public Boxs {
public:
    explicit GridBox(int id) : Boxs(nullptr, id) {}
    // Cells are numbered row by row, so item 5 is column 2 of row 1. It gets "Line" and "1", which
    // the CSV joins to "Line1". Column 0 counts rows from 1, column 2 from 0.
    int itemText(int item, WindowCell& cell) override {
        const int column = item % 3, row = item / 3;
        if (column == 0) std::snprintf(cell.text1, sizeof cell.text1, "%d", row + 1);
        if (column == 2) std::snprintf(cell.text1, sizeof cell.text1, "Line"), std::snprintf(cell.text2, sizeof cell.text2, "%d", row);
        // The middle column also returns 1, with no text written to the cell, so only its missing
        // text tells it apart from the others.
        return 1;
    }
};

class WindowReport : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_settings_record_state();
    }
    // The window table is global and outlives each test, so titles, counts and callbacks left in
    // these slots would reach the next one.
    void TearDown() override {
        for (int id : {list_window, grid_window, drawn_window}) std::memset(&console_window_table[id], 0, sizeof(ConsoleWindow));
    }
    // Fills the list slot with four items and three titled columns. It zeroes the slot first, so a
    // second call drops what a test had set. The reference lets a test change the record before it
    // builds a model on it.
    static ConsoleWindow& list(const char* title) {
        ConsoleWindow& w = console_window_table[list_window];
        std::memset(&w, 0, sizeof w);
        w.id = list_window;
        w.kind = 0;
        w.item_count = 4;
        w.callbacks.itemText = &list_item_text;
        std::snprintf(w.title, sizeof w.title, "%s", title);
        std::snprintf(w.type_name, sizeof w.type_name, "%s", "PALETTES");
        for (int c = 0; c < 3; ++c) {
            std::snprintf(w.column_titles[c], sizeof w.column_titles[c], "Col %d", c + 1);
            w.column_flags[c] = 1;
        }
        return w;
    }
    // Holds the CSV and PDF files of one test and is removed together with the fixture.
    QTemporaryDir dir;
};

TEST_F(WindowReport, ListWindowsListItemsWithASecondOrThirdText) {
    list("Palettes");
    CorvaneBoxesTableModel m(list_window);
    EXPECT_EQ(m.tableName(), "Palettes");
    EXPECT_EQ(m.printability(), 0);
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 3) << "the third column has text, so it is chosen";
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QString::fromUtf8("  Sp\xC3\xB6t 1  "));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, report_column_width_role).toSize().width(), 8);
    // Once the first column is unchosen the others move up: section 1 is now "Col 3", and row 1 is
    // item index 2, the one with "x, y".
    m.setUseColumn(0, false);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Col 3");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "x, y");
}

// The table is the window as it stands when the dialog opens: a refresh the window has not yet
// run does not reach it.
TEST_F(WindowReport, TheTableIsTheWindowAsItStands) {
    ConsoleWindow& w = list("Palettes");
    // Had the model run this refresh, the count would have dropped from 4 to 1; the unchanged
    // count shows that it did not.
    w.callbacks.refreshItems = [](int id) { console_window_table[id].item_count = 1; };
    CorvaneBoxesTableModel m(list_window);
    EXPECT_EQ(w.item_count, 4u);
    EXPECT_EQ(m.rowCount(), 3);
}

TEST_F(WindowReport, TitlesWithASlashOrTooLongGetTheBuiltName) {
    ConsoleWindow& w = list("Palettes / Colour");
    // The record keeps only a pointer to these names, so they are static and outlast it until
    // TearDown clears the slot.
    static const char views[2][16] = {"List", "Grid"};
    w.view_names = views;
    w.view_count = 2;
    w.view = 1;
    w.tab_count = 2;
    std::snprintf(w.tab_texts[0], sizeof w.tab_texts[0], "Colour");
    std::snprintf(w.tab_texts[1], sizeof w.tab_texts[1], "Beam");
    w.tab_active[1] = 1;
    // The built name joins the type name, the current view and the active tab: view 1 is "Grid"
    // and tab 1 is "Beam".
    EXPECT_EQ(CorvaneBoxesTableModel(list_window).tableName(), "PALETTES - Grid - Beam");
    // This title has no slash, so its length of 31 characters alone brings the built name.
    std::snprintf(w.title, sizeof w.title, "%s", "A title of thirty bytes or more");
    EXPECT_EQ(CorvaneBoxesTableModel(list_window).tableName(), "PALETTES - Grid - Beam");
}

TEST_F(WindowReport, GridColumnsWithoutTextStartUnchosenAndExportAtTheirPlace) {
    // The box has no parent, so the test owns it and deletes it at the end.
    auto* box = new GridBox(grid_window);
    set_window_widget(grid_window, box);
    ConsoleWindow& w = console_window_table[grid_window];
    w.kind = 1;
    w.columns = 3;
    w.rows = 2;
    std::snprintf(w.title, sizeof w.title, "%s", "Grid");
    for (int c = 0; c < 3; ++c) {
        std::snprintf(w.column_titles[c], sizeof w.column_titles[c], "C%d", c);
        w.column_flags[c] = 1;
    }
    std::strcpy(report_folder, QDir(dir.path()).absolutePath().toUtf8().constData());
    CorvaneReportDialog dialog(grid_window, "My Show", nullptr);
    ASSERT_TRUE(dialog.printable());
    EXPECT_EQ(dialog.windowTitle(), "Print Grid");
    ASSERT_EQ(dialog.columnBoxes().size(), 3);
    EXPECT_TRUE(dialog.columnBoxes()[0]->isChecked());
    // Column 1 has no text in either row, so its box starts without a tick.
    EXPECT_FALSE(dialog.columnBoxes()[1]->isChecked());
    // The name is made of the show and the table, with the blank in "My Show" turned into an
    // underscore.
    EXPECT_EQ(QFileInfo(dialog.defaultFileName()).fileName(), "My_Show_Grid");

    dialog.selectAllBox()->setChecked(true);
    for (const auto& b : dialog.columnBoxes()) EXPECT_TRUE(b->isChecked());
    // Clearing one box must take the tick off the select-all box without clearing the other
    // columns.
    dialog.columnBoxes()[1]->setChecked(false);
    EXPECT_FALSE(dialog.selectAllBox()->isChecked());
    EXPECT_TRUE(dialog.columnBoxes()[2]->isChecked());
    dialog.columnBoxes()[1]->setChecked(true);

    const QString path = dir.path() + "/grid.csv";
    answer_file_dialog(path);
    dialog.csv();
    // Each field but the last is followed by a blank and a comma. The chosen empty column keeps
    // its place, which gives "1 , ,Line0".
    EXPECT_EQ(file_text(path), "C0 ,C1 ,C2\n1 , ,Line0\n2 , ,Line1\n");

    dialog.resetColumns();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.columnBoxes().size(), 3);
    EXPECT_FALSE(dialog.columnBoxes()[1]->isChecked()) << "Restore Defaults brings the default choice back";
    delete box;
}

TEST_F(WindowReport, AWindowThatDrawsItselfCanNotBePrinted) {
    ConsoleWindow& w = console_window_table[drawn_window];
    std::memset(&w, 0, sizeof w);
    w.kind = 2;
    QString said;
    // The answer is set up before the call that shows the message, and the text shown ends up in
    // said.
    answer_message_box(&said);
    EXPECT_EQ(open_window_report_dialog(drawn_window, "Show"), nullptr);
    EXPECT_EQ(said, "This window can not be printed.");

    // A list is a kind that can be printed, but without items it is refused with a message of its
    // own.
    ConsoleWindow& empty = list("Empty");
    empty.item_count = 0;
    answer_message_box(&said);
    EXPECT_EQ(open_window_report_dialog(list_window, "Show"), nullptr);
    EXPECT_EQ(said, "This window does not contain any data.");
}

TEST_F(WindowReport, AListWindowAsPdfHoldsItsRows) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "needs poppler-utils";
    list("Palettes");
    CorvaneBoxesTableModel m(list_window);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.path() + "/list.pdf";
    printer.setOutputFileName(path);
    ReportDocument document("My Show");
    ASSERT_TRUE(document.printTableReport(&printer, &m));
    // The dash makes pdftotext write to standard output, so the text can be searched without a
    // second file.
    const std::string text = run_tool("pdftotext", {path, "-"});
    for (const char* expected : {"My Show : Palettes", "Keldwyn Corvane", "Item 1", "Item 3", "x, y", "Page 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Item index 1 has only a first text, so it must be missing from the PDF as it is from the
    // table.
    EXPECT_EQ(text.find("Item 2"), std::string::npos);
    EXPECT_NE(text.find("Sp\xC3\xB6t 4"), std::string::npos);
}

// A CSV that cannot be written is said and the dialog stays for another name; the file written
// then holds the list's rows.
TEST_F(WindowReport, ACsvThatCannotBeWrittenIsSaidAndTheDialogStays) {
    list("Palettes");
    CorvaneReportDialog dialog(list_window, "My Show", nullptr);
    ASSERT_TRUE(dialog.printable());
    dialog.show();
    QString said;
    // A folder nobody can create files in, root included.
    answer_file_dialog(QStringLiteral("/proc/palettes.csv"));
    // The failed write ends in a message box, so this second answer has to be ready as well as the
    // file name.
    answer_message_box(&said);
    dialog.csv();
    EXPECT_TRUE(said.startsWith("Could not write the CSV file")) << said.toStdString();
    EXPECT_TRUE(dialog.isVisible());

    const QString path = dir.path() + "/palettes.csv";
    answer_file_dialog(path);
    dialog.csv();
    EXPECT_FALSE(dialog.isVisible()) << "a written CSV ends the dialog";
    // Only "x, y" is quoted, because it holds a comma. An empty last column leaves nothing after
    // its comma, and "Item 2" has no line.
    EXPECT_EQ(file_text(path), "Col 1 ,Col 2 ,Col 3\n"
                               "Item 1 ,  Sp\xC3\xB6t 1   ,\n"
                               "Item 3 ,  Sp\xC3\xB6t 3   ,\"x, y\"\n"
                               "Item 4 ,  Sp\xC3\xB6t 4   ,\n");
}

}  // namespace

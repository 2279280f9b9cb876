// The started console's paperwork: File, Print Paperwork writes the show's PDF into the show
// folder, File, Print Window makes a PDF of the PATCH window's rows, and a window that draws
// itself can not be printed. Read back with poppler's tools.
// Before Qt's headers: a field of the head types is named as one of Qt's keywords.
#include "core/heads/personality_registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_hooks.h"
#include "core/input/core_startup.h"
#include "core/input/shell_state.h"
#include "core/show/channel_slots.h"
#include "core/show/dimmer_curves.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "reports/report_options.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"
#include "hosted/paperwork_dialog.h"
#include "reports/report_dialog.h"
#include "reports/tests/report_test_tools.h"
#include "hosted/window_report.h"
#include "hosted/plot_box.h"

using namespace std::chrono_literals;

namespace {

constexpr int patch_window = 3, drawn_window = 41;

QString patch_pdf_path;
QString sheets_folder;

template <class Dialog>
Dialog* open_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

void press(QDialog* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b->click();
    std::printf("no button %s\n", text.toUtf8().constData());
}

// What the operator does: File, Print Paperwork and Create PDF... at the offered file; then the
// PATCH window opened and File, Print Window as a PDF; then a window that draws itself printed.
void print_action() {
    // The operator waits for the show to be loaded.
    if (!current_show_name[0]) {
        QTimer::singleShot(200, &print_action);
        return;
    }
    window_hooks().open_paperwork();
    if (auto* reports = open_dialog<ReportDialog>()) {
        answer_file_dialog(QString());   // the offered name, as it stands
        press(reports, "Create PDF...");
        std::printf("paperwork dialog open afterwards: %d\n", open_dialog<ReportDialog>() ? 1 : 0);
    } else {
        std::printf("no report dialog\n");
    }
    post_window_message(patch_window, message_command, command_open, 0);
    post_window_message(drawn_window, message_command, command_open, 0);
    QTimer::singleShot(1000, [] {
        window_hooks().open_window_report(patch_window);
        if (auto* dialog = open_dialog<CorvaneReportDialog>()) {
            std::printf("window report: %s\n", dialog->windowTitle().toUtf8().constData());
            answer_file_dialog(patch_pdf_path);
            press(dialog, "Create PDF...");
        } else {
            std::printf("no window report dialog\n");
        }
        static QString said;
        answer_message_box(&said);
        window_hooks().open_window_report(drawn_window);
        std::printf("window %d: %s\n", drawn_window, said.toUtf8().constData());
        std::printf("print action done\n");
        std::fflush(stdout);
    });
}

// What the operator does at the stage plot: opens the PLOT window, presses PAPER WORK and then
// Create PDF... in the dialog it opens; the PDF goes into the show folder without a file dialog.
void plot_paperwork_action() {
    if (!current_show_name[0]) {
        QTimer::singleShot(200, &plot_paperwork_action);
        return;
    }
    post_window_message(plot_window_id, message_command, command_open, 0);
    QTimer::singleShot(1000, [] {
        auto* box = qobject_cast<PlotBox*>(window_widget(plot_window_id));
        CvAction* paper = nullptr;
        for (uint b = 0; box && b < qtbox_button_count; ++b)
            if (CvAction* a = box->buttonAction(b); a && a->buttonLine(0) == "PAPER" && a->buttonLine(1) == "WORK") paper = a;
        if (!paper) {
            std::printf("no PAPER WORK button\n");
        } else {
            paper->trigger(false);
            const QList<PaperWorkDialog*> owned = box->findChildren<PaperWorkDialog*>();
            PaperWorkDialog* dialog = open_dialog<PaperWorkDialog>();
            std::printf("paperwork dialog owned by the plot box: %d\n", int(owned.size() == 1 && owned[0] == dialog));
            if (dialog) {
                std::printf("paperwork title: %s\n", dialog->windowTitle().toUtf8().constData());
                int csv_shown = 0;
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->isVisibleTo(dialog) && (b->text().contains("CSV") || b->text() == "Reset")) ++csv_shown;
                std::printf("csv or reset buttons shown: %d\n", csv_shown);
                press(dialog, "Create PDF...");
                std::printf("plot paperwork dialog open afterwards: %d\n", open_dialog<PaperWorkDialog>() ? 1 : 0);
            }
        }
        std::printf("plot paperwork done\n");
        std::fflush(stdout);
    });
}

// What the operator does with heads inserted into the 3D layout as they are patched: two batches of
// RGB heads and a virtual dimmer for the show's RGB head, then every list of the Reports window
// exported (the dimmer list under a name of its own), and a PDF where none can be written.
void rig_and_sheets_action() {
    if (!current_show_name[0]) {
        QTimer::singleShot(200, &rig_and_sheets_action);
        return;
    }
    console_settings.visualiser |= 1;   // "Auto insert heads into visualiser?" answered yes
    current_personality = slot_of(10)->personality;
    patch_heads(3, 100, 0, 20, true, "");
    patch_heads(2, 200, 0, 30, true, "");
    std::printf("virtual dimmer: %d\n", create_virtual_dimmer(10));
    for (const LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head) std::printf("item %u at %g %g %g\n", i->head_number, i->x, i->y, i->z);
    std::snprintf(report_folder, sizeof report_folder, "%s", sheets_folder.toUtf8().constData());
    window_hooks().open_paperwork();
    auto* reports = open_dialog<ReportDialog>();
    if (!reports) {
        std::printf("no report dialog\n");
    } else {
        // The dimmer sheet offers the fixture sheet's name: the operator gives it its own.
        const struct {
            const char* button;
            QString name;
        } exports[] = {{"fixtureCSVButton", QString()},
                       {"dimmerCSVButton", sheets_folder + "/show_Gala-Dimmers.csv"},
                       {"fixturePositionCSVButton", QString()}};
        for (const auto& e : exports) {
            answer_file_dialog(e.name);   // empty: the offered name, as it stands
            if (auto* b = reports->findChild<QPushButton*>(e.button)) b->click();
        }
        static QString text, title;
        // A folder nobody can create files in, root included.
        answer_file_dialog(QStringLiteral("/proc/paperwork.pdf"));
        answer_message_box(&text, &title);
        press(reports, "Create PDF...");
        std::printf("pdf warning [%s]: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    }
    std::printf("sheets done\n");
    std::fflush(stdout);
}

class ConsoleReports : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "needs poppler-utils";
        spec.home = home.toStdString();
        spec.show_name = "Gala";
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        patch_pdf_path = root.path() + "/patch.pdf";
    }
    std::string run_until(pid_t& console, const char* text, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (file_text(output).find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        stop_console_program(console);
        return file_text(output);
    }

    QTemporaryDir root;
    const QString home = root.path() + "/home";
    const QString output = home + "/console-output.txt";
    ShowFolderSpec spec;
};

TEST_F(ConsoleReports, PaperworkAndWindowsPrintToPdf) {
    pid_t console = start_console_child(home.toStdString(), output.toStdString(), {}, 1s, &print_action);
    ASSERT_GT(console, 0);
    const std::string said = run_until(console, "print action done", 40s);
    ASSERT_NE(said.find("print action done"), std::string::npos) << said;

    const QString paperwork = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/Gala.pdf";
    const std::string info = run_tool("pdfinfo", {paperwork});
    EXPECT_NE(info.find("Pages:"), std::string::npos) << said;
    EXPECT_NE(said.find("paperwork dialog open afterwards: 0"), std::string::npos) << said;
    const std::string sheets = run_tool("pdftotext", {paperwork, "-"});
    // The fixture sheet and the dimmer sheet both carry the one patch sheet name in their heads.
    const size_t fixture_sheet = sheets.find("Gala : Fixture Patch");
    ASSERT_NE(fixture_sheet, std::string::npos) << sheets;
    EXPECT_NE(sheets.find("Gala : Fixture Patch", fixture_sheet + 1), std::string::npos) << sheets;
    EXPECT_EQ(sheets.find("Dimmer Patch"), std::string::npos) << sheets;

    EXPECT_NE(said.find("window report: Print PATCH"), std::string::npos) << said;
    const std::string patch = run_tool("pdftotext", {"-layout", patch_pdf_path, "-"});
    // The show's two heads, one row each under the window's column titles.
    for (const char* text : {"Gala : PATCH", "Head type", "Hd no", "Generic Dimmer", "1-001", "Generic RGB", "1-010", "Page 1"})
        EXPECT_NE(patch.find(text), std::string::npos) << text << "\n" << patch;
    EXPECT_NE(said.find("window 41: This window can not be printed."), std::string::npos) << said;
}

// The plot box's soft button reaches the paperwork dialog in the started console, and its one
// button writes <show name>.pdf into the show folder.
TEST_F(ConsoleReports, PlotBoxPaperWorkWritesTheShowsPdfIntoTheShowFolder) {
    pid_t console = start_console_child(home.toStdString(), output.toStdString(), {}, 1s, &plot_paperwork_action);
    ASSERT_GT(console, 0);
    const std::string said = run_until(console, "plot paperwork done", 40s);
    ASSERT_NE(said.find("plot paperwork done"), std::string::npos) << said;
    EXPECT_NE(said.find("paperwork dialog owned by the plot box: 1"), std::string::npos) << said;
    EXPECT_NE(said.find("paperwork title: Write Paperwork to show folder"), std::string::npos) << said;
    EXPECT_NE(said.find("csv or reset buttons shown: 0"), std::string::npos) << said;
    EXPECT_NE(said.find("plot paperwork dialog open afterwards: 0"), std::string::npos) << said;
    const QString pdf = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/Gala.pdf";
    const std::string sheets = run_tool("pdftotext", {pdf, "-"});
    EXPECT_NE(sheets.find("Gala : Fixture Patch"), std::string::npos) << sheets;
}

// Each sheet keeps its own name, the rig stands where every head can be seen, and the console's
// warning names the console.
TEST_F(ConsoleReports, SheetsKeepTheirNamesAndAutoInsertedHeadsHideNoOther) {
    spec.layout_heads = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    sheets_folder = root.path() + "/sheets";
    ASSERT_TRUE(QDir().mkpath(sheets_folder));
    pid_t console = start_console_child(home.toStdString(), output.toStdString(), {}, 1s, &rig_and_sheets_action);
    ASSERT_GT(console, 0);
    const std::string said = run_until(console, "sheets done", 60s);
    ASSERT_NE(said.find("sheets done"), std::string::npos) << said;
    EXPECT_NE(said.find("virtual dimmer: 1"), std::string::npos) << said;

    // The five new heads (20-22, 30-31): the second batch stands a row (one metre) behind the first
    // at the same height, so no two are at one place in the plan (x and depth); the virtual dimmer
    // has no item of its own.
    std::vector<std::array<float, 4>> items;
    for (size_t at = said.find("item "); at != std::string::npos; at = said.find("item ", at + 1)) {
        std::array<float, 4> v{};
        if (std::sscanf(said.c_str() + at, "item %f at %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4 && v[0] >= 20)
            items.push_back(v);
    }
    ASSERT_EQ(items.size(), 5u) << said;
    for (size_t a = 0; a < items.size(); ++a)
        for (size_t b = a + 1; b < items.size(); ++b) {
            EXPECT_FALSE(items[a][1] == items[b][1] && items[a][3] == items[b][3])
                << "heads " << items[a][0] << " and " << items[b][0] << " in the plan\n" << said;
            if (items[a][0] < 30 && items[b][0] >= 30) {
                EXPECT_EQ(items[b][2], items[a][2]) << "heads " << items[a][0] << " and " << items[b][0] << "\n" << said;
                EXPECT_EQ(items[b][3], items[a][3] + 1) << "heads " << items[a][0] << " and " << items[b][0] << "\n" << said;
            }
        }

    const QString files = QDir(sheets_folder).entryList(QDir::Files).join(' ');
    std::printf("sheets: %s\n", files.toUtf8().constData());
    const std::string fixtures = file_text(sheets_folder + "/show_Gala-Fixture_Patch.csv");
    const std::string dimmers = file_text(sheets_folder + "/show_Gala-Dimmers.csv");
    EXPECT_NE(fixtures.find("RGB"), std::string::npos) << fixtures;
    EXPECT_EQ(fixtures.find("Head Name"), std::string::npos) << "the dimmer sheet overwrote the fixtures\n" << fixtures;
    EXPECT_NE(dimmers.find("Head No ,Head Name"), std::string::npos) << dimmers;
    const std::string positions = file_text(sheets_folder + "/show_Gala-Positions.csv");
    EXPECT_NE(positions.find("\n2 ,"), std::string::npos) << positions;
    EXPECT_EQ(positions.find(" ,0 ,0 ,"), std::string::npos) << "a row without universe and address\n" << positions;
    EXPECT_NE(said.find("pdf warning [Keldwyn Quillon]: Could not create PDF file"), std::string::npos)
        << said;
}

}  // namespace

// The started console's show library work: SETUP's import of a show (the whole cue-cycle show,
// imported into itself, adds its heads at free channels and its cue, stack and page under the
// next free numbers, the stack playing the renumbered cue; the show saved afterwards holds them),
// and the head library's start-up job on its worker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "core/input/core_startup.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"

using namespace std::chrono_literals;

namespace {

// What the operator answers, one prompt after the other: SHIFT+IMPORT SHOW, "Entire Show" (0),
// the show file where the file chooser would offer it, then SAVE under a new name.
void import_and_save_action() {
    const std::string source = current_show_name;
    run_setup_action(0x40018, 0, 0);
    set_command_line_text("0");
    continue_setup_step();
    set_command_line_text(source.c_str());
    continue_setup_step();
    const Cue* cue = cue_table[2];
    const CueStack* stack = cue_stack_table[2];
    const CueStack* on_page = page_table[2].stacks[0];
    std::printf("imported: cue 2 %s, stack 2 plays cue %d, page 2 holds stack %d\n", cue ? cue->name : "missing",
                stack && stack->step_count ? stack->steps[0].cue_number : 0, on_page ? on_page->number : 0);
    run_setup_action(0x40011, 1, 0);
    set_command_line_text("imported");
    continue_setup_step();
    // A reduced-format question, when the setting asks it: the full format.
    if (setup_state.step == 66) {
        set_command_line_text("N");
        continue_setup_step();
    }
    std::printf("import action done\n");
    std::fflush(stdout);
}

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The cue-cycle show's data folder below a scratch home.
class ConsoleLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        spec.home = home.toStdString();
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
    }
    // Waits for the text in the program's output, up to the limit; then stops the program. What
    // it said.
    std::string run_until(pid_t& console, const char* text, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (file_text(output).find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        stop_status = stop_console_program(console);
        return file_text(output);
    }
    QString show_folder() const { return QString::fromStdString(show_folder_data_path(spec.home)) + "/show"; }

    QTemporaryDir root;
    const QString home = root.path() + "/home";
    const QString output = home + "/console-output.txt";
    ShowFolderSpec spec;
    int stop_status = 0;
};

TEST_F(ConsoleLibrary, TheWholeShowImportedAgainGetsFreeNumbersAndTheSavedShowHoldsThem) {
    pid_t console = start_console_child(home.toStdString(), output.toStdString(), {}, 1s, &import_and_save_action);
    ASSERT_GT(console, 0);
    const std::string said = run_until(console, "import action done", 30s);
    ASSERT_NE(said.find("import action done"), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Show imported"), std::string::npos) << said;
    EXPECT_NE(said.find("imported: cue 2 Cue 1, stack 2 plays cue 2, page 2 holds stack 2"), std::string::npos) << said;

    const std::string saved = file_text(show_folder() + "/imported.shw");
    ASSERT_FALSE(saved.empty()) << said;
    for (const char* record : {"S,0001,", "S,0002,", "C,0002,", "B,0002,"})
        EXPECT_NE(saved.find(std::string("\n") + record), std::string::npos) << record;
    // Stack 2's one step names cue 2: the step line (next, previous, cue, ...) follows the stack's
    // header line and its default times.
    size_t at = saved.find("\nC,0002,");
    ASSERT_NE(at, std::string::npos);
    for (int line = 0; line < 2 && at != std::string::npos; ++line) at = saved.find('\n', at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(saved.substr(at + 1, 15), "0000,0000,0002,") << saved.substr(saved.find("\nC,0002,"), 300);
}

TEST_F(ConsoleLibrary, TheStartUpJobIndexesTheHeadsFolder) {
    const QString heads = show_folder() + "/heads";
    ASSERT_TRUE(QDir().mkpath(heads));
    {
        QFile head(heads + "/maker_lantern.hed");
        ASSERT_TRUE(head.open(QIODevice::WriteOnly));
        head.write("\\ Corvane personality file.\r\n");
    }
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const std::string said = run_until(console, "Completed head index file.", 20s);
    EXPECT_NE(stop_status, -1) << said;
    // The job's text is the File Manager's overlay only: nothing of it on the command line.
    EXPECT_EQ(said.find("Please wait while the heads are expanded..."), std::string::npos) << said;
    EXPECT_NE(file_text(heads + "/headindex.csv").find(",maker_lantern,"), std::string::npos)
        << file_text(heads + "/headindex.csv") << said;
}

}  // namespace

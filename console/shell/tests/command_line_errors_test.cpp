// An error on the command line: highlighted until the engine tick passes its posting tick + 99,
// then plain text until replaced, and repainted whenever the flash phase turns meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "console/shell/command_line_errors.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/command_button.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_widget_layout.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/tests/test_waits.h"
#include "core/services/file_operator.h"

namespace {

struct CountingLine : CommandButton {
    using CommandButton::CommandButton;
    int paints = 0;
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        CommandButton::paintEvent(event);
    }
};

}  // namespace

TEST(CommandLineErrors, AnErrorFlashesUntilItsExpiryThenStaysAsPlainText) {
    shell_test_application();
    engine::engine_tick = 1000;
    flash_phase = false;
    auto* line = new CountingLine(nullptr);
    line->resize(300, 40);
    line->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
    line->showError("Could not load last show file");
    ASSERT_EQ(line->errorExpiry(), 1099u);
    check_command_line_error();
    const int before = line->paints;

    flash_phase = true;   // the flash turns: the highlight is drawn again
    check_command_line_error();
    EXPECT_GT(line->paints, before);
    const int flashed = line->paints;
    check_command_line_error();   // nothing changed: no repaint
    EXPECT_EQ(line->paints, flashed);

    engine::engine_tick = 1099;
    check_command_line_error();
    EXPECT_EQ(line->errorExpiry(), 1099u);
    engine::engine_tick = 1100;
    check_command_line_error();
    EXPECT_EQ(line->errorExpiry(), 0u);
    EXPECT_GT(line->paints, flashed);
    EXPECT_EQ(line->messageText(), "Could not load last show file");
    delete line;
    engine::engine_tick = 0;
    flash_phase = false;
}

namespace {

struct ShownLine {
    CountingLine* line;
    ShownLine() : line((shell_test_application(), new CountingLine(nullptr))) {
        connect_command_line_widget(line);
        line->resize(300, 40);
        line->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(line));
        take_command_line_repaint_request();
    }
    ~ShownLine() {
        connect_command_line_widget(nullptr);
        delete line;
        panel_metrics = PanelMetrics{};
        clear_command_line_message();
    }
};

}  // namespace

// A thread without Qt only changes the record; the "check comment" stage shows it once.
TEST(CommandLineErrors, ARecordSetWithoutQtShowsAtTheCheckCommentStage) {
    ShownLine shown;
    set_engine_tick_source([] { return engine::engine_tick.load(); }, nullptr);
    engine::engine_tick = 500;
    std::thread worker([] { set_command_line_message("Copy failed", true); });
    worker.join();
    EXPECT_EQ(current_command_line_message().text, "Copy failed");
    EXPECT_EQ(shown.line->messageText(), "");   // no slot ran
    engine::engine_tick = 540;   // the stage comes later: the highlight still lasts from the setting
    flush_command_line_repaint();   // the "check comment" stage
    EXPECT_EQ(shown.line->messageText(), "Copy failed");
    EXPECT_EQ(shown.line->errorExpiry(), 599u);
    const int painted = shown.line->paints;
    flush_command_line_repaint();   // the request was taken: nothing more
    EXPECT_EQ(shown.line->paints, painted);

    set_command_line_message("Copying", false);   // a comment ends the error at once
    EXPECT_FALSE(current_command_line_message().error);
    flush_command_line_repaint();
    EXPECT_EQ(shown.line->errorExpiry(), 0u);
    engine::engine_tick = 0;
    set_engine_tick_source(nullptr, nullptr);
}

// While the event loop does not run, the line shows the text before the call returns; the flag
// says comment where the posting functions say error.
TEST(CommandLineErrors, AMessageShownNowIsPaintedBeforeTheCallReturns) {
    ShownLine shown;
    const int before = shown.line->paints;
    show_command_line_message_now("Shutting down engine", true);
    EXPECT_EQ(shown.line->messageText(), "Shutting down engine");
    EXPECT_EQ(shown.line->errorExpiry(), 0u);
    EXPECT_GT(shown.line->paints, before);
    show_command_line_message_now("Engine did not stop", false);
    EXPECT_NE(shown.line->errorExpiry(), 0u);
}

// A screen layout without a command line repaints nothing; the message waits in the record.
TEST(CommandLineErrors, AHiddenCommandLineKeepsTheMessageWithoutRepainting) {
    ShownLine shown;
    panel_metrics.command_width = 1;
    const int before = shown.line->paints;
    show_command_line_message_now("Saving", true);
    EXPECT_EQ(shown.line->paints, before);
    EXPECT_EQ(current_command_line_message().text, "Saving");
    panel_metrics.command_width = 330;
    EXPECT_EQ(repaint_command_line(), 1);
    EXPECT_GT(shown.line->paints, before);
}

// A copy queue that goes on after a failed entry: the failure's error reaches the command line and
// stays highlighted, though the next entry's progress and the queue's end follow at once.
TEST(CommandLineErrors, AFailedCopyInAQueueStaysOnTheCommandLine) {
    shell_test_application();
    engine::engine_tick = 1000;
    QTemporaryDir root;
    const QString dir = root.path();
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    QDir(dir).mkpath("out/b.txt.inprogress");   // b's copy cannot be written
    CommandButton line(nullptr);
    connect_command_line_widget(&line);
    register_file_operator_types(&line);
    bool ended = false;
    QPointer<FileOperator> queue =
        new_file_copy_queue("Copying @src @fn/@tot", "Copied @src", [&](bool, file_list_t) { ended = true; });
    queue_file_copy(queue, dir + "/out/a.txt", dir + "/a.txt", false);
    queue_file_copy(queue, dir + "/out/b.txt", dir + "/b.txt", false);   // copied first
    complete_file_queue(queue);
    make_copy_kick(queue)();
    const bool done = test_waits::wait_until([&] {
        QCoreApplication::processEvents();
        return ended;
    });
    flush_command_line_repaint();   // the base task's passes over the command line
    check_command_line_error();
    QCoreApplication::processEvents();
    connect_command_line_widget(nullptr);
    register_file_operator_types(nullptr);
    engine::engine_tick = 0;
    ASSERT_TRUE(done) << "waited for the queue's end";
    EXPECT_TRUE(QFile::exists(dir + "/out/a.txt")) << "the queue went on";
    EXPECT_TRUE(line.messageText().startsWith("Could not write to ")) << line.messageText().toStdString();
    EXPECT_NE(line.errorExpiry(), 0u) << "highlighted";
}

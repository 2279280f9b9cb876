// The FILE MANAGER through its window messages: a folder listed under an extension filter, the
// chooser's answer to its caller, a show loaded from manager mode, refused copies, moves and
// renames, the simple view's groups, and the replay of an input log on an injected clock.
#include "core/show/channel_slots.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/head_library_jobs.h"
#include "core/files/library_files.h"
#include "console/windows/boxs.h"
#include "core/files/head_mode_list.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/show_fixture.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/heads/head_index.h"
#include "core/files/personality_summary.h"
#include "core/files/personality_analysis.h"
#include "core/files/fx_records.h"
#include "core/programmer/fx_waves.h"
#include "core/engine/fx_layout.h"
#include "core/files/head_type_exchange.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/files/icon_files.h"
#include "core/services/file_operator.h"
#include "core/input/core_startup.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/net/console_list.h"
#include "core/net/file_transfer.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"
#include "core/show/patch_window.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

#include "console/setup/file_manager.h"
#include "console/setup/input_log_playback.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_hooks.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/test_icons.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/tests/window_harness.h"
#include "core/files/status_file.h"
#include "core/input/subsystem_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/window_colour_roles.h"
#include <QImage>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <thread>

namespace {

// Drives the chooser and its views the way an operator does. A test writes files into a temporary
// data folder, opens the chooser on behalf of a calling window, then sends keys, buttons or
// messages and reads back cells, the message line, posted messages or the disk. Much of the state
// is global, such as the command line, the confirm dialog, held keys, setup values and hooks, so
// tests that change it put it back. File copies and library jobs finish later, so their tests pump
// Qt events with a bounded number of rounds before they check the result.
constexpr int fm = FILE_MANAGER_WINDOW;
// The chooser answers by posting messages to this window id, so tests that check an answer look
// for it as the first field of a posted message.
constexpr int caller = setup_window_id;

// The fixture owns the temporary data folder, and its helpers take paths relative to that folder.
// The folder is a member, so its files are still on disk while TearDown runs and are removed only
// when the fixture object is destroyed.
class FileManagerTest : public WindowHarness {
protected:
    // The data folder is set before the window harness starts and before the chooser state is
    // reset, so relative names such as show/a.shw resolve inside the temporary directory from the
    // beginning. If that directory could not be made, the fatal assertion keeps the test body from
    // running at all, so nothing is written elsewhere.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show");
        set_data_folder(dir.path());
        register_personality_records();
        register_patch_records();
        WindowHarness::SetUp();
        reset_setup_window_state();
        reset_file_manager_state();
        register_window_type(setup_window_id, [](int id) { init_setup_window(id); });
        register_window_type(fm, [](int id) { init_file_manager_window(id); });
    }
    // The show tables and chooser state are cleared and the data folder is unset while the harness
    // is still up; the harness goes last, mirroring the order in SetUp.
    void TearDown() override {
        clear_show_file_tables();
        reset_file_manager_state();
        set_data_folder(QString());
        WindowHarness::TearDown();
    }
    // Writes a small file below the data folder, replacing one of the same name. The parent folder
    // has to exist already, because opening a QFile does not create folders; tests call mkpath
    // first. A failed open ends only this helper, and the test itself goes on with the failure
    // recorded. The file is closed when the function returns, so its bytes can be read straight
    // afterwards.
    void make_file(const QString& rel, const QByteArray& bytes = "x") {
        QFile f(dir.path() + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Opens the chooser as a caller would and delivers its opening.
    void open_chooser(const char* folder, const char* filter, int flags) {
        // Opening only queues work, so deliver has to run it before the listing can be read. The
        // title text is dropped here: asking for it also brings the window's info line up to date,
        // which is why tests call title again after they move the cursor or change the view.
        open_file_chooser(caller, folder, filter, flags);
        deliver();
        title(fm);
    }
    // Gives the position of a name in the chooser's entry list, compared exactly and with case.
    // That number is also the cell number in views with one cell per entry; the details view has
    // seven cells a row, so there it must be multiplied by 7. A missing name records a failure and
    // returns 0, so the test carries on with the first entry.
    static uint32_t item_of(const char* name) {
        const FileManagerState& st = file_manager_state();
        for (size_t i = 0; i < st.entries.size(); ++i)
            if (std::strcmp(st.entries[i].name, name) == 0) return uint32_t(i);
        ADD_FAILURE() << name << " is not listed";
        return 0;
    }
    // Sets the cursor field directly, without a message, so the info line stays as it was until
    // title is called. It suits views where one entry is one cell.
    void put_cursor_on(const char* name) { console_window(fm)->cursor = item_of(name); }
    bool exists(const char* rel) const { return QFile::exists(dir.path() + "/" + rel); }
    QTemporaryDir dir;
};

// The count of exactly 3 shows two things: spot.hed is filtered out, and a chooser opened with
// 0x10 adds no ".." entry, so the first cell is already a file. Finding c.shw in row 0, column 2
// also needs a grid at least three columns wide.
TEST_F(FileManagerTest, TheExtensionFilterListsOnlyTheFilesOfThatKind) {
    for (const char* name : {"show/a.shw", "show/b.shw", "show/c.shw", "show/spot.hed"}) make_file(name);
    open_chooser("show", ".shw", 0x10);
    EXPECT_EQ(title(fm), "FILE MANAGER (hard drive: show)");
    EXPECT_EQ(console_window(fm)->item_count, 3u);
    EXPECT_EQ(cell(fm, 0, 0), "a.shw");
    EXPECT_EQ(cell(fm, 0, 2), "c.shw");
}

// The show folder holds no head files here, so the list is empty before the form opens. The
// message is read only after title has refreshed it; read straight after the button it could still
// be the one from the earlier view.
TEST_F(FileManagerTest, TheSearchFormOverAnEmptyListSaysNoFilesMatch) {
    open_chooser("show", ".hed", 0x10);
    ASSERT_TRUE(file_manager_state().entries.empty());
    press_button(fm, 204);
    ASSERT_EQ(file_manager_state().view, fm_view_search);
    title(fm);
    EXPECT_STREQ(console_window(fm)->message, "No files match");
}

// Outside the details view Enter opens the folder its cell names: with extensions hidden, the
// folder "sub.d" shows as "sub" and opens "sub".
TEST_F(FileManagerTest, EnterOpensTheFolderTheCursorCellNames) {
    // Both sub.d and sub exist, each with a different file, so opening either succeeds and the
    // folder name alone tells which was taken. With flag 0x1 the cell of sub.d reads "sub", and
    // Enter goes to show/sub; without it the cell keeps its full name and Enter goes to
    // show/sub.d.
    QDir(dir.path()).mkpath("show/sub.d");
    make_file("show/sub.d/a.shw");
    QDir(dir.path()).mkpath("show/sub");
    make_file("show/sub/b.shw");
    struct Case {
        int flags;
        const char* opened;
    };
    for (const Case& c : {Case{0x1 | 0x10, "show/sub"}, Case{0x10, "show/sub.d"}}) {
        open_chooser("show", "", c.flags);
        put_cursor_on("sub.d");
        const ConsoleWindow* w = console_window(fm);
        // Turns the cursor into a row and a column of the grid: with 4 columns, cursor 5 is row 1,
        // column 1.
        EXPECT_EQ(cell(fm, w->cursor / w->columns, w->cursor % w->columns), c.flags & 1 ? "sub" : "sub.d");
        press_enter(fm);
        EXPECT_STREQ(file_manager_state().folder, c.opened) << c.flags;
        // The chooser is closed and its messages delivered before the next case, so the second
        // opening starts with its own flags and not with what the first one left.
        close_file_chooser(0);
        deliver();
    }
}

// A grid view laid out again has its cells made anew: their count is marked unknown.
TEST_F(FileManagerTest, AGridViewLaidOutMarksItsCellsForRebuilding) {
    make_file("show/a.shw");
    open_chooser("show", ".shw", 0x10);
    for (uint16_t view : {fm_view_list, fm_view_simple, fm_view_all_heads}) {
        // A known wrong value is planted first, so that finding 0xFFFF afterwards proves that this
        // change of view wrote it and not an earlier one.
        console_window(fm)->rebuilt_count = 1;
        set_file_manager_view(fm, view);
        EXPECT_EQ(console_window(fm)->rebuilt_count, 0xFFFFu) << view;
    }
}

// The typed text waits on the command line until the entry command reads it. "br" passes over
// alpha and Beta and stops at bravo. "B" fits both Beta and bravo once case is ignored, and the
// one listed first wins, which is Beta.
TEST_F(FileManagerTest, TypingMovesTheCursorToTheFirstNameThatStartsWithIt) {
    for (const char* name : {"show/alpha.shw", "show/Beta.shw", "show/bravo.shw"}) make_file(name);
    open_chooser("show", ".shw", 0x10);
    type_text("br");
    dispatch_window_message(fm, message_command, command_file_manager_entry, 0);
    EXPECT_EQ(console_window(fm)->cursor, item_of("bravo.shw"));
    type_text("B");
    dispatch_window_message(fm, message_command, command_file_manager_entry, 0);
    EXPECT_EQ(console_window(fm)->cursor, item_of("Beta.shw")) << "letters compare without their case";
}

// A choice reaches the caller as if the operator had typed it: the path, folder included, is put
// on the command line and then the same Enter key code is posted to the caller. The chooser's own
// close is posted ahead of that key. get_chosen_file returns 0 here and gives the name without its
// folder.
TEST_F(FileManagerTest, AChosenFileGoesBackAsTheCommandLineAndAnEnterForTheCaller) {
    for (const char* name : {"show/a.shw", "show/b.shw"}) make_file(name);
    open_chooser("show", ".shw", 0x10);
    console_window(fm)->cursor = 1;
    // Opening the chooser may have posted messages of its own, so the queue is emptied here; the
    // two messages counted below are then the answer alone.
    clear_window_messages();
    dispatch_window_message(fm, message_command, command_key, 0x800000 | 13);
    EXPECT_STREQ(command_line_text, "show/b.shw");
    const std::vector<Posted> posted = posted_messages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (Posted{fm, message_close, 0, 0}));
    EXPECT_EQ(posted[1], (Posted{caller, message_command, command_key, 0x800000 | 13}));
    char chosen[160];
    EXPECT_EQ(get_chosen_file(chosen), 0);
    EXPECT_STREQ(chosen, "b.shw");
}

// Text is put on the command line first, so the empty line afterwards shows that closing wiped it
// and the caller does not take it for an answer. The order of the last two messages matters: the
// caller gets the cancel before it is told to open again. The first of the three messages is
// counted but not examined.
TEST_F(FileManagerTest, CloseWindowSendsTheCallerCancelAndOpen) {
    make_file("show/a.shw");
    open_chooser("show", ".shw", 0);
    clear_window_messages();
    set_command_line_text("typed");
    dispatch_window_message(fm, message_command, command_soft_button, 209);
    EXPECT_STREQ(command_line_text, "");
    const std::vector<Posted> posted = posted_messages();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[1], (Posted{caller, message_command, command_cancel, 0}));
    EXPECT_EQ(posted[2], (Posted{caller, message_command, command_open, 0}));
}

TEST_F(FileManagerTest, AShowChosenInManagerModeLoadsOnceTheEraseIsConfirmed) {
    reset_fixture_patch();
    // The patch size is noted before saving and compared after loading, so the test shows that the
    // whole patch came back and not just that some head exists.
    const uint32_t patched = patch_channel_count();
    ASSERT_EQ(save_show_file(data_path_utf8("show/test.shw"), 0), 1);
    // Empties the patch between saving and loading. The assertion on head 1 below makes sure of
    // it; otherwise the head found at the end could be one that had never left memory.
    test_patch_reset(2048);
    ASSERT_EQ(head_personality(1), nullptr);
    open_chooser("show", "", 2);
    put_cursor_on("test.shw");
    press_enter(fm);
    EXPECT_STREQ(confirm_dialog_state.question, "Load this show, erasing current show from memory?");
    EXPECT_EQ(head_personality(1), nullptr) << "nothing loads before the answer";
    answer(fm, "Y");
    EXPECT_EQ(message(), "Show loaded");
    EXPECT_NE(head_personality(1), nullptr);
    EXPECT_EQ(patch_channel_count(), patched);
    EXPECT_STREQ(current_show_name, "show/test.shw");
}

// A settings file chosen in manager mode loads through SETUP's settings step once confirmed: its
// options come back, the panel lamps and layout buttons are brought up to date with them.
int layout_button_updates = 0;
TEST_F(FileManagerTest, ASettingsFileChosenInManagerModeLoadsThroughSetupsSettingsStep) {
    register_status_file_records();   // as the program's wiring does
    engine::clear_engine_rings();
    engine::engine_init();   // the load hands the universe settings to the engine
    const uint32_t big_text = setup_option_id("Big text mode");
    // The option is saved as 2 and then set to 0 in memory. It still reads 0 while the question is
    // open and 2 after the answer, so the value can only have come from the file.
    set_setup_value(big_text, 2);
    ASSERT_EQ(save_settings_file("show/desk.set"), 1);
    set_setup_value(big_text, 0);
    layout_button_updates = 0;
    // The comma expression counts the call and then returns 0 as the hook's result. The counter
    // lives at namespace scope so that the lambda needs no capture.
    set_subsystem_hook(SubsystemHook::update_layout_buttons, [](const HookArgs&) { return ++layout_button_updates, 0; });
    open_chooser("show", "", 2);
    put_cursor_on("desk.set");
    press_enter(fm);
    EXPECT_STREQ(confirm_dialog_state.question, "Load will modify current settings.  Is this ok?");
    EXPECT_EQ(setup_value(big_text), 0u) << "nothing loads before the answer";
    answer(fm, "Y");
    EXPECT_EQ(message(), "Settings loaded");
    EXPECT_EQ(setup_value(big_text), 2u);
    EXPECT_EQ(layout_button_updates, 1);
    EXPECT_EQ(setup_state.step, 0);
    // The hook is global and would go on counting calls from later tests, so it is removed as soon
    // as its count has been checked.
    set_subsystem_hook(SubsystemHook::update_layout_buttons, nullptr);
    set_setup_value(big_text, 0);
    // The engine takes what the load posted and hands its blocks back to be freed.
    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
}

// A refused file must show its own exact message, open no confirmation and leave the set of files
// as it was. One name is the beginning of another, voskos4 and voskos4std, and they have different
// refusals, so a test on the shorter beginning alone would give the wrong text for the longer
// name.
TEST_F(FileManagerTest, SoftwareOfOtherModelsIsRefusedByNameAndNothingIsCopied) {
    QDir(dir.path()).mkpath("usb");
    const struct {
        const char* file;
        const char* refusal;
    } cases[] = {{"build.cdx", "Cdx file not supported on (non X) Halm system"},
                 {"voskx11", "Voskx11 patch file not supported on (non X) Halm system"},
                 {"VoskCv33_qt", "Corvane Cv33 patch file not supported on this system"},
                 {"voskos4", "Corvane Cv92 patch file not supported on this system"},
                 {"voskdorne", "Corvane Halm Dorne patch file not supported on this system"},
                 {"voskos4std", "Corvane Ostrel patch file not supported on this system"}};
    for (const auto& c : cases) make_file(QString("usb/") + c.file);
    // Collects every path the iterator finds under the data folder. The list is sorted because a
    // directory iterator promises no order, and an unsorted comparison could fail with nothing
    // changed. It compares which files and folders exist, not what they contain.
    const auto everything = [&] {
        QStringList all;
        for (QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = everything();
    for (const auto& c : cases) {
        open_chooser("usb", "", 2);
        put_cursor_on(c.file);
        press_enter(fm);
        EXPECT_EQ(message(), c.refusal) << c.file;
        EXPECT_FALSE(confirm_dialog_state.open) << c.file;
    }
    EXPECT_EQ(everything(), before) << "nothing copied";
}

// Software and patches are copied whole into the console's fixed folders, the name written to
// "upgradesoftware" in the working folder, the start script moved aside for a cde, and the
// console restarts once the copy is in place; a folder it cannot write stops it with nothing copied.
TEST_F(FileManagerTest, SoftwareAndPatchesGoToTheirFoldersAndRestartTheConsole) {
    register_file_operator_types(nullptr);
    QDir(dir.path()).mkpath("usb");
    const QString root = dir.path() + "/root";
    // The destination folders are made in advance because the copy does not create them: the last
    // part of this test removes one of them and expects an error instead of a new folder.
    for (const char* f : {"/etc/corvanesw", "/etc/init.d", "/opt/corvane"}) QDir().mkpath(root + f);
    // Moves the absolute install paths below the temporary folder, so a target such as /etc/init.d
    // is looked up under this root and the machine's own system folders are left alone. An empty
    // root at the end of the test puts the setting back.
    set_software_install_root(root);
    const QString was = QDir::currentPath();
    // The marker file is written relative to the working folder, so the process is moved into the
    // temporary folder for this test and moved back at the end.
    QDir::setCurrent(dir.path());
    // Two cases carry more than a plain copy. New.CDC shows that the extension is recognised in
    // capitals while the name keeps its case on disk, and the last file is stored under a
    // different name from its source, voskx11.
    const struct {
        const char* file;
        const char* question;
        const char* comment;
        const char* target;
    } cases[] = {{"new.cde", "Change software?  This will restart the console.", "Upgrading software - this may take some time",
                  "/etc/corvanesw/new.cde"},
                 {"New.CDC", "Change software?  This will restart the console.", "Upgrading software - this may take some time",
                  "/opt/corvane/New.CDC"},
                 {"vosk", "Patch the software?  This will restart the console.", "Applying patch - this may take some time",
                  "/etc/corvanesw/vosk"},
                 {"corvane-console", "Patch the software?  This will restart the console.",
                  "Applying patch - this may take some time", "/etc/corvanesw/voskx11"}};
    for (const auto& c : cases) make_file(QString("usb/") + c.file, QByteArray("program ") + c.file);
    make_file("root/etc/corvanesw/voskstartup", "script");
    // Returns the marker's bytes, or an empty array if it cannot be opened. The expected value is
    // the file name followed by a line feed, so a missing marker cannot pass for a correct one.
    const auto upgrade_marker = [&] {
        QFile f(dir.path() + "/upgradesoftware");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const auto& c : cases) {
        // Both shutdown values are global and stay set after a finished copy. Without this reset
        // the wait below would end at once in the second round, on the request left by the first.
        shutdown_reset = false;
        shutdown_request = 0;
        open_chooser("usb", "", 2);
        put_cursor_on(c.file);
        press_enter(fm);
        EXPECT_STREQ(confirm_dialog_state.question, c.question) << c.file;
        answer(fm, "Y");
        EXPECT_FALSE(confirm_dialog_state.open) << c.file;
        // The copy finishes through the event loop, so events have to be processed for it to get
        // anywhere. The loop ends as soon as a restart is requested; if none comes it gives up
        // after 1000 rounds, which is at least five seconds of sleeping, and the checks below then
        // report the failure.
        for (int i = 0; i < 1000 && shutdown_request == 0; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QFile copied(root + c.target);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << c.target;
        EXPECT_EQ(copied.readAll(), QByteArray("program ") + c.file);
        EXPECT_EQ(shutdown_request, 1u) << c.file << ": no restart after the copy";
        EXPECT_TRUE(shutdown_reset) << c.file;
        // The marker is checked only for the two software files. Their comment text tells them
        // apart from the patches, for which the test makes no statement about the marker.
        if (std::strcmp(c.comment, "Upgrading software - this may take some time") == 0) {
            EXPECT_EQ(upgrade_marker(), QByteArray(c.file) + "\n");
        }
    }
    // The start script was moved and not copied: the old place is empty and the new one holds the
    // same bytes.
    EXPECT_FALSE(QFile::exists(root + "/etc/corvanesw/voskstartup"));
    QFile script(root + "/etc/init.d/voskstartup");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << "the start script was not moved aside";
    EXPECT_EQ(script.readAll(), QByteArray("script"));

    // No such folder: a clear error, the marker still rewritten, nothing copied, no restart.
    QDir(root + "/opt/corvane").removeRecursively();
    make_file("usb/other.cdc", "other");
    shutdown_reset = false;
    shutdown_request = 0;
    open_chooser("usb", "", 2);
    put_cursor_on("other.cdc");
    press_enter(fm);
    answer(fm, "Y");
    EXPECT_EQ(message(), ("Cannot write to software folder " + root + "/opt/corvane").toStdString());
    EXPECT_EQ(upgrade_marker(), QByteArray("other.cdc\n"));
    // Proving that no restart follows needs some waiting too. Twenty rounds of events give a
    // wrongly started copy the chance to finish and ask for one before the value is checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(shutdown_request, 0u);
    EXPECT_FALSE(QFile::exists(root + "/opt/corvane/other.cdc"));
    shutdown_reset = false;
    QDir::setCurrent(was);
    set_software_install_root(QString());
}

// Firmware images, whatever their size, go to the firmware folder of the data folder.
TEST_F(FileManagerTest, FirmwareImagesAreCopiedToTheFirmwareFolder) {
    register_file_operator_types(nullptr);
    QDir(dir.path()).mkpath("usb");
    QDir(dir.path()).mkpath("firmware");
    // The two images are the extremes of size: one of 17 * 1024 * 1024 = 17825792 bytes and one of
    // none. Neither may be turned away as invalid.
    make_file("usb/node.hex", QByteArray(17 * 1024 * 1024, 'h'));
    make_file("usb/firmware_empty.bin", QByteArray());
    for (const char* f : {"node.hex", "firmware_empty.bin"}) {
        open_chooser("usb", "", 2);
        put_cursor_on(f);
        press_enter(fm);
        const QString to = dir.path() + "/firmware/" + f;
        // Waits for the target's name to appear and then compares sizes at once, so the check
        // relies on a copy showing up under its final name only when it is complete.
        for (int i = 0; i < 1000 && !QFile::exists(to); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(QFileInfo(to).size(), QFileInfo(dir.path() + "/usb/" + f).size()) << f << " not copied";
        EXPECT_NE(message(), "Invalid firmware file") << f;
    }
    // Lets events still queued by the last copy run while the windows and the temporary folder
    // exist, before the fixture takes them down.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// SHIFT with 208 asks to remove all heads in the head views as in the folder views.
TEST_F(FileManagerTest, RemoveHeadsIsAskedFromTheHeadViewsToo) {
    QDir(dir.path()).mkpath("show/heads");
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    ASSERT_EQ(file_manager_state().view, fm_view_manufacturers);
    // SHIFT is a held state in a global key table, not part of the button press. It is set just
    // before the button and released straight after, so that later presses are read as plain ones.
    set_key_down(key_shift, 1);
    press_button(fm, 208);
    set_key_down(key_shift, 0);
    EXPECT_STREQ(confirm_dialog_state.question, "Remove all heads including user heads?");
    EXPECT_TRUE(confirm_dialog_state.open);
    // The question is dismissed without an answer, so no head is removed and the next test does
    // not start with a dialog open.
    close_confirm_dialog();
}

// A picture becomes a user icon of class 41 named after its file, whatever the case of its
// extension; gifs chosen one after another each take the next free pixel-map name, whole.
TEST_F(FileManagerTest, PicturesBecomeNamedIconsAndEachGifTakesItsOwnPixelMapName) {
    QDir(dir.path()).mkpath("show/movies");
    QDir(dir.path()).mkpath("usb");
    clear_icon_cache();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(dir.path() + "/usb/Photo.JPG", "JPG"));
    // Fills the first group from 001 to 255, so the next free name lies in the second group,
    // gif002-000. The name gif001-000 does not exist here and is not handed out either, which
    // shows that the first group starts at 1.
    for (int item = 1; item <= 255; ++item) make_file(QString::asprintf("show/movies/gif001-%03d.gif", item));
    make_file("usb/first.gif", "GIF89a first");
    make_file("usb/second.gif", "GIF89a second");
    open_chooser("usb", "", 2);
    put_cursor_on("Photo.JPG");
    press_enter(fm);
    EXPECT_STREQ(confirm_dialog_state.question, "Load this file as an icon?");
    answer(fm, "Y");
    IconEntry icon;
    // The icon id holds its class in the top byte and its number below: 0x29 is 41, and the number
    // is 1. The entry is given nothing but this id, so the name read afterwards comes from what
    // was stored for the icon.
    icon.id = 0x29000001;
    IconLibrary::loadIcon(icon, false);
    EXPECT_TRUE(QFile::exists(icon_file_path(0x29000001))) << icon_file_path(0x29000001).toStdString();
    EXPECT_EQ(icon.name.toStdString(), "Photo");
    struct Case {
        const char* gif;
        const char* saved;
    };
    // The second gif gets the next number only because the first is already on disk by then, so
    // the order of these cases counts. The expected bytes are rebuilt from the source name:
    // "first.gif" cut at its point gives "first", hence "GIF89a first".
    for (const Case& c : {Case{"first.gif", "gif002-000.gif"}, Case{"second.gif", "gif002-001.gif"}}) {
        open_chooser("usb", "", 2);
        put_cursor_on(c.gif);
        press_enter(fm);
        answer(fm, "Y");
        EXPECT_EQ(message(), std::string("Saved as ") + c.saved);
        QFile copied(dir.path() + "/show/movies/" + c.saved);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << c.saved;
        EXPECT_EQ(copied.readAll(), QByteArray("GIF89a ") + QByteArray(c.gif).left(QByteArray(c.gif).indexOf('.')));
    }
    clear_icon_cache();
}

// A new heads library is copied into the heads folder and then the console starts again on it:
// a restart, not a quit.
TEST_F(FileManagerTest, ANewHeadsLibraryRestartsTheConsoleOnceItIsCopied) {
    register_file_operator_types(nullptr);
    QDir(dir.path()).mkpath("usb");
    QDir(dir.path()).mkpath("show/heads");
    make_file("usb/heads.all", "library");
    shutdown_reset = false;
    shutdown_request = 0;
    open_chooser("usb", "", 2);
    put_cursor_on("heads.all");
    press_enter(fm);
    EXPECT_STREQ(confirm_dialog_state.question, "Load new heads file?  This will restart the console.");
    answer(fm, "Y");
    for (int i = 0; i < 1000 && shutdown_request == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The copied file is read only after a restart has been requested, so finding it whole shows
    // that the request waits for the copy. A restart asked for too early would bring the console
    // up on the old library or on half of the new one.
    QFile copied(dir.path() + "/show/heads/heads.all");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("library"));
    EXPECT_EQ(shutdown_request, 1u);
    EXPECT_TRUE(shutdown_reset) << "the console quit instead of starting again";
    shutdown_reset = false;
    shutdown_request = 0;
}

// The show check (encoder 401) saves the examined show whole and reduced, reloads the reduced
// copy and compares; the console then holds that copy under no name, so a later save never
// lands on the show the operator had loaded.
TEST_F(FileManagerTest, TheShowCheckComparesTheRoundTripAndNeverSavesOverTheLoadedShow) {
    reset_fixture_patch();
    ASSERT_EQ(save_show_file(data_path_utf8("show/other.shw"), 0), 1);
    ASSERT_EQ(save_show_file(data_path_utf8("show/mine.shw"), 0), 1);
    // Makes mine.shw the loaded show by name only, while other.shw is the one examined. The check
    // saves several times, and a save under this name would change the bytes kept for comparison
    // below.
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "show/mine.shw");
    QFile mine(dir.path() + "/show/mine.shw");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    const QByteArray mine_bytes = mine.readAll();
    // The same QFile is opened again further down, and a QFile that is still open refuses a second
    // open, so it has to be closed here.
    mine.close();
    open_chooser("show", ".shw", 2);
    put_cursor_on("other.shw");
    file_manager_button(fm, 401);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // beginning. The text after "comp" is left out of the comparison.
    EXPECT_EQ(message().rfind("File show/other.shw matched, comp ", 0), 0u) << message();
    for (const char* made : {"show/checkshow1.shw", "show/checkshow1_R.shw", "show/checkshow2.shw"})
        EXPECT_TRUE(exists(made)) << made;
    EXPECT_NE(head_personality(1), nullptr) << "the examined show stays loaded";
    EXPECT_STREQ(current_show_name, "");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), mine_bytes);
}

// USB DRIVE before any drive is set, or after a letter no drive answers to, lists nothing and
// says so: the working folder never stands in for the drive.
TEST_F(FileManagerTest, AUsbDriveThatIsNotThereListsNothing) {
    for (const char* letter : {"", "Z"}) {
        // Forgets any drive before each round, so the second round does not lean on what the first
        // one did. The global is cleared once more after the loop.
        usb_drive_root[0] = 0;
        open_chooser("show", "", 2);
        // The empty case presses USB DRIVE once and types nothing. The other case presses it,
        // types a letter and then presses 210 to look for that drive. Both end with drive 1
        // selected, an empty list and the same message, although the chooser had been listing the
        // show folder before.
        if (letter[0]) {
            press_button(fm, 201);
            type_text(letter);
            press_button(fm, 210);
        } else {
            press_button(fm, 201);
        }
        title(fm);
        EXPECT_EQ(file_manager_state().drive, 1) << letter;
        EXPECT_TRUE(file_manager_state().entries.empty()) << letter;
        EXPECT_EQ(message(), "Drive not mounted") << letter;
    }
    usb_drive_root[0] = 0;
}

// SEND TO NET: after the confirmation the consoles of the list are the choices; the file under
// the cursor goes to the chosen one as a put of the same path, its bytes whole. A console without
// remote access, and a wrong choice, get nothing.
TEST_F(FileManagerTest, SendToNetworkPutsTheFileOnTheChosenConsole) {
    REQUIRE_PRIVATE_NETWORK();
    reset_console_list();
    reset_peer_trust();
    // inet_addr already returns network byte order, so the value goes unchanged into the console
    // list, the trust list and the socket address.
    const uint32_t desk = inet_addr("127.0.0.2");
    ASSERT_TRUE(allow_peer(desk));
    console_list[3] = ConsoleListEntry{};
    console_list[3].heard_tick = 1;
    console_list[3].ip = desk;
    console_list[3].flags = hello_remote_access;
    std::snprintf(console_list[3].name, sizeof console_list[3].name, "desk-two");
    // Entry 5 is a copy of entry 3 with another address and no flags, so the missing remote access
    // is what sets its refusal apart. Entry 7 stays as the reset left it and serves as the wrong
    // choice.
    console_list[5] = console_list[3];
    console_list[5].ip = inet_addr("127.0.0.3");
    console_list[5].flags = 0;
    // The other console: one put taken in whole.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Lets the bind succeed even if a connection from an earlier run on this port is still in its
    // closing wait.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = desk;
    a.sin_port = htons(kftp_port);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string arrived;
    // Plays the receiving console. It takes one connection and collects bytes until the sender
    // closes or an error occurs. The socket is already listening before this thread starts, so a
    // connection made ahead of accept waits in the queue and is not lost.
    std::thread peer([listener, &arrived] {
        const int s = ::accept(listener, nullptr, nullptr);
        char b[4096];
        for (ssize_t n; s >= 0 && (n = ::recv(s, b, sizeof b, 0)) > 0;) arrived.append(b, size_t(n));
        if (s >= 0) ::close(s);
    });
    const QByteArray show = "V,0055,\nS,0001,front\n";
    make_file("show/a.shw", show);
    open_chooser("show", "", 2);
    put_cursor_on("a.shw");
    // Runs the exchange as far as the choice of a console; the caller's next answer is then the
    // number of the entry. A refused choice ends the exchange, so the sequence is begun again from
    // the button for each attempt.
    auto send = [this] {
        set_key_down(key_shift, 1);
        press_button(fm, 206);
        set_key_down(key_shift, 0);
        EXPECT_STREQ(confirm_dialog_state.question, "Send over network? (requires remote access enabled)?");
        answer(fm, "Y");
    };
    send();
    answer(fm, "5");
    EXPECT_EQ(message(), "Console does not have remote access enabled");
    send();
    answer(fm, "7");
    EXPECT_EQ(message(), "Invalid console");
    send();
    answer(fm, "3");
    EXPECT_EQ(message(), "Sent file over network");
    // The received text is filled by the thread without a lock, so it may be read only after the
    // thread has ended.
    peer.join();
    ::close(listener);
    ASSERT_GE(arrived.size(), 8u);
    EXPECT_EQ(uint8_t(arrived[0]), 2);   // put
    // The second byte gives the length of the header, where the file's own bytes begin. The path
    // starts at byte 8 and ends with a zero byte: show/a.shw takes 10 characters, so the header is
    // at least 8 + 10 + 1 = 19 bytes long.
    const size_t header = uint8_t(arrived[1]);
    EXPECT_EQ(std::string(arrived.c_str() + 8), "show/a.shw");
    EXPECT_EQ(arrived.substr(header), show.toStdString());
    reset_console_list();
    reset_peer_trust();
}

TEST_F(FileManagerTest, CopiesAndMovesOntoThemselvesAreRefused) {
    make_file("show/a.shw");
    open_chooser("show", "", 2);
    for (uint16_t mode : {mode_copy, mode_move}) {
        // While a command mode is set, Enter picks files for that operation instead of asking to
        // load them: the first press takes the source, the second the destination. The mode is
        // global, so it goes back to 0 before the next step.
        command_mode = mode;
        put_cursor_on("a.shw");
        press_enter(fm);   // the source
        press_enter(fm);   // the destination: the same folder, no new name
        command_mode = 0;
        EXPECT_EQ(message(), mode == mode_copy ? "Copy file - can't copy to same place" : "Source and destination are the same");
    }
    EXPECT_TRUE(exists("show/a.shw"));
}

// A move onto a file of the same name in another folder overwrites nothing and says why.
TEST_F(FileManagerTest, AMoveOntoAnExistingFileSaysWhyNothingMoved) {
    make_file("show/a.shw", "the show");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/old"));
    make_file("show/old/a.shw", "another show");
    open_chooser("show", "", 2);
    // The mode and the chosen source have to survive the opening of another folder between the two
    // Enter presses, since that is how a file is moved from one folder to another.
    command_mode = mode_move;
    put_cursor_on("a.shw");
    press_enter(fm);   // the source
    open_chooser("show/old", "", 2);
    put_cursor_on("a.shw");
    press_enter(fm);   // the destination
    command_mode = 0;
    EXPECT_EQ(message(), "Move file - destination already exists");
    // A file that cannot be opened reads as "<missing>", so a lost file is told apart from an
    // emptied one. Both files are compared: the source must still be there and the destination
    // must keep its own text.
    auto contents = [this](const char* rel) {
        QFile f(dir.path() + "/" + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(contents("show/a.shw"), "the show");
    EXPECT_EQ(contents("show/old/a.shw"), "another show");
}

TEST_F(FileManagerTest, ARenameStaysAPlainNameInItsFolder) {
    make_file("show/a.shw");
    open_chooser("show", "", 2);
    struct Case {
        const char* typed;
        const char* lands;   // null: refused, nothing moves
    };
    // The successful rename comes last because it takes a.shw away, and the refused ones before it
    // need that file in the list. Had "../x" been obeyed, the file would have landed as x at the
    // top of the data folder, which is where the test looks for it.
    for (const Case& c : {Case{"../x", nullptr}, Case{"sub/x", nullptr}, Case{"b.shw", "show/b.shw"}}) {
        title(fm);
        type_text(c.typed);
        apply_mode(fm, mode_set, item_of("a.shw"));
        if (c.lands) {
            EXPECT_TRUE(exists(c.lands)) << c.typed;
        } else {
            EXPECT_TRUE(exists("show/a.shw")) << c.typed;
            EXPECT_FALSE(exists("x")) << c.typed;
            EXPECT_EQ(message(), "Invalid file name") << c.typed;
        }
    }
}

// The top is reached in two ways, and neither may lead out of the data folder. Opened directly
// with an empty folder name, the list has no ".." entry. Reached by going up from show, the folder
// reads "./" and not an empty string, so code that compares folder names has to expect that form.
TEST_F(FileManagerTest, TheTopOfTheDataFolderOffersNoWayUp) {
    make_file("show/a.shw");
    open_chooser("", "", 2);
    for (const FileEntry& e : file_manager_state().entries) EXPECT_STRNE(e.name, "..");
    put_cursor_on("show");
    press_enter(fm);
    title(fm);
    EXPECT_STREQ(file_manager_state().folder, "show");
    put_cursor_on("..");
    press_enter(fm);
    title(fm);
    EXPECT_STREQ(file_manager_state().folder, "./");
}

// Four files make two groups. "show 1" and "show 2" share the word before the number and become
// "show", while alpha and apple share only their first letter and become "a". The groups are
// listed in order, so "a" comes first.
TEST_F(FileManagerTest, TheSimpleViewGroupsNamesByTheirPrefix) {
    for (const char* name : {"show/show 1.shw", "show/show 2.shw", "show/alpha.shw", "show/apple.shw"}) make_file(name);
    open_chooser("show", ".shw", 0x10 | 0x4);
    EXPECT_EQ(console_window(fm)->item_count, 2u);
    EXPECT_EQ(cell(fm, 0, 0), "a");
    EXPECT_EQ(cell(fm, 0, 1), "show");
}

// Names are UTF-8: a group of names that start with an accented letter is that whole letter,
// and a long name is cut on a character boundary.
TEST_F(FileManagerTest, GroupsAndCutsNeverSplitALetter) {
    // The name is 38 letters, then one accented letter of two bytes, then the extension: 44 bytes.
    // A cut after 39 bytes would fall between the two bytes of that letter, so the cell ends one
    // byte earlier, with the 38 plain letters.
    const std::string long_name = std::string(38, 'a') + "\xc3\xa9.shw";
    // The literals are split in two because a hexadecimal escape takes in all hex digits that
    // follow it. Written as one string, the "c" of the name would become part of the escape.
    for (const char* name : {"show/\xc3\x89" "clat.shw", "show/\xc3\x89" "cho.shw"}) make_file(QString::fromUtf8(name));
    make_file(QString::fromUtf8(("show/" + long_name).c_str()));
    open_chooser("show", ".shw", 0x10 | 0x4);
    ASSERT_EQ(console_window(fm)->item_count, 2u);
    EXPECT_EQ(cell(fm, 0, 1), "\xc3\x89");
    console_window(fm)->cursor = 1;
    press_enter(fm);
    title(fm);
    EXPECT_EQ(file_manager_state().view, fm_view_list);
    EXPECT_EQ(console_window(fm)->item_count, 2u) << "the filter is the whole letter";
    press_button(fm, 203);   // ADV VIEW: the name column holds 39 bytes
    title(fm);
    EXPECT_EQ(cell(fm, item_of(long_name.c_str()), 0), std::string(38, 'a'));
}

TEST_F(FileManagerTest, TheExtensionPromptTakesTheOperatorsForms) {
    open_chooser("show", ".shw", 0);
    struct Case {
        const char* typed;
        const char* filter;
    };
    // The cases build on one another. ".jpeg" is not accepted and leaves the filter from the case
    // before it, so ".wav" is expected twice. "*.*" clears the filter altogether.
    for (const Case& c : {Case{"wav", ".wav"}, Case{".jpeg", ".wav"}, Case{"*.hed", ".hed"}, Case{"*.*", ""}}) {
        type_text(c.typed);
        press_button(fm, 206);
        EXPECT_STREQ(file_manager_state().ext_filter, c.filter) << c.typed;
    }
}

TEST_F(FileManagerTest, TheTagColumnWritesTheLettersIntoTheHeadFile) {
    QDir(dir.path()).mkpath("show/heads");
    Personality* p = nullptr;
    uint16_t id = 0;
    // The new head type comes back through the last argument, so the pointer is checked before its
    // fields are filled. They are filled before the channels are finalised and the file is saved,
    // since the chooser reads the file and not this object.
    register_personality("Maker_Wash_Std", &id, 1, false, &p);
    ASSERT_NE(p, nullptr);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "%s", "Wash");
    std::snprintf(p->mode, sizeof p->mode, "%s", "Std");
    finalise_personality_channels(p);
    const std::string file = (dir.path() + "/show/heads/Maker_Wash_Std.hed").toStdString();
    ASSERT_TRUE(save_personality_file(file.c_str(), p));
    open_chooser("show/heads", ".hed", 0);
    press_button(fm, 203);   // ADV VIEW
    title(fm);
    const uint32_t entry = item_of("Maker_Wash_Std.hed");
    type_text("lf");
    // The details view numbers its cells row by row with seven to a row, so column 5 of entry 2 is
    // cell 2 * 7 + 5 = 19. The typed letters go into the head file itself: the test reads the file
    // back for the value and then the cell for the text.
    apply_mode(fm, mode_set, entry * 7 + 5);
    PersonalitySummary summary{};
    ASSERT_EQ(read_personality_summary(file.c_str(), summary), 1);
    EXPECT_EQ(summary.filters, 0x5u);
    EXPECT_EQ(cell(fm, entry, 5), "LF");
    // Work on head files goes through a global current head and its path. Both are emptied here,
    // so a later test does not find this one.
    current_personality = nullptr;
    current_head_file_path[0] = 0;
}

TEST_F(FileManagerTest, TheErrorColumnGivesTheFaultCodesOfAHeadFile) {
    QDir(dir.path()).mkpath("show/heads");
    // The lambda returns nothing, as the fatal assertions inside it require. Such a failure leaves
    // only the lambda, not the test around it.
    auto save = [&](const char* name, uint16_t first_attribute) {
        Personality* p = nullptr;
        uint16_t id = 0;
        register_personality(name, &id, 2, false, &p);
        ASSERT_NE(p, nullptr);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Maker");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        p->channels[0].attribute = first_attribute;
        p->channels[1].attribute = 4;
        p->dmx_max = 511;
        finalise_personality_channels(p);
        const std::string file = (dir.path() + "/show/heads/" + name + ".hed").toStdString();
        ASSERT_TRUE(save_personality_file(file.c_str(), p));
    };
    save("Clash", 4);   // two plain channels on pan
    save("Sound", 5);
    open_chooser("show/heads", ".hed", 0);
    press_button(fm, 203);   // ADV VIEW
    title(fm);
    const std::string clash = cell(fm, item_of("Clash.hed"), 6);
    EXPECT_EQ(clash.rfind("<ERR> ACL,", 0), 0u) << clash;
    EXPECT_NE(clash.find(" (2)"), std::string::npos) << clash;
    // The sound head need only be free of this one code; other codes in its cell would not fail
    // the test.
    EXPECT_EQ(cell(fm, item_of("Sound.hed"), 6).find("ACL"), std::string::npos);
    current_personality = nullptr;
    current_head_file_path[0] = 0;
}

TEST_F(FileManagerTest, AChannelCriterionOfTheSearchFormReadsTheAttributeOffsetsOfTheHeadFiles) {
    QDir(dir.path()).mkpath("show/heads");
    Personality* p = nullptr;
    uint16_t id = 0;
    register_personality("Maker_Wash_Std", &id, 1, false, &p);
    ASSERT_NE(p, nullptr);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "%s", "Wash");
    finalise_personality_channels(p);
    const std::string file = (dir.path() + "/show/heads/Maker_Wash_Std.hed").toStdString();
    ASSERT_TRUE(save_personality_file(file.c_str(), p));
    // The expected table is worked out directly from the saved file. The search must fill the
    // index entry with the same values, so the test needs no numbers of its own for the
    // attributes.
    HeadIndexEntry from_file{};
    ASSERT_TRUE(fill_head_index_entry(file.c_str(), &from_file));
    HeadIndexEntry unread{};   // as headindex.csv gives it: no attribute table yet
    std::snprintf(unread.manufacturer, sizeof unread.manufacturer, "%s", "Maker");
    std::snprintf(unread.name, sizeof unread.name, "%s", "Wash");
    std::snprintf(unread.file, sizeof unread.file, "%s", "Maker_Wash_Std");
    // Every offset starts as 255, so the entry's table is known to differ from a table that was
    // read, and the comparison at the end means something. The entry's file field has no
    // extension, although the file on disk ends in .hed.
    std::fill(std::begin(unread.attribute_channels), std::end(unread.attribute_channels), int16_t(255));
    install_head_index({unread});

    open_chooser("show/heads", ".hed", 0);
    press_button(fm, 204);   // the search form
    ASSERT_EQ(file_manager_state().view, fm_view_search);
    type_text("1");
    // The form has two cells a row, and this is the second cell of row 4: 4 * 2 + 1 = 9. Entering
    // a criterion on channels is what sets off the reading of the head files; the message says it
    // took place.
    apply_mode(fm, mode_set, 4 * 2 + 1);   // row 4, the channel count
    EXPECT_EQ(file_manager_state().search.numbers[0], 1);
    EXPECT_EQ(message(), "Generated attribute offsets");
    const HeadIndexEntry& read = head_index()->entries.at(0);
    EXPECT_TRUE(std::equal(std::begin(read.attribute_channels), std::end(read.attribute_channels),
                           std::begin(from_file.attribute_channels)));
    // The head index is global, so an empty one is installed to keep this head out of later tests.
    install_head_index({});
    current_personality = nullptr;
    current_head_file_path[0] = 0;
}

TEST_F(FileManagerTest, TheHeadViewsWalkTheIndexFromManufacturerToModeAndPaintThePreview) {
    auto entry = [](const char* maker, const char* name, const char* mode, const char* file) {
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        std::snprintf(e.file, sizeof e.file, "%s", file);
        e.channel_count = 8;
        return e;
    };
    // Three index entries become two manufacturers in the first view, since both Acme entries are
    // modes of one head. The next view joins those two modes into the single item "Spot".
    install_head_index({entry("Acme", "Spot", "Std", "Acme_Spot_Std"), entry("Acme", "Spot", "Ext", "Acme_Spot_Ext"),
                        entry("Maker", "Wash", "Std", "Maker_Wash_Std")});
    QDir(dir.path()).mkpath("show/heads");
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    EXPECT_EQ(file_manager_state().view, fm_view_manufacturers);
    EXPECT_EQ(console_window(fm)->item_count, 2u);
    EXPECT_EQ(cell(fm, 0, 0), "Acme");
    console_window(fm)->cursor = 0;
    press_enter(fm);
    title(fm);
    EXPECT_EQ(file_manager_state().view, fm_view_heads);
    EXPECT_EQ(cell(fm, 0, 0), "Spot");
    // The preview writes the head and its two modes above the cells on the button face.
    const QImage image = grab(fm);
    ASSERT_FALSE(image.isNull());
    const QColor face = scheme_colour(SchemeRole::background);
    // A point near the right edge, clear of the text, has to show the plain face colour. This
    // proves the background of the preview apart from its lettering.
    EXPECT_EQ(image.pixelColor(image.width() - 30, 22 + 25), face);
    int text_pixels = 0;
    // Counts pixels that are not the face colour in the strip of 150 by 16 where the text belongs,
    // 2400 in all. More than 30 means something was written there, without tying the test to a
    // font.
    for (int x = 0; x < 150; ++x)
        for (int y = 22; y < 22 + 16; ++y) text_pixels += image.pixelColor(x, y) != face;
    EXPECT_GT(text_pixels, 30);
    // Enter on the head asks for one of its two modes; the choices are still there to read (and
    // paint) after the window has handled the key.
    console_window(fm)->cursor = 0;
    press_enter(fm);
    ASSERT_EQ(select_dialog_state.open, 1);
    ASSERT_EQ(select_dialog_state.count, 2);
    // The two choices are joined into one string and searched, so the test does not depend on the
    // order in which the modes are offered.
    const std::string both = std::string(select_dialog_state.choices[0].text) + "|" + select_dialog_state.choices[1].text;
    EXPECT_NE(both.find("Std"), std::string::npos) << both;
    EXPECT_NE(both.find("Ext"), std::string::npos) << both;
    close_select_dialog();
    install_head_index({});
}

// The preview lays the button face over the whole window area, not only the band of its text.
TEST_F(FileManagerTest, TheHeadPreviewFillsTheWindowAreaWithTheButtonFace) {
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", "Acme");
    std::snprintf(e.name, sizeof e.name, "%s", "Spot");
    std::snprintf(e.mode, sizeof e.mode, "%s", "Std");
    std::snprintf(e.file, sizeof e.file, "%s", "Acme_Spot_Std");
    e.channel_count = 8;
    install_head_index({e});
    QDir(dir.path()).mkpath("show/heads");
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    console_window(fm)->cursor = 0;
    press_enter(fm);
    title(fm);
    ASSERT_EQ(file_manager_state().view, fm_view_heads);
    const ConsoleWindow* w = console_window(fm);
    // One of the sampled points lies at y = 50, so the window has to be taller than that for the
    // pixel to exist.
    ASSERT_GT(w->client_height, 60);
    QImage image(w->client_width, w->client_height, QImage::Format_RGB32);
    // Magenta marks what the preview leaves unpainted: a sampled pixel that still has this colour
    // was never covered. The painter has its own block so that it has finished with the image
    // before pixels are read.
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        ASSERT_EQ(paint_head_preview(fm, &painter), 1);
    }
    const QColor face = scheme_colour(SchemeRole::background);
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), face);
    EXPECT_EQ(image.pixelColor(image.width() - 5, 50), face);
    install_head_index({});
}

// A head whose file names carry a point ("Mode 1.5") is found in the index by the whole name, so
// its preview is painted like any other.
TEST_F(FileManagerTest, AHeadWhoseModeNamesHoldAPointGetsItsPreview) {
    auto entry = [](const char* mode, const char* file) {
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", "Acme");
        std::snprintf(e.name, sizeof e.name, "%s", "Spot");
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        std::snprintf(e.file, sizeof e.file, "%s", file);
        e.channel_count = 8;
        return e;
    };
    // Each file name ends in a point and a digit that belong to the mode. Cutting "Acme_Spot_Mode
    // 1.5" at its last point, as if an extension followed, leaves "Acme_Spot_Mode 1", which is in
    // no entry, and there would be no preview.
    install_head_index({entry("Mode 1.5", "Acme_Spot_Mode 1.5"), entry("Mode 2.5", "Acme_Spot_Mode 2.5")});
    QDir(dir.path()).mkpath("show/heads");
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    console_window(fm)->cursor = 0;
    press_enter(fm);
    title(fm);
    ASSERT_EQ(file_manager_state().view, fm_view_heads);
    const QImage image = grab(fm);
    ASSERT_FALSE(image.isNull());
    const QColor face = scheme_colour(SchemeRole::background);
    EXPECT_EQ(image.pixelColor(image.width() - 30, 22 + 25), face);
    int text_pixels = 0;
    for (int x = 0; x < 150; ++x)
        for (int y = 22; y < 22 + 16; ++y) text_pixels += image.pixelColor(x, y) != face;
    EXPECT_GT(text_pixels, 30);
    install_head_index({});
}

// The preview names each mode of the head with its summary, built from the mode's head file; a
// head of one mode shows its name alone.
TEST_F(FileManagerTest, TheHeadPreviewGivesEachModeItsSummary) {
    QDir(dir.path()).mkpath("show/heads");
    std::vector<HeadIndexEntry> index;
    for (const auto& [mode, channels] : {std::pair<const char*, uint16_t>{"Std", 1}, {"Ext", 3}}) {
        const std::string file = std::string("Acme_Spot_") + mode;
        Personality* p = nullptr;
        uint16_t id = 0;
        register_personality(file.c_str(), &id, channels, false, &p);
        ASSERT_NE(p, nullptr);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "Spot");
        std::snprintf(p->mode, sizeof p->mode, "%s", mode);
        finalise_personality_channels(p);
        ASSERT_TRUE(save_personality_file((dir.path().toStdString() + "/show/heads/" + file + ".hed").c_str(), p));
        // The head type is taken out of memory once its file is saved, so the channel counts in
        // the summaries must come from the files.
        remove_personality(p, false);
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "Acme");
        std::snprintf(e.name, sizeof e.name, "Spot");
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        std::snprintf(e.file, sizeof e.file, "%s", file.c_str());
        e.channel_count = channels;
        index.push_back(e);
    }
    install_head_index(index, false);
    HeadModeList* list = build_head_mode_list("Acme_Spot_Std");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(head_preview_text("Acme", "Spot", *list), "Acme Spot    Std (1 chans)    Ext (3 chans)");
    // Shortens the same list to one mode to reach the case where only the name is shown. The list
    // belongs to this test, which frees it below.
    list->mode_count = 1;
    EXPECT_EQ(head_preview_text("Acme", "Spot", *list), "Acme Spot");
    free_head_mode_list(list);
    install_head_index({});
}

// SET USER TAG on a manufacturer (or a head) tags its heads as one: the first entry's tag decides
// whether all are set or all cleared, and one comment counts them.
TEST_F(FileManagerTest, TheUserTagOfAManufacturerSetsOrClearsAllItsHeadsAsOne) {
    auto entry = [](const char* maker, const char* name, const char* mode, const char* file, uint32_t flags) {
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        std::snprintf(e.file, sizeof e.file, "%s", file);
        e.channel_count = 8;
        e.flags = flags;
        return e;
    };
    // The index sorts Ext before Std: the tagged Ext is Acme's first entry.
    install_head_index({entry("Acme", "Spot", "Std", "Acme_Spot_Std", 0),
                        entry("Acme", "Spot", "Ext", "Acme_Spot_Ext", head_flag_user_tag),
                        entry("Maker", "Wash", "Std", "Maker_Wash_Std", 0)});
    QDir(dir.path()).mkpath("show/heads");
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    ASSERT_EQ(file_manager_state().view, fm_view_manufacturers);
    // Writes the tags as one letter per entry in index order, here Ext, Std and the other maker's
    // head, so a glance at the string shows which entries changed.
    auto tags = [] {
        std::string out;
        for (const HeadIndexEntry& e : head_index()->entries) out += (e.flags & head_flag_user_tag) ? 'U' : '-';
        return out;
    };
    console_window(fm)->cursor = 0;   // Acme
    // The tags begin as "U--". The first press finds Acme's first entry tagged and clears both of
    // its heads; the second finds it untagged and sets both. The comment counts the heads covered
    // and not the ones that changed: it says 2 the first time too, though only one had been
    // tagged.
    press_button(fm, 406);
    EXPECT_EQ(tags(), "---") << "the first was tagged: both cleared, the other maker untouched";
    EXPECT_EQ(current_command_line_message().text, "Cleared User tag for 2 heads");
    press_button(fm, 406);
    EXPECT_EQ(tags(), "UU-");
    EXPECT_EQ(current_command_line_message().text, "Set User tag for 2 heads");
    install_head_index({});
}

// The loaded mark ("P") sits on the head file the loaded head type names as its own, also when
// that file's name is not its manufacturer, name and mode joined (a library file named otherwise).
TEST_F(FileManagerTest, TheLoadedMarkIsOnTheFileTheHeadTypeWasReadFrom) {
    QDir(dir.path()).mkpath("show/heads");
    Personality* p = nullptr;
    uint16_t id = 0;
    register_personality("Maker_Wash_Std", &id, 1, false, &p);
    ASSERT_NE(p, nullptr);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "%s", "Wash");
    std::snprintf(p->mode, sizeof p->mode, "%s", "Std");
    finalise_personality_channels(p);
    const std::string heads = (dir.path() + "/show/heads/").toStdString();
    ASSERT_TRUE(save_personality_file((heads + "Maker_Wash_Std.hed").c_str(), p));
    // The same head is saved a second time under another file name. Two files now agree in
    // manufacturer, name and mode, so only the file name kept in the loaded head can decide which
    // one gets the mark.
    std::snprintf(p->file_name, sizeof p->file_name, "%s", "Wash_old");
    ASSERT_TRUE(save_personality_file((heads + "Wash_old.hed").c_str(), p));
    // Drops the registered head so that the load below makes it anew from Wash_old.hed. The old
    // pointer is not used again after this.
    clear_personality_list();
    Personality* loaded = load_personality((heads + "Wash_old.hed").c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    ASSERT_STREQ(loaded->file_name, "Wash_old");
    ASSERT_EQ(build_head_index(true), 1);
    open_chooser("show/heads", ".hed", 0);
    press_button(fm, 203);   // ADV VIEW
    title(fm);
    EXPECT_EQ(cell(fm, item_of("Wash_old.hed"), 5), "P");
    EXPECT_EQ(cell(fm, item_of("Maker_Wash_Std.hed"), 5), "");
    clear_personality_list();
    install_head_index({});
}

// The all-heads view names the head under the cursor, with its patched count once it is loaded.
TEST_F(FileManagerTest, TheAllHeadsInfoLineCountsThePatchedHeadsOfALoadedType) {
    auto entry = [](const char* maker, const char* name, const char* mode, const char* file) {
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        std::snprintf(e.file, sizeof e.file, "%s", file);
        return e;
    };
    install_head_index({entry("Acme", "Spot", "Std", "Acme_Spot_Std"), entry("Maker", "Wash", "Std", "Maker_Wash_Std")});
    QDir(dir.path()).mkpath("show/heads");
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality("Maker_Wash_Std", &id, 1, false, &p);
    ASSERT_NE(p, nullptr);
    // The count is set by hand; no head is really patched. It goes back to 0 at the end, before
    // the list of head types is cleared.
    p->usage_count = 3;
    open_chooser("show/heads", ".hed", chooser_simple_or_heads);
    set_file_manager_view(fm, fm_view_all_heads);
    title(fm);
    ASSERT_EQ(console_window(fm)->item_count, 2u);
    put_cursor_on("Maker_Wash_Std.hed");
    title(fm);
    EXPECT_STREQ(console_window(fm)->message, "Maker Wash Std (3 patched)");
    put_cursor_on("Acme_Spot_Std.hed");
    title(fm);
    EXPECT_STREQ(console_window(fm)->message, "Acme Spot Std");
    p->usage_count = 0;
    clear_personality_list();
    install_head_index({});
}

// An icon file shows the icon its name numbers, in the list and in the details, while icons are
// drawn; other names and a switched-off icon size show text only.
TEST_F(FileManagerTest, IconFilesShowTheIconTheirNameNumbers) {
    QDir(dir.path()).mkpath("show/pics");
    for (const char* name : {"show/pics/icon2a000001.mc2", "show/pics/iconzz.mc2", "show/pics/icon2a000002.txt"})
        make_file(name);
    const uint32_t size_before = setup_value(opt_icon_size);
    struct Case {
        uint32_t icon_size;
        const char* name;
        uint32_t icon;
    };
    // The first case is the one that shows an icon: the eight hex digits of the name are its
    // number, 0x2a000001. The others change one thing each: the icon size is off, the digits are
    // not hex, or the extension is not an icon's.
    for (const Case& c : {Case{1, "icon2a000001.mc2", 0x2a000001}, Case{0, "icon2a000001.mc2", 0},
                          Case{1, "iconzz.mc2", 0}, Case{1, "icon2a000002.txt", 0}}) {
        set_setup_value(opt_icon_size, c.icon_size);
        open_chooser("show/pics", "", 0x10);
        for (uint16_t view : {uint16_t(fm_view_list), uint16_t(fm_view_details)}) {
            set_file_manager_view(fm, view);
            title(fm);
            const uint32_t i = item_of(c.name), columns = std::max<uint32_t>(console_window(fm)->columns, 1);
            // The icon sits in a different cell in each view: in the list in the entry's own grid
            // cell, in the details in column 4 of the entry's row. The column count is held at 1
            // or more so that the division cannot be by zero.
            const WindowCell* cell = view == fm_view_list ? cell_record(fm, i / columns, i % columns) : cell_record(fm, i, 4);
            ASSERT_NE(cell, nullptr) << c.name;
            // The media field counts as an icon only when the cell is flagged as a picture, so an
            // unflagged cell is compared as 0 whatever the field holds.
            EXPECT_EQ((cell->cell_flags & cell_picture) ? cell->media : 0u, c.icon) << c.name << " view " << view;
        }
        close_file_chooser(0);
        deliver();
    }
    set_setup_value(opt_icon_size, size_before);
}

// Deleting an icon's only file takes the icon out of the cache; other icons stay.
TEST_F(FileManagerTest, DeletingAnIconsFileForgetsTheIcon) {
    QDir(dir.path()).mkpath("show/icons");
    make_file("show/icons/icon2a000007.mc2");
    make_file("show/icons/icon2a000008.mc2");
    clear_icon_cache();
    // Both icons are put in the cache before the deletion. The second one shows that deleting a
    // file drops a single icon and does not empty the cache.
    touch_icon_cache_entry(0x2a000007);
    touch_icon_cache_entry(0x2a000008);
    const uint32_t confirm_before = setup_value(45);
    set_setup_value(45, 1);   // "Confirmation requests": never ask
    open_chooser("show/icons", "", 0x10);
    set_file_manager_view(fm, fm_view_list);
    title(fm);
    EXPECT_EQ(file_manager_remove_item(fm, item_of("icon2a000007.mc2")), item_op_done);
    EXPECT_FALSE(exists("show/icons/icon2a000007.mc2"));
    EXPECT_EQ(find_cached_icon(0x2a000007), nullptr);
    EXPECT_NE(find_cached_icon(0x2a000008), nullptr);
    set_setup_value(45, confirm_before);
    close_file_chooser(0);
    deliver();
    clear_icon_cache();
}

TEST(FileTypes, ExtensionsAndClassWordsMatchAsTheFilterReadsThem) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // The pattern has to match the start of the last extension, so .hed accepts "spot.hedx" and
    // .tar does not find "archive.tar.gz". A name that only begins with a point has no extension.
    // The words aud and vid stand for a group of extensions, and letter case does not matter to
    // them.
    for (const Case& c : {Case{"spot.hed", ".hed", true}, Case{"spot.hedx", ".hed", true}, Case{".profile", ".profile", false},
                          Case{"archive.tar.gz", ".tar", false}, Case{"song.WAV", "aud", true}, Case{"clip.mp4", "vid", true},
                          Case{"clip.mp4", "aud", false}, Case{"noext", ".hed", false}})
        EXPECT_EQ(matches_file_type(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// Stands at namespace scope because the two tick functions are lambdas without captures. The test
// moves time by assigning to it, so no real waiting is involved.
uint32_t fake_tick = 0;

TEST_F(FileManagerTest, AnInputLogReplaysItsKeysAtTheRecordedPace) {
    fake_tick = 0;
    set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    // The first field is the time and the fourth the key, both in hexadecimal: a, 14 and 28 are
    // ticks 10, 20 and 40, and 31, 32 and 33 are the characters 1, 2 and 3. The first and last
    // lines are not in this form and are passed over without ending the replay.
    make_file("show/keys.log", "started\n" "a,8,0,31,0\n" "14,8,0,32,0\n" "28,8,0,33,0\n" "not an input line\n");
    clear_command_line();
    ASSERT_EQ(replay_log_file(data_path_utf8("show/keys.log"), 0, 100), 1);
    // The second start is refused while the first runs, and the steps below show that the refusal
    // does not disturb the replay in progress.
    EXPECT_EQ(replay_log_file(data_path_utf8("show/keys.log"), 0, 100), 0) << "one replay at a time";
    struct Step {
        uint32_t tick;
        const char* line;
    };
    // Keys at ticks 10, 20 and 40 of the log.
    for (const Step& s : {Step{9, ""}, Step{10, "1"}, Step{29, "12"}, Step{30, "12"}, Step{50, "123"}}) {
        fake_tick = s.tick;
        run_log_playback();
        EXPECT_STREQ(command_line_text, s.line) << s.tick;
    }
    EXPECT_FALSE(log_playback_running());
    EXPECT_EQ(message(), "Completed log playback");
    // Takes the test's clock away again, so later code does not go on reading a tick that stands
    // still.
    set_engine_tick_source(nullptr, nullptr);
}

}  // namespace

TEST_F(FileManagerTest, WaveFilesAreNamedByTheirWaveAndStarredByItsFlag) {
    QDir(dir.path()).mkpath("show/fx");
    FxWave* sweep = create_fx_wave("Sweep", 1, 1, 4);
    FxWave* plain = create_fx_wave("Plain", 1, 1, 4);
    ASSERT_TRUE(sweep && plain);
    // The flag and the icon are set before the waves are saved, because the chooser gets them from
    // the files. Bit 0x1 is what puts the star after the name in the list.
    sweep->flags = 0x1;
    plain->flags = 0;
    sweep->icon_id = 0x2a000005;
    ASSERT_EQ(save_wave_file((dir.path() + "/show/fx/sweep.wve").toStdString().c_str(), sweep), 1);
    ASSERT_EQ(save_wave_file((dir.path() + "/show/fx/plain.wve").toStdString().c_str(), plain), 1);
    open_chooser("show/fx", ".wve", 0);
    title(fm);
    // Looks up a name's cell in the list view, where an entry's number is split into row and
    // column by the grid's width. In the details view the row is the entry number itself, so this
    // helper does not serve there.
    const auto listed = [&](const char* name) {
        const uint32_t i = item_of(name), columns = std::max<uint32_t>(console_window(fm)->columns, 1);
        return cell(fm, i / columns, i % columns);
    };
    EXPECT_EQ(listed("sweep.wve"), "sweep.wve*");
    EXPECT_EQ(listed("plain.wve"), "plain.wve");
    // The list shows each wave's icon, read past its samples; a wave without one shows none.
    const auto icon_of = [&](const char* name) {
        const uint32_t i = item_of(name), columns = std::max<uint32_t>(console_window(fm)->columns, 1);
        const WindowCell* c = cell_record(fm, i / columns, i % columns);
        return c && (c->cell_flags & cell_picture) ? c->media : 0u;
    };
    EXPECT_EQ(icon_of("sweep.wve"), 0x2a000005u);
    EXPECT_EQ(icon_of("plain.wve"), 0u);
    press_button(fm, 203);   // ADV VIEW
    put_cursor_on("sweep.wve");
    // The cursor was set to the entry number, but a details row has seven cells, so multiplying by
    // 7 moves it to the first cell of that entry's row. The info line then names the file without
    // the star and adds the name of the wave.
    console_window(fm)->cursor *= 7;
    title(fm);
    EXPECT_EQ(cell(fm, item_of("sweep.wve"), 4), "Sweep");
    EXPECT_STREQ(console_window(fm)->message, "sweep.wve    Sweep");
}

TEST_F(FileManagerTest, AnFxClassOfTheSimpleViewListsTheWavesOfThatClass) {
    QDir(dir.path()).mkpath("show/fx");
    for (const char* name : {"show/fx/circle.wve", "show/fx/pan.wve", "show/fx/rgb.wve", "show/fx/mywave.wve",
                             "show/fx/pixcircle.wve"})
        make_file(name);
    struct Case {
        uint32_t fx_class;
        std::vector<std::string> shown;
    };
    // The first number is the item of the class in the simple view, 2 being "Position". A wave can
    // belong to more than one class, as circle.wve does with 2 and 7. The name pixcircle.wve
    // appears in none of these four lists, so merely ending in a known name does not place a wave
    // with it.
    const Case cases[] = {{2, {"circle.wve", "pan.wve"}}, {3, {"rgb.wve"}}, {0, {"mywave.wve"}}, {7, {"circle.wve"}}};
    // The list is a grid: item i lies in row i / columns.
    const auto item_text = [&](uint32_t i) {
        const uint32_t columns = std::max<uint32_t>(console_window(fm)->columns, 1);
        return cell(fm, i / columns, i % columns);
    };
    for (const Case& c : cases) {
        open_chooser("show/fx", ".wve", 0x20 | 0x10 | 0x4);   // each time without the last class
        ASSERT_EQ(console_window(fm)->item_count, 8u);
        EXPECT_EQ(item_text(2), "Position");
        console_window(fm)->cursor = c.fx_class;
        press_enter(fm);
        title(fm);
        ASSERT_EQ(console_window(fm)->item_count, c.shown.size()) << c.fx_class;
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(item_text(uint32_t(i)), c.shown[i]) << c.fx_class;
    }
}

TEST_F(FileManagerTest, TheHeadPreviewDrawsTheWheelIconsInRowsWithAGapBetweenWheels) {
    cache_plain_icon(0x51, Qt::red);
    cache_plain_icon(0x52, Qt::blue);
    HeadModeList* list = new_head_mode_list(1);
    ASSERT_NE(list, nullptr);
    // The icons of all wheels lie one after another in a single array, and the counts say how many
    // belong to each wheel. Wheel entry 0 takes the first two, entry 1 none, and entry 2 the
    // third; a wrong count would shift the icons of the wheels after it.
    list->wheel_icon_counts[0] = 2;   // colour wheel 1: red, blue
    list->wheel_icon_counts[2] = 1;   // gobo wheel 1: red
    list->wheel_icons[0] = 0x51;
    list->wheel_icons[1] = 0x52;
    list->wheel_icons[2] = 0x51;
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        EXPECT_EQ(draw_head_wheel_icons(painter, *list, 30, 50), 3);
    }
    free_head_mode_list(list);
    struct Spot {
        int x, y;
        QRgb colour;
    };
    // Red at 0 and blue at 19 in the first row; the gobo after a 10-pixel gap would pass the
    // width, so it starts the next row.
    for (const Spot& p : {Spot{8, 38, 0xff0000}, Spot{27, 38, 0x0000ff}, Spot{8, 57, 0xff0000}, Spot{45, 38, 0xffffff}})
        EXPECT_EQ(image.pixel(p.x, p.y) & 0xffffff, p.colour) << p.x << "," << p.y;
}
// The grid views share the window width evenly over the placed column count, however long the
// names: a long name does not take columns away from the others.
TEST_F(FileManagerTest, TheGridViewsShareTheWindowWidthOverThePlacedColumns) {
    // The nine names begin with nine different letters, so none of them are grouped together and
    // the simple view has as many items as the list. One expected count then serves both sets of
    // flags.
    for (const char* name : {"show/show 1.shw", "show/alpha.shw", "show/Big Theatre A.shw", "show/Christmas Gala.shw",
                             "show/Winter Concert Season 2026.shw", "show/Ice Hall 2.shw", "show/Opera House B.shw",
                             "show/Touring Rig North 1.shw", "show/Garden Party 3.shw"})
        make_file(name);
    for (int flags : {0x10 | 0x4, 0x10}) {
        open_chooser("show", ".shw", flags);
        // The picture itself is not used; painting the window first lets the column widths be
        // worked out before they are read.
        grab(fm);
        const ConsoleWindow* w = console_window(fm);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->item_count, 9u);
        // With a single column the first and last widths would be the same value and the
        // comparison below would prove nothing.
        ASSERT_GT(w->nominal_columns, 1u);
        EXPECT_EQ(w->box_columns, w->nominal_columns) << flags;
        EXPECT_EQ(w->column_widths[0], w->column_widths[w->nominal_columns - 1]) << flags;
        close_file_chooser(0);
        deliver();
    }
}

namespace {

// EXPAND HEADS (SHIFT with button 209) expands the packed heads again on the library worker, with
// its overlay text; unlike the start-up expansion it leaves the demonstration shows alone.
TEST_F(FileManagerTest, ExpandHeadsRegeneratesTheLibraryWithItsOverlayText) {
    make_file("show/demo.shw", "the demo");
    QDir(dir.path()).mkpath("show/demos");
    make_file("show/demos/demo.shw", "the demo");
    // Static so that the lambda in the hook can reach it without a capture. It points at an object
    // local to this test, so the hook has to be cleared before that object goes out of scope.
    static Boxs* target;
    Boxs overlay(nullptr, fm);
    target = &overlay;
    library_file_hooks.heads_job_overlay_target = [] { return static_cast<QObject*>(target); };
    open_chooser("show", "", 2);
    set_key_down(key_shift, 1);
    press_button(fm, 209);
    set_key_down(key_shift, 0);
    EXPECT_EQ(overlay.overlayText, "Please wait while the heads are expanded...");
    // The job is stopped and then finished here, before the overlay is destroyed. Only after that
    // does the surviving demo show prove anything, since a job still at work could yet remove it.
    ASSERT_TRUE(stop_head_library_job(10000));
    finish_head_library_job();
    EXPECT_TRUE(exists("show/demo.shw")) << "the clean-ups of the start-up expansion did not run";
    library_file_hooks.heads_job_overlay_target = nullptr;
}


// A library job runs the File Manager window's overlay with its text while its thread runs, and
// stops it when the thread has ended.
TEST_F(FileManagerTest, TheFileManagersOverlayRunsWithTheLibraryJobsThread) {
    static Boxs* target;
    Boxs overlay(nullptr, fm);
    target = &overlay;
    library_file_hooks.heads_job_overlay_target = [] { return static_cast<QObject*>(target); };
    // The index job needs this mutex for its work, so holding it keeps the job's thread alive for
    // as long as the test wants. Without it the job could end before the overlay was ever seen.
    std::unique_lock job_waits(heads_expand_mutex);   // the job's thread runs, its operation waits
    ASSERT_EQ(start_recreate_index_job(), 1);
    // Processes events until the condition holds or 1000 rounds have passed, at least two seconds
    // of sleeping, and returns what the condition says at the end. The overlay's text is in place
    // right after the start, but its running state is waited for through the event loop.
    auto run_until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    EXPECT_EQ(overlay.overlayText, "Please wait for the index to be recreated...");
    EXPECT_TRUE(run_until([&] { return overlay.overlayOn; })) << "no overlay while the job's thread runs";
    // Must come before the next wait: as long as the lock is held the job cannot end, and the
    // overlay would run until the wait gave up.
    job_waits.unlock();
    EXPECT_TRUE(run_until([&] { return !head_library_job_busy() && !overlay.overlayOn; }))
        << "the overlay outlived the job";
    library_file_hooks.heads_job_overlay_target = nullptr;
    finish_head_library_job();
}
}  // namespace

// A chooser told of a current wave opens with the cursor on it: on its FX class while the simple
// view lists the classes, on its file (whatever case its name is in) in a list; told of none it
// opens where the list starts.
TEST_F(FileManagerTest, AChooserOpensOnTheCurrentWave) {
    QDir(dir.path()).mkpath("show/fx");
    const FxWave* circle = nullptr;
    const FxWave* ramp = nullptr;
    // The waves have capitalised names while their files are in lower case, so the chooser has to
    // find the current wave's file without regard to case. Neither Circle nor Ramp is first in the
    // list, so a cursor left at the start is told apart from one placed on purpose.
    for (const char* name : {"Ark", "Circle", "Ramp", "Zig"}) {
        FxWave* w = create_fx_wave(name, 1, 1, 4);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(save_wave_file((dir.path() + "/show/fx/" + QString(name).toLower() + ".wve").toStdString().c_str(), w), 1);
        if (std::strcmp(name, "Circle") == 0) circle = w;
        if (std::strcmp(name, "Ramp") == 0) ramp = w;
    }
    const struct {
        const FxWave* current;
        int flags;
        const char* file;    // the entry the cursor opens on; null: the first
        uint32_t class_item;
    } cases[] = {{nullptr, 0, nullptr, 0},
                 {circle, chooser_simple_or_heads | chooser_hide_extensions, nullptr, 2},   // Position
                 {ramp, 0, "ramp.wve", 0}};
    for (const auto& c : cases) {
        // The current wave has to be set before the chooser opens, because the cursor is placed
        // during the opening. Setting it to null in the first case gives the plain start at item
        // 0.
        set_file_chooser_current(c.current);
        open_chooser("show/fx", ".wve", c.flags);
        const uint32_t expected = c.file ? item_of(c.file) : c.class_item;
        EXPECT_EQ(console_window(fm)->cursor, expected) << (c.current ? c.current->name : "none");
        if (c.file) {
            // Guards the case itself: if ramp.wve were the first entry, a chooser that ignored the
            // current wave would pass as well.
            EXPECT_NE(expected, 0u) << "the file is not the first listed";
        }
        close_file_chooser(false);
        deliver();
    }
}

// What the dialog entries of the menus do with the answer: a copy of the show is written at the
// chosen path with the show extension, the explorer opens the data folder's own show folder, and
// head files are copied into the heads folder under their own names, in one background queue
// after which the head index is rebuilt once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "console/shell/menu_dialogs.h"
#include "console/shell/tests/shell_test_application.h"
#include "core/input/command_line_messages.h"
#include "core/files/head_library_jobs.h"
#include "core/input/setup_options.h"
#include "core/platform/tests/test_waits.h"
#include "core/services/data_paths.h"
#include "core/services/file_operator.h"
#include "core/services/tests/command_line_recorder.h"
#include "console/windows/boxs.h"
#include "core/files/library_files.h"

namespace {

// The library jobs started, by the texts they gave the File Manager's overlay: the head index
// rebuild is one.
std::vector<std::string> watched;
Boxs* overlay = nullptr;

class MenuDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test_application();
        ASSERT_TRUE(data.isValid() && outside.isValid());
        QDir(data.path()).mkpath("show");
        set_data_folder(data.path());
        show = QDir(data.path() + "/show").canonicalPath();
        watched.clear();
        clear_recent_command_line_messages();
        register_file_operator_types(&line);
        overlay = &file_manager;
        // Each job takes its overlay once, as it starts, and gives it its text.
        library_file_hooks.heads_job_overlay_target = [] {
            watched.emplace_back();
            return static_cast<QObject*>(overlay);
        };
    }
    void TearDown() override {
        register_file_operator_types(nullptr);
        library_file_hooks.heads_job_overlay_target = nullptr;
        overlay = nullptr;
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    static std::string message() { return current_command_line_message().text; }
    static bool said(const std::string& text) {
        for (const CommandLineMessage& m : recent_command_line_messages())
            if (m.text == text) return true;
        return false;
    }
    // The copies run on the queue's thread; its end comes back through the event loop and
    // starts the index rebuild on the library's worker.
    static bool imported() {
        return test_waits::wait_until([] {
            QCoreApplication::processEvents();
            if (!watched.empty()) watched.back() = overlay->overlayText.toStdString();
            return !watched.empty() && !head_library_job_busy();
        });
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QApplication& application = shell_test_application();   // made before the window below
    QTemporaryDir data, outside;
    QString show;
    CommandLineRecorder line;   // the command line the copies report to
    Boxs file_manager{nullptr, 18};
};

}  // namespace

TEST_F(MenuDialogsTest, ACopyIsSavedAtTheChosenPathWithTheShowExtension) {
    QDir(outside.path()).mkpath("dir.d");
    struct Case {
        QString chosen;
        QString written;
    } cases[] = {
        {show + "/copy", show + "/copy.shw"},
        {show + "/other.txt", show + "/other.shw"},
        {outside.path() + "/night.show.bak", outside.path() + "/night.show.shw"},
        {outside.path() + "/dir.d/copy", outside.path() + "/dir.d/copy.shw"},   // a folder's point is no extension
    };
    for (const Case& c : cases) {
        save_show_copy_to(c.chosen);
        EXPECT_TRUE(QFile::exists(c.written)) << c.chosen.toStdString();
        EXPECT_EQ(message(), "Copy of show saved") << c.chosen.toStdString();
    }
    EXPECT_FALSE(QFile::exists(outside.path() + "/dir.shw"));
}

TEST_F(MenuDialogsTest, ACopyPathTheShowPathCannotHoldIsNotSaved) {
    // 159 bytes hold the path with its ".shw"; one more would cut it into another name.
    const QString fits = outside.path() + "/" + QString(155 - outside.path().size() - 1, 'n');
    const QString too_long = fits + "n";
    save_show_copy_to(too_long);
    EXPECT_EQ(message(), "Unable to save");
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList());
    save_show_copy_to(fits);
    EXPECT_TRUE(QFile::exists(fits + ".shw"));
}

TEST_F(MenuDialogsTest, TheExplorerOpensTheDataFoldersShowFolderWhateverTheShowFolderSetting) {
    set_show_folder_setting(outside.path());
    EXPECT_EQ(QDir(explorer_show_folder()).canonicalPath(), show);
}

TEST_F(MenuDialogsTest, NotRelocatedTheExplorerOpensTheWorkingFoldersShowFolder) {
    set_data_folder(QString());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    const QString shown = QDir(explorer_show_folder()).canonicalPath();
    QDir::setCurrent(before);
    EXPECT_EQ(shown, show);
}

TEST_F(MenuDialogsTest, TheAboutBoxNamesTheProgramInBoldWithItsVersion) {
    EXPECT_EQ(about_box_text(), "<b>Corvane</b> v1.8.0.5");
}

TEST_F(MenuDialogsTest, HeadFilesAreCopiedIntoTheHeadsFolderUnderTheirOwnNames) {
    QDir(data.path()).mkpath("show/heads");
    write(show + "/heads/taken.hed", "old");
    write(outside.path() + "/taken.hed", "new");
    write(outside.path() + "/fresh.hed", "fresh");
    write(outside.path() + "/notes.txt", "text");
    const QStringList chosen{outside.path() + "/fresh.hed", outside.path() + "/taken.hed", outside.path() + "/notes.txt"};
    EXPECT_EQ(install_head_files(chosen), chosen);
    ASSERT_TRUE(imported());
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"fresh.hed", "fresh"}, {"taken.hed", "new"}, {"notes.txt", "text"}};
    for (const Case& c : cases) {
        QFile f(show + "/heads/" + c.name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), c.bytes) << c.name;
    }
    EXPECT_TRUE(line.said("Heads imported successfully")) << "the copy's completion on the command line";
}

TEST_F(MenuDialogsTest, ThreeHeadFilesGoThroughOneQueueThenOneIndexRebuild) {
    for (const char* name : {"a.hed", "b.hed", "c.hed"}) write(outside.path() + "/" + name, name);
    const QStringList chosen{outside.path() + "/a.hed", outside.path() + "/b.hed", outside.path() + "/c.hed"};
    EXPECT_EQ(install_head_files(chosen), chosen);
    ASSERT_TRUE(imported());
    for (const char* name : {"a.hed", "b.hed", "c.hed"}) {
        QFile f(show + "/heads/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(f.readAll(), QByteArray(name));
    }
    std::vector<std::string> progress;
    for (const RecordedLine& m : line.lines)
        if (m.text.rfind("Copying", 0) == 0) progress.push_back(m.text);
    // The queue is worked from its end and counts the files of the one choice.
    EXPECT_EQ(progress, (std::vector<std::string>{"Copying c.hed to heads folder: 1/3 0%",
                                                  "Copying b.hed to heads folder: 2/3 0%",
                                                  "Copying a.hed to heads folder: 3/3 0%"}));
    EXPECT_EQ(watched, std::vector<std::string>{"Please wait for the index to be recreated..."});
}

// What the dialog entries of the menus do with the answer: a copy of the show is written only
// into the show folder under a checked name, the explorer opens the data folder's own show
// folder, and head files are copied into the heads folder without replacing one of the same name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "console/shell/menu_dialogs.h"
#include "console/shell/tests/shell_test_application.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"

namespace {

class MenuDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test_application();
        ASSERT_TRUE(data.isValid() && outside.isValid());
        QDir(data.path()).mkpath("show");
        set_data_folder(data.path());
        show = QDir(data.path() + "/show").canonicalPath();
    }
    void TearDown() override {
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    static std::string message() { return current_command_line_message().text; }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir data, outside;
    QString show;
};

}  // namespace

TEST_F(MenuDialogsTest, ACopyIsSavedInTheShowFolderWithTheShowExtension) {
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"copy", "copy.shw"},
        {"other.txt", "other.shw"},
        {"night.show.bak", "night_show.shw"},   // the name's own dots do not reach the path
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(save_show_copy_to(show + "/" + c.chosen)) << c.chosen;
        EXPECT_TRUE(QFile::exists(show + "/" + c.written)) << c.chosen;
        EXPECT_EQ(message(), "Copy of show saved") << c.chosen;
    }
}

TEST_F(MenuDialogsTest, APathOutsideTheShowFolderOrAnUnfitNameIsRefusedWithItsReason) {
    QDir(data.path()).mkpath("show/sub");
    // The copy's whole path, "<show folder>/<name>.shw", fits a show path of 159 bytes.
    const int longest = 159 - int(std::strlen(show_dir_path())) - int(std::strlen("/.shw"));
    ASSERT_TRUE(QFile::link(outside.path(), show + "/elsewhere"));
    struct Case {
        QString chosen;
        const char* reason;
    } cases[] = {
        {outside.path() + "/copy", "A copy of the show is saved in the show folder only"},
        {data.path() + "/copy", "A copy of the show is saved in the show folder only"},
        {show + "/sub/copy", "A copy of the show is saved in the show folder only"},
        {show + "/elsewhere/copy", "A copy of the show is saved in the show folder only"},
        {show + "/../../copy", "A copy of the show is saved in the show folder only"},
        {show + "/.shw", "Not a valid name for a show copy"},
        {show + "/bad\x01name", "Not a valid name for a show copy"},
        {show + "/" + QString(longest + 1, 'n'), "Name too long for a show copy"},
        {QString(), "No name chosen for the copy"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(save_show_copy_to(c.chosen)) << c.chosen.toStdString();
        EXPECT_EQ(message(), c.reason) << c.chosen.toStdString();
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(show).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList());
    // The longest name that fits is taken.
    EXPECT_TRUE(save_show_copy_to(show + "/" + QString(longest, 'n')));
    EXPECT_TRUE(QFile::exists(show + "/" + QString(longest, 'n') + ".shw"));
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

TEST_F(MenuDialogsTest, HeadFilesAreCopiedIntoTheHeadsFolderAndAFileOfTheSameNameIsKept) {
    QDir(data.path()).mkpath("show/heads");
    write(show + "/heads/taken.hed", "old");
    write(outside.path() + "/taken.hed", "new");
    write(outside.path() + "/fresh.hed", "fresh");
    write(outside.path() + "/notes.txt", "text");
    const QStringList copied = install_head_files({outside.path() + "/fresh.hed", outside.path() + "/taken.hed",
                                                   outside.path() + "/notes.txt", outside.path() + "/missing.hed"});
    EXPECT_EQ(copied, QStringList{outside.path() + "/fresh.hed"});
    QFile fresh(show + "/heads/fresh.hed"), taken(show + "/heads/taken.hed");
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly) && taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), "fresh");
    EXPECT_EQ(taken.readAll(), "old");
    EXPECT_FALSE(QFile::exists(show + "/heads/notes.txt"));
    EXPECT_EQ(message(), "Heads imported successfully");
}

TEST_F(MenuDialogsTest, AHeadFileOfATakenNameSaysSo) {
    QDir(data.path()).mkpath("show/heads");
    write(show + "/heads/taken.hed", "old");
    write(outside.path() + "/taken.hed", "new");
    EXPECT_TRUE(install_head_files({outside.path() + "/taken.hed"}).isEmpty());
    EXPECT_EQ(message(), "A head file taken.hed is in the heads folder already, not replaced");
}

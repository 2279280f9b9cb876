/*
 * Runs the startup check against a throwaway home and working folder, then looks at the data
 * folder chosen, the pointer file, the files copied and the messages shown. SetUp swaps the
 * prompts for recorders that log texts in said, count dialogs and restarts, and answer from
 * answer_yes and dialog_moves. The recorders are free functions, so their state lives at file
 * level and SetUp has to clear it before each test. A test writes its files and sets the answers
 * first, then calls the check.
 */
#include "core/services/data_folder_check.h"
#include "data_folder_fixture.h"

#include <QDateTime>
#include <QTranslator>
#include <string>
#include <vector>

namespace {

// Messages in the order they were shown, each as title, bar and text, so one comparison checks
// both parts.
std::vector<std::string> said;
bool answer_yes = false;
bool dialog_moves = false;
int dialogs = 0, restarts = 0;

void note_critical(const QString& title, const QString& text) {
    said.push_back((title + "|" + text).toStdString());
}
bool note_question(const QString& title, const QString& text) {
    said.push_back((title + "|" + text).toStdString());
    return answer_yes;
}
bool note_dialog() {
    ++dialogs;
    return dialog_moves;
}
void note_restart() { ++restarts; }
// The "|Abort" ending tells this prompt's lines from those of note_critical, so a test can see
// which of the two was called.
void note_critical_abort(const QString& title, const QString& text) {
    said.push_back((title + "|" + text + "|Abort").toStdString());
}

}  // namespace

class StartupCheck : public DataFolderFixture {
protected:
    void SetUp() override {
        DataFolderFixture::SetUp();
        said.clear();
        answer_yes = dialog_moves = false;
        dialogs = restarts = 0;
        set_data_folder_prompts({&note_critical, &note_question, &note_dialog, &note_restart, &note_critical_abort});
    }
    void TearDown() override {
        reset_data_folder_prompts();
        DataFolderFixture::TearDown();
    }
    QString pointer() { return data_dir_pointer_file(); }
    // Ends with a slash, as the recorded pointer does; data_path("") is expected to give the same
    // folder without it.
    QString docs() { return documents + "/Corvane/"; }
};

// The starting state is no pointer file, no show folder directly in the working folder and no
// Corvane folder in Documents. The new folder must receive files from both user and update.
TEST_F(StartupCheck, NewInstallationFillsAndRecordsTheDocumentsFolder) {
    write_file(work + "/user/show/demo.shw", "demo");
    write_file(work + "/update/show/new.shw", "new");
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_FALSE(data_dir_is_default());
    EXPECT_EQ(data_path(""), documents + "/Corvane");
    EXPECT_EQ(read_file(pointer()), docs().toUtf8());
    EXPECT_EQ(read_file(docs() + "show/demo.shw"), "demo");
    EXPECT_EQ(read_file(docs() + "show/new.shw"), "new");
    EXPECT_TRUE(QDir(docs() + "log").exists());   // the write check built the tree
}

TEST_F(StartupCheck, MissingDocumentsFolderIsMade) {
    // The fixture has already made Documents, so it must go before the check can be seen to make
    // it.
    QDir(documents).removeRecursively();
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_EQ(data_path(""), documents + "/Corvane");
    EXPECT_TRUE(QDir(docs() + "show/heads").exists());
}

// A Corvane folder that is already there is taken as found: demo.shw is not copied into it and no
// pointer file is written.
TEST_F(StartupCheck, ExistingDocumentsFolderIsUsedWithoutRecording) {
    QDir().mkpath(docs());
    write_file(work + "/user/show/demo.shw", "demo");
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_EQ(data_path(""), documents + "/Corvane");
    EXPECT_FALSE(QFileInfo::exists(pointer()));
    EXPECT_FALSE(QFileInfo::exists(docs() + "show/demo.shw"));
}

// A show folder in the working folder decides the matter before Documents is set up. Missing files
// are still filled in from user, so demo.shw appears beside the existing data.
TEST_F(StartupCheck, ShowFolderInWorkingFolderKeepsDataThere) {
    QDir().mkpath(work + "/show");
    write_file(work + "/user/show/demo.shw", "demo");
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_FALSE(QFileInfo::exists(pointer()));
    EXPECT_EQ(read_file(work + "/show/demo.shw"), "demo");
}

// keep.shw exists in three versions and must end up as the update's. added.shw is in user alone
// and must arrive as well.
TEST_F(StartupCheck, PointerExeUpdatesTheWorkingFolder) {
    write_file(pointer(), "EXE");
    write_file(work + "/show/keep.shw", "mine");
    write_file(work + "/user/show/keep.shw", "shipped");
    write_file(work + "/user/show/added.shw", "added");
    write_file(work + "/update/show/keep.shw", "update");
    {
        QFile mine(work + "/show/keep.shw");   // older than the update's copy
        ASSERT_TRUE(mine.open(QIODevice::ReadWrite));
        // One hour back makes the update's copy, written a moment ago, clearly the newer. Without
        // this the two times could be too close to tell apart.
        ASSERT_TRUE(mine.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_EQ(read_file(work + "/show/added.shw"), "added");
    EXPECT_EQ(read_file(work + "/show/keep.shw"), "update");
}

// The run falls back to the working folder, but the pointer keeps its text, so the folder it names
// is not forgotten.
TEST_F(StartupCheck, PointerToMissingFolderFallsBackSilently) {
    write_file(pointer(), (root.path() + "/gone").toUtf8());
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_EQ(read_file(pointer()), (root.path() + "/gone").toUtf8());
    EXPECT_TRUE(said.empty());
}

// An empty marker file in the data folder is enough to keep the update's shows out. The pointer
// text has no trailing slash here, and data_path must still put one before "log".
TEST_F(StartupCheck, PointerToFolderRelocatesAndHonoursNoUpdateMarker) {
    QString data = root.path() + "/data";
    write_file(data + "/noshowfolderupdate.txt", "");
    write_file(work + "/update/show/u.shw", "u");
    write_file(pointer(), data.toUtf8());
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_EQ(data_path("log"), data + "/log");
    EXPECT_FALSE(QFileInfo::exists(data + "/show/u.shw"));
}

TEST_F(StartupCheck, UnwritableRelocatedFolderStopsWithPermissionMessage) {
    // /proc/sys exists but takes no new files, even from root, so the write check fails whichever
    // user runs the tests.
    write_file(pointer(), "/proc/sys");
    EXPECT_FALSE(startup_data_folder_check());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Corvane Installation Check|Corvane does not have permission to write to the data "
                       "directory in /proc/sys.|Abort");
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(data_folder_check_restarted());
    // The false return is what stops the run; the exit code stays 0.
    EXPECT_EQ(data_folder_exit_code, 0);
}

// Marks every text it is asked for in the message box's context.
class MessageBoxMarks : public QTranslator {
public:
    // installTranslator returns false for a translator that reports itself empty, which the base
    // class does when no translation file is loaded.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string means "no translation", so Qt keeps the source text for every other
        // context.
        return QByteArray(context) == "QMessageBox" ? "[" + QString::fromUtf8(source) + "]" : QString();
    }
};

// The installation check's texts are the message box's to translate; the data-folder creation
// failure says its text as it stands.
TEST_F(StartupCheck, TheInstallationCheckTextsGoThroughTheMessageBoxTranslation) {
    int argc = 0;
    // Translators are installed on the application object, so one has to exist first.
    QCoreApplication app(argc, nullptr);
    MessageBoxMarks marks;
    ASSERT_TRUE(QCoreApplication::installTranslator(&marks));
    write_file(pointer(), "/proc/sys");
    EXPECT_FALSE(startup_data_folder_check());
    // The second run reaches the question instead of the permission message. answer_yes is still
    // false, so it stops there without opening the dialog.
    write_file(pointer(), "EXE");
    ASSERT_TRUE(QDir::setCurrent("/proc"));
    EXPECT_FALSE(startup_data_folder_check());
    QCoreApplication::removeTranslator(&marks);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "[Corvane Installation Check]|[Corvane does not have permission to write to the data "
                       "directory in /proc/sys.]|Abort");
    EXPECT_EQ(said[1], "[Corvane Installation Check]|[Corvane does not have permissions to write to the application "
                       "folder in /proc. Would you like to move your data to your home directory?]");
}

// A yes, followed by a dialog that reports a move, must lead to one restart and a false return, so
// the caller ends this run.
TEST_F(StartupCheck, UnwritableWorkingFolderOffersTheMove) {
    write_file(pointer(), "EXE");
    ASSERT_TRUE(QDir::setCurrent("/proc"));
    answer_yes = true;
    dialog_moves = true;
    EXPECT_FALSE(startup_data_folder_check());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Corvane Installation Check|Corvane does not have permissions to write to the application "
                       "folder in /proc. Would you like to move your data to your home directory?");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(data_folder_check_restarted());   // the run ends with 0: the new one goes on
    // The same start again, now answered no: dialogs stays at 1 and the restarted flag of the
    // first run must be cleared.
    answer_yes = false;
    said.clear();
    EXPECT_FALSE(startup_data_folder_check());
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(data_folder_check_restarted());
}

// The visualiser's start reports the same folder and offers nothing.
TEST_F(StartupCheck, UnwritableWorkingFolderWithoutTheMoveOfferIsOnlyReported) {
    write_file(pointer(), "EXE");
    ASSERT_TRUE(QDir::setCurrent("/proc"));
    // Yes is prepared on purpose: if the move were offered after all, the dialog would open and
    // the count below would show it.
    answer_yes = true;
    EXPECT_FALSE(startup_data_folder_check(false));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Corvane Installation Check|Corvane does not have permission to write to the data "
                       "directory in /proc.|Abort");
    EXPECT_EQ(dialogs, 0);
}

// The option matches in any letter case but not when cut short, and null is simply no match. The
// dialog opens only while the data folder is the default one.
TEST_F(StartupCheck, ChangeDataDirOptionOnlyWhileNotRelocated) {
    EXPECT_TRUE(is_change_data_dir_option("--Change-Data-DIR"));
    EXPECT_FALSE(is_change_data_dir_option("--change-data"));
    EXPECT_FALSE(is_change_data_dir_option(nullptr));
    set_data_folder(root.path());
    run_change_data_dir();
    EXPECT_EQ(dialogs, 0);
    set_data_folder(QString());
    run_change_data_dir();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(StartupCheck, DefaultMoveStandInMovesAndRecords) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // Drops the recorders that SetUp put in, so the move runs with the default prompts and real
    // files.
    reset_data_folder_prompts();
    write_file(work + "/show/a.shw", "a");
    EXPECT_TRUE(move_data_to_documents_folder());
    EXPECT_EQ(read_file(docs() + "show/a.shw"), "a");
    EXPECT_EQ(read_file(pointer()), docs().toUtf8());
    EXPECT_FALSE(data_dir_is_default());
}

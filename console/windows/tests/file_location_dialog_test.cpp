// The data-folder location dialog on offscreen widgets: the form and its check box, OK only when
// ticked, the restart question, a real move on the worker's thread, and Cancel, Escape and the
// window's close leaving the pointer file as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/windows/file_location_dialog.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/tests/data_folder_fixture.h"

namespace {

// Runs the data-folder dialog on a fixture's folder tree and checks the widgets, the files on
// disk, the pointer file and the shutdown flags. A subclass answers the restart question, so a
// test decides the reply and can count the questions. The helpers find child widgets by object
// name, count dark pixels to see what is really drawn, and run the event loop until a condition
// holds. The usual path is to tick the box, press OK and, where a move starts, wait for the worker
// thread.
class AnsweringDialog : public FileLocationDialog {
public:
    explicit AnsweringDialog(QWidget* parent = nullptr) : FileLocationDialog(parent) {}
    bool answer = true;
    int asked = 0;

protected:
    bool askRestart() override {
        // Counted before answering, so a refused question can be told from one never asked.
        ++asked;
        return answer;
    }
};

// Finds a child by type and object name together. findChild gives null if either does not match
// and callers use the result unchecked, so a widget renamed in the form must be renamed here.
template <typename T>
T* part(QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

QPushButton* ok_button(QWidget& d) { return part<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok); }
QPushButton* cancel_button(QWidget& d) {
    return part<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Cancel);
}

// Dark pixels of the dialog's grab inside a rectangle of one of its parts.
int dark_pixels(QWidget& dialog, QWidget* inside, const QRect& rect) {
    const QImage grab = dialog.grab().toImage();
    const QRect area(inside->mapTo(&dialog, rect.topLeft()), rect.size());
    int n = 0;
    // QRect's bottom and right are the last pixels inside, so both loops include them: x 10 with
    // width 4 covers 10 to 13.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (grab.pixelColor(x, y).lightness() < 90) ++n;
    return n;
}

// The inside of the check box's indicator, where the check mark is drawn.
int check_mark_pixels(QWidget& dialog) {
    QCheckBox* box = part<QCheckBox>(dialog, "confirmBox");
    QStyleOptionButton option;
    // Copies the box's rectangle and state into the option, from which the style works out the
    // indicator's place.
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // Trimming 3 pixels from each side keeps the frame out of the count: a 13 by 13 indicator
    // would be searched over 7 by 7.
    return dark_pixels(dialog, box, indicator.adjusted(3, 3, -3, -3));
}

// The OK button's label: black when enabled, grey when not.
int ok_label_pixels(QWidget& dialog) {
    QPushButton* ok = ok_button(dialog);
    return dark_pixels(dialog, ok, ok->rect().adjusted(4, 4, -4, -4));
}

// The three ways an operator backs out of the dialog.
struct CancelWay {
    const char* how;
    std::function<void(FileLocationDialog&)> act;
};
const std::vector<CancelWay>& cancel_ways() {
    static const std::vector<CancelWay> ways = {
        {"Cancel", [](FileLocationDialog& d) { QTest::mouseClick(cancel_button(d), Qt::LeftButton); }},
        {"Escape", [](FileLocationDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close", [](FileLocationDialog& d) { d.close(); }},
    };
    return ways;
}

// Returns at once if the condition already holds. Otherwise it handles events in turns of up to 5
// ms, so that results handed to this thread can arrive, and returns false after 3 seconds, which
// the callers' ASSERT_TRUE reports.
bool wait_until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 3000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

class FileLocation : public DataFolderFixture {
protected:
    QByteArray pointer_before;

    void SetUp() override {
        widget_test_application();
        // Must run before the files are written, because they go under the base fixture's work
        // folder.
        DataFolderFixture::SetUp();
        reset_subsystem_hooks();
        reset_core_startup_state();
        shutdown_request = 0;
        write_file(work + "/show/a.shw", "show a");
        write_file(work + "/log/x.log", "log x");
        // Not the text the program writes, so a rewrite of it would show.
        write_file(data_dir_pointer_file(), "EXE\r\n");
        pointer_before = read_file(data_dir_pointer_file());
    }
    void TearDown() override {
        reset_core_startup_state();
        shutdown_request = 0;
        DataFolderFixture::TearDown();
    }
    // setChecked emits toggled but not clicked, so OK has to follow the box's state and not a
    // mouse click on it.
    void tick(FileLocationDialog& d) { part<QCheckBox>(d, "confirmBox")->setChecked(true); }
    void expect_pointer_unchanged() {
        // Unchanged bytes alone would not show that the folder in use is still the default, so
        // both are checked.
        EXPECT_EQ(read_file(data_dir_pointer_file()), pointer_before);
        EXPECT_TRUE(data_dir_is_default());
    }
};

TEST_F(FileLocation, TheFormOffersTheDocumentsFolderAndOkOnlyWhenTicked) {
    AnsweringDialog d;
    EXPECT_EQ(d.size(), QSize(424, 224));
    d.show();
    EXPECT_EQ(d.objectName(), "FileLocationDialog");
    EXPECT_EQ(d.windowTitle(), "Corvane Files Location");
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(part<QCheckBox>(d, "confirmBox")->text(), "Move show data to " + documents + "/Corvane/");
    EXPECT_TRUE(part<QLabel>(d, "restartWarningLabel")->wordWrap());
    EXPECT_TRUE(part<QProgressBar>(d, "progressBar")->isHidden());
    EXPECT_TRUE(part<QLabel>(d, "progressLabel")->isHidden());
    EXPECT_FALSE(ok_button(d)->isEnabled());
    EXPECT_EQ(check_mark_pixels(d), 0);
    EXPECT_EQ(ok_label_pixels(d), 0);

    QTest::mouseClick(part<QCheckBox>(d, "confirmBox"), Qt::LeftButton);
    EXPECT_TRUE(d.restartChosen());
    EXPECT_TRUE(ok_button(d)->isEnabled());
    // A low limit and not an exact count, because the pixels a mark covers depend on the style.
    EXPECT_GT(check_mark_pixels(d), 5);
    EXPECT_GT(ok_label_pixels(d), 5);

    QTest::mouseClick(part<QCheckBox>(d, "confirmBox"), Qt::LeftButton);
    EXPECT_FALSE(ok_button(d)->isEnabled());
    EXPECT_EQ(check_mark_pixels(d), 0);
}

TEST_F(FileLocation, CancelBeforeAMoveRejectsAndLeavesThePointerFile) {
    for (const CancelWay& c : cancel_ways()) {
        AnsweringDialog d;
        d.show();
        tick(d);
        c.act(d);
        // Rejected is 0, which an unfinished dialog also reports, so the visibility check below is
        // needed to show that it closed.
        EXPECT_EQ(d.result(), QDialog::Rejected) << c.how;
        EXPECT_FALSE(d.isVisible()) << c.how;
        EXPECT_EQ(d.asked, 0) << c.how;
        expect_pointer_unchanged();
        EXPECT_EQ(read_file(work + "/show/a.shw"), "show a") << c.how;
    }
}

TEST_F(FileLocation, NoToTheRestartQuestionLeavesTheDialogAsItWas) {
    AnsweringDialog d;
    d.answer = false;
    d.show();
    tick(d);
    QTest::mouseClick(ok_button(d), Qt::LeftButton);
    // Asked once and refused. The checks below cover the controls that the start of a move would
    // have changed.
    EXPECT_EQ(d.asked, 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(part<QCheckBox>(d, "confirmBox")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(d, "confirmBox")->isEnabled());
    EXPECT_TRUE(ok_button(d)->isEnabled());
    EXPECT_TRUE(part<QProgressBar>(d, "progressBar")->isHidden());
    expect_pointer_unchanged();
}

TEST_F(FileLocation, OkAfterTheDataHasMovedElsewhereDoesNothing) {
    const QString elsewhere = root.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // With a folder other than the default in use, a press on the enabled OK button is dropped
    // before the restart question.
    set_data_folder(elsewhere);
    AnsweringDialog d;
    d.show();
    tick(d);
    QTest::mouseClick(ok_button(d), Qt::LeftButton);
    EXPECT_EQ(d.asked, 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(part<QProgressBar>(d, "progressBar")->isHidden());
    // Compared directly, because expect_pointer_unchanged also requires the default folder and
    // this test has set another.
    EXPECT_EQ(read_file(data_dir_pointer_file()), pointer_before);
}

TEST_F(FileLocation, AFinishedMoveRecordsTheDocumentsFolderAndRestartsOnlyTheRunningConsole) {
    // Without a parent the dialog runs from the start-up option: the caller continues, no restart.
    for (const bool from_console : {false, true}) {
        SCOPED_TRACE(from_console ? "from the console" : "from the start-up option");
        // The first pass moves the show away and rewrites the pointer, so each pass puts both back
        // and returns to the default folder with an empty string.
        write_file(work + "/show/a.shw", "show a");
        write_file(data_dir_pointer_file(), "EXE\r\n");
        set_data_folder(QString());
        shutdown_reset = false;
        shutdown_request = 0;
        QWidget console;
        // The parent is the only difference between the passes, and the shutdown checks at the end
        // depend on it.
        AnsweringDialog d(from_console ? &console : nullptr);
        d.show();
        tick(d);
        QTest::mouseClick(ok_button(d), Qt::LeftButton);
        EXPECT_EQ(d.asked, 1);
        // Read before wait_until handles the worker's result, so these show the dialog in
        // mid-move, when Cancel must stay usable to stop it.
        EXPECT_FALSE(part<QProgressBar>(d, "progressBar")->isHidden());
        EXPECT_FALSE(part<QCheckBox>(d, "confirmBox")->isEnabled());
        EXPECT_FALSE(ok_button(d)->isEnabled());
        EXPECT_TRUE(cancel_button(d)->isEnabled());
        ASSERT_TRUE(wait_until([&] { return !d.isVisible(); }));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.moveFinished());
        const QString destination = documents + "/Corvane/";
        EXPECT_EQ(read_file(data_dir_pointer_file()), destination.toUtf8());
        EXPECT_FALSE(data_dir_is_default());
        EXPECT_EQ(read_file(destination + "show/a.shw"), "show a");
        EXPECT_FALSE(QFileInfo::exists(work + "/show/a.shw"));
        EXPECT_EQ(shutdown_reset, from_console);
        EXPECT_EQ(shutdown_request, from_console ? 1u : 0u);
        QDir(destination).removeRecursively();   // the next case moves again from the working folder
    }
}

TEST_F(FileLocation, CancelEscapeOrCloseDuringTheMoveStopsItAndLeavesThePointerFile) {
    // The documents folder on another file system, so the move copies; a FIFO in the show folder
    // holds the worker in its copy until the test lets it go.
    QTemporaryDir other(QStringLiteral("/dev/shm/corvane-docs-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // The documents folder becomes a link to the other file system. A rename cannot cross file
    // systems, so the files have to be copied.
    QDir(documents).removeRecursively();
    ASSERT_TRUE(QFile::link(other.path(), documents));
    const QString fifo = work + "/show/held";
    // Opening a FIFO for reading blocks until something opens it for writing, which is what holds
    // the copy here.
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);

    for (const CancelWay& c : cancel_ways()) {
        SCOPED_TRACE(c.how);
        AnsweringDialog d;
        d.show();
        tick(d);
        QTest::mouseClick(ok_button(d), Qt::LeftButton);
        c.act(d);
        EXPECT_EQ(part<QLabel>(d, "progressLabel")->text(), "Cancelling...");
        EXPECT_TRUE(d.isVisible());   // open until the worker stops

        bool released = false;
        ASSERT_TRUE(wait_until([&] {
            if (!released) {
                // A non-blocking open for writing fails while nobody has the FIFO open for
                // reading, so a valid descriptor means the worker has reached it. Closing it gives
                // the reader end of file and lets it go on. The wait ends on the dialog closing,
                // not on released, so it also holds if the worker stops before the FIFO.
                const int fd = ::open(fifo.toUtf8().constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released = true;
                    ::close(fd);
                }
            }
            return !d.isVisible();
        }));
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.moveFinished());
        expect_pointer_unchanged();
        EXPECT_EQ(read_file(work + "/show/a.shw"), "show a");
    }
}

TEST_F(FileLocation, APointerFileThatCannotBeWrittenIsReportedAndRestartsNothing) {
    // The set-up wrote a file at this path, which must go before a folder can take its place. A
    // folder cannot be opened for writing, whatever the user's rights.
    QFile::remove(data_dir_pointer_file());
    QDir().mkpath(data_dir_pointer_file());   // a folder where the file should be
    QWidget console;
    AnsweringDialog d(&console);
    d.show();
    tick(d);
    QTest::mouseClick(ok_button(d), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return part<QLabel>(d, "progressLabel")->text().startsWith("The new data folder"); }));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.moveFinished());
    // The failed write leaves the default folder in use and requests no restart, even though this
    // dialog has a parent.
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_FALSE(shutdown_reset);
    EXPECT_EQ(shutdown_request, 0u);
    QTest::mouseClick(cancel_button(d), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(FileLocation, AMoveThatLeavesSomethingBehindKeepsThePointerAndSaysWhat) {
    // A file where the show folder should go: the shows cannot be carried over.
    write_file(documents + "/Corvane/show", "in the way");
    QWidget console;
    AnsweringDialog d(&console);
    d.show();
    tick(d);
    QTest::mouseClick(ok_button(d), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return part<QLabel>(d, "progressLabel")->text().startsWith("Could not move"); }));
    // The dialog stays open so that the message can be read; with no move left to stop, Cancel
    // then closes it at once.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.moveFinished());
    expect_pointer_unchanged();
    EXPECT_EQ(read_file(work + "/show/a.shw"), "show a");
    EXPECT_EQ(shutdown_request, 0u);
    QTest::mouseClick(cancel_button(d), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(FileLocation, TheStartUpOptionsDialogRunsModallyAndCancelKeepsThePointer) {
    bool shown = false;
    // run_file_location_dialog does not return until its dialog ends, so the click is queued
    // beforehand and delivered by the event loop running inside that call.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FileLocationDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(d->parentWidget(), nullptr);
        QTest::mouseClick(cancel_button(*d), Qt::LeftButton);
    });
    EXPECT_FALSE(run_file_location_dialog());
    EXPECT_TRUE(shown);
    expect_pointer_unchanged();
}

TEST_F(FileLocation, ALanguageChangeShowsTheFormTextAgain) {
    AnsweringDialog d;
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before returning, so the texts can be read at once. The form's
    // general wording replaces the actual path that the check box showed after construction.
    QCoreApplication::sendEvent(&d, &change);
    EXPECT_EQ(part<QCheckBox>(d, "confirmBox")->text(), "Move show data to Documents/Corvane folder");
    EXPECT_EQ(part<QLabel>(d, "progressLabel")->text(), "Copying files...");
}

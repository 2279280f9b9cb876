// The console's movie converter: the sizes typed in reach the conversion, which runs on its own
// thread and ends the dialog with Done and a VZF movie of that size; a refused size makes no file.
#include "media/library/convert_vzf_dialog.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/tests/test_media.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// The one QApplication of the process, built on the first call because no widget can exist without
// it. It keeps references to argc and argv, so these are static and live as long as it does.
QApplication& application() {
    static int argc = 1;
    static char name[] = "convert_vzf_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Hidden buttons count as absent, so the dialog must be shown before a button can be found;
// nullptr means none visible has that text.
QPushButton* button(ConvertVZFDialog& d, const QString& text) {
    for (QPushButton* b : d.findChild<QDialogButtonBox*>("buttonBox")->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Types the size, presses Convert and waits for Done; the message panel's text.
QString convert(ConvertVZFDialog& d, const QString& width, const QString& height) {
    auto* w = d.findChild<QLineEdit*>("widthEdit");
    auto* h = d.findChild<QLineEdit*>("heightEdit");
    // keyClicks adds to what the field already holds, so each field is emptied first.
    w->clear();
    QTest::keyClicks(w, width);
    h->clear();
    QTest::keyClicks(h, height);
    QPushButton* go = button(d, "Convert");
    if (!go) return "no Convert button";
    QTest::mouseClick(go, Qt::LeftButton);
    QElapsedTimer t;
    // The loop keeps this thread's events running so that the conversion's reports can arrive.
    // After 30 seconds it gives up and still returns the panel's text, so callers check for Done
    // themselves.
    t.start();
    while (!button(d, "Done") && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return d.findChild<QLabel*>("messageBox")->text();
}

class ConvertVzf : public LibraryFixture {
protected:
    // The tests build their dialogs right after this, so the application has to be there by then.
    void SetUp() override {
        application();
        LibraryFixture::SetUp();
    }
    TestMedia clips;
};

TEST_F(ConvertVzf, TheTypedSizeBecomesAMovieAndCancelBecomesDone) {
    // One second at 25 frames a second gives the 25 frames expected below; the 64x48 source
    // differs from the typed 16x12, so a size taken from the clip would show.
    const QString clip = clips.make("c.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "mjpeg"});
    ConvertVZFDialog dialog(nullptr, CORVANE_FFMPEG);
    dialog.setFileName(clip);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Convert to VZF : " + clip);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("heightEdit")->maxLength(), 3);
    const QString text = convert(dialog, "16", "12");
    ASSERT_TRUE(button(dialog, "Done")) << text.toStdString();
    EXPECT_FALSE(button(dialog, "Cancel"));
    EXPECT_FALSE(button(dialog, "Convert"));
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 100);
    const QString made = data.path() + "/show/movies/movie001-001.vzf";
    EXPECT_TRUE(text.contains("VZF file name : " + made)) << text.toStdString();
    EXPECT_TRUE(text.contains("VZF conversion complete")) << text.toStdString();
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VZFLayout layout;
    ASSERT_TRUE(read_vzf_layout(file.read(54), uint64_t(file.size()), &layout));
    EXPECT_EQ(layout.width, 16);
    EXPECT_EQ(layout.height, 12);
    EXPECT_EQ(layout.framesPresent, 25u);
    // Done accepts and closes.
    QTest::mouseClick(button(dialog, "Done"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ConvertVzf, ASizeTooLargeIsRefusedWithoutAFileAndTextThatIsNoNumberKeepsTheLastValue) {
    const QString clip = clips.make("c.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "mjpeg"});
    ConvertVZFDialog dialog(nullptr, CORVANE_FFMPEG);
    // The cases run in order on one dialog, each starting from the value the last one left: "" and
    // "x7" keep the 300 of the first case, while "-4" is a number and replaces 118.
    struct Case {
        const char* text;
        int kept;
    } cases[] = {{"300", 300}, {"", 300}, {"x7", 300}, {"118", 118}, {"-4", -4}};
    for (const Case& c : cases) {
        dialog.setWidth(c.text);
        EXPECT_EQ(dialog.targetWidth(), c.kept) << c.text;
    }
    dialog.setFileName(clip);
    dialog.show();
    // Typing 300 replaces the -4 left by the loop.
    const QString text = convert(dialog, "300", "118");
    EXPECT_TRUE(text.contains("Can not create a pixel map that big")) << text.toStdString();
    // Done marks the end of a run, refused or not, so the message and the absent file tell the
    // refusal.
    ASSERT_TRUE(button(dialog, "Done"));
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/show/movies/movie001-001.vzf"));
}

}  // namespace

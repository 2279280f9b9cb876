// The non-blocking question and progress boxes: the buttons the flags give and their default, the
// signals each answer sends, one box at a time, auto-close, and the colour scheme they paint in.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "console/shell/cv_message_box.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/colour_schemes.h"
#include "core/input/setup_options.h"

namespace {

void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct CvMessageBoxTest : ::testing::Test {
    // The setup values and the colour scheme are global, so they are reset both before and after
    // each test; a failed test cannot pass its settings on.
    void SetUp() override {
        shell_test_application();
        reset_setup_values();
        set_colour_scheme(1);
    }
    void TearDown() override {
        // Whatever box a test left open is still found under its window id; deleting it here keeps
        // the next test from starting with a box to replace.
        delete window_widget(message_box_window_id);
        run_deferred_deletes();
        reset_setup_values();
        set_colour_scheme(1);
    }
};

// Being the default is a property of QPushButton, hence the cast; it gives null for a button of
// another class or one that the box lacks.
QPushButton* push(CvMessageBox* box, CvMessageBox::Button b) { return qobject_cast<QPushButton*>(box->button(b)); }

}  // namespace

TEST_F(CvMessageBoxTest, FlagsElevenGiveCancelNoAndOkWithTheDefaultFromTheSetup) {
    for (uint32_t option : {0u, 2u}) {
        // Of the two values tried, 2 makes OK the default and 0 leaves it with Cancel, so a stray
        // Enter answers differently under each setup.
        set_setup_value(45, option);
        auto* box = new CvMessageBox("Change Curve", 11, nullptr);
        box->setOkText("YES");
        box->setNoText("NO");
        ASSERT_EQ(box->buttonBox()->buttons().size(), 3);
        // The OK button may read "YES" and still be ButtonOk: setting the text changes no button's
        // identity, and asking for one that is not there gives null.
        EXPECT_EQ(box->button(CvMessageBox::ButtonYes), nullptr);
        EXPECT_EQ(box->button(CvMessageBox::ButtonNo)->text(), "NO");
        EXPECT_EQ(box->button(CvMessageBox::ButtonOk)->text(), "YES");
        EXPECT_EQ(push(box, CvMessageBox::ButtonOk)->isDefault(), option == 2);
        EXPECT_EQ(push(box, CvMessageBox::ButtonCancel)->isDefault(), option != 2);
        delete box;
    }
    auto* no_only = new CvMessageBox("", CvMessageBox::ButtonNo, nullptr);
    ASSERT_EQ(no_only->buttonBox()->buttons().size(), 1);
    EXPECT_FALSE(push(no_only, CvMessageBox::ButtonNo)->isDefault());
    delete no_only;
}

TEST_F(CvMessageBoxTest, EachAnswerSendsItsSignalsAndClosesTheBox) {
    struct Case {
        CvMessageBox::Button pressed;
        int ok_yes, no, dismissed_true, dismissed_false;
    } cases[] = {
        {CvMessageBox::ButtonOk, 1, 0, 1, 0},
        {CvMessageBox::ButtonNo, 0, 1, 0, 1},
        {CvMessageBox::ButtonCancel, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each row needs its own box, as an answered one goes away; the QPointer lets the test see
        // that without keeping the box alive.
        QPointer<CvMessageBox> box = new CvMessageBox("t", 11, nullptr);
        show_box_without_blocking(box);
        QSignalSpy ok(box, &CvMessageBox::okYesPressed), no(box, &CvMessageBox::noPressed),
            dismissed(box, &CvMessageBox::dismissed);
        // The click runs the connected slots before it returns, so the signals can be counted at
        // once; only the deletion waits for its event.
        box->button(c.pressed)->click();
        EXPECT_EQ(ok.count(), c.ok_yes);
        EXPECT_EQ(no.count(), c.no);
        int t = 0, f = 0;
        // The dismissed signal carries whether the answer was a yes. Counting true and false apart
        // catches a box that sends both.
        for (const auto& args : dismissed) (args.at(0).toBool() ? t : f)++;
        EXPECT_EQ(t, c.dismissed_true);
        EXPECT_EQ(f, c.dismissed_false);
        run_deferred_deletes();
        EXPECT_TRUE(box.isNull()) << "a closed box deletes itself";
    }
}

TEST_F(CvMessageBoxTest, ANewBoxReplacesTheOpenOneAndTextsHideTheirLabel) {
    QPointer<CvMessageBox> first = new CvMessageBox(nullptr);
    // Without flags a box has 9, which is the 11 of the earlier test without its 2.
    EXPECT_EQ(first->buttons(), 9);
    QPointer<CvMessageBox> second = new CvMessageBox(nullptr);
    run_deferred_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window_widget(message_box_window_id), second.data());
    show_box_without_blocking(second);
    // The labels come in the order they were created: 0 is the main text and 1 the informative
    // one. A label added before them would shift these indexes.
    auto* informative = second->findChildren<QLabel*>().at(1);
    // A child counts as visible only while its parents are shown, so the box had to be opened
    // before this check.
    second->setInformativeText("one<br/>two");
    EXPECT_TRUE(informative->isVisible());
    second->setInformativeText("");
    EXPECT_FALSE(informative->isVisible());
}

TEST_F(CvMessageBoxTest, AProgressBoxCancelsAndClosesItselfAtTheEndOnlyWithAutoClose) {
    QPointer<CvProgressBox> box = new CvProgressBox("Copying", 0, 100, nullptr);
    EXPECT_EQ(box->buttons(), int(CvMessageBox::ButtonCancel));
    box->setValue(100);
    run_deferred_deletes();
    ASSERT_FALSE(box.isNull()) << "auto-close is off at first";
    box->setAutoClose(true);
    // Turning auto-close on while the value already stands at 100 closes nothing. Going back to 50
    // lets the next call reach the maximum anew, and that call closes the box.
    box->setValue(50);
    run_deferred_deletes();
    ASSERT_FALSE(box.isNull());
    box->setValue(100);
    run_deferred_deletes();
    EXPECT_TRUE(box.isNull());

    QPointer<CvProgressBox> cancelled = new CvProgressBox("Copying", 0, 10, nullptr);
    show_box_without_blocking(cancelled);
    QSignalSpy canceled(cancelled, &CvProgressBox::canceled), dismissed(cancelled, &CvMessageBox::dismissed);
    // One click must send both the progress box's own signal and the one inherited from the
    // message box.
    cancelled->button(CvMessageBox::ButtonCancel)->click();
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_EQ(dismissed.count(), 1);

    // A No button on a progress box rejects it like Cancel does.
    QPointer<CvProgressBox> declined = new CvProgressBox("Copying", 0, 10, nullptr);
    declined->setButtons(CvMessageBox::ButtonNo);
    show_box_without_blocking(declined);
    QSignalSpy declined_canceled(declined, &CvProgressBox::canceled), no(declined, &CvMessageBox::noPressed);
    declined->button(CvMessageBox::ButtonNo)->click();
    EXPECT_EQ(no.count(), 1);
    EXPECT_EQ(declined_canceled.count(), 1);
    run_deferred_deletes();
    EXPECT_TRUE(declined.isNull());
}

TEST_F(CvMessageBoxTest, TheTextIsPaintedInTheColourScheme) {
    struct Case {
        int scheme;
        QRgb background;
    } cases[] = {{4, qRgb(0x60, 0x60, 0x60)}, {3, qRgb(0, 0, 0)}};
    for (const Case& c : cases) {
        auto* box = new CvProgressBox("Expanding", 0, 100, nullptr);
        box->setText("Expanding heads library");
        box->setValue(40);
        show_box_without_blocking(box);
        // The scheme changes only after the box is open, so colours fixed when it was built or
        // shown would fail the pixel check.
        set_colour_scheme(c.scheme);   // an open box follows the scheme by itself
        auto* main = box->findChildren<QLabel*>().at(0);
        const QImage image = main->grab().toImage();
        // Pixel (1, 1) lies in the corner of the label, where the background is expected rather
        // than a letter.
        EXPECT_EQ(image.pixel(1, 1), c.background) << "scheme " << c.scheme;
        EXPECT_EQ(box->progressBar()->text(), "40%");
        delete box;
    }
}

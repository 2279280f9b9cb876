// The console dialog base: its id slot (a replaced dialog dying later leaves its successor's
// entry alone), the close box and title-bar drag, the CLOSE key, and hiding as a rejection.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "console/shell/cv_dialog.h"
#include "console/shell/tests/shell_test_application.h"

namespace {

constexpr int message_box_id = 112;

// An object given to deleteLater dies only when its DeferredDelete event is handled. The null
// receiver delivers these events for every object, without running a full event loop.
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct CvDialogTest : ::testing::Test {
    void SetUp() override { shell_test_application(); }
    void TearDown() override {
        delete window_widget(message_box_id);
        run_deferred_deletes();
    }
};

}  // namespace

TEST_F(CvDialogTest, AReplacedDialogDyingLaterLeavesItsSuccessorRegistered) {
    // A QPointer turns null when its object is destroyed, so the test can ask whether the dialog
    // is dead without touching freed memory.
    QPointer<CvDialog> first = new CvDialog(message_box_id, nullptr);
    EXPECT_EQ(window_widget(message_box_id), first.data());
    QPointer<CvDialog> second = new CvDialog(message_box_id, nullptr);
    EXPECT_EQ(window_widget(message_box_id), second.data());
    // The first dialog's destructor has run by the end of this call, with the second already in
    // the slot. A destructor that cleared the slot without comparing would make the last check
    // find null.
    run_deferred_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window_widget(message_box_id), second.data());

    delete second.data();
    EXPECT_EQ(window_widget(message_box_id), nullptr);
}

TEST_F(CvDialogTest, TheCloseBoxRejectsAndTheRestOfTheTitleBarDrags) {
    auto* d = new CvDialog(0, nullptr);
    d->setGeometry(100, 100, 400, 200);
    d->show();
    QSignalSpy rejected(d, &QDialog::rejected);
    const QPoint start = d->pos();

    // A press on the close box starts no drag.
    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(d->width() - 25, 10));
    QTest::mouseMove(d, QPoint(d->width() - 5, 20));
    EXPECT_EQ(d->pos(), start);
    // In the 400 pixel wide dialog the press was at x 375 and this release is at 370, left of the
    // close box, so nothing closes.
    QTest::mouseRelease(d, Qt::LeftButton, {}, QPoint(d->width() - 30, 10));
    EXPECT_EQ(rejected.count(), 0);

    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(50, 10));
    // The event is built by hand to carry the held left button and a matching global position.
    // From (50, 10) to (80, 30) the dialog must follow by 30 and 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 30), d->mapToGlobal(QPoint(80, 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(d, &move);
    EXPECT_EQ(d->pos(), start + QPoint(30, 20));
    QTest::mouseRelease(d, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_EQ(rejected.count(), 0);

    // No press comes before this release: its position alone, x 376 of 400, closes the dialog.
    QTest::mouseRelease(d, Qt::LeftButton, {}, QPoint(d->width() - 24, 10));
    EXPECT_EQ(rejected.count(), 1);
    delete d;
}

TEST_F(CvDialogTest, TheCloseKeyAndTheCloseMessageRejectOtherKeysDoNothing) {
    // The first row is the accepted key; the next three each change one part of it: the 0x800000
    // bit, the key number or the code. Message 16 rejects without any of them.
    const struct {
        int message, code, parameter;
        bool rejects;
    } cases[] = {
        {273, 300, 0x800000 | 186, true},  {273, 300, 186, false},       {273, 300, 0x800000 | 187, false},
        {273, 301, 0x800000 | 186, false}, {16, 0, 0, true},              {17, 0, 0, false},
    };
    for (const auto& c : cases) {
        auto* d = new CvDialog(0, nullptr);
        d->show();
        QSignalSpy rejected(d, &QDialog::rejected);
        d->handleWindowMessage(c.message, uint16_t(c.code), c.parameter);
        EXPECT_EQ(rejected.count() > 0, c.rejects) << c.message << " " << c.code << " " << c.parameter;
        delete d;
    }
}

TEST_F(CvDialogTest, HidingTheDialogEndsItAsRejected) {
    auto* d = new CvDialog(0, nullptr);
    d->show();
    QSignalSpy rejected(d, &QDialog::rejected), finished(d, &QDialog::finished);
    d->hide();
    // QDialog's own reject also hides the dialog, so a count of one shows that hiding does not
    // lead round to a second rejection.
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    delete d;
}

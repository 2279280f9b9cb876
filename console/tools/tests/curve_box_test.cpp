// CURVE EDITOR: it opens on user curve 1, asks before unsaved changes are left for another curve,
// keeps them when it is closed, stores a curve into its slot and into both engine tables, and a
// handle dragged with the mouse on the drawn window changes the levels the engine gives a dimmer.
#include "core/engine/tests/engine_fixture.h"
#include "core/show/dimmer_curves.h"
#include "core/show/engine_post_seam.h"
#include "core/show/object_store.h"
// After the show records: the head type record has a field named like Qt's "slots" keyword.
#include <QApplication>
#include <QPointer>
#include <QAbstractButton>
#include <QTest>

#include "console/shell/cv_message_box.h"
#include "console/tools/curve_box.h"
#include "console/tools/tests/curve_record_hook.h"
#include "console/windows/cv_action.h"
#include "console/windows/window_records.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_drain.h"
#include "core/input/command_keys.h"

using engine::drain_engine_commands;
using engine::es;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class CurveBoxTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        widget_test_application();
        connect_curve_record();
        reset_command_state();
        clear_user_curves();
        clear_window_record(curve_window_id);
        init_qtbox_window(console_window_table[curve_window_id]);
        host.resize(600, 400);
        box = new CurveBox(&host, curve_window_id);
        set_window_widget(curve_window_id, box);
        settle();
    }
    void TearDown() override {
        delete window_widget(message_box_window_id);
        delete box.data();
        settle();
        drain_engine_commands();   // a curve stored as the box went is the engine's to free
        clear_user_curves();
        clear_window_record(curve_window_id);
        reset_command_state();
        EngineTest::TearDown();
    }

    CvMessageBox* question() const { return qobject_cast<CvMessageBox*>(window_widget(message_box_window_id)); }
    void answer(CvMessageBox::Button b) {
        CvMessageBox* q = question();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->text(), "Save changes to curve?");
        q->button(b)->click();
        settle();
    }
    // Curve 3 drawn as the straight line and changed: its middle handle raised to the top.
    void edit_curve_three() {
        box->setCurve(false, 3);
        settle();
        box->buttonAction(3)->trigger(false);
        box->buttonAction(3)->trigger(false);
        box->buttonAction(3)->trigger(false);
        box->scene()->requestHandleMove(box->scene()->handles()[1], QPointF(127.5, 0));
        settle();
        ASSERT_TRUE(box->hasUnsavedChanges());
    }

    // The application comes before the host widget.
    struct App {
        App() { widget_test_application(); }
    } application;
    QWidget host;
    QPointer<CurveBox> box;
};

}  // namespace

TEST_F(CurveBoxTest, OpensOnAnEmptyCurveOneWhereAddPlacesTheEndsAndTheMiddle) {
    EXPECT_EQ(box->curveNumber(), 1u);
    EXPECT_STREQ(box->window.title, "CURVE EDITOR");
    EXPECT_TRUE(box->scene()->handles().isEmpty());
    EXPECT_FALSE(box->hasUnsavedChanges());
    for (int i = 0; i < 3; ++i) box->buttonAction(3)->trigger(false);
    ASSERT_EQ(box->scene()->handles().size(), 3);
    EXPECT_EQ(box->scene()->handles()[1]->x(), 127.5);
    EXPECT_TRUE(box->hasUnsavedChanges());
    EXPECT_EQ(box->buttonAction(11)->buttonLine(0), "SAVE");
}

TEST_F(CurveBoxTest, YesStoresCurveThreeAsEngineDimmerCurveSixAndCurveTwentyTwo) {
    edit_curve_three();
    box->encoderAction(0)->turn(1.0f);
    answer(CvMessageBox::ButtonOk);
    EXPECT_EQ(box->curveNumber(), 4u);
    ASSERT_NE(user_curve_table[3], nullptr);
    EXPECT_EQ(user_curve_table[3]->id, 3);
    EXPECT_EQ(user_curve_table[3]->handle_count, 3);
    drain_engine_commands();
    EXPECT_EQ(es.dimmer_curves[6][127], 65278) << "127 / 127.5 of the way up to the raised middle";
    EXPECT_EQ(es.dimmer_curves[6][0], 0);
    EXPECT_EQ(es.dimmer_curves[6][255], 65535) << "beyond the editor's 255 entries: full";
    EXPECT_EQ(es.shapes[22][255 - 127], 65278) << "the same table, stored reversed";
    EXPECT_FALSE(box->hasUnsavedChanges());
}

TEST_F(CurveBoxTest, AStoredCurveStaysFullAtTheTopWhenTheWholePatchGoesToTheEngineAgain) {
    edit_curve_three();
    box->buttonAction(11)->trigger(false);   // SAVE
    drain_engine_commands();
    ASSERT_EQ(es.dimmer_curves[6][255], 65535);
    // A show load or patch change sends every user curve again.
    send_patch_to_engine();
    drain_engine_commands();
    EXPECT_EQ(es.dimmer_curves[6][255], 65535) << "a dimmer at full stays at full";
    EXPECT_EQ(es.shapes[22][0], 65535) << "the curve table too (stored reversed)";
    EXPECT_EQ(es.dimmer_curves[6][127], 65278);
}

TEST_F(CurveBoxTest, NoLeavesTheStoredCurveAndCancelStays) {
    edit_curve_three();
    box->encoderAction(0)->turn(1.0f);
    answer(CvMessageBox::ButtonCancel);
    EXPECT_EQ(box->curveNumber(), 3u);
    EXPECT_TRUE(box->hasUnsavedChanges());
    box->encoderAction(0)->turn(1.0f);
    answer(CvMessageBox::ButtonNo);
    EXPECT_EQ(box->curveNumber(), 4u);
    EXPECT_EQ(user_curve_table[3], nullptr) << "never stored";
    box->encoderAction(0)->trigger(false);
    EXPECT_EQ(box->curveNumber(), 5u) << "nothing to ask about: at once";
}

TEST_F(CurveBoxTest, ClosingWithChangesHidesTheBoxAndReopeningShowsTheSameEdits) {
    host.show();
    box->show();
    edit_curve_three();
    for (int request = 0; request < 2; ++request) {
        box->requestDelete(0);
        settle();
    }
    ASSERT_FALSE(box.isNull()) << "closing with changes only hides the box";
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(question(), nullptr) << "closing asks nothing";
    EXPECT_EQ(user_curve_table[3], nullptr) << "nothing stored by closing";
    box->show();
    settle();
    EXPECT_EQ(box->curveNumber(), 3u);
    EXPECT_TRUE(box->hasUnsavedChanges());
    ASSERT_EQ(box->scene()->handles().size(), 3);
    EXPECT_EQ(box->scene()->handles()[1]->value(), 65535) << "the raised middle handle, still unsaved";
    box->buttonAction(10)->trigger(false);   // RESET
    settle();
    EXPECT_FALSE(box->hasUnsavedChanges());
    box->requestDelete(0);
    settle();
    EXPECT_TRUE(box.isNull()) << "without changes the closed box goes";
}

TEST_F(CurveBoxTest, TheRemoveModeEnterRemovesTheSelectedHandles) {
    edit_curve_three();
    box->scene()->clearSelection();
    box->scene()->handles()[1]->setSelected(true);
    EXPECT_EQ(box->commandEntered("", mode_remove | mode_set), 0);
    EXPECT_EQ(box->commandEntered("", mode_remove), int(mode_remove));
    EXPECT_EQ(box->scene()->handles().size(), 2);
}

TEST_F(CurveBoxTest, AHandleDraggedWithTheMouseChangesTheDimmerCurve) {
    host.show();
    box->setGeometry(0, 0, 600, 400);
    box->show();
    box->setCurve(false, 2);
    box->buttonAction(3)->trigger(false);
    box->buttonAction(3)->trigger(false);
    box->buttonAction(3)->trigger(false);
    settle();
    CurveEditor::View* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* port = view->viewport();
    const Handle* middle = box->scene()->handles()[1];
    const QPoint from = view->mapFromScene(QPointF(middle->x(), 65535 - middle->value()));
    const QPoint to = view->mapFromScene(QPointF(127.5, 65535 - 60000));
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(middle->value(), 60000, 65535.0 / 200) << "within a pixel of where the mouse let go";
    box->buttonAction(11)->trigger(false);
    drain_engine_commands();
    const uint16_t half = es.dimmer_curves[5][127];
    EXPECT_GT(half, 55000) << "a dimmer at 50% now comes out near the raised handle";
}

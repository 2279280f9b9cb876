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
#include "console/windows/colour_schemes.h"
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
    settle();   // the scene reports its changes from the event loop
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

// The drawn editor in the scheme's colours: the background ends in the scheme's background colour
// (0xD4D0C8, black in the dark schemes) and a handle is red (dark red), a selected one cyan
// (yellow), filled at 40% over the background.
TEST_F(CurveBoxTest, TheEditorIsDrawnInTheSchemesBackgroundAndHandleColours) {
    const int kept_scheme = current_colour_scheme;
    host.show();
    box->setGeometry(0, 0, 600, 400);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // A flat curve whose middle handle sits halfway between two grid rows, clear of the grid
    // columns, the diagonals and the labels.
    const double value = 65535 - 6553.5 * 6.5;
    CurveEditor::Scene* scene = box->scene();
    scene->clear();
    for (double x : {0.0, 200.0, 255.0}) scene->addHandle(QPointF(x, value), 0);
    struct Case {
        int scheme;
        QRgb background, handle, selected;
    };
    for (const Case& c : {Case{1, 0xD4D0C8, 0xFF0000, 0x00FFFF}, Case{3, 0x000000, 0xB00000, 0xFFFF00}}) {
        set_colour_scheme(c.scheme);
        CurveEditor::View* view = box->view();
        auto pixel = [&](QPointF scene_point, QPoint offset) {
            const QImage img = view->viewport()->grab().toImage();
            return QColor(img.pixel(view->mapFromScene(scene_point) + offset));
        };
        // Just above the middle handle's centre: off the curve's line, inside the handle.
        auto handle_fill = [&] { return pixel(QPointF(200, 65535 - value), QPoint(-3, -4)); };
        auto expected_fill = [&](QRgb handle) {
            const QColor h(handle), b(pixel(QPointF(200, 65535 - value), QPoint(-3, -20)));
            return QColor(int(0.4 * h.red() + 0.6 * b.red()), int(0.4 * h.green() + 0.6 * b.green()),
                          int(0.4 * h.blue() + 0.6 * b.blue()));
        };
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
                   std::abs(a.blue() - b.blue()) <= 6;
        };
        // The bottom row between two grid columns shows the end of the background gradient.
        const QImage img = view->viewport()->grab().toImage();
        const QColor last_row(img.pixel(view->mapFromScene(QPointF(100, 0)).x(), img.height() - 1));
        EXPECT_TRUE(near(last_row, QColor(c.background))) << c.scheme << ": " << qPrintable(last_row.name());
        scene->clearSelection();
        QApplication::processEvents();
        const QColor plain = handle_fill();
        EXPECT_TRUE(near(plain, expected_fill(c.handle))) << c.scheme << ": " << qPrintable(plain.name());
        scene->handles()[1]->setSelected(true);
        QApplication::processEvents();
        const QColor chosen = handle_fill();
        EXPECT_TRUE(near(chosen, expected_fill(c.selected))) << c.scheme << ": " << qPrintable(chosen.name());
    }
    set_colour_scheme(kept_scheme);
}

// SAVE and RESET light at every change the scene reports: a new selection of a handle, or new
// colours, as well as an edit. Showing and painting a loaded curve is no change.
TEST_F(CurveBoxTest, SelectingAHandleOrNewColoursMarkTheCurveChangedButDrawingDoesNot) {
    const int kept_scheme = current_colour_scheme;
    edit_curve_three();
    box->saveCurve();
    settle();
    host.show();
    box->setGeometry(0, 0, 600, 400);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    box->view()->viewport()->grab();
    host.resize(500, 300);
    box->setGeometry(0, 0, 500, 300);
    box->view()->viewport()->grab();
    settle();
    ASSERT_FALSE(box->hasUnsavedChanges()) << "drawn at two sizes, nothing changed";
    EXPECT_FALSE(box->buttonAction(10)->isEnabled());

    CurveEditor::View* view = box->view();
    const Handle* middle = box->scene()->handles()[1];
    const QPoint at = view->mapFromScene(QPointF(middle->x(), 65535 - middle->value()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_TRUE(middle->isSelected());
    EXPECT_TRUE(box->hasUnsavedChanges()) << "a click that only selects marks the curve";
    EXPECT_TRUE(box->buttonAction(10)->isEnabled());

    box->loadCurve();
    settle();
    ASSERT_FALSE(box->hasUnsavedChanges());
    set_colour_scheme(kept_scheme == 3 ? 1 : 3);
    settle();
    EXPECT_TRUE(box->hasUnsavedChanges()) << "new colours mark the curve";
    set_colour_scheme(kept_scheme);
}

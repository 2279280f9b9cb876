/*
 * Checks how create_box_for_window() picks a widget for a window id: a live registered widget
 * first, then a registered class, or a plain box with a notice as its title. The tests share
 * global state, namely the window records, the widget table, the registered classes, the start
 * flags and the placements. SetUp must install the panel before a box is made, and TearDown puts
 * the shared state back for the next test.
 */
#include "console/windows/box_factory.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <cstdio>
#include <memory>
#include <QWidget>

#include "console/windows/boxs.h"
#include "console/windows/qt_box.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"
#include "core/input/core_startup.h"

namespace {

// A window class that names its window in its constructor, as the PATCH box does.
class NamedBox : public Boxs {
public:
    // The title is set while the box is still being constructed, before the factory has a pointer
    // to it. The title test below checks that the text reaches the finished widget all the same.
    NamedBox(QWidget* parent, int id) : Boxs(parent, id) {
        std::snprintf(window.type_name, sizeof window.type_name, "%s", "NAMED");
        set_window_title(windowId, window.type_name);
    }
};
QWidget* make_named_box(QWidget* parent, int id) { return new NamedBox(parent, id); }
QWidget* make_qt_box(QWidget* parent, int id) { return new QtBox(parent, id); }

class BoxFactory : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        panel_ = std::make_unique<PanelHost>();
        set_panel_widget(panel_.get());
        reset_window_placement();
    }
    // The ids listed here are the ones these tests create boxes for; a test that uses another id
    // must add it. Deleting an id without a widget does nothing, since delete accepts null. The
    // panel itself outlives this function and goes with the fixture, after the global pointer to
    // it has been cleared.
    void TearDown() override {
        start_flags = StartFlags{};
        reset_window_types();
        for (int id : {3, 5, 38, 41}) {
            delete window_widget(id);
            clear_window_record(id);
        }
        delete window_widget(200);
        reset_window_placement();
        reset_window_manager();
        set_panel_widget(nullptr);
    }
    std::unique_ptr<PanelHost> panel_;   // made in SetUp, once the application exists
};

TEST_F(BoxFactory, CreatesOneBoxPerWindowAndRegistersIt) {
    QWidget* box = create_box_for_window(5);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window_widget(5), box);
    EXPECT_EQ(box->parentWidget(), panel_.get());
    EXPECT_FALSE(box->isWindow());
    ASSERT_NE(qobject_cast<Boxs*>(box), nullptr);
    EXPECT_EQ(qobject_cast<Boxs*>(box)->windowId, 5);
    // A second call finds the live box.
    EXPECT_EQ(create_box_for_window(5), box);
    // Counts the panel's children, because a second box could exist even though the factory
    // returned the first pointer.
    int boxes = 0;
    for (QObject* child : panel_->children()) boxes += qobject_cast<Boxs*>(child) ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

TEST_F(BoxFactory, IdsAboveTheConsoleWindowsCreateNothing) {
    EXPECT_EQ(create_box_for_window(43), nullptr);
    EXPECT_EQ(create_box_for_window(200), nullptr);
    EXPECT_EQ(create_box_for_window(0), nullptr);
    // A widget already registered is returned even for an id that the factory refuses to create.
    // The single child counted at the end shows that none of the calls left a widget behind.
    auto* button = new QWidget(panel_.get());
    set_window_widget(200, button);
    EXPECT_EQ(create_box_for_window(200), button);
    EXPECT_EQ(panel_->children().size(), 1);
}

TEST_F(BoxFactory, AQtDrawnWindowWithoutItsClassIsAPlainUnavailableWindow) {
    QWidget* box = create_box_for_window(38);
    ASSERT_NE(qobject_cast<Boxs*>(box), nullptr);
    EXPECT_STREQ(console_window_table[38].type_name, "This window is not available on this console");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("This window is not available on this console"));
}

TEST_F(BoxFactory, TheClientStartModesGiveTheQtDrawnWindowsAPlainUnavailableWindow) {
    register_window_box(41, &make_qt_box);
    register_window_box(3, &make_named_box);
    const struct {
        const char* mode;
        bool client;
    } modes[] = {{"console", false}, {"remote", true}, {"wand", true}, {"multiwin", true}};
    for (const auto& m : modes) {
        // Cleared on each pass so that one mode's flags do not carry over into the next.
        start_flags = StartFlags{};
        set_start_flags_from_argument(m.mode);
        QWidget* curve = create_box_for_window(41);
        QWidget* patch = create_box_for_window(3);
        ASSERT_NE(curve, nullptr) << m.mode;
        EXPECT_EQ(qobject_cast<QtBox*>(curve) != nullptr, !m.client) << m.mode;
        if (m.client) {
            EXPECT_EQ(curve->windowTitle(), QStringLiteral("This window is not available on this console")) << m.mode;
        }
        // A window drawn from its records keeps its class in every mode.
        EXPECT_NE(dynamic_cast<NamedBox*>(patch), nullptr) << m.mode;
        // Both boxes must go before the next mode, or the factory would find the live ones and
        // return them without looking at the new flags.
        delete curve;
        delete patch;
    }
}

TEST_F(BoxFactory, AClassThatNamesItsWindowInItsConstructorShowsThatTitle) {
    register_window_box(3, &make_named_box);
    QWidget* box = create_box_for_window(3);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(console_window_table[3].title, "NAMED");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("NAMED"));
    // A title written into the record before it is handed over reaches the widget as well.
    std::snprintf(console_window_table[3].title, sizeof console_window_table[3].title, "%s", "NAMED : 2 heads");
    // The record already holds this very text, so an update that stopped at an unchanged record
    // would leave the widget showing "NAMED".
    set_window_title(3, "NAMED : 2 heads");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("NAMED : 2 heads"));
}

TEST_F(BoxFactory, AWindowPlacedOutsideThePanelBecomesATopLevelWidget) {
    // The placement has to be set before the box is created, as the creation is what this test
    // observes.
    window_placement_state[5] = window_placement_floating;
    QWidget* box = create_box_for_window(5);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isWindow());
}

TEST_F(BoxFactory, ADeletedBoxIsCreatedAgain) {
    QPointer<QWidget> first = create_box_for_window(5);
    delete first.data();
    EXPECT_EQ(window_widget(5), nullptr);
    // The new box may get the address of the old one, so the test compares it with the widget
    // table and not with the first pointer.
    QWidget* second = create_box_for_window(5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window_widget(5), second);
}

}  // namespace

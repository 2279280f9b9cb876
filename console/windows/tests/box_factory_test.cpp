#include "console/windows/box_factory.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <QWidget>

#include "console/windows/boxs.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

namespace {

class BoxFactory : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        panel_ = std::make_unique<PanelHost>();
        set_panel_widget(panel_.get());
        reset_window_placement();
    }
    void TearDown() override {
        for (int id : {5, 38}) {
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
    int boxes = 0;
    for (QObject* child : panel_->children()) boxes += qobject_cast<Boxs*>(child) ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

TEST_F(BoxFactory, IdsAboveTheConsoleWindowsCreateNothing) {
    EXPECT_EQ(create_box_for_window(43), nullptr);
    EXPECT_EQ(create_box_for_window(200), nullptr);
    EXPECT_EQ(create_box_for_window(0), nullptr);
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

TEST_F(BoxFactory, AWindowPlacedOutsideThePanelBecomesATopLevelWidget) {
    window_placement_state[5] = window_placement_floating;
    QWidget* box = create_box_for_window(5);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isWindow());
}

TEST_F(BoxFactory, ADeletedBoxIsCreatedAgain) {
    QPointer<QWidget> first = create_box_for_window(5);
    delete first.data();
    EXPECT_EQ(window_widget(5), nullptr);
    QWidget* second = create_box_for_window(5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window_widget(5), second);
}

}  // namespace

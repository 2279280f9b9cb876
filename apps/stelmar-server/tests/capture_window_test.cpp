// The screen-capture window offscreen: its editor shows the selected feed, changes it through its
// controls and follows the feed's own refits; Add and Remove change the feed list.
#include "apps/stelmar-server/capture/capture_window.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class CaptureWindow : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "capture_window_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void TearDown() override { delete ScreenCapture::Controller::instance(); }
    template <typename W>
    static W* child(QWidget& window, const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(CaptureWindow, TheEditorShowsAndChangesTheSelectedFeed) {
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    feed->setScreen(0);
    feed->setCaptureAreaUnchecked(10, 20, 300, 200);
    feed->setOutputWidth(150);
    feed->setOutputHeight(100);
    feed->setName("Stage, left");
    ScreenCapture::Window window;
    EXPECT_EQ(child<QLineEdit>(window, "feedName")->text(), "Stage, left");
    EXPECT_EQ(child<QSpinBox>(window, "areaW")->value(), 300);
    EXPECT_EQ(child<QSpinBox>(window, "outH")->value(), 100);

    // A narrower area refits the output width (keep aspect ratio is on): the control follows.
    child<QSpinBox>(window, "areaW")->setValue(150);
    EXPECT_EQ(feed->captureArea().width(), 150);
    EXPECT_EQ(feed->outputWidth(), 75);
    EXPECT_EQ(child<QSpinBox>(window, "outW")->value(), 75);

    child<QCheckBox>(window, "dmxEnableCheckbox")->click();
    child<QSlider>(window, "dmxIntensity")->setValue(57);
    EXPECT_TRUE(feed->dmxEnabled());
    EXPECT_EQ(feed->dmxIntensity(), 57);
    child<QLineEdit>(window, "feedName")->setText("x");   // a programmatic change is not an edit
    EXPECT_EQ(feed->name(), "Stage, left");
}

TEST_F(CaptureWindow, AddAndRemoveChangeTheFeeds) {
    ScreenCapture::Window window;
    child<QPushButton>(window, "addFeedButton")->click();
    child<QPushButton>(window, "addFeedButton")->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 2u);
    // The new feed is selected: the editor shows its default output, 64 high.
    EXPECT_EQ(child<QSpinBox>(window, "outH")->value(), 64);
    child<QPushButton>(window, "removeFeedButton")->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 1u);
    EXPECT_EQ(ScreenCapture::Controller::instance()->feeds()[0]->id(), 0u);
    child<QPushButton>(window, "removeFeedButton")->click();
    EXPECT_TRUE(ScreenCapture::Controller::instance()->feeds().empty());
    EXPECT_FALSE(child<QSpinBox>(window, "outH")->isEnabled());
}

}  // namespace

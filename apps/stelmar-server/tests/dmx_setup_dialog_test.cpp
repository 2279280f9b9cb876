// The DMX setup dialog of a feed's output, driven by keys and clicks: the spacing follows the
// pixel type, the start universe the output type, and OK writes everything at once or, for a bad
// pixel type, nothing.
#include "apps/stelmar-server/capture/capture_window.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/dmx_setup_dialog.h"
#include "apps/stelmar-server/capture/feed.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using ScreenCapture::DMXSetupDialog;
using ScreenCapture::DmxOutputSettings;
using ScreenCapture::DmxProtocol;

class DmxSetup : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "dmx_setup_dialog_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
        feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    }
    void TearDown() override { delete ScreenCapture::Controller::instance(); }
    template <typename W>
    static W* child(QWidget& parent, const char* name) {
        W* w = parent.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    DmxOutputSettings settings() {
        auto engine = feed->dmxEngine();
        std::lock_guard<std::mutex> locked(engine->lock());
        return engine->settings();
    }
    void configure(const std::function<void(DmxOutputSettings&)>& change) {
        auto engine = feed->dmxEngine();
        std::lock_guard<std::mutex> locked(engine->lock());
        change(engine->settings());
    }
    static void retype(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(edit, text);
    }
    static void choose(QComboBox* combo, int index) {
        combo->setFocus();
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }
    static void ok(QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
    ScreenCapture::Feed* feed = nullptr;
};

TEST_F(DmxSetup, TheSpacingFollowsThePixelTypeAndTheUniverseTheOutputType) {
    DMXSetupDialog dialog;
    dialog.setFeed(*feed);
    auto* spacing = child<QSpinBox>(dialog, "spacing");
    spacing->setValue(3);
    retype(child<QLineEdit>(dialog, "fixture"), "RGBW");
    EXPECT_EQ(spacing->minimum(), 4);
    EXPECT_EQ(spacing->value(), 4);
    retype(child<QLineEdit>(dialog, "fixture"), "");
    EXPECT_EQ(spacing->minimum(), 1);

    struct Case {
        int type, low, high;
    } cases[] = {{2, 1, 1}, {0, 0, 64}, {1, 1, 64}};
    auto* universe = child<QSpinBox>(dialog, "universe");
    for (const Case& c : cases) {
        choose(child<QComboBox>(dialog, "type"), c.type);
        EXPECT_EQ(universe->minimum(), c.low) << c.type;
        EXPECT_EQ(universe->maximum(), c.high) << c.type;
    }
    EXPECT_EQ(child<QSpinBox>(dialog, "start")->minimum(), 1);

    QTest::mouseClick(child<QGroupBox>(dialog, "advancedGroup"), Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    EXPECT_TRUE(child<QGroupBox>(dialog, "advancedGroup")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(dialog, "simpleGroup")->isChecked());
    child<QGroupBox>(dialog, "advancedGroup")->setChecked(false);   // unchecking either checks the other
    EXPECT_TRUE(child<QGroupBox>(dialog, "simpleGroup")->isChecked());

    EXPECT_EQ(dialog.fileDialog()->nameFilters(), QStringList{"Corvane show files (*.shw *.sbk)"});
    EXPECT_EQ(dialog.fileDialog()->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(DmxSetup, LoadedValuesAreHeldToTheirRangesAndOkStoresEverything) {
    configure([](DmxOutputSettings& s) {
        s.protocol = DmxProtocol::Sacn;
        s.start_universe = 0;
        s.grid_number = 7;
    });
    DMXSetupDialog dialog;
    dialog.setFeed(*feed);
    EXPECT_EQ(child<QSpinBox>(dialog, "universe")->value(), 1);   // sACN counts from 1
    EXPECT_EQ(child<QComboBox>(dialog, "grid")->currentIndex(), -1);   // grid 7 is not offered
    retype(child<QLineEdit>(dialog, "fixture"), "RGBW");
    child<QSpinBox>(dialog, "width")->setValue(10);
    child<QSpinBox>(dialog, "height")->setValue(2);
    child<QSpinBox>(dialog, "start")->setValue(5);
    ok(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const DmxOutputSettings s = settings();
    EXPECT_EQ(s.protocol, DmxProtocol::Sacn);
    EXPECT_EQ(s.start_universe, 1);
    EXPECT_EQ(s.fixture_type, "RGBW");
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.start_address, 5);
    EXPECT_EQ(s.spacing, 4);
    EXPECT_FALSE(s.advanced);
    EXPECT_EQ(s.grid_number, 0);   // no grid chosen: the engine reports it out of range
}

TEST_F(DmxSetup, ABadPixelTypeIsRefusedWithAWarningAndChangesNothing) {
    DMXSetupDialog dialog;
    dialog.setFeed(*feed);
    dialog.show();
    bool warned = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &warned] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warned = box->windowTitle() == "Tessary" && box->text() == "Fixture type cannot be empty or contain invalid letters.";
            poll->stop();
            poll->deleteLater();
            box->accept();
        }
    });
    poll->start(10);
    retype(child<QLineEdit>(dialog, "fixture"), "rgb");
    child<QSpinBox>(dialog, "width")->setValue(12);
    ok(dialog);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(dialog.isVisible());   // left open
    EXPECT_EQ(settings().width, 0);
    EXPECT_EQ(settings().fixture_type, "RGB");

    retype(child<QLineEdit>(dialog, "fixture"), "RGB");
    ok(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings().width, 12);
}

// Apply stores what OK stores and leaves the dialog open; a bad pixel type is refused there too.
TEST_F(DmxSetup, ApplyStoresTheSettingsAndKeepsTheDialogOpen) {
    DMXSetupDialog dialog;
    dialog.setFeed(*feed);
    dialog.show();
    QPushButton* apply = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    ASSERT_NE(apply, nullptr);
    int warnings = 0;
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, [&warnings] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++warnings;
            box->accept();
        }
    });
    poll->start(10);
    choose(child<QComboBox>(dialog, "type"), 1);
    child<QSpinBox>(dialog, "universe")->setValue(9);
    child<QSpinBox>(dialog, "width")->setValue(16);
    child<QSpinBox>(dialog, "height")->setValue(4);
    apply->click();
    EXPECT_TRUE(dialog.isVisible());
    DmxOutputSettings s = settings();
    EXPECT_EQ(s.protocol, DmxProtocol::Sacn);
    EXPECT_EQ(s.start_universe, 9);
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(warnings, 0);

    retype(child<QLineEdit>(dialog, "fixture"), "RGBQ");
    child<QSpinBox>(dialog, "width")->setValue(20);
    apply->click();
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(dialog.isVisible());
    s = settings();
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.fixture_type, "RGB");
}

TEST_F(DmxSetup, TheEditorsConfigureButtonOpensTheDialogOfTheSelectedFeedsOutput) {
    ScreenCapture::Window window;
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        auto* dialog = qobject_cast<DMXSetupDialog*>(QApplication::activeModalWidget());
        opened = dialog != nullptr;
        if (!dialog) return;
        auto* start = dialog->findChild<QSpinBox*>("start");
        start->setValue(40);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // The dialog opens as the mouse button goes down.
    QTest::mousePress(child<QPushButton>(window, "dmxConfigureButton"), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(settings().start_address, 40);
}

TEST_F(DmxSetup, AnAdvancedLayoutWithoutItsShowFileIsReportedAndNothingIsSent) {
    configure([](DmxOutputSettings& s) {
        s.enabled = true;
        s.width = 2;
        s.height = 2;
        s.advanced = true;
        s.show_file = QStringLiteral("/nonexistent/no.shw");
        s.grid_number = 1;
    });
    auto engine = feed->dmxEngine();
    {
        std::lock_guard<std::mutex> locked(engine->lock());
        engine->processTick();
    }
    const auto status = engine->status();
    EXPECT_TRUE(status.first);
    EXPECT_EQ(status.second, "Could not load show file");
    EXPECT_TRUE(engine->buffer().empty());
}

}  // namespace

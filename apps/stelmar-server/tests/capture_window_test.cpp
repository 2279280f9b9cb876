// The screen-capture window offscreen: its editor shows the selected feed, changes it through its
// controls and follows the feed's own refits; Add and Remove change the feed list; the tiles show
// each feed's number, name and streamed rate.
#include "apps/stelmar-server/capture/capture_window.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/capture/edit_widget.h"
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/screen_geometry.h"
#include "console/media/media_thread_object.h"
#include "core/platform/clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QTimerEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QGraphicsView>
#include <QOpenGLWidget>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QLayout>
#include <QScrollArea>
#include <QPointer>
#include <memory>
#include <QtTest/QTest>
#include <mutex>
#include <utility>
#include <vector>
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

// A feed's pictures go to the media thread object's picture slot, which sends them on to the
// consoles that stream the source.
TEST_F(CaptureWindow, AFeedsPicturesGoToTheMediaThreadsPictureSlot) {
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    EXPECT_TRUE(QObject::disconnect(feed, &ScreenCapture::Feed::newImage, media_thread_object(), &MediaThread::streamImage));
}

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
    // Every change of the name's text reaches the feed, typed or set.
    child<QLineEdit>(window, "feedName")->setText("x");
    EXPECT_EQ(feed->name(), "x");
    // The geometry editor draws through OpenGL.
    auto* view = window.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(qobject_cast<QOpenGLWidget*>(view->viewport()), nullptr);
}

// The editor follows the feed's capture area box by box: only the boxes whose value differs are
// set, each once, and a box so set sends its value to the feed (a fraction is cut toward zero).
TEST_F(CaptureWindow, TheEditorSetsOnlyTheAreaBoxesThatDifferAndSendsThemToTheFeed) {
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    feed->setScreen(0);
    feed->setCaptureAreaUnchecked(10, 20, 300, 200);
    ScreenCapture::Window window;
    auto* editor = window.findChild<ScreenCapture::EditWidget*>();
    auto* scene = window.findChild<ScreenCapture::ScreenGeometryScene*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(scene, nullptr);
    const char* names[] = {"areaX", "areaY", "areaW", "areaH"};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* n : names) spies.push_back(std::make_unique<QSignalSpy>(child<QSpinBox>(window, n), qOverload<int>(&QSpinBox::valueChanged)));
    const auto counts = [&] {
        std::vector<int> v;
        for (const auto& spy : spies) v.push_back(spy->count());
        return v;
    };
    // A drag in the geometry editor: x and width change, y and height stay.
    emit scene->areaChanged(QRect(40, 20, 250, 200));
    EXPECT_EQ(feed->captureArea(), QRect(40, 20, 250, 200));
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(child<QSpinBox>(window, "areaX")->value(), 40);
    EXPECT_EQ(child<QSpinBox>(window, "areaW")->value(), 250);
    // Shown from outside the feed: the differing box goes to the feed.
    editor->onCaptureAreaChange(QRectF(30.7, 20, 250, 200));
    EXPECT_EQ(child<QSpinBox>(window, "areaX")->value(), 30);
    EXPECT_EQ(feed->captureArea().x(), 30);
    EXPECT_EQ(counts(), (std::vector<int>{2, 0, 1, 0}));
}

// The DMX output's status reaches the label as it is told, on the thread that tells it; an
// error is shown as its text alone, like any other status.
TEST_F(CaptureWindow, TheDmxStatusIsShownWhenTheEngineTellsIt) {
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    ScreenCapture::Window window;
    QLabel* status = child<QLabel>(window, "dmxStatus");
    const QPalette normal = status->palette();
    for (const bool error : {false, true}) {
        const QString told = error ? "Failed now" : "Told now";
        emit feed->dmxEngine()->messageChanged(error, told);
        EXPECT_EQ(status->text(), told);
        EXPECT_TRUE(status->styleSheet().isEmpty()) << error;
        EXPECT_EQ(status->palette().color(QPalette::WindowText), normal.color(QPalette::WindowText)) << error;
    }
}

// "Add" appends one tile and keeps the others; a feed that goes takes its tile with it; a feed
// other code appends gets its tile at the next rebuild only.
TEST_F(CaptureWindow, AddAppendsOneTileAndATileGoesWithItsFeed) {
    ScreenCapture::Window window;
    QLayout* row = window.findChild<QScrollArea*>("feedsScrollArea")->widget()->layout();
    const auto tile = [row](int i) { return qobject_cast<ScreenCapture::FeedWidget*>(row->itemAt(i)->widget()); };
    ASSERT_EQ(row->count(), 1);
    QPointer<ScreenCapture::FeedWidget> first = tile(0);
    child<QPushButton>(window, "addFeed")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(tile(0), first.data()) << "the first tile stays";
    QPointer<ScreenCapture::FeedWidget> second = tile(1);

    ScreenCapture::Controller::instance()->ensureFeed(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row->count(), 2) << "no tile for a feed other code appends";
    EXPECT_EQ(tile(0), first.data());

    ScreenCapture::Controller::instance()->removeFeed(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "the removed feed's tile is gone";
    ASSERT_EQ(row->count(), 1);
    EXPECT_EQ(tile(0), first.data());
}

// A language taken while the window is open: the forms' texts come in their forms' contexts, the
// tiles show their form texts until the feeds next report, and the old language comes back.
class FormTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        const std::pair<const char*, const char*> words[] = {{"ScreenCaptureWindow", "All Feeds"}, {"ScreenCaptureWindow", "Tessary"},
                                                             {"ScreenCaptureWindow", "Edit Feed"}, {"FeedWidget", "Item 1"},
                                                             {"EditWidget", "Feed Position"}};
        for (const auto& [c, s] : words)
            if (qstrcmp(context, c) == 0 && qstrcmp(source, s) == 0) return QStringLiteral("<%1>").arg(QLatin1String(s));
        return QString();
    }
};

TEST_F(CaptureWindow, ALanguageChangeRetitlesTheWindowTheTilesAndTheEditor) {
    ScreenCapture::Controller::instance()->ensureFeed(0)->setName("Stage");
    ScreenCapture::Window window;
    QApplication::processEvents();
    auto* box = child<QGroupBox>(window, "feedsBox");
    auto* edit = child<QCheckBox>(window, "editFeed");
    auto* position = child<QGroupBox>(window, "feedPositionBox");
    const auto tiles = window.findChildren<ScreenCapture::FeedWidget*>();
    ASSERT_TRUE(box && edit && position && tiles.size() == 1);
    QLabel* name = tiles[0]->findChild<QLabel*>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), " 1 : Stage");
    struct Case {
        QString title, feeds, editFeed, tile, position;
    };
    FormTranslator translator;
    const Case translated{"<Tessary>", "<All Feeds>", "<Edit Feed>", "<Item 1>", "<Feed Position>"};
    const Case plain{"Tessary", "All Feeds", "Edit Feed", "Item 1", "Feed Position"};
    for (const auto& [install, expected] : {std::pair{true, translated}, std::pair{false, plain}}) {
        if (install) QCoreApplication::installTranslator(&translator);
        else QCoreApplication::removeTranslator(&translator);
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), expected.title);
        EXPECT_EQ(box->title(), expected.feeds);
        EXPECT_EQ(edit->text(), expected.editFeed);
        EXPECT_EQ(name->text(), expected.tile);
        EXPECT_EQ(tiles[0]->findChild<QLabel*>("actualFPSLabel")->text(), "FPS 00");
        EXPECT_EQ(position->title(), expected.position);
    }
    // The feed's next report of its name puts the live text back.
    ScreenCapture::Controller::instance()->feeds()[0]->setName("Desk");
    EXPECT_EQ(name->text(), " 1 : Desk");
}

// Answers the next question box with the button given, noting its title and text.
struct Answer {
    QString title, text;
    void next(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(button)->click();
        });
    }
};

TEST_F(CaptureWindow, AddAndRemoveChangeTheFeedsAndTheListNeverEndsEmpty) {
    ScreenCapture::Window window;
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 1u) << "a window starts with a feed";
    child<QPushButton>(window, "addFeed")->click();
    child<QPushButton>(window, "addFeed")->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 3u);
    // The new feed is selected: the editor shows its default output, 64 high, and its name, none yet.
    EXPECT_EQ(child<QSpinBox>(window, "outH")->value(), 64);
    EXPECT_EQ(child<QLineEdit>(window, "feedName")->text(), "");
    QApplication::processEvents();   // the tiles of a rebuild replace the ones before
    QStringList names;
    for (ScreenCapture::FeedWidget* tile : window.findChildren<ScreenCapture::FeedWidget*>())
        names << tile->findChild<QLabel*>("name")->text();
    names.sort();
    EXPECT_EQ(names, (QStringList{" 1 : ", " 2 : ", " 3 : "}));
    ScreenCapture::Controller::instance()->feeds()[2]->setName("Desk");
    Answer answer;
    answer.next(QMessageBox::Cancel);
    child<QPushButton>(window, "removeFeed")->click();
    EXPECT_EQ(answer.title, "Delete Feed");
    EXPECT_EQ(answer.text, "Remove feed 3 : Desk?");
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 3u) << "cancelled";
    answer.next(QMessageBox::Ok);
    child<QPushButton>(window, "removeFeed")->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        answer.next(QMessageBox::Ok);
        child<QPushButton>(window, "removeFeed")->click();
    }
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 1u) << "the last one removed, a fresh one";
    EXPECT_EQ(ScreenCapture::Controller::instance()->feeds()[0]->id(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the tiles a rebuild replaced
    EXPECT_EQ(window.findChildren<ScreenCapture::FeedWidget*>().size(), 1);
}

// A full list (the status file numbers feeds with two hexadecimal digits): "Add" adds no feed and
// no tile, and the selection stays where it was; after a removal it adds one tile again.
TEST_F(CaptureWindow, AddOnAFullListChangesNothing) {
    ScreenCapture::Controller::instance()->ensureFeed(ScreenCapture::max_feeds - 1);
    ScreenCapture::Window window;
    QPushButton* add = child<QPushButton>(window, "addFeed");
    QLayout* row = window.findChild<QScrollArea*>("feedsScrollArea")->widget()->layout();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 256u);
    ASSERT_EQ(row->count(), 256);
    const auto selected = [row](int i) {
        return qobject_cast<ScreenCapture::FeedWidget*>(row->itemAt(i)->widget())->findChild<QLabel*>("name")->backgroundRole() ==
               QPalette::Base;
    };
    add->click();
    EXPECT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 256u);
    EXPECT_EQ(row->count(), 256);
    EXPECT_TRUE(selected(0));

    Answer answer;
    answer.next(QMessageBox::Ok);
    child<QPushButton>(window, "removeFeed")->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 255u);
    add->click();
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 256u);
    EXPECT_EQ(row->count(), 256);
    EXPECT_TRUE(selected(255));
    EXPECT_FALSE(selected(0));
}

TEST_F(CaptureWindow, TilesShowTheFeedsNumberNameAndStreamedRate) {
    struct Restore {
        ~Restore() { platform::set_clock(nullptr); }
    } restore;
    platform::ManualClock clock;
    platform::set_clock(&clock);
    ScreenCapture::Feed* feed = ScreenCapture::Controller::instance()->ensureFeed(0);
    feed->setName("Stage");
    feed->setFramesPerSecond(12);
    ScreenCapture::Window window;
    QApplication::processEvents();   // the tiles of a rebuild replace the ones before
    const auto tiles = window.findChildren<ScreenCapture::FeedWidget*>();
    ASSERT_EQ(tiles.size(), 1);
    QLabel* name = tiles[0]->findChild<QLabel*>("name");
    QLabel* rate = tiles[0]->findChild<QLabel*>("actualFPSLabel");
    ASSERT_TRUE(name && rate);
    EXPECT_EQ(name->text(), " 1 : Stage");
    EXPECT_EQ(rate->text(), "Not Sending");
    // A frame streamed every 100 ms: 10 a second, below the 12 asked for.
    for (int i = 0; i < 31; ++i) {
        feed->frameSent();
        clock.advance_ms(100);
    }
    EXPECT_TRUE(feed->isActive());
    EXPECT_EQ(rate->text(), "Actual FPS: 10");
    EXPECT_TRUE(feed->errors() & ScreenCapture::Feed::FpsTooLow);
    // Nothing streamed for 1.5 s: the next capture step finds it inactive.
    clock.advance_ms(1500);
    QTimerEvent step(0);
    QCoreApplication::sendEvent(feed, &step);
    EXPECT_FALSE(feed->isActive());
    EXPECT_EQ(rate->text(), "Not Sending");
}

// The number is the id + 1, right-aligned in two places, so ids from 99 on take three digits.
TEST_F(CaptureWindow, ATilesNumberIsTheIdPlusOneInTwoPlaces) {
    const struct {
        uint id;
        const char* text;
    } cases[] = {{0, " 1 : F"}, {8, " 9 : F"}, {9, "10 : F"}, {98, "99 : F"}, {99, "100 : F"}, {255, "256 : F"}};
    for (const auto& c : cases) {
        ScreenCapture::FeedWidget tile;
        tile.setName("F");
        tile.setId(c.id);
        EXPECT_EQ(tile.findChild<QLabel*>("name")->text(), c.text) << c.id;
    }
}

// Three feeds A, B, C: a left click selects (a right one never does, a click on the selected tile
// does not reconnect the editor), and a removal keeps the selection on its position, or on feed 0
// when that position is gone.
TEST_F(CaptureWindow, ALeftClickSelectsAndARemovalKeepsThePosition) {
    const auto three_feeds = [] {
        ScreenCapture::Controller::instance()->ensureFeed(2);
        for (int i = 0; i < 3; ++i) ScreenCapture::Controller::instance()->feeds()[size_t(i)]->setName(QString(QChar('A' + i)));
    };
    const auto tile = [](ScreenCapture::Window& window, int i) {
        QLayout* row = window.findChild<QScrollArea*>("feedsScrollArea")->widget()->layout();
        return i < row->count() ? qobject_cast<ScreenCapture::FeedWidget*>(row->itemAt(i)->widget()) : nullptr;
    };
    const auto selected = [](ScreenCapture::FeedWidget* t) { return t->findChild<QLabel*>("name")->backgroundRole() == QPalette::Base; };
    const struct {
        int select, shown_after_removal;
        const char* name_after_removal;
    } cases[] = {{2, 0, "A"}, {1, 1, "C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        three_feeds();
        ScreenCapture::Window window;
        QLineEdit* name = child<QLineEdit>(window, "feedName");
        ASSERT_EQ(name->text(), "A");
        QTest::mouseClick(tile(window, 2), Qt::RightButton);
        EXPECT_EQ(name->text(), "A") << "a right click never selects";
        EXPECT_FALSE(selected(tile(window, 2)));
        QTest::mouseClick(tile(window, c.select), Qt::LeftButton);
        EXPECT_EQ(name->text(), QString(QChar('A' + c.select)));
        EXPECT_TRUE(selected(tile(window, c.select)));
        EXPECT_FALSE(selected(tile(window, 0)));
        {
            const QSignalBlocker quiet(name);
            name->setText("typed");
        }
        QTest::mouseClick(tile(window, c.select), Qt::LeftButton);
        EXPECT_EQ(name->text(), "typed") << "the selected tile clicked again: the editor is not reconnected";

        Answer answer;
        answer.next(QMessageBox::Ok);
        child<QPushButton>(window, "removeFeed")->click();
        ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 2u);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the tiles a rebuild replaced
        EXPECT_EQ(window.findChildren<ScreenCapture::FeedWidget*>().size(), 2);
        EXPECT_EQ(name->text(), c.name_after_removal);
        EXPECT_TRUE(selected(tile(window, c.shown_after_removal)));
        delete ScreenCapture::Controller::instance();
    }
}

TEST_F(CaptureWindow, EditFeedOffAndOnGivesAFreshEditorOfTheSelectedFeed) {
    ScreenCapture::Window window;
    QCheckBox* edit = child<QCheckBox>(window, "editFeed");
    ASSERT_TRUE(edit->isChecked());
    EXPECT_EQ(window.findChildren<ScreenCapture::EditWidget*>().size(), 1);
    edit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<ScreenCapture::EditWidget*>().isEmpty());
    child<QPushButton>(window, "addFeed")->click();
    edit->click();
    ASSERT_EQ(window.findChildren<ScreenCapture::EditWidget*>().size(), 1);
    EXPECT_EQ(child<QSpinBox>(window, "outH")->value(), 64);
    EXPECT_TRUE(window.findChild<QGroupBox*>("feedsBox") && window.findChild<QGroupBox*>("feedsBox")->title() == "All Feeds");
}

// The editor's own displays: nine monitor entries numbered from 0 with the screen's name, red
// size and rate boxes while the feed reports them failing, and the feed's own scaling switch.
TEST_F(CaptureWindow, TheEditorListsNineMonitorsAndShowsTheFeedsErrors) {
    ScreenCapture::Feed feed(7u);
    feed.setScreen(0);
    feed.setCaptureAreaUnchecked(100, 0, 640, 360);
    ScreenCapture::EditWidget editor;
    editor.connectFeed(feed);
    EXPECT_EQ(child<QSpinBox>(editor, "areaX")->value(), 100);
    EXPECT_EQ(child<QSpinBox>(editor, "areaW")->value(), 640);

    QComboBox* monitors = child<QComboBox>(editor, "monitorCombo");
    ASSERT_EQ(monitors->count(), 9);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(monitors->itemText(0), "0 : " + screens[0]->name());
    EXPECT_EQ(monitors->itemText(8), "8");
    EXPECT_EQ(monitors->itemData(8).toInt(), 8);
    EXPECT_EQ(monitors->currentIndex(), 0);

    const QColor normal = QApplication::palette().color(QPalette::Text);
    auto text = [&](const char* name) { return child<QSpinBox>(editor, name)->palette().color(QPalette::Text); };
    feed.setError(ScreenCapture::Feed::ImageTooBig, true);
    EXPECT_EQ(text("outW"), QColor(Qt::red));
    EXPECT_EQ(text("outH"), QColor(Qt::red));
    EXPECT_EQ(text("fps"), normal);
    feed.setError(ScreenCapture::Feed::FpsTooLow, true);
    EXPECT_EQ(text("fps"), QColor(Qt::red));
    feed.setError(ScreenCapture::Feed::ImageTooBig, false);
    feed.setError(ScreenCapture::Feed::FpsTooLow, false);
    EXPECT_EQ(text("outW"), normal);
    EXPECT_EQ(text("fps"), normal);

    QCheckBox* bilinear = child<QCheckBox>(editor, "bilinearScale");
    EXPECT_TRUE(bilinear->isChecked());
    feed.setUseBilinearScaling(false);
    EXPECT_FALSE(bilinear->isChecked());
    bilinear->click();
    EXPECT_TRUE(feed.useBilinearScaling());

    // Once unbound, the feed moves no control.
    editor.disconnectFeed();
    feed.setUseBilinearScaling(false);
    EXPECT_TRUE(bilinear->isChecked());
    QEvent language(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&editor, &language);
    EXPECT_EQ(child<QLabel>(editor, "dmxStatus")->text(), "TextLabel");
    EXPECT_EQ(child<QLabel>(editor, "label_2")->text(), "Top Left X");
}

}  // namespace

namespace {

// A new feed on the offscreen screen (800 x 600) captures 200, 200, 400 x 200. A single setter
// whose change would leave the screen is refused and says nothing.
TEST_F(CaptureWindow, AreaChangesOffTheScreenAreRefusedWithoutASignal) {
    const QSize screen = QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio();
    ASSERT_EQ(screen, QSize(800, 600));
    struct Case {
        const char* what;
        void (ScreenCapture::Feed::*set)(int);
        int value;
        QRect area;   // null: refused
    } cases[] = {
        {"x to the left edge", &ScreenCapture::Feed::setAreaX, 0, QRect(0, 200, 400, 200)},
        {"x to the right edge", &ScreenCapture::Feed::setAreaX, 400, QRect(400, 200, 400, 200)},
        {"x one past", &ScreenCapture::Feed::setAreaX, 401, QRect()},
        {"x negative", &ScreenCapture::Feed::setAreaX, -1, QRect()},
        {"y one past", &ScreenCapture::Feed::setAreaY, 401, QRect()},
        {"y to the bottom edge", &ScreenCapture::Feed::setAreaY, 400, QRect(200, 400, 400, 200)},
        {"w one past", &ScreenCapture::Feed::setAreaW, 601, QRect()},
        {"w zero", &ScreenCapture::Feed::setAreaW, 0, QRect()},
        {"w to the edge", &ScreenCapture::Feed::setAreaW, 600, QRect(200, 200, 600, 200)},
        {"h one past", &ScreenCapture::Feed::setAreaH, 401, QRect()},
        {"h to the edge", &ScreenCapture::Feed::setAreaH, 400, QRect(200, 200, 400, 400)},
    };
    for (const Case& c : cases) {
        ScreenCapture::Feed feed(nullptr);
        ASSERT_EQ(feed.captureArea(), QRect(200, 200, 400, 200));
        const int height = feed.outputHeight(), width = feed.outputWidth();
        QSignalSpy area(&feed, &ScreenCapture::Feed::captureAreaChanged);
        QSignalSpy widths(&feed, &ScreenCapture::Feed::outputWidthChanged);
        QSignalSpy heights(&feed, &ScreenCapture::Feed::outputHeightChanged);
        (feed.*c.set)(c.value);
        if (c.area.isNull()) {
            EXPECT_EQ(feed.captureArea(), QRect(200, 200, 400, 200)) << c.what;
            EXPECT_EQ(area.count() + widths.count() + heights.count(), 0) << c.what;
            EXPECT_EQ(feed.outputWidth(), width) << c.what;
            EXPECT_EQ(feed.outputHeight(), height) << c.what;
        } else {
            EXPECT_EQ(feed.captureArea(), c.area) << c.what;
            ASSERT_EQ(area.count(), 1) << c.what;
            EXPECT_EQ(area.at(0).at(0).toRect(), c.area) << c.what;
        }
    }
}

// The intensity as a percentage is cut toward zero, and what was set from a percentage reads back
// as that percentage.
TEST_F(CaptureWindow, TheDmxIntensityReadsBackCutTowardZero) {
    ScreenCapture::Feed feed(nullptr);
    for (const auto& [set, read] : std::vector<std::pair<int, int>>{{57, 57}, {0, 0}, {99, 99}, {100, 100}, {-5, 100}, {250, 100}}) {
        feed.setDmxIntensity(set);
        EXPECT_EQ(feed.dmxIntensity(), read) << set;
    }
    for (const auto& [intensity, read] : std::vector<std::pair<float, int>>{{0.575f, 57}, {0.999f, 99}, {0.0049f, 0}}) {
        {
            std::lock_guard<std::mutex> locked(feed.dmxEngine()->lock());
            feed.dmxEngine()->settings().intensity = intensity;
        }
        EXPECT_EQ(feed.dmxIntensity(), read) << intensity;
    }
}

// Clients and the editor find the feed's signals and slots in this order.
TEST_F(CaptureWindow, TheFeedsSignalsAndSlotsComeInTheirOrder) {
    const QMetaObject& meta = ScreenCapture::Feed::staticMetaObject;
    QStringList signalNames, slotNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() == QMetaMethod::Signal) signalNames << QString::fromLatin1(m.name());
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Public) slotNames << QString::fromLatin1(m.name());
    }
    EXPECT_EQ(signalNames.join(' ').toStdString(),
              "idChanged nameChanged screenChanged captureAreaChanged keepAspectRatioChanged outputWidthChanged "
              "outputHeightChanged useBilinearScalingChanged framesPerSecondChanged actualFPSChanged isActiveChanged "
              "errorsChanged pixmapChanged newImage");
    EXPECT_EQ(slotNames.join(' ').toStdString(),
              "setId setName setCaptureArea setCaptureAreaUnchecked setAreaX setAreaY setAreaW setAreaH "
              "setKeepAspectRatio setOutputWidth setOutputHeight setFramesPerSecond resetFps setUseBilinearScaling "
              "setDmxEnabled setDmxIntensity setScreen setTimerId frameSent setError");
    const int bilinear = meta.indexOfSignal("useBilinearScalingChanged(bool)");
    ASSERT_GE(bilinear, 0);
    EXPECT_EQ(meta.method(bilinear).returnType(), QMetaType::Bool);
}

// resetFps makes the requested rate 0 and says so; the previous rate then starts capturing again.
TEST_F(CaptureWindow, AResetRateTakesThePreviousRateAgain) {
    ScreenCapture::Feed feed(nullptr);
    ASSERT_EQ(feed.framesPerSecond(), 5u);
    QSignalSpy rates(&feed, &ScreenCapture::Feed::framesPerSecondChanged);
    feed.resetFps();
    EXPECT_EQ(feed.framesPerSecond(), 0u);
    feed.setFramesPerSecond(5);
    ASSERT_EQ(rates.count(), 2);
    EXPECT_EQ(rates.at(0).at(0).toUInt(), 0u);
    EXPECT_EQ(rates.at(1).at(0).toUInt(), 5u);
    EXPECT_EQ(feed.framesPerSecond(), 5u);
}

}  // namespace

// The embedded player's console boxes and dialogs without a player: the table of the show's
// Stelmar entries and its tick boxes, the VZF conversion dialog's reports, the preview's layer
// steps and titles, its set-up of the grids' media feed by clicks and wheel turns on the soft
// buttons and encoders, and the player window's answer to no player.
#include "console/media/tests/pixmap_grid.h"
#include "core/files/settings_record.h"
#include "console/media/media_servers.h"
#include "console/windows/window_records.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/media/convert_vzf_dialog.h"
#include "console/media/media_player_box.h"
#include "console/media/pixmap_options.h"
#include "console/media/sm_pixmap_window.h"
#include "console/media/sm_preview_box.h"
#include "console/media/stelmar_select_dialog.h"
#include "console/windows/cv_action.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "media/library/msex_service.h"

namespace {

// The application is made on the first call and kept until the process ends, because nothing
// deletes it. argc, name and argv are static since QApplication holds references to them for its
// whole life.
QApplication& app() {
    static int argc = 1;
    static char name[] = "corvane_console_media_boxes_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// The settings record and the held player id outlive a single test, so both are reset before and
// after each one. An entry or a player left by one test would otherwise change the rows and the
// tick in the next.
class StelmarTable : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        reset_settings_record_state();
        MSEXServer::clearPlayerServerId();
    }
    void TearDown() override {
        reset_settings_record_state();
        MSEXServer::clearPlayerServerId();
    }
    static void add_stelmar(uint32_t index, const char* name, uint32_t head) {
        // The slot is chosen first, so that the entry added next lands at this index whatever
        // order the tests add them in.
        media_server_set_next_slot(index);
        media_server_add(media_stelmar, name, 0, 1, head, 0, 0);
        refresh_media_server_snapshots();   // as the media watchdog does, at least once a second
    }
    // Each row becomes one string: row title, head number, name and tick state. Qt::Checked is 2
    // and Qt::Unchecked is 0, so "4 21 Left 2" is a ticked row and "4 21 Left 0" an unticked one.
    static std::vector<std::string> rows(const StelmarTableModel& m) {
        std::vector<std::string> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out.push_back(m.headerData(r, Qt::Vertical).toString().toStdString() + " " + m.index(r, 0).data().toString().toStdString() +
                          " " + m.index(r, 1).data().toString().toStdString() + " " +
                          std::to_string(m.index(r, 2).data(Qt::CheckStateRole).toInt()));
        return out;
    }
};

TEST_F(StelmarTable, AShowWithoutStelmarEntriesGivesAnEmptyTableWithItsTitles) {
    // An entry of another type is present, so the empty table shows that the model picks entries
    // by type and does not merely find an empty record.
    media_server_add(3, "Other", 0, 1, 5, 0, 0);
    StelmarTableModel m;
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 3);
    const char* titles[] = {"Head Number", "Name", "Use this Player"};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(MSEXServer::playerServerId(), no_player_server_id);
}

TEST_F(StelmarTable, EntriesThreeAndSevenAreRowsFourAndEightAndTheFirstBecomesThePlayer) {
    // The entries are added in the order 7, 3 to show that rows follow the slot index and not the
    // order of adding. The row title is the index plus one: slot 3 gives 4 and slot 7 gives 8.
    add_stelmar(7, "Right", 42);
    add_stelmar(3, "Left", 21);
    StelmarTableModel m;
    EXPECT_EQ(rows(m), (std::vector<std::string>{"4 21 Left 2", "8 42 Right 0"}));
    // No player was held after SetUp, so building the model took the first row's entry, index 3,
    // as the player.
    EXPECT_EQ(MSEXServer::playerServerId(), 3u);
    EXPECT_TRUE(m.flags(m.index(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(m.index(0, 2).data(Qt::SizeHintRole).toSize(), QSize(20, 20));
}

TEST_F(StelmarTable, TickingAnotherRowMakesItThePlayerAndRepaintsBothBoxes) {
    add_stelmar(3, "Left", 21);
    add_stelmar(7, "Right", 42);
    StelmarTableModel m;
    QSignalSpy changed(&m, &StelmarTableModel::currentServerChanged);
    // Moving the tick changes two boxes, so dataChanged comes twice: first for row 0, which loses
    // the tick, then for row 1, which gains it.
    QSignalSpy repaint(&m, &QAbstractItemModel::dataChanged);
    // The ticked row again, an untick, another column: nothing.
    EXPECT_FALSE(m.setData(m.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(m.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(m.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(repaint.count(), 0);
    EXPECT_TRUE(m.setData(m.index(1, 2), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the server's index, 7, and not the row number, 1.
    EXPECT_EQ(changed[0][0].toUInt(), 7u);
    ASSERT_EQ(repaint.count(), 2);
    EXPECT_EQ(repaint[0][0].toModelIndex(), m.index(0, 2));
    EXPECT_EQ(repaint[1][0].toModelIndex(), m.index(1, 2));
    EXPECT_EQ(MSEXServer::playerServerId(), 7u);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"4 21 Left 0", "8 42 Right 2"}));
}

TEST_F(StelmarTable, WithNoPlayerHeldNoRowIsTicked) {
    add_stelmar(3, "Left", 21);
    StelmarTableModel m;
    // The id is cleared after the model is built, because building it picks the first entry. The
    // row then reads unticked, so the tick follows the id held now and not the choice made at
    // construction.
    MSEXServer::clearPlayerServerId();
    EXPECT_EQ(rows(m), (std::vector<std::string>{"4 21 Left 0"}));
}

TEST(StelmarSelect, TheDialogShowsTheTableThroughItsSortingProxy) {
    app();
    StelmarSelectDialog d;
    EXPECT_EQ(d.windowTitle(), "Select Stelmar Player");
    EXPECT_EQ(d.objectName(), "StelmarSelectDialog");
    EXPECT_EQ(d.tableView()->model()->columnCount(), 3);
    // The view's model must be the proxy. Its row numbers can differ from the table's once sorted,
    // so an index from the view needs mapping before it is used on model().
    EXPECT_NE(d.tableView()->model(), d.model());
}

class ConvertDialog : public ::testing::Test {
protected:
    QString text() const { return dialog.messageBox->text(); }
    QStringList buttons() const {
        QStringList out;
        for (QAbstractButton* b : dialog.buttonBox->buttons()) out << b->text();
        // Sorting makes the comparisons independent of the order in which the button box lists its
        // buttons.
        out.sort();
        return out;
    }
    // The application and a data folder of the test's own (the converter starts its log there)
    // come before the dialog.
    struct App {
        QTemporaryDir data;
        App() {
            app();
            set_data_folder(data.path());
        }
        // Members go in reverse order, so the dialog is destroyed before this runs. The folder
        // setting is dropped here while the temporary folder still exists, since data is removed
        // only after this body.
        ~App() { set_data_folder(QString()); }
    } application;
    ConvertVZFDialog dialog;
};

TEST_F(ConvertDialog, OnlyDecimalNumbersChangeTheSize) {
    EXPECT_EQ(dialog.targetWidth(), 20);
    EXPECT_EQ(dialog.targetHeight(), 20);
    // With the field emptied and only letters typed there is no number to take, so the width keeps
    // its last value, 20.
    dialog.widthEdit->clear();
    QTest::keyClicks(dialog.widthEdit, "abc");
    EXPECT_EQ(dialog.targetWidth(), 20);
    dialog.widthEdit->setText("64");
    EXPECT_EQ(dialog.targetWidth(), 64);
    // The field keeps three characters, so 12345 is cut to 123 and the height follows the text
    // that stayed.
    dialog.heightEdit->setText("12345");
    EXPECT_EQ(dialog.heightEdit->text(), "123");
    EXPECT_EQ(dialog.targetHeight(), 123);
    dialog.setFileName("/m/clip.mov");
    EXPECT_EQ(dialog.windowTitle(), "Convert to VZF : /m/clip.mov");
}

TEST_F(ConvertDialog, ReportsShowProgressAndTheLastOneLeavesDoneAlone) {
    dialog.goConvert();   // no file: the worker's own report follows later and is not awaited here
    dialog.status("VZF file name : x");
    dialog.error("broken frame");
    // 5 of 10 puts the bar at 50. The text of a report before the last is not added to the message
    // box, so "half" is missing below, while status and error lines are each added after a line
    // break, hence the leading one.
    dialog.progress(5, 10, "half");
    EXPECT_EQ(dialog.progressBar->value(), 50);
    EXPECT_FALSE(dialog.inputWidget->isEnabled());
    EXPECT_EQ(text(), "\nVZF file name : x\nERROR:broken frame");
    EXPECT_EQ(buttons(), (QStringList{"Cancel", "Convert"}));
    // A count equal to the total ends the conversion: this time the report's text is added, and
    // the message box is switched off.
    dialog.progress(10, 10, "Finished");
    EXPECT_EQ(dialog.progressBar->value(), 100);
    EXPECT_EQ(text(), "\nVZF file name : x\nERROR:broken frame\nFinished");
    EXPECT_FALSE(dialog.messageBox->isEnabled());
    // Deferred deletions wait for an event loop and none runs here, so they are delivered by hand.
    // Without this the replaced Cancel and Convert buttons could still be listed beside Done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(buttons(), QStringList{"Done"});
    EXPECT_EQ(dialog.buttonBox->buttonRole(dialog.buttonBox->buttons()[0]), QDialogButtonBox::AcceptRole);
}

TEST_F(ConvertDialog, AFailedStartReportsThroughTheWorkerAndEndsWithDone) {
    // The worker's real report of a file that is not there: count 0 of 0, then Done.
    dialog.setFileName("/nonexistent/clip.mov");
    dialog.goConvert();
    QElapsedTimer t;
    t.start();
    // The worker's report needs the event loop to arrive, and the old buttons need the deferred
    // deletions. The limit of ten seconds turns a report that never comes into failed expectations
    // instead of a hang.
    while (buttons() != QStringList{"Done"} && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(buttons(), QStringList{"Done"});
    EXPECT_TRUE(text().endsWith("\nFile does not exist")) << text().toStdString();
    EXPECT_FALSE(text().contains("ERROR:")) << text().toStdString();
    // Total 0 switched the inputs on before the end.
    EXPECT_TRUE(dialog.inputWidget->isEnabled());
}

// Destroyed with the main window while it converts, the dialog stops its conversion, whose
// movie file stays, empty.
TEST(ConvertDialogClosed, DestroyingItWhileItConvertsStopsTheConversionAndLeavesItsEmptyMovie) {
    app();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    // A converter that never finishes on its own.
    const QString converter = data.filePath("slow-converter");
    {
        // The inner scope closes the script before it is run: its text is flushed, and Linux
        // refuses to execute a file that is still open for writing.
        QFile f(converter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // exec replaces the shell with sleep, so stopping the started process stops the sleep
        // itself and leaves no child behind.
        f.write("#!/bin/sh\nexec sleep 600\n");
    }
    // A newly created file has no execute permission, and without it the converter could not
    // start.
    QFile::setPermissions(converter, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString clip = data.filePath("clip.mov");
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not looked at before the converter runs");
    }
    const QString movie = data.filePath("show/movies/movie001-001.vzf");
    QElapsedTimer t;
    {
        // The dialog lives in this scope alone, so the closing brace destroys it in the middle of
        // the conversion.
        auto dialog = std::make_unique<ConvertVZFDialog>(nullptr, converter);
        dialog->setFileName(clip);
        dialog->goConvert();
        // The wait ends at the report naming the VZF file, by which time the empty movie exists.
        // Destroying the dialog earlier would not test a running conversion.
        t.start();
        while (!dialog->messageBox->text().contains("VZF file name") && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(dialog->messageBox->text().contains("VZF file name")) << dialog->messageBox->text().toStdString();
        EXPECT_TRUE(QFile::exists(movie));
        // The converter is running now; the dialog goes.
        t.restart();
    }
    EXPECT_LT(t.elapsed(), 30000) << "the converter was stopped, not waited for";
    EXPECT_TRUE(QFile::exists(movie));
    EXPECT_EQ(QFileInfo(movie).size(), 0);
    set_data_folder(QString());
}

class PreviewBox : public ::testing::Test {
protected:
    // The window's record is cleared and set up before the box is made for that window id, so
    // nothing left by an earlier test is carried in.
    void SetUp() override {
        app();
        clear_window_record(preview_window_id);
        init_qtbox_window(console_window_table[preview_window_id]);
        box = new SmPreviewBox(&host, preview_window_id);
    }
    void TearDown() override {
        // The box is deleted while its record still stands, and before host, which as a member is
        // destroyed only after TearDown.
        delete box;
        clear_window_record(preview_window_id);
    }
    // Members are built before SetUp runs, and a QWidget cannot exist without a QApplication. This
    // member therefore has to stay declared above host.
    struct App {
        App() { app(); }
    } application;
    QWidget host;
    SmPreviewBox* box = nullptr;
};

TEST_F(PreviewBox, TheLayerEncoderStepsRoundTheTenLayersAndTheViewFollows) {
    EXPECT_EQ(box->windowTitle(), "MEDIA PLAYER PREVIEW");
    CvAction* layer = box->encoderAction(0);
    ASSERT_EQ(layer, box->previewLayerAction());
    EXPECT_EQ(layer->encoderLine(2), "Output");
    EXPECT_EQ(box->view()->layer(), 9u);
    struct Step {
        bool shift;
        int layer;
        const char* text;
    };
    // From 10 up to 1, down again to 10, down to 8, up to the text layer.
    const Step steps[] = {{false, 1, "Layer 1"}, {true, 10, "Output"}, {true, 9, "Text"}, {true, 8, "Layer 8"}, {false, 9, "Text"}};
    for (const Step& s : steps) {
        layer->trigger(s.shift);
        EXPECT_EQ(box->previewLayer(), s.layer) << s.text;
        EXPECT_EQ(layer->encoderLine(2), s.text);
        EXPECT_EQ(box->view()->layer(), unsigned(s.layer - 1)) << s.text;
    }
}

TEST_F(PreviewBox, TheModeButtonsSetTheTitleAndThePreviewEncoder) {
    struct Case {
        int button;
        const char* title;
        bool preview_encoder;
    };
    // The box starts in mode 0, so that mode comes last and is tested as a return from setup. Both
    // setup modes take the preview's layer action off the first encoder, and exactly one mode
    // button is checked at a time.
    for (const Case& c : {Case{1, "PIXMAP SETUP", false}, Case{2, "PIXMAP SETUP", false}, Case{0, "MEDIA PLAYER PREVIEW", true}}) {
        box->buttonAction(uint(c.button))->trigger(false);
        EXPECT_EQ(box->mode(), SmPreviewBox::Mode(c.button));
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->encoderAction(0) == box->previewLayerAction(), c.preview_encoder) << c.button;
        for (int b = 0; b < 3; ++b) EXPECT_EQ(box->buttonAction(uint(b))->isChecked(), b == c.button) << c.button;
    }
}

// The set-up modes as the operator drives them: the box is the window in front, its soft buttons
// and encoders are the console's bank (200-219, 400-419), clicked and turned by the mouse.
class PixmapSetup : public PreviewBox {
protected:
    // The bank is made before the box, so it is there when the box first fills it. The window is
    // then registered and put in front, so that the bank's messages reach this box.
    void SetUp() override {
        clear_pixmap_grids();
        set_key_down(key_shift, 0);
        clear_window_messages();
        bank = std::make_unique<SoftButtonBank>(&host);
        // The widgets are never laid out on a screen, so sizes are fixed to make the points used
        // by click() fall where they should: y 100 is in the lower half of an encoder 115 high.
        for (int id = 200; id < 203; ++id) SoftButtonBank::at(id)->setFixedSize(80, 40);
        for (int id = 400; id < 408; ++id) SoftButtonBank::at(id)->setFixedSize(66, 115);
        PreviewBox::SetUp();
        set_window_widget(preview_window_id, box);
        window_list_push_front(preview_window_id);
        // What the window's focus does for the bank; the focus itself would start the player.
        box->updateButtonsAndEncoders();
        grid = make_pixmap_grid(1, 4, 2);
    }
    // The window table's pointer goes before the box it points to is deleted, and the bank goes
    // while host, its parent, still exists. Resetting the window manager drops the entry pushed to
    // the front in SetUp.
    void TearDown() override {
        set_window_widget(preview_window_id, nullptr);
        PreviewBox::TearDown();
        bank.reset();
        reset_window_manager();
        clear_window_messages();
        set_key_down(key_shift, 0);
        clear_pixmap_grids();
    }
    static void click(int id, bool shift = false) {
        // Shift is read from the console's key table, not from the mouse event, which carries no
        // modifier. It stays down until the messages are drained, so the handlers run with the
        // same key state as the click.
        set_key_down(key_shift, shift ? 1 : 0);
        // Encoders take a press on their lower half.
        const QPoint at = id >= 400 ? QPoint(30, 100) : QPoint(10, 10);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(SoftButtonBank::at(id), &event);
        }
        drain_window_messages();
        set_key_down(key_shift, 0);
    }
    // Positive units turn the encoder up (the wheel pulled towards the operator).
    static void turn(int id, int units) {
        // A wheel notch is 120, and one event carries the whole turn: 15 units make a single delta
        // of -1800.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120 * units), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(SoftButtonBank::at(id), &wheel);
        drain_window_messages();
    }
    // The three legend lines are joined with bars, so an empty middle line shows as two bars
    // together, as in "Grid||1".
    static std::string legend(int id) {
        const auto& l = SoftButtonBank::at(id)->encoderFaces[face_normal].legend;
        return std::string(l[0]) + "|" + l[1] + "|" + l[2];
    }
    // What the operator reads on encoders 400-407 after the box has painted.
    std::vector<std::string> legends() {
        // grab() renders the box and so runs its paint code, although the window is never on a
        // screen. Tests that must see an update without a repaint call legend() instead.
        box->grab();
        std::vector<std::string> out;
        for (int id = 400; id < 408; ++id) out.push_back(legend(id));
        return out;
    }
    // Looked up at each call, because encoder 400 changes which grid the box is on.
    SmPixmapOptions& options() const { return *SmPixmapOptions::forGrid(box->grid()); }

    std::unique_ptr<SoftButtonBank> bank;
    Grid* grid = nullptr;
};

TEST_F(PixmapSetup, TheTwoModeButtonsPutTheGridsOptionsOnTheEncoders) {
    SmPixmapOptions& o = *SmPixmapOptions::forGrid(1);
    o.setLayer(3);
    o.setEnabled(true);
    o.setFlipX(true);
    // Levels run from 0 to 1 and are shown as 0 to 255, rounded: 0.5 gives 127.5, shown as 128,
    // and 0.2 gives 51. Blue is left unset and reads 0.
    o.setRed(0.5f);
    o.setGreen(1.0f);
    o.setIntensity(0.2f);
    o.setTop(0.25f);
    o.setLeft(0.125f);
    o.setWidth(0.5f);
    o.setHeight(0.75f);
    click(201);
    EXPECT_EQ(box->windowTitle(), "PIXMAP SETUP");
    EXPECT_EQ(legends(), (std::vector<std::string>{"Grid||1", "Pixmap|enabled|On", "Stelmar|layer|Layer 3", "Flip||Flip X",
                                                   "Red|adjust|128", "Green|adjust|255", "Blue|adjust|0", "Intesity||51"}));
    EXPECT_TRUE(box->encoderAction(1)->isChecked());
    EXPECT_EQ(box->view()->layer(), 2u);
    // The second setup mode changes just the last four encoders, from levels to edges; grid, feed,
    // layer and flip stay where they are.
    click(202);
    EXPECT_EQ(legends(), (std::vector<std::string>{"Grid||1", "Pixmap|enabled|On", "Stelmar|layer|Layer 3", "Flip||Flip X",
                                                   "Top||0.25", "Left||0.125", "Width||0.5", "Height||0.75"}));
    click(200);
    EXPECT_EQ(box->windowTitle(), "MEDIA PLAYER PREVIEW");
    EXPECT_STREQ(SoftButtonBank::at(400)->faces[face_normal].text[0], "Layer");
    EXPECT_EQ(legend(400), "||Output");
    EXPECT_EQ(legend(401), "||");
    // The preview keeps a layer of its own, so leaving setup brings the view back from the grid's
    // layer 3 to Output.
    EXPECT_EQ(box->view()->layer(), 9u);
}

TEST_F(PixmapSetup, EachUnitOfTurnMovesALevelOrAnEdgeByOnePercentWithinItsRange) {
    struct Case {
        int mode_button, encoder;
        void (SmPixmapOptions::*set)(float);
        float start;
        int units;
        float (SmPixmapOptions::*get)() const;
        float stored;
        const char* shown;
    };
    // A unit is 0.01 and results stop at 1: 0.995 up one gives 1, not 1.005. 0.5 down ten gives
    // 0.4, shown as 102. Width may fall to 0.005, but height 0.005 down one would be negative and
    // becomes 0.01 instead, so an area never vanishes here.
    const Case cases[] = {
        {201, 404, &SmPixmapOptions::setRed, 0.995f, 1, &SmPixmapOptions::red, 1.0f, "255"},
        {201, 405, &SmPixmapOptions::setGreen, 0.5f, -10, &SmPixmapOptions::green, 0.4f, "102"},
        {201, 406, &SmPixmapOptions::setBlue, 0.0f, -1, &SmPixmapOptions::blue, 0.0f, "0"},
        {201, 407, &SmPixmapOptions::setIntensity, 0.2f, 3, &SmPixmapOptions::intensity, 0.23f, "59"},
        {202, 404, &SmPixmapOptions::setTop, 0.5f, 2, &SmPixmapOptions::top, 0.52f, "0.52"},
        {202, 405, &SmPixmapOptions::setLeft, 0.995f, 1, &SmPixmapOptions::left, 1.0f, "1"},
        {202, 406, &SmPixmapOptions::setWidth, 0.015f, -1, &SmPixmapOptions::width, 0.005f, "0.005"},
        {202, 407, &SmPixmapOptions::setHeight, 0.005f, -1, &SmPixmapOptions::height, 0.01f, "0.01"},
    };
    for (const Case& c : cases) {
        SmPixmapOptions& o = options();
        (o.*c.set)(c.start);
        // The start value was set behind the box's back; pressing the mode button puts the right
        // encoders in place before the turn.
        click(c.mode_button);
        turn(c.encoder, c.units);
        EXPECT_NEAR((o.*c.get)(), c.stored, 1e-5) << c.encoder << " " << c.start;
        EXPECT_EQ(legend(c.encoder).substr(legend(c.encoder).rfind('|') + 1), c.shown) << c.encoder << " " << c.start;
    }
    // The show's grid record holds them: top, left, width, height, intensity, red, green, blue.
    EXPECT_NEAR(grid->feed_options[2], 0.005f, 1e-5);
    EXPECT_NEAR(grid->feed_options[5], 1.0f, 1e-5);
}

TEST_F(PixmapSetup, TheLayerEncoderStepsOncePerFifteenUnitsAndItsPressSteps) {
    // A grid made while the box is in Setup mode, never fed and not yet painted: up from the whole output.
    click(201);
    // The grid is replaced under the box with no paint in between, so the turn itself has to find
    // the new one. Fifteen units make one step, from 10 round to 1.
    make_pixmap_grid(1, 2, 2);
    turn(402, 15);
    EXPECT_EQ(options().layer(), 1u);
    clear_pixmap_grids();
    // The pointer is taken again because clearing the grids freed the old one, and the end of the
    // test reads through it.
    grid = make_pixmap_grid(1, 4, 2);
    click(202);
    click(201);
    EXPECT_EQ(options().layer(), 10u);   // a grid never fed starts on the whole output
    EXPECT_EQ(box->view()->layer(), 9u);
    // Fourteen units do not step, but they are kept: the single unit that follows completes
    // fifteen and moves the layer from 10 to 1.
    turn(402, 14);
    EXPECT_EQ(options().layer(), 10u);
    turn(402, 1);
    EXPECT_EQ(options().layer(), 1u);
    EXPECT_EQ(box->view()->layer(), 0u);
    EXPECT_EQ(legend(402), "Stelmar|layer|Layer 1");
    turn(402, -15);
    EXPECT_EQ(options().layer(), 10u);
    EXPECT_EQ(legend(402), "Stelmar|layer|Output");
    // A press moves a whole layer at once, down with shift and up without: 10 to 9 here, then 9 to
    // 10 to 1 with the two presses below.
    click(402, true);
    EXPECT_EQ(options().layer(), 9u);
    EXPECT_EQ(legend(402), "Stelmar|layer|Text");
    EXPECT_EQ(box->view()->layer(), 8u);
    click(402);
    click(402);
    EXPECT_EQ(options().layer(), 1u);
    EXPECT_EQ(grid->feed_setting, 1);
}

TEST_F(PixmapSetup, FlipCyclesThroughItsFourStatesAndTheFeedSwitchesOnAndOff) {
    click(202);
    struct Step {
        bool x, y;
        const char* text;
    };
    for (const Step& s : {Step{true, false, "Flip X"}, Step{false, true, "Flip Y"}, Step{true, true, "Flip X+Y"},
                          Step{false, false, "No flip"}}) {
        click(403);
        EXPECT_EQ(options().flipX(), s.x) << s.text;
        EXPECT_EQ(options().flipY(), s.y) << s.text;
        EXPECT_EQ(legend(403), std::string("Flip||") + s.text);
    }
    for (bool on : {true, false, true}) {
        click(401);
        EXPECT_EQ(options().isEnabled(), on);
        EXPECT_EQ(box->encoderAction(1)->isChecked(), on);
        EXPECT_EQ(legend(401), on ? "Pixmap|enabled|On" : "Pixmap|enabled|Off");
    }
    EXPECT_TRUE(grid->flags & grid_media_feed);
    // Switched on elsewhere while the box showed it off: a press switches it off.
    options().setEnabled(false);
    // The paint makes the box show Off before the feed goes on. A press that merely inverted what
    // was shown would then switch it on again, so the toggle has to start from the grid's real
    // state.
    box->grab();
    options().setEnabled(true);
    click(401);
    EXPECT_FALSE(options().isEnabled());
    EXPECT_EQ(legend(401), "Pixmap|enabled|Off");
}

// A cue's command switches the feed on the engine thread while the box shows the grid: the
// encoders follow without a repaint, and a grid no longer shown changes nothing on them.
TEST_F(PixmapSetup, AChangeMadeElsewhereShowsOnTheEncodersAtOnce) {
    make_pixmap_grid(2, 2, 2);
    click(201);
    EXPECT_EQ(legends()[1], "Pixmap|enabled|Off");
    // The setters run on another thread, so the box learns of them through events queued to this
    // one. The join makes sure that they are queued before processEvents() delivers them.
    std::thread engine([] {
        SmPixmapOptions::forGrid(1)->setEnabled(true);
        SmPixmapOptions::forGrid(1)->setIntensity(0.2f);
    });
    engine.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(legend(401), "Pixmap|enabled|On");
    EXPECT_EQ(legend(407), "Intesity||51");
    EXPECT_TRUE(box->encoderAction(1)->isChecked());
    click(400);
    ASSERT_EQ(box->grid(), 2);
    EXPECT_EQ(legend(401), "Pixmap|enabled|Off");
    // Off and then on makes real changes on grid 1 after the box has moved to grid 2, whose feed
    // is still off. Had the box taken them for its own grid, the encoder would read On.
    SmPixmapOptions::forGrid(1)->setEnabled(false);
    SmPixmapOptions::forGrid(1)->setEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(legend(401), "Pixmap|enabled|Off");
    SmPixmapOptions::forGrid(2)->setEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(legend(401), "Pixmap|enabled|On");
}

TEST_F(PixmapSetup, AMissingGridShowsNoGridAndTheGridStillSteps) {
    make_pixmap_grid(10, 2, 2);
    SmPixmapOptions::forGrid(10)->setWidth(0.5f);
    SmPixmapOptions::forGrid(10)->setLayer(4);
    click(201);
    // Grid 1 is the lowest, and a step down from it stays there instead of wrapping to 10.
    click(400, true);
    EXPECT_EQ(box->grid(), 1);
    click(400);
    EXPECT_EQ(box->grid(), 2);
    const std::vector<std::string> missing{"Grid|No grid|2", "Pixmap|enabled|", "Stelmar|layer|", "Flip||",
                                           "Red|adjust|",    "Green|adjust|",   "Blue|adjust|",   "Intesity||"};
    EXPECT_EQ(legends(), missing);
    // Encoder 0 is left out because it stays enabled; otherwise the operator could not step away
    // from a missing grid.
    for (uint e = 1; e < 8; ++e) EXPECT_FALSE(box->encoderAction(e)->isEnabled()) << e;
    turn(404, 5);
    click(403);
    EXPECT_EQ(legends(), missing);
    // Eight presses lead from grid 2 to grid 10, and the extra one below stays at 10, the highest.
    for (int n = 3; n <= 10; ++n) click(400);
    click(400);
    EXPECT_EQ(box->grid(), 10);
    EXPECT_EQ(legend(400), "Grid||10");
    EXPECT_EQ(legend(402), "Stelmar|layer|Layer 4");
    EXPECT_EQ(box->view()->layer(), 3u);
    for (uint e = 1; e < 8; ++e) EXPECT_TRUE(box->encoderAction(e)->isEnabled()) << e;
    // The grid goes while it is being set up: the next turn shows it.
    {
        // The grid is freed and its table entry emptied under one write lock, so code that reads
        // under the lock finds either a whole grid or none.
        GridWriteLocker lock(&grid_locks[10]);
        free_grid(grid_table[10]);
        grid_table[10] = nullptr;
    }
    turn(404, 1);
    EXPECT_EQ(legend(400), "Grid|No grid|10");
    EXPECT_EQ(legend(404), "Red|adjust|");
    EXPECT_FALSE(box->encoderAction(4)->isEnabled());
    // Made again (a show loaded, the grid window): the next paint takes it up.
    make_pixmap_grid(10, 3, 3);
    SmPixmapOptions::forGrid(10)->setRed(0.2f);
    box->grab();
    EXPECT_EQ(legend(400), "Grid||10");
    EXPECT_EQ(legend(404), "Red|adjust|51");
    // Ten units add 0.10 to 0.2. The unit turned while the grid was gone is not made up later, or
    // the result would be 0.31.
    turn(404, 10);
    EXPECT_NEAR(SmPixmapOptions::forGrid(10)->red(), 0.3f, 1e-5);
}

TEST(PixmapWindow, LayersAboveNineAndMatricesChangeNothing) {
    app();
    SmPixmapWindow w;
    EXPECT_EQ(w.layer(), 9u);
    // Layer 8 is set first so that ignoring 10 can be told from limiting it: a limit would give 9,
    // the highest layer, but 8 stays.
    w.setLayer(8);
    EXPECT_EQ(w.layer(), 8u);
    w.setLayer(10);
    EXPECT_EQ(w.layer(), 8u);
    QMatrix4x4 m;
    m.scale(2);
    w.setMatrix(m);
    EXPECT_FALSE(w.isShown());
}

TEST(MediaPlayerWindow, NoPlayerOnlyClearsAndSaysSo) {
    app();
    // The record is cleared on both sides of the inner scope, so the box is already destroyed when
    // its record is cleared the second time.
    clear_window_record(media_player_window_id);
    {
        QWidget host;
        // The box gets its player from the function passed in. The cast gives the lambda the
        // return type Player*, which a bare nullptr would not.
        MediaPlayerBox box(&host, media_player_window_id, [] { return static_cast<Player*>(nullptr); });
        // The spy is attached after construction, so the single signal counted comes from the
        // setMediaPlayer() call.
        QSignalSpy exists(&box, &MediaPlayerBox::exists);
        box.setMediaPlayer(nullptr);
        ASSERT_EQ(exists.count(), 1);
        EXPECT_FALSE(exists[0][0].toBool());
        EXPECT_EQ(box.player(), nullptr);
    }
    clear_window_record(media_player_window_id);
}

}  // namespace

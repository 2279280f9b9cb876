// The embedded player's console boxes and dialogs without a player: the table of the show's
// Stelmar entries and its tick boxes, the VZF conversion dialog's reports, the preview's layer
// steps and titles, and the player window's answer to no player.
#include "core/files/settings_record.h"
#include "console/media/media_servers.h"
#include "console/windows/window_records.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "console/media/convert_vzf_dialog.h"
#include "console/media/media_player_box.h"
#include "console/media/sm_pixmap_window.h"
#include "console/media/sm_preview_box.h"
#include "console/media/stelmar_select_dialog.h"
#include "console/windows/cv_action.h"
#include "core/services/data_paths.h"
#include "media/library/msex_service.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "corvane_console_media_boxes_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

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
        media_server_set_next_slot(index);
        media_server_add(media_stelmar, name, 0, 1, head, 0, 0);
    }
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
    add_stelmar(7, "Right", 42);
    add_stelmar(3, "Left", 21);
    StelmarTableModel m;
    EXPECT_EQ(rows(m), (std::vector<std::string>{"4 21 Left 2", "8 42 Right 0"}));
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
    QSignalSpy repaint(&m, &QAbstractItemModel::dataChanged);
    // The ticked row again, an untick, another column: nothing.
    EXPECT_FALSE(m.setData(m.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(m.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(m.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(repaint.count(), 0);
    EXPECT_TRUE(m.setData(m.index(1, 2), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(changed.count(), 1);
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
    MSEXServer::clearPlayerServerId();
    EXPECT_EQ(rows(m), (std::vector<std::string>{"4 21 Left 0"}));
}

TEST(StelmarSelect, TheDialogShowsTheTableThroughItsSortingProxy) {
    app();
    StelmarSelectDialog d;
    EXPECT_EQ(d.windowTitle(), "Select Stelmar Player");
    EXPECT_EQ(d.objectName(), "StelmarSelectDialog");
    EXPECT_EQ(d.tableView()->model()->columnCount(), 3);
    EXPECT_NE(d.tableView()->model(), d.model());
}

class ConvertDialog : public ::testing::Test {
protected:
    QString text() const { return dialog.messageBox->text(); }
    QStringList buttons() const {
        QStringList out;
        for (QAbstractButton* b : dialog.buttonBox->buttons()) out << b->text();
        out.sort();
        return out;
    }
    // The application comes before the dialog.
    struct App {
        App() { app(); }
    } application;
    ConvertVZFDialog dialog;
};

TEST_F(ConvertDialog, OnlyDecimalNumbersChangeTheSize) {
    EXPECT_EQ(dialog.targetWidth(), 20);
    EXPECT_EQ(dialog.targetHeight(), 20);
    dialog.widthEdit->clear();
    QTest::keyClicks(dialog.widthEdit, "abc");
    EXPECT_EQ(dialog.targetWidth(), 20);
    dialog.widthEdit->setText("64");
    EXPECT_EQ(dialog.targetWidth(), 64);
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
    dialog.progress(5, 10, "half");
    EXPECT_EQ(dialog.progressBar->value(), 50);
    EXPECT_FALSE(dialog.inputWidget->isEnabled());
    EXPECT_EQ(text(), "\nVZF file name : x\nERROR:broken frame");
    EXPECT_EQ(buttons(), (QStringList{"Cancel", "Convert"}));
    dialog.progress(10, 10, "Finished");
    EXPECT_EQ(dialog.progressBar->value(), 100);
    EXPECT_EQ(text(), "\nVZF file name : x\nERROR:broken frame\nFinished");
    EXPECT_FALSE(dialog.messageBox->isEnabled());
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

TEST(ConvertDialogClosed, ClosingItWhileItConvertsStopsTheConversionAndLeavesNoMovie) {
    app();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    // A converter that never finishes on its own.
    const QString converter = data.filePath("slow-converter");
    {
        QFile f(converter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexec sleep 600\n");
    }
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
        auto dialog = std::make_unique<ConvertVZFDialog>(nullptr, converter);
        dialog->setFileName(clip);
        dialog->goConvert();
        t.start();
        while (!dialog->messageBox->text().contains("VZF file name") && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(dialog->messageBox->text().contains("VZF file name")) << dialog->messageBox->text().toStdString();
        EXPECT_TRUE(QFile::exists(movie));
        // The converter is running now; the dialog goes.
    }
    EXPECT_FALSE(QFile::exists(movie));
    set_data_folder(QString());
}

class PreviewBox : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        clear_window_record(preview_window_id);
        init_qtbox_window(console_window_table[preview_window_id]);
        box = new SmPreviewBox(&host, preview_window_id);
    }
    void TearDown() override {
        delete box;
        clear_window_record(preview_window_id);
    }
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
    for (const Case& c : {Case{1, "PIXMAP SETUP", false}, Case{2, "PIXMAP SETUP", false}, Case{0, "MEDIA PLAYER PREVIEW", true}}) {
        box->buttonAction(uint(c.button))->trigger(false);
        EXPECT_EQ(box->mode(), SmPreviewBox::Mode(c.button));
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->encoderAction(0) == box->previewLayerAction(), c.preview_encoder) << c.button;
        for (int b = 0; b < 3; ++b) EXPECT_EQ(box->buttonAction(uint(b))->isChecked(), b == c.button) << c.button;
    }
}

TEST(PixmapWindow, LayersAboveNineAndMatricesChangeNothing) {
    app();
    SmPixmapWindow w;
    EXPECT_EQ(w.layer(), 9u);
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
    clear_window_record(media_player_window_id);
    {
        QWidget host;
        MediaPlayerBox box(&host, media_player_window_id, [] { return static_cast<Player*>(nullptr); });
        QSignalSpy exists(&box, &MediaPlayerBox::exists);
        box.setMediaPlayer(nullptr);
        ASSERT_EQ(exists.count(), 1);
        EXPECT_FALSE(exists[0][0].toBool());
        EXPECT_EQ(box.player(), nullptr);
    }
    clear_window_record(media_player_window_id);
}

}  // namespace

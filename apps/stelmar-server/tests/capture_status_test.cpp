// tystatus.dat's feed records: names with the record format's separators come back whole, hostile
// values load held to the editor's ranges, and ids past the streamable sources are refused.
#include "apps/stelmar-server/capture/capture_status.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"
#include "core/files/small_status_files.h"
#include "core/services/data_paths.h"

#include <QFile>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CaptureStatus : public ::testing::Test {
protected:
    QTemporaryDir data;
    void SetUp() override {
        static int argc = 1;
        static char name[] = "capture_status_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
        set_data_folder(data.path());
    }
    void TearDown() override {
        delete ScreenCapture::Controller::instance();
        set_data_folder(QString());
    }
    void write(const QByteArray& records) {
        QFile file(data.path() + "/tystatus.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\\ Tessary status file\n\\ \nV,0055,\"Stelmar 1\";\n" + records);
    }
    QByteArray read() {
        QFile file(data.path() + "/tystatus.dat");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(CaptureStatus, FeedsAndNetworkRoundTrip) {
    write("ef,01,0,10,20,300,200,0,150,100,0a,\"Stage, left; wide\",1;\nen,0a000001,ffff0000;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    const auto& feeds = ScreenCapture::Controller::instance()->feeds();
    ASSERT_EQ(feeds.size(), 2u);   // feed 0 made to reach feed 1
    // The feed made on the way holds the smallest valid area and output, not an empty one.
    EXPECT_EQ(feeds[0]->captureArea(), QRect(0, 0, 1, 1));
    EXPECT_EQ(feeds[0]->outputWidth(), 1);
    EXPECT_EQ(feeds[0]->outputHeight(), 1);
    const ScreenCapture::Feed* f = feeds[1];
    EXPECT_EQ(f->name(), "Stage, left; wide");
    EXPECT_EQ(f->captureArea(), QRect(10, 20, 300, 200));
    EXPECT_EQ(f->outputWidth(), 150);
    EXPECT_EQ(f->outputHeight(), 100);
    EXPECT_EQ(f->framesPerSecond(), 10u);
    EXPECT_TRUE(f->useBilinearScaling());
    EXPECT_EQ(small_status_state.media_server_address, 0x0a000001u);

    ASSERT_TRUE(ScreenCapture::save_capture_status());
    const QByteArray saved = read();
    EXPECT_TRUE(saved.contains("\nef,01,0,10,20,300,200,0,150,100,0a,\"Stage, left; wide\",1;\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\nen,0a000001,ffff0000;\n")) << saved.toStdString();
    // The feeds stand before the network record.
    EXPECT_LT(saved.indexOf("ef,00"), saved.indexOf("en,"));
}

TEST_F(CaptureStatus, HostileValuesLoadHeldToTheirRanges) {
    struct Case {
        const char* record;
        QRect area;
        int output_width, output_height;
        uint fps;
    } cases[] = {
        {"ef,00,0,-5,-9,0,0,0,0,0,ff,\"x\",0;\n", QRect(0, 0, 1, 1), 1, 1, 60},
        {"ef,00,99,99999,5,99999,-3,0,99999,5,3c,\"x\",0;\n", QRect(32767, 5, 32768, 1), 4096, 5, 60},
        {"ef,00,0,1,2,3,4,0,5,6,07,\"x\",0;\n", QRect(1, 2, 3, 4), 5, 6, 7},
    };
    for (const Case& c : cases) {
        write(c.record);
        ASSERT_TRUE(ScreenCapture::load_capture_status()) << c.record;
        const ScreenCapture::Feed* f = ScreenCapture::Controller::instance()->feeds().at(0);
        EXPECT_EQ(f->captureArea(), c.area) << c.record;
        EXPECT_EQ(f->outputWidth(), c.output_width) << c.record;
        EXPECT_EQ(f->outputHeight(), c.output_height) << c.record;
        EXPECT_EQ(f->framesPerSecond(), c.fps) << c.record;
    }
    // With keep aspect ratio on, an area of width 0 on the wire is held to 1 and never divides by 0.
    write("ef,00,0,0,0,0,0,1,10,10,05,\"x\",1;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    EXPECT_GT(ScreenCapture::Controller::instance()->feeds().at(0)->outputWidth(), 0);
    // An area of 32768 by 1 would fit an output far past the editor's range: the sizes are held.
    write("ef,00,0,0,0,32768,1,1,10,4000,05,\"x\",1;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    EXPECT_LE(ScreenCapture::Controller::instance()->feeds().at(0)->outputWidth(), 4096);
    EXPECT_EQ(ScreenCapture::Controller::instance()->feeds().at(0)->outputHeight(), 4000);
    // A feed past the nine MSEX can stream is kept (its DMX pixels go out all the same); the
    // numbers below it are filled.
    write("ef,00,0,0,0,10,10,0,10,10,05,\"a\",1;\nef,20,0,0,0,10,10,0,10,10,05,\"b\",1;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 33u);
    EXPECT_EQ(ScreenCapture::Controller::instance()->feeds().at(32)->name(), "b");
}

TEST_F(CaptureStatus, OutputRecordsRoundTripAndHoldHostileValues) {
    write("ef,00,0,0,0,10,10,0,10,10,05,\"a\",1;\nen,00000000,00000000;\n"
          "ed,00,1,57,1,3,\"DRGB\",10,2,1,4,0,\"\",0;\ned,05,1,50,0,0,\"RGB\",1,1,1,3,0,\"\",0;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    ASSERT_EQ(ScreenCapture::Controller::instance()->feeds().size(), 1u);   // the record of feed 5 is ignored
    ASSERT_TRUE(ScreenCapture::save_capture_status());
    // The saved percentage is the loaded one: no drift across saves.
    EXPECT_TRUE(read().contains("\ned,00,1,57,1,3,\"DRGB\",10,2,1,4,0,\"\",0;\n")) << read().toStdString();

    write("ef,00,0,0,0,10,10,0,10,10,05,\"a\",1;\n"
          "ed,00,1,150,7,-5,\"RGBQ\",99999,-1,0,9999,0,\"\",0;\n");
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    auto engine = ScreenCapture::Controller::instance()->feeds().at(0)->dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    const ScreenCapture::DmxOutputSettings& s = engine->settings();
    EXPECT_FLOAT_EQ(s.intensity, 1.0f);
    EXPECT_EQ(s.protocol, ScreenCapture::DmxProtocol::Polvane);
    EXPECT_EQ(s.start_universe, 0);
    EXPECT_EQ(s.fixture_type, "RGB");   // a letter outside the pixel types leaves the type
    EXPECT_EQ(s.width, ScreenCapture::max_pixel_grid);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.start_address, 1);
    EXPECT_EQ(s.spacing, 512);
}

TEST_F(CaptureStatus, TheAdvancedLayoutsShowFileAndGridRoundTrip) {
    const QByteArray record = "ed,00,1,57,0,3,\"RGB\",10,2,1,3,1,\"/shows/a, b;.shw\",3;\n";
    write("ef,00,0,0,0,10,10,0,10,10,05,\"a\",1;\n" + record);
    ASSERT_TRUE(ScreenCapture::load_capture_status());
    {
        auto engine = ScreenCapture::Controller::instance()->feeds().at(0)->dmxEngine();
        std::lock_guard<std::mutex> locked(engine->lock());
        EXPECT_TRUE(engine->settings().advanced);
        EXPECT_EQ(engine->settings().show_file, "/shows/a, b;.shw");
        EXPECT_EQ(engine->settings().grid_number, 3);
    }
    ASSERT_TRUE(ScreenCapture::save_capture_status());
    EXPECT_TRUE(read().contains("\n" + record)) << read().toStdString();
}

}  // namespace

// The player's in-process MSEX answers over a library of the test's own, and the record commands'
// files and index lines.
#include "core/files/settings_record.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/media_manager.h"
#include "media/library/msex_service.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

class MsexService : public LibraryFixture {
protected:
    QImage output{64, 32, QImage::Format_ARGB32};

    void SetUp() override {
        LibraryFixture::SetUp();
        output.fill(QColor(10, 20, 30));
        put("show/media/001_Bank/001_a.nut");
        putThumb("thumb_001_001.jpg", 64, 46);
        put("show/media/index.csv", "1,1,thumb_001_001.jpg,A name of twenty byt,1920,1080,250,25,001_a.nut\n");
    }
    // What the output window does at its next frame, done at once: the picture and its thumbnail
    // in the data folder under the names asked for.
    MediaManager::Output outputOf() {
        return {[this] { return output; }, [] { return QSize(600, 440); },
                [this](const QString& picture, const QString& thumbnail) {
                    output.save(data.filePath(picture), "PNG");
                    output.scaled(50, 50).save(data.filePath(thumbnail), "JPG");
                }};
    }
};

TEST_F(MsexService, ElementInfoCutsTheNameToSixteenBytes) {
    MediaManager manager;
    MSEXServer server(&manager);
    char name[16];
    int w = -1, h = -1, length = -1, rate = -1;
    ASSERT_TRUE(MSEXServer::elementInfo(1, 1, name, &w, &h, &length, &rate));
    EXPECT_EQ(std::memcmp(name, "A name of twenty", 16), 0);
    EXPECT_EQ(rate, 25);
    EXPECT_EQ(length, 250);
    EXPECT_EQ(MSEXServer::libraryElementCount(1), 1);
    EXPECT_EQ(MSEXServer::libraryElementCount(256), 0);
    w = -7;
    EXPECT_FALSE(MSEXServer::elementInfo(1, 2, name, &w, &h, &length, &rate));
    EXPECT_EQ(w, -7);
}

TEST_F(MsexService, ThumbnailFileFitsItsBufferOrIsRefused) {
    MediaManager manager;
    MSEXServer server(&manager);
    const QByteArray file = read("thumbs/local/thumb_001_001.jpg");
    std::vector<uint8_t> buffer(size_t(file.size()));
    int w = 0, h = 0, size = file.size();
    ASSERT_TRUE(MSEXServer::thumbnail(1, 1, &w, &h, buffer.data(), &size));
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), size), file);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 46);
    MediaLogCapture log({LogCategory::W});
    size = file.size() - 1;
    EXPECT_FALSE(MSEXServer::thumbnail(1, 1, &w, &h, buffer.data(), &size));
    EXPECT_EQ(log.matching("is too big").size(), 1u);
    EXPECT_FALSE(MSEXServer::thumbnail(1, 9, &w, &h, buffer.data(), &size));
}

// A layer's live picture as the player's thumbnails hold it.
struct FakeThumbnail : LayerThumbnailSource {
    FakeThumbnail(int index, QImage shown, QSize frame) : index(index), shown(std::move(shown)), frame(frame) {}
    int layerIndex() const override { return index; }
    bool holdsPicture() const override { return holds; }
    QImage picture() const override { return shown; }
    QSize frameBufferSize() const override { return frame; }
    int index;
    QImage shown;
    QSize frame;
    bool holds = true;
};

TEST_F(MsexService, LayerPicturesByRowAndFormat) {
    MediaManager manager;
    MSEXServer server(&manager);
    FakeThumbnail out(9, output, output.size()), three(3, QImage(100, 100, QImage::Format_ARGB32), QSize(100, 100)),
        two(2, QImage(), QSize(100, 100)), beyond(10, output, output.size());
    for (FakeThumbnail* t : {&out, &three, &two, &beyond}) MSEXServer::registerThumbnail(t);
    std::vector<uint8_t> buffer(65536);
    int w = 0, h = 0, size = int(buffer.size());
    // Row 8 is the output: R, G, B for format 0, B, G, R for format 1.
    ASSERT_TRUE(MSEXServer::layerThumbnail(8, &w, &h, buffer.data(), &size, picture_rgb));
    EXPECT_EQ(size, 64 * 32 * 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 3), (std::vector<uint8_t>{10, 20, 30}));
    w = h = 0;
    size = int(buffer.size());
    ASSERT_TRUE(MSEXServer::layerThumbnail(8, &w, &h, buffer.data(), &size, picture_bgr));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 3), (std::vector<uint8_t>{30, 20, 10}));
    // Whatever width and height hold on entry, the picture goes at its thumbnail's size and they
    // are set to it; JPEG is a file in memory.
    for (const QSize asked : {QSize(0, 0), QSize(143, 64), QSize(60000, 60000), QSize(-5, 20)}) {
        w = asked.width(), h = asked.height(), size = int(buffer.size());
        ASSERT_TRUE(MSEXServer::layerThumbnail(8, &w, &h, buffer.data(), &size, picture_jpeg)) << asked.width();
        EXPECT_EQ(QSize(w, h), QSize(64, 32));
        EXPECT_EQ(QImage::fromData(buffer.data(), size, "JPG").size(), QSize(64, 32));
    }
    // Row 3 in RGBA needs 40000 bytes; row 9 and layers without a picture give nothing.
    w = h = 0, size = 39999;
    MediaLogCapture log;
    EXPECT_FALSE(MSEXServer::layerThumbnail(3, &w, &h, buffer.data(), &size, picture_rgba));
    EXPECT_EQ(log.matching("Thumb 100x100 too big for buffer(39999), layer 3").size(), 1u);
    size = 40000;
    ASSERT_TRUE(MSEXServer::layerThumbnail(3, &w, &h, buffer.data(), &size, picture_rgba));
    EXPECT_EQ(size, 40000);
    size = int(buffer.size());
    EXPECT_FALSE(MSEXServer::layerThumbnail(9, &w, &h, buffer.data(), &size, picture_rgb));
    EXPECT_FALSE(MSEXServer::layerThumbnail(2, &w, &h, buffer.data(), &size, picture_rgb)) << "no picture yet";
    EXPECT_TRUE(log.matching("layer 2").empty()) << "a layer without a picture is not a refusal";
    three.holds = false;   // it went off: what it keeps is its black picture
    EXPECT_FALSE(MSEXServer::layerThumbnail(3, &w, &h, buffer.data(), &size, picture_rgba));
    MSEXServer::clearThumbnails();
    EXPECT_FALSE(MSEXServer::layerThumbnail(8, &w, &h, buffer.data(), &size, picture_rgb));
}

// The size the consoles are told is the thumbnail's frame buffer; a picture holding more pixels
// than the buffer takes is refused with its own message, one holding fewer is not read past.
TEST_F(MsexService, TheFrameBufferGivesTheSizeAndThePictureMustFitTheBuffer) {
    MediaManager manager;
    MSEXServer server(&manager);
    struct Case {
        QSize picture, frame;
        int buffer;
        unsigned format;
        bool answered;
        const char* message;
    } cases[] = {
        {QSize(100, 100), QSize(100, 100), 30000, picture_rgb, true, nullptr},
        {QSize(100, 100), QSize(50, 50), 7500, picture_rgb, false, "Thumb image data (30000,50x50) exceeds 7500, layer 4"},
        {QSize(100, 100), QSize(50, 50), 10000, picture_rgba, false, "Thumb image data (40000,50x50) exceeds 10000, layer 4"},
        {QSize(100, 100), QSize(50, 50), 30000, picture_rgb, true, nullptr},
        {QSize(10, 10), QSize(50, 50), 30000, picture_bgr, false, nullptr},
        {QSize(100, 100), QSize(100, 100), 29999, picture_rgb, false, "Thumb 100x100 too big for buffer(29999), layer 4"},
    };
    for (const Case& c : cases) {
        QImage shown(c.picture, QImage::Format_ARGB32);
        shown.fill(QColor(1, 2, 3));
        FakeThumbnail four(4, shown, c.frame);
        MSEXServer::registerThumbnail(&four);
        MediaLogCapture log({LogCategory::E});
        std::vector<uint8_t> buffer(size_t(c.buffer));
        int w = 0, h = 0, size = c.buffer;
        EXPECT_EQ(MSEXServer::layerThumbnail(4, &w, &h, buffer.data(), &size, c.format), c.answered) << c.buffer;
        if (c.answered) {
            EXPECT_EQ(QSize(w, h), c.frame);
            EXPECT_EQ(size, c.frame.width() * c.frame.height() * (c.format == picture_rgba ? 4 : 3));
        }
        if (c.message) {
            EXPECT_EQ(log.matching(c.message).size(), 1u) << c.message;
        }
        MSEXServer::clearThumbnails();
    }
}

// The console's media thread asks for layer pictures while the GUI thread may end the player,
// which clears the pictures and then frees what they read: the clear waits for a call under way.
TEST_F(MsexService, ClearingThePicturesWaitsForACallUnderWay) {
    MediaManager manager;
    MSEXServer server(&manager);
    std::atomic<bool> inside{false}, cleared{false}, cleared_while_inside{false};
    // A thumbnail that is slow to hand out its picture.
    struct Slow : LayerThumbnailSource {
        std::atomic<bool>* inside;
        std::atomic<bool>* cleared;
        std::atomic<bool>* cleared_while_inside;
        QImage shown{8, 8, QImage::Format_ARGB32};
        int layerIndex() const override { return 3; }
        bool holdsPicture() const override { return true; }
        QSize frameBufferSize() const override { return QSize(8, 8); }
        QImage picture() const override {
            *inside = true;
            // Long enough for an unguarded clear to finish; a guarded one waits for this return.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!*cleared && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            *cleared_while_inside = cleared->load();
            return shown;
        }
    };
    auto picture = std::make_unique<Slow>();
    picture->inside = &inside;
    picture->cleared = &cleared;
    picture->cleared_while_inside = &cleared_while_inside;
    picture->shown.fill(Qt::white);
    MSEXServer::registerThumbnail(picture.get());
    bool answered = false;
    std::thread media([&] {
        std::vector<uint8_t> buffer(8 * 8 * 4);
        int w = 0, h = 0, size = int(buffer.size());
        answered = MSEXServer::layerThumbnail(3, &w, &h, buffer.data(), &size, picture_rgba);
    });
    while (!inside) std::this_thread::yield();
    MSEXServer::clearThumbnails();
    cleared = true;
    picture.reset();   // what the player frees once the pictures are cleared
    media.join();
    EXPECT_FALSE(cleared_while_inside) << "the clear returned while a call was still reading the pictures";
    EXPECT_TRUE(answered);
    std::vector<uint8_t> buffer(8 * 8 * 4);
    int w = 0, h = 0, size = int(buffer.size());
    EXPECT_FALSE(MSEXServer::layerThumbnail(3, &w, &h, buffer.data(), &size, picture_rgba)) << "no pictures after the clear";
}

TEST_F(MsexService, SnapshotAndTextLandInTheLibraryWithTheirIndexLines) {
    MediaManager manager(outputOf());
    MSEXServer server(&manager);
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_SNAPSHOT_OUTPUT, nullptr);
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    EXPECT_EQ(QImage(media + "/010/003_snapshot.png").size(), QSize(64, 32));
    EXPECT_TRUE(QFileInfo::exists(thumbs + "/thumb_010_003.jpg"));
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/output.png"));
    for (const QString& index : {QString("show/media/index.csv"), QString("thumbs/local/index.csv")})
        EXPECT_TRUE(read(index).contains("\n10,3,thumb_010_003.jpg,snapshot,600,440,1,0,003_snapshot.png\n")) << index.toStdString();

    // Nothing armed: the second assignment touches nothing.
    MediaLogCapture log({LogCategory::W});
    MSEXServer::recordCommand(10, 4, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    EXPECT_EQ(log.matching("No snapshot pending for (10/4)").size(), 1u);

    // A text, then a snapshot, then an assignment: the snapshot is assigned; a later text lands as text.
    MSEXServer::recordCommand(0, 0, 0, MP_RECORD_CMD_TEXT, "first, second; third");
    MSEXServer::recordCommand(0, 0, 0, MP_RECORD_CMD_SNAPSHOT_OUTPUT, nullptr);
    MSEXServer::recordCommand(10, 5, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    EXPECT_TRUE(QFileInfo::exists(media + "/010/005_snapshot.png"));
    MSEXServer::recordCommand(0, 0, 0, MP_RECORD_CMD_TEXT, "first, second; third");
    MSEXServer::recordCommand(10, 6, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    EXPECT_EQ(read("show/media/010/006_text.txt"), QByteArray("first, second; third"));
    EXPECT_TRUE(read("show/media/index.csv").contains("\n10,6,thumb_txt.jpg,User_text,1,1,1,0,006_text.txt\n"));
    EXPECT_FALSE(QFileInfo::exists(thumbs + "/thumb_txt.jpg")) << "the shared text picture is the conversion's to make";
    // Loaded again, the library keeps every recorded element and the converted one.
    medialib::MediaLibrary again(media + "/index.csv", 0);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(again.entryCount(10), 3u);
    EXPECT_EQ(again.entryCount(1), 1u);
}

// The record state: armed by a snapshot or a text, consumed by every assignment whatever its
// outcome; a text that cannot be written leaves the earlier arming.
TEST_F(MsexService, TheRecordStateIsArmedByASnapshotOrATextAndConsumedByAnAssignment) {
    MediaManager manager(outputOf());
    using State = MediaManager::RecordState;
    EXPECT_EQ(manager.recordState(), State::none);
    EXPECT_EQ(int(State::snapshot), 0);
    EXPECT_EQ(int(State::text), 1);
    EXPECT_EQ(int(State::none), 2);
    manager.saveNewText("hello");
    EXPECT_EQ(manager.recordState(), State::text);
    manager.takeSnapshot();
    EXPECT_EQ(manager.recordState(), State::snapshot);
    ASSERT_TRUE(QFile::remove(data.path() + "/new_text.txt"));
    ASSERT_TRUE(QDir().mkpath(data.path() + "/new_text.txt"));   // a folder where the text would go
    MediaLogCapture log;
    manager.saveNewText("lost");
    EXPECT_EQ(log.matching("Write error saving new text to").size(), 1u);
    EXPECT_EQ(manager.recordState(), State::snapshot);
    manager.assignRecorded(10, 7);
    EXPECT_EQ(manager.recordState(), State::none);
    EXPECT_TRUE(QFileInfo::exists(media + "/010/007_snapshot.png"));
    QFile::remove(data.path() + "/output.png");
    manager.takeSnapshot();
    QFile::remove(data.path() + "/output.png");   // the frame never came
    manager.assignRecorded(10, 8);
    EXPECT_EQ(manager.recordState(), State::none) << "a failed move consumes the arming too";
    EXPECT_EQ(log.matching("Couldn't copy snapshot (10/8) to 008_snapshot.png").size(), 1u);
}

TEST_F(MsexService, ASnapshotAssignedAfterAConversionMergedKeepsTheConvertedLine) {
    MediaManager manager(outputOf());
    MSEXServer server(&manager);
    // A conversion lands while the player holds the index it read at the start.
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv.part", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    ASSERT_EQ(merge_conversion_results(), MergeResult::merged);
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_SNAPSHOT_OUTPUT, nullptr);
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    for (const QString& index : {QString("show/media/index.csv"), QString("thumbs/local/index.csv")}) {
        const QByteArray lines = read(index);
        EXPECT_TRUE(lines.contains("3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n")) << index.toStdString();
        EXPECT_TRUE(lines.contains("10,3,thumb_010_003.jpg,snapshot,600,440,1,0,003_snapshot.png\n")) << index.toStdString();
        EXPECT_TRUE(lines.contains("1,1,thumb_001_001.jpg,")) << index.toStdString();
    }
}

// A library that already has a named folder takes the recording there: a second folder of the same
// number beside it would hide the library's other files, and the entry would find no file.
TEST_F(MsexService, ARecordingIntoANamedLibraryFolderLandsBesideItsOtherMedia) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "1,1,thumb_001_001.jpg,A,1920,1080,250,25,001_a.nut\n3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    MediaManager manager(outputOf());
    MSEXServer server(&manager);
    MSEXServer::recordCommand(3, 5, 0, MP_RECORD_CMD_SNAPSHOT_OUTPUT, nullptr);
    MSEXServer::recordCommand(3, 5, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    MSEXServer::recordCommand(0, 0, 0, MP_RECORD_CMD_TEXT, "words");
    MSEXServer::recordCommand(3, 6, 0, MP_RECORD_CMD_ASSIGN_SNAPSHOT, nullptr);
    EXPECT_TRUE(QFileInfo::exists(media + "/003_Clips/005_snapshot.png"));
    EXPECT_EQ(read("show/media/003_Clips/006_text.txt"), QByteArray("words"));
    EXPECT_FALSE(QFileInfo::exists(media + "/003"));
    medialib::MediaLibrary again(media + "/index.csv", 0);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(again.entryCount(3), 3u);
    EXPECT_EQ(again.mediaFilePath(3, 5), QFileInfo(media + "/003_Clips/005_snapshot.png").absoluteFilePath());
}

TEST_F(MsexService, WithoutAServerRecordCommandsAreOnlyLogged) {
    MediaLogCapture log({LogCategory::D});
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_TEXT, "hello");
    MSEXServer::recordCommand(10, 3, 0, MP_RECORD_CMD_TEXT, "two\nlines");
    MSEXServer::recordCommand(10, 3, 0, 9, nullptr);
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/new_text.txt"));
    EXPECT_EQ(log.matching("MP_RECORD_CMD_TEXT, \"hello\"").size(), 1u);
    EXPECT_EQ(log.matching("Unknown MSEX CITP record command 9").size(), 1u);
    EXPECT_EQ(log.matching("MP_RECORD_CMD_TEXT, \"two?lines\"").size(), 1u);
    EXPECT_EQ(MSEXServer::libraryElementCount(1), 0);
}

}  // namespace

// The player's entry of the media-server table: kept on an embedded-player entry, moved to the
// first one, or none; every change told before it is stored.
class PlayerServerId : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        clearTypes();
        MSEXServer::clearPlayerServerId();
    }
    void TearDown() override {
        clearTypes();
        LibraryFixture::TearDown();
    }
    static void clearTypes() {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m.words[0] = 0;
    }
    std::vector<unsigned> told(MSEXServer& server, const std::function<void()>& act) {
        std::vector<unsigned> ids;
        const QMetaObject::Connection c = QObject::connect(&server, &MSEXServer::playerServerIdChanged, [this, &ids](unsigned id) {
            ids.push_back(id);
            stored_when_told.push_back(MSEXServer::playerServerId());
        });
        act();
        QObject::disconnect(c);
        return ids;
    }
    std::vector<unsigned> stored_when_told;
};

TEST_F(PlayerServerId, AnIdOffTheEmbeddedEntriesMovesToTheFirstOneOrToNone) {
    MediaManager manager;
    MSEXServer server(&manager);
    for (int i = 0; i < 5; ++i) settings_record_state.media_servers[i].words[0] = 5;   // other kinds
    EXPECT_EQ(told(server, [] { MSEXServer::updatePlayerServerId(60); }), (std::vector<unsigned>{60, 51}));
    EXPECT_EQ(stored_when_told, (std::vector<unsigned>{51, 60}));   // told before it is stored
    settings_record_state.media_servers[5].words[0] = embedded_player_entry_type;
    EXPECT_EQ(told(server, [] { MSEXServer::updatePlayerServerId(60); }), (std::vector<unsigned>{60, 5}));
    EXPECT_EQ(MSEXServer::playerServerId(), 5u);
    // Entry 5 is one: it stays, and nothing is told.
    EXPECT_TRUE(told(server, [] { MSEXServer::checkPlayerServerId(); }).empty());
    // 50 lies past the table: never read as an entry.
    settings_record_state.media_servers[5].words[0] = 0;
    EXPECT_EQ(told(server, [] { MSEXServer::updatePlayerServerId(50); }), (std::vector<unsigned>{50, 51}));
}

TEST_F(PlayerServerId, ClearingAlwaysTellsAndWithoutAServerNothingIsTold) {
    {
        MediaManager manager;
        MSEXServer server(&manager);
        EXPECT_EQ(told(server, [] { MSEXServer::clearPlayerServerId(); }), (std::vector<unsigned>{51}));
    }
    settings_record_state.media_servers[2].words[0] = embedded_player_entry_type;
    MSEXServer::updatePlayerServerId(7);   // no server: stored all the same
    EXPECT_EQ(MSEXServer::playerServerId(), 2u);
}

// Packed media ids turned into the files of the show folder that exist.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/programmer/media_items.h"
#include "core/services/data_paths.h"
#include "core/show/show_hooks.h"

namespace {

// Gives each test its own temporary show folder with the bitmaps and movies subfolders, and points
// the global show folder setting at it.
class MediaItems : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath("bitmaps");
        QDir(folder.path()).mkpath("movies");
        set_show_folder_setting(folder.path());
        // With the tick equal to the start of the pass, no time has gone by and lookups are
        // allowed.
        engine::engine_tick = 1000;
        pass_start_tick = 1000;
    }
    void TearDown() override {
        set_show_folder_setting(QString());
        engine::engine_tick = 0;
        pass_start_tick = 0;
    }
    // Creates an empty file and returns its full path, the string a successful lookup must give.
    std::string make(const char* rel) {
        const QString path = folder.path() + "/" + rel;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path.toStdString();
    }
    std::string remove(const char* rel) {
        QFile::remove(folder.path() + "/" + rel);
        return {};
    }
    // The directory and the files in it are deleted along with the fixture object.
    QTemporaryDir folder;
};

TEST_F(MediaItems, LocalBitmapsTakeTheFirstExtensionThatExists) {
    // The low byte is the item and the bits above it the bank, counted from 0 in the id but from 1
    // in the name: 0x8000 is bitmap001-000.
    EXPECT_STREQ(media_item_file_path(0xFFFF8000u), "");
    const std::string png = make("bitmaps/bitmap001-000.png");
    EXPECT_EQ(media_item_file_path(0xFFFF8000u), png);
    // The files are made in reverse order of preference, so each new one must win over those
    // already there: bmp, then jpg, then png.
    const std::string jpg = make("bitmaps/bitmap001-000.jpg");
    EXPECT_EQ(media_item_file_path(0xFFFF8000u), jpg);
    const std::string bmp = make("bitmaps/bitmap001-000.bmp");
    EXPECT_EQ(media_item_file_path(0xFFFF8000u), bmp);
    EXPECT_EQ(media_item_file_path(0xFFFF83FFu), std::string()) << "bank 4, item 255 is not there";
}

TEST_F(MediaItems, EachRangeNamesItsOwnFile) {
    struct Case {
        uint32_t id;
        const char* file;   // made in the show folder; null: the answer is empty
    };
    // Movies cover four banks from 0x8400 and gifs eight from 0x8800. 0x8FFF is 0x7FF into the
    // gifs, bank 7 and item 255, hence gif008-255; 0x9000 is just past them.
    const Case cases[] = {
        {0xFFFF8401u, "movies/movie001-001.vzf"},
        {0xFFFF87FFu, "movies/movie004-255.vzf"},
        {0xFFFF8800u, "movies/gif001-000.gif"},
        {0xFFFF8FFFu, "movies/gif008-255.gif"},
        {0xFFFF9000u, nullptr},
        {0xFFFF0200u, nullptr},
        {0xFE031005u, nullptr},
        {0x12345678u, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string want = c.file ? make(c.file) : std::string();
        EXPECT_EQ(media_item_file_path(c.id), want);
    }
}

// A thumbnail id names server s (0-15), bank and item; the server's folder comes from the
// media-server table.
TEST_F(MediaItems, ThumbnailsComeFromTheServersFolderJpegFirst) {
    // Static because the hook's lambda captures nothing and could not reach a local variable.
    static QString thumbs;
    thumbs = folder.path() + "/thumbs";
    QDir().mkpath(thumbs);
    show_hooks().media_server_thumb_folder = [](int32_t) { return thumbs.toStdString(); };
    // In 0xFE031005 the server is 3, the bank 0x10 and the item 5, which gives thumb16_5.
    const std::string bmp = make("thumbs/thumb16_5.bmp");
    EXPECT_EQ(media_item_file_path(0xFE031005u), bmp);
    const std::string jpg = make("thumbs/thumb16_5.jpg");
    EXPECT_EQ(media_item_file_path(0xFE031005u), jpg);
    // The hook answers for any server number and the files exist, so the empty result comes from
    // the server number itself.
    EXPECT_STREQ(media_item_file_path(0xFE101005u), "") << "no server 16";
    // The hook table is global and would otherwise keep this folder for later tests.
    show_hooks().media_server_thumb_folder = nullptr;
}

TEST_F(MediaItems, NothingIsLookedUpWhileTheBaseTaskIsStuckInALongPass) {
    const std::string png = make("bitmaps/bitmap002-007.png");
    EXPECT_EQ(media_item_file_path(0xFFFF8107u), png);
    // More than 333 ticks into a pass the lookup is refused. Going back to 333 finds the file
    // again, so a refusal is not remembered.
    engine::engine_tick = pass_start_tick + 334;
    EXPECT_STREQ(media_item_file_path(0xFFFF8107u), "");
    engine::engine_tick = pass_start_tick + 333;
    EXPECT_EQ(media_item_file_path(0xFFFF8107u), png);
}

}  // namespace

/*
 * Expands icon packs into single icon files and checks when that happens again. The stream pack
 * icons2.all holds name and data pairs, and its marker icons2.exp2 is compared with it by file
 * time. The text pack icons.all holds records, and its marker icons.exp keeps the stamp of the
 * last expansion. When both packs are present the stream pack is used. Both fixtures build their
 * packs in a temporary show folder, so the tests control names, counts, versions and times.
 */
#include <gtest/gtest.h>

// The record headers ahead of Qt's: a personality field is named like a Qt keyword.
#include "core/files/record_fields.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/tests/show_folder_log.h"
#include "core/files/icon_files.h"
#include "core/files/icon_pack.h"
#include "core/input/command_line_messages.h"

namespace {

// SetUp makes the icons folder but no pack; each test writes the one it needs. Old messages are
// cleared so that message_was_posted can't find one from an earlier test.
class IconPack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        icons = dir.path() + "/show/icons";
        ASSERT_TRUE(QDir().mkpath(icons));
        pack = icons + "/icons2.all";
        clear_recent_command_line_messages();
    }
    // The count is a string passed apart from the entries, so a test can make the two disagree.
    // The stream version must be set before the strings are written, since it governs their
    // encoding; the leading version byte doesn't depend on it.
    void write_pack(quint8 version, const QString& count, const std::vector<std::pair<QString, QByteArray>>& entries) {
        QFile f(pack);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QDataStream out(&f);
        out << version;
        out.setVersion(icon_stream_version);
        out << count;
        for (const auto& [name, data] : entries) out << name << data;
    }
    // Moves the modification time back instead of waiting for real time to pass. The file has to
    // be open for this, and ReadWrite keeps its contents where WriteOnly would empty them.
    void age(const QString& path, int seconds) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
    }
    std::string icons_dir() const { return icons.toStdString(); }
    QTemporaryDir dir;
    QString icons, pack;
};

TEST_F(IconPack, EntriesBecomeIconFilesAndHostileNamesWriteNothing) {
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside);
    QFile(outside + "/victim.mc2").open(QIODevice::WriteOnly);
    // The link has the name of an entry in the pack, so writing through it would change the file
    // outside the icons folder.
    ASSERT_TRUE(QFile::link(outside + "/victim.mc2", icons + "/icon0a00000c.mc2"));
    // An older text icon with the same id, which must be gone once the new .mc2 file is written.
    QFile(icons + "/icon0a00000b.mic").open(QIODevice::WriteOnly);
    // Of the nine entries just the first and the last are written. The others carry a path, lack
    // an icon name, or contain a NUL at which a C string would end, turning the first such name
    // into icons2.all.
    write_pack(3, "9", {{"icon0a00000b.mic", "eleven"},
                        {"../evil.mc2", "x"},
                        {dir.path() + "/outside/abs.mc2", "x"},
                        {"status.dat", "x"},
                        {"Show.shw", "x"},
                        {QStringLiteral("icons2.all") + QChar(0) + ".mc2", "x"},
                        {QStringLiteral("notes.txt") + QChar(0), "x"},
                        {".hidden", "x"},
                        {"icon0a00000c.mc2", "twelve"}});
    const QByteArray pack_bytes = read_bytes(pack);
    EXPECT_TRUE(icon_pack_needs_expanding(pack.toUtf8().constData()));
    // Counts the files written, not the entries read.
    EXPECT_EQ(unpack_icon_pack(pack.toUtf8().constData(), icons_dir().c_str()), 2);
    // The entry was called .mic, but data from the stream pack is stored as .mc2.
    EXPECT_EQ(read_bytes(icons + "/icon0a00000b.mc2"), "eleven");
    EXPECT_FALSE(QFileInfo::exists(icons + "/icon0a00000b.mic"));
    EXPECT_EQ(read_bytes(icons + "/icon0a00000c.mc2"), "twelve");
    // The link was replaced by an ordinary file, which is why victim.mc2 is still empty.
    EXPECT_FALSE(QFileInfo(icons + "/icon0a00000c.mc2").isSymLink());
    EXPECT_EQ(read_bytes(outside + "/victim.mc2"), "");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"victim.mc2"});
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/show/evil.mc2"));
    // As the ending is changed to .mc2, status.dat would have shown up under this name.
    EXPECT_FALSE(QFileInfo::exists(icons + "/status.mc2"));
    EXPECT_FALSE(QFileInfo::exists(icons + "/Show.mc2"));
    EXPECT_EQ(read_bytes(pack), pack_bytes) << "a name cut short by a NUL named the pack itself";
    EXPECT_FALSE(QFileInfo::exists(icons + "/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(icons + "/.mc2"));
    EXPECT_TRUE(message_was_posted("Icons expanded."));
    // Refused entries don't hold back the marker, so the same pack isn't expanded again at the
    // next start.
    EXPECT_TRUE(QFileInfo::exists(icons + "/icons2.exp2"));
}

TEST_F(IconPack, TheMarkerDecidesWhetherThePackIsExpandedAgain) {
    // A pack with no entries is enough, as the file times alone are tested here.
    write_pack(0x82, "0", {});
    EXPECT_TRUE(expand_icon_library(icons_dir().c_str()));  // no marker yet
    age(pack, 3600);
    // A marker left by the text pack is removed when a stream pack is present, even if nothing is
    // expanded.
    QFile(icons + "/icons.exp").open(QIODevice::WriteOnly);
    EXPECT_FALSE(expand_icon_library(icons_dir().c_str()));  // older than its marker
    EXPECT_FALSE(QFileInfo::exists(icons + "/icons.exp"));
    // The marker is now two hours old and the pack one hour, so the pack counts as newer.
    age(icons + "/icons2.exp2", 7200);
    EXPECT_TRUE(icon_pack_needs_expanding(pack.toUtf8().constData()));
    // A pack that doesn't exist needs no expanding, even though it has no marker either.
    EXPECT_FALSE(icon_pack_needs_expanding((icons + "/none.all").toUtf8().constData()));
}

TEST_F(IconPack, ABadVersionOrAShortPack) {
    write_pack(7, "1", {{"icon0a000001.mc2", "x"}});
    EXPECT_EQ(unpack_icon_pack(pack.toUtf8().constData(), icons_dir().c_str()), -1);
    EXPECT_TRUE(message_was_posted("Can not read icons2.all"));
    // Without a marker the pack will be tried again.
    EXPECT_FALSE(QFileInfo::exists(icons + "/icons2.exp2"));
    // Fewer icons than the count says: those read are written and the marker is touched.
    write_pack(1, "5", {{"icon0a000001.mc2", "one"}});
    EXPECT_EQ(unpack_icon_pack(pack.toUtf8().constData(), icons_dir().c_str()), 1);
    EXPECT_TRUE(QFileInfo::exists(icons + "/icons2.exp2"));
    // A missing pack gives the same -1 as an unknown version, whereas a short pack gives the
    // number written.
    EXPECT_EQ(unpack_icon_pack((icons + "/none.all").toUtf8().constData(), icons_dir().c_str()), -1);
}

// The record-format pack: each text icon file introduced by an II record with the pack's stamp.
class IconTextPack : public IconPack {
protected:
    void write_text_pack(const std::string& stamp, const std::vector<std::pair<std::string, int>>& files) {
        FILE* f = std::fopen((icons_dir() + "/icons.all").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("\\ Icon library\r\n", f);
        for (const auto& [name, records] : files) {
            std::fprintf(f, "II,\"%s\",\"%s\",0,0;\r\n\\ Corvane icon file\r\nV,1,2;\r\n", name.c_str(), stamp.c_str());
            for (int i = 0; i < records; ++i) std::fprintf(f, "I,%i,\"%s\";\r\n", i + 1, name.c_str());
        }
        std::fclose(f);
    }
    // The records of a written icon file, read back through the ordinary reader.
    std::vector<std::string> records_of(const std::string& name) {
        std::vector<std::string> letters;
        FILE* f = std::fopen((icons_dir() + "/" + name).c_str(), "rb");
        // A missing file gives an empty list, which fails the comparison with the expected
        // letters.
        if (!f) return letters;
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_file(*r, f);
        // The reader needs its source set before it begins, and must begin before the first line
        // is read.
        show_record_begin(*r);
        char found[record_field_capacity];
        while (show_record_read_line(*r, found)) letters.push_back(found);
        std::fclose(f);
        return letters;
    }
    bool exists(const std::string& name) { return QFileInfo::exists(icons + "/" + QString::fromStdString(name)); }
};

TEST_F(IconTextPack, WithoutTheStreamPackTheTextPackIsExpandedOncePerStamp) {
    // The write probe is made in the data folder, so that folder must be the test's own for the
    // checks on it below.
    set_data_folder(dir.path());
    write_text_pack("Build 5", {{"icon0a000001.mic", 1}, {"../outside.mic", 1}, {"icon0a000002.mic", 100}});
    EXPECT_TRUE(expand_icon_library(icons_dir().c_str()));
    EXPECT_EQ(records_of("icon0a000001.mic"), (std::vector<std::string>{"V", "I"}));
    EXPECT_EQ(records_of("icon0a000002.mic").size(), 101u);
    EXPECT_EQ(read_bytes(icons + "/icon0a000001.mic").indexOf("icon0a000001"), -1) << "written scrambled";
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/show/outside.mic"));
    EXPECT_TRUE(message_was_posted("100...Expanding icons library"));
    // The marker is itself an II record carrying the stamp, which the next run compares with the
    // pack's.
    EXPECT_EQ(read_bytes(icons + "/icons.exp"), "II,\"All icons\",\"Build 5\",0,0;");
    // The write probe in the data folder goes after a completed expansion, and stays otherwise.
    const QString probe = dir.path() + "/dummy";
    EXPECT_FALSE(QFileInfo::exists(probe));

    // The same stamp in another letter case: nothing is written again.
    QFile::remove(icons + "/icon0a000001.mic");
    write_text_pack("BUILD 5", {{"icon0a000001.mic", 1}});
    EXPECT_FALSE(expand_icon_library(icons_dir().c_str()));
    EXPECT_FALSE(exists("icon0a000001.mic"));
    EXPECT_TRUE(QFileInfo::exists(probe));

    // A new stamp expands again; with the stream pack beside it only that one is used.
    write_text_pack("Build 6", {{"icon0a000001.mic", 1}});
    EXPECT_TRUE(expand_icon_library(icons_dir().c_str()));
    EXPECT_TRUE(exists("icon0a000001.mic"));
    EXPECT_FALSE(QFileInfo::exists(probe));
    QFile::remove(icons + "/icon0a000001.mic");
    write_text_pack("Build 7", {{"icon0a000001.mic", 1}});
    // The new stamp would expand the text pack if it stood alone. An empty stream pack beside it
    // is enough to prevent that, so the icon stays missing and the text marker goes.
    write_pack(3, "0", {});
    expand_icon_library(icons_dir().c_str());
    EXPECT_FALSE(exists("icon0a000001.mic"));
    EXPECT_FALSE(exists("icons.exp"));
    // The setting is global, so it is put back for the tests that follow.
    set_data_folder(QString());
}

TEST_F(IconTextPack, NoPackWritesNoMarker) {
    set_data_folder(dir.path());
    // With neither pack there is nothing to expand, and no stamp to record in a marker.
    EXPECT_FALSE(expand_icon_library(icons_dir().c_str()));
    EXPECT_FALSE(exists("icons.exp"));
    set_data_folder(QString());
}

}  // namespace

// Icon data files and text icon files: the written header and envelope, every accepted version,
// the damaged forms, the folders searched and the text form's pixels.
#include "core/files/icon_files.h"
#include "core/files/tests/show_folder_log.h"

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include <gtest/gtest.h>

namespace {

const QByteArray magic("\x1c\x09\x61\x1e", 4);
// Stands for the pictures part of a stream; the core passes it through untouched.
const QByteArray some_pictures("\x00\x00\x00\x00\x01pictures", 13);

IconFields sample_fields() {
    IconFields f;
    f.id = 0x2a000005;
    f.disc = true;
    f.keep_colours = true;
    f.name = QStringLiteral("Gobo \u00e9toile");
    return f;
}

// An item stream in the layout of the given version.
QByteArray item_stream(uint8_t version, const IconFields& f, const QByteArray& pictures) {
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.setVersion(icon_stream_version);
    out << qint32(f.id) << f.disc;
    if (version != 1 && version != 0x82) out << f.keep_colours;
    if (version != 2 && version != 0x56) out << f.name;
    stream.append(pictures);
    return stream;
}

QByteArray block(uint8_t version, const QByteArray& stream) {
    return magic + char(version) + ((version & 0x80) ? stream : scramble_icon_data(stream));
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A data folder and show folder of their own, with the console log open in them.
using IconFiles = ShowFolderLog;

TEST_F(IconFiles, WrittenFileHasTheHeaderAndReadsBack) {
    const IconFields f = sample_fields();
    const QString path = icon_file_path(f.id);
    EXPECT_TRUE(path.endsWith("/show/icons/icon2a000005.mc2")) << path.toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/icons"));
    ASSERT_TRUE(write_icon_file(path, serialize_icon_data(f, some_pictures)));

    const QByteArray bytes = read_bytes(path);
    ASSERT_GE(bytes.size(), 10);
    EXPECT_EQ(bytes.left(5), magic + char(3));
    EXPECT_EQ(uint8_t(bytes[5]), 0xc2);
    QDataStream envelope(bytes.mid(6));
    QByteArray key, body;
    envelope >> key >> body;
    EXPECT_GE(key.size(), 31);
    EXPECT_LE(key.size(), 62);
    EXPECT_EQ(body.size(), item_stream(3, f, some_pictures).size());
    EXPECT_EQ(body.indexOf("pictures"), -1);   // the stream is scrambled

    IconFields back;
    QByteArray pictures;
    ASSERT_EQ(read_icon_file(find_icon_file(f.id), f.id, back, &pictures), IconFileRead::read);
    EXPECT_EQ(back.id, f.id);
    EXPECT_EQ(back.disc, f.disc);
    EXPECT_EQ(back.keep_colours, f.keep_colours);
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(pictures, some_pictures);
}

TEST_F(IconFiles, EachAcceptedVersionReadsItsItems) {
    const IconFields f = sample_fields();
    struct Case {
        uint8_t version;
        bool keep_colours_read, name_read;
    } cases[] = {{1, false, true}, {2, true, false}, {3, true, true}, {0x38, true, true}, {0x56, true, false}, {0x82, false, true}};
    for (const Case& c : cases) {
        IconFields e;
        e.name = "before";
        QByteArray pictures;
        ASSERT_TRUE(read_icon_data(e, block(c.version, item_stream(c.version, f, some_pictures)), &pictures)) << int(c.version);
        EXPECT_EQ(e.id, f.id);
        EXPECT_TRUE(e.disc);
        EXPECT_EQ(e.keep_colours, c.keep_colours_read) << int(c.version);
        EXPECT_EQ(e.name, c.name_read ? f.name : QString("before")) << int(c.version);
        EXPECT_EQ(pictures, some_pictures) << int(c.version);
    }
}

TEST_F(IconFiles, DamagedBlocksAreRefusedAndChangeNothing) {
    const IconFields f = sample_fields();
    const QByteArray good = block(3, item_stream(3, f, some_pictures));
    QByteArray other_key = good;
    other_key[12] = char(other_key[12] ^ 0x55);   // a key byte: the body unscrambles to noise
    struct Case {
        const char* what;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"empty", QByteArray(), "Currupt file"},
        {"three magic bytes", magic.left(3), "Currupt file"},
        {"other magic", QByteArray("\x1c\x09\x61\x1f\x03", 5), "Currupt file"},
        {"magic alone", magic, "Can not read icon file format"},
        {"version 4", magic + char(4) + good.mid(5), "Can not read icon file format"},
        {"version 0x83", magic + char(0x83) + item_stream(3, f, {}), "Can not read icon file format"},
        {"header alone", good.left(5), "Can not read icon file format"},
        {"envelope cut in the key", good.left(20), "Can not read icon file format"},
        {"envelope cut in the body", good.left(good.size() - 30), "Can not read icon file format"},
        {"plain stream cut in the name", block(0x82, item_stream(0x82, f, {})).left(14), "Can not read icon file format"},
        {"name with an odd byte count", magic + char(0x82) + QByteArray("\x2a\0\0\x05\x01\0\0\0\x03xyz", 12),
         "Can not read icon file format"},
    };
    for (const Case& c : cases) {
        IconFields e;
        e.id = 7;
        e.name = "kept";
        QByteArray pictures = "kept";
        const size_t before = log_text().size();
        EXPECT_FALSE(read_icon_data(e, c.data, &pictures)) << c.what;
        EXPECT_EQ(e.id, 7u) << c.what;
        EXPECT_EQ(e.name, QString("kept")) << c.what;
        EXPECT_EQ(pictures, QByteArray("kept")) << c.what;
        EXPECT_NE(log_text().find(c.message, before), std::string::npos) << c.what;
    }
    // A damaged key is not seen by the format itself; the file reader refuses it by its id.
    write_bytes(icon_file_path(f.id), other_key);
    IconFields e;
    e.name = "kept";
    EXPECT_EQ(read_icon_file(icon_file_path(f.id), f.id, e, nullptr), IconFileRead::refused);
    EXPECT_EQ(e.name, QString("kept"));
    EXPECT_NE(log_text().find("Could not read file " + icon_file_path(f.id).toStdString()), std::string::npos);
}

TEST_F(IconFiles, FailedReadsAndWritesAreReported) {
    const IconFields f = sample_fields();
    const QString folder = dir.path() + "/lib";
    const QString path = icon_file_path_in(folder, f.id);
    EXPECT_EQ(path, folder + "/icon2a000005.mc2");
    IconFields unread;
    EXPECT_EQ(read_icon_file(path, f.id, unread, nullptr), IconFileRead::not_opened);
    EXPECT_NE(log_text().find("Could not read " + path.toStdString()), std::string::npos);
    EXPECT_FALSE(write_icon_file(path, serialize_icon_data(f, some_pictures)));   // the folder does not exist
    EXPECT_NE(log_text().find("Could not write " + path.toStdString()), std::string::npos);

    // The last step that can fail, the rename onto the target, leaves no temporary file behind.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(write_icon_file(path, serialize_icon_data(f, some_pictures)));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 0);
}

TEST_F(IconFiles, DataFolderIconsAreFoundAfterTheShowFolder) {
    const uint32_t id = 0x21000003;
    EXPECT_EQ(find_icon_file(id), QString());
    // The data folder's path is fixed at its first use, which may have been in an earlier test.
    const QString in_data = data_dir_path_list().first() + "/icons/icon21000003.mc2";
    write_bytes(in_data, "x");
    EXPECT_EQ(find_icon_file(id), in_data);
    write_bytes(icon_file_path(id), "y");
    EXPECT_EQ(find_icon_file(id), icon_file_path(id));
    QFile::remove(in_data);
}

TEST(IconNames, IdsFromFileNamesAndClasses) {
    EXPECT_EQ(icon_id_from_file_name("/any/folder/icon2a000005.mc2"), 0x2a000005u);
    EXPECT_EQ(icon_id_from_file_name("icon0000001f.mic"), 0x1fu);
    EXPECT_EQ(icon_id_from_file_name("iconxyz00005.mc2"), 0u);
    EXPECT_EQ(icon_id_from_file_name("icon"), 0u);
    EXPECT_TRUE(icon_is_disc(0x0a000001));
    EXPECT_TRUE(icon_is_disc(0x1fffffff));
    EXPECT_TRUE(icon_is_disc(0x0200006d));
    EXPECT_FALSE(icon_is_disc(0x0200006e));
    EXPECT_FALSE(icon_is_disc(0x20000000));
    EXPECT_TRUE(icon_keeps_colours(0x06000000));
    EXPECT_TRUE(icon_keeps_colours(0x08ffffff));
    EXPECT_FALSE(icon_keeps_colours(0x09000000));
}

TEST(IconKeystream, BlocksOfTwentyFromAMovingWindow) {
    const QByteArray key(31, 'k');
    const QByteArray zeros(45, '\0');
    const QByteArray stream = icon_keystream_xor(key, zeros);
    ASSERT_EQ(stream.size(), 45);
    // Each block is the SHA-1 of the whole work buffer, so a longer text starts like a shorter one.
    EXPECT_EQ(icon_keystream_xor(key, zeros.left(20)), stream.left(20));
    EXPECT_EQ(icon_keystream_xor(key, zeros.left(25)), stream.left(25));
    EXPECT_NE(stream.mid(0, 20), stream.mid(20, 20));
    // The constant takes part: the first block is not the digest of the key alone.
    EXPECT_NE(stream.left(20), QCryptographicHash::hash(key, QCryptographicHash::Sha1));
    // The same step undoes itself, also over more blocks than the overwrite position has room for.
    const QByteArray text(1000, 'a');
    EXPECT_EQ(icon_keystream_xor(key, icon_keystream_xor(key, text)), text);
    EXPECT_EQ(unscramble_icon_data(scramble_icon_data(text)), text);
    EXPECT_EQ(unscramble_icon_data(QByteArray("\xc2\0\0", 3)), QByteArray());
    // A damaged key shorter than a block still gives a keystream of the data's length.
    EXPECT_EQ(icon_keystream_xor(QByteArray(), zeros).size(), 45);
}

TEST(IconTextFile, PixelWordsGiveTheirAlpha) {
    struct Case {
        uint32_t word, argb;
    } cases[] = {{0x00000000, 0x00000000}, {0x00191919, 0xfa191919}, {0x0000001a, 0xff1a0000},
                 {0xff0000ff, 0xffff0000}, {0x00010000, 0x0a000001}};
    for (const Case& c : cases) EXPECT_EQ(icon_text_pixel_argb(c.word), c.argb) << std::hex << c.word;
}

TEST_F(IconFiles, TextIconFileReadsItsRecord) {
    const QString path = icon_text_file_path(0x2a000001);
    EXPECT_TRUE(path.endsWith("/show/icons/icon2a000001.mic"));
    write_bytes(path,
                "\\ Corvane\n\\ Icon file for icon id 2a000001\nV,0055,\"Corvane 1\";\n"
                "I,2a000001,\"A name longer than fifteen\",0002,0002,0000,\n"
                "000000ff,0000ff00,00ff0000,00000000;\n");
    IconTextPicture p;
    ASSERT_EQ(read_icon_text_file(path, p, true), 1);
    EXPECT_EQ(p.id, 0x2a000001u);
    EXPECT_STREQ(p.name, "A name longer t");
    ASSERT_EQ(p.argb.size(), 4u);
    EXPECT_EQ(p.argb[0], 0xffff0000u);
    EXPECT_EQ(p.argb[1], 0xff00ff00u);
    EXPECT_EQ(p.argb[2], 0xff0000ffu);
    EXPECT_EQ(p.argb[3], 0u);
    char name[16];
    EXPECT_EQ(read_icon_text_file_name(path, name), 1);
    EXPECT_STREQ(name, "A name longer t");

    // A record that claims more pixels than the file could hold is refused before anything is made.
    write_bytes(path, "V,0055,\"Corvane 1\";\nI,2a000001,\"x\",ffff,ffff,0000,00000000;\n");
    EXPECT_EQ(read_icon_text_file(path, p, true), 0);
    // A short record leaves the missing pixels black.
    write_bytes(path, "V,0055,\"Corvane 1\";\nI,2a000001,\"x\",0001,0002,0000,00ffffff;\n\\ padding padding\n");
    ASSERT_EQ(read_icon_text_file(path, p, true), 1);
    ASSERT_EQ(p.argb.size(), 2u);
    EXPECT_EQ(p.argb[1], 0u);

    clear_recent_command_line_messages();
    EXPECT_EQ(read_icon_text_file(dir.path() + "/none.mic", p, true), 0);
    const auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, std::string("Can't open icon file"));
    EXPECT_TRUE(messages[0].error);
    EXPECT_EQ(read_icon_text_file_name(dir.path() + "/none.mic", name), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace

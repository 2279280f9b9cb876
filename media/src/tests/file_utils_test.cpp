/*
 * Checks the path, text, number and file helpers and the list of network interfaces against fixed
 * expected results. The file tests work on real files in a QTemporaryDir, which deletes its tree
 * when the test ends, and read the outcome back through inode(), content() or Qt itself.
 * set_data_folder() changes a setting that outlives a test, so a test that sets it also has to
 * replace it before its temporary folder goes.
 */
#include "media/src/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>

#include "core/services/data_paths.h"
#include "media/src/interface_choices.h"

namespace {

TEST(FileUtils, NamesFromOutsideStayInsideTheirFolder) {
    EXPECT_EQ(path_join_name("/data/media", "clip.mov"), "/data/media/clip.mov");
    // Names that are empty, a lone . or .., or contain a slash, backslash, colon or control
    // character give an empty path, not a cleaned-up one. A caller must therefore test the result
    // for empty before using it.
    for (const char* bad : {"", ".", "..", "../etc/passwd", "a/b", "/etc/passwd", "a\\b", "c:clip", "tab\tname",
                            "new\nline", "del\x7f"})
        EXPECT_TRUE(path_join_name("/data/media", QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_EQ(path_join_name("/data", "..hidden"), "/data/..hidden") << "only the parent name itself leaves";
    EXPECT_EQ(path_join("/data", "/abs/x"), "/abs/x");
    EXPECT_EQ(path_join3("a", "b", "c"), "a/b/c");
}

TEST(FileUtils, TextTransforms) {
    // Only the last dot counts, and a dot at the very start or end cuts nothing. The dot is sought
    // in the whole text, so "dir.x/file" is cut inside its folder name.
    struct Case {
        QString in, stripped;
    } cases[] = {{"archive.tar.gz", "archive.tar"}, {".hidden", ".hidden"}, {"name.", "name."}, {"dir.x/file", "dir"}};
    for (const Case& c : cases) EXPECT_EQ(strip_file_extension(c.in), c.stripped) << c.in.toStdString();
    QString name = "clip";
    replace_file_extension(name, "mov");
    EXPECT_EQ(name, "clip.mov");
    EXPECT_EQ(quote_if_spaced("ab"), "ab");
    EXPECT_EQ(quote_if_spaced("\"a b"), "\"a b");
    EXPECT_EQ(quote_if_spaced("a b"), "\"a b\"");
    EXPECT_EQ(elide_text("0123456789", 10), "0123456789");
    // The limit includes the three dots: 8 leaves five characters of text. A limit of 2 has no
    // room for the dots, so the text is just cut.
    EXPECT_EQ(elide_text("0123456789", 8), "01234...");
    EXPECT_EQ(elide_text("0123456789", 2), "01");
    EXPECT_EQ(parent_folder_name("show/media/001/x.png"), "001");
    EXPECT_EQ(parent_folder_name("x.png"), ".");
    char buffer[4];
    qstring_to_buffer("abcdef", buffer, 4);
    EXPECT_STREQ(buffer, "abc");
}

TEST(FileUtils, NumbersAndLengths) {
    EXPECT_EQ(size_text(0), "0.00 bytes");
    EXPECT_EQ(size_text(1536), "1.50 KB");
    // The unit is chosen before rounding: 1048575 is still below 1024 * 1024, and its 1023.999 KB
    // rounds up to 1024.00 in the text.
    EXPECT_EQ(size_text(1048575), "1024.00 KB");
    EXPECT_EQ(size_text(1048576), "1.00 MB");
    EXPECT_EQ(size_text(4294967295u), "4.00 GB");
    EXPECT_EQ(ip_address_text(0), "0.0.0.0");
    // The first number of the address sits in the lowest byte: 192 in bits 0 to 7, the final 1 in
    // bits 24 to 31.
    EXPECT_EQ(ip_address_text(192u | 168u << 8 | 0u << 16 | 1u << 24), "192.168.0.1");
    // A bare number is in millimetres (250 gives 0.25), ' and / both mean feet (3 * 0.3048 =
    // 0.9144) and " means inches (12 * 0.0254 = 0.3048). Feet and inches together are refused,
    // with 0 as the result.
    struct Case {
        QString text;
        float metres;
        bool ok;
    } cases[] = {{"2m", 2.0f, true},          {"2 m", 2.0f, true},     {"250", 0.25f, true}, {"1.5cm", 0.015f, true},
                 {"3'", 0.9144f, true},       {"3/", 0.9144f, true},   {"12\"", 0.3048f, true},
                 {"abc", 0.0f, false},        {"1'6\"", 0.0f, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a parser that leaves it unwritten fails
        // the case.
        bool ok = !c.ok;
        EXPECT_NEAR(parse_length_metres(c.text, &ok), c.metres, 1e-6) << c.text.toStdString();
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }
}

TEST(FileUtils, FilesAndFolders) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.txt");
    EXPECT_FALSE(remove_file_if_exists(missing));
    EXPECT_FALSE(QFile::exists(missing));
    const QString src = dir.filePath("src.txt");
    touch_file(src);
    ASSERT_TRUE(QFile::exists(src));
    // touch_file made an empty file, so this is the MD5 of no bytes. A missing file gives the same
    // digest, so the digest alone can't tell the two apart.
    EXPECT_EQ(file_md5_hex(src), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(file_md5_hex(missing), "d41d8cd98f00b204e9800998ecf8427e");
    const QString dst = dir.filePath("deep/er/dst.txt");
    EXPECT_TRUE(copy_file_replace(src, dst));
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    EXPECT_TRUE(copy_file_replace(src, dst));
    EXPECT_EQ(file_md5_hex(dst), file_md5_hex(src));
    EXPECT_FALSE(make_parent_dirs({dst, src + "/under_a_file/x", dir.filePath("never/x")}));
    EXPECT_FALSE(QDir(dir.filePath("never")).exists()) << "stops at the first failure";
    // dst lies two folders down and isn't listed, so this call doesn't descend. The next one does:
    // its 3 are the temporary folder itself, deep and deep/er.
    EXPECT_EQ(list_file_paths(dir.path()), QStringList{src});
    EXPECT_EQ(list_folders_recursive(QDir(dir.path())).size(), 3);
    EXPECT_EQ(random_string(12).size(), 12);
    EXPECT_TRUE(random_string(0).isEmpty());
}

// Gives 0 when stat fails, so a caller must rule out 0 before comparing two results.
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

TEST(FileUtils, MoveReplacesTheTargetInOneRenameAndAFailedMoveKeepsIt) {
    QTemporaryDir dir;
    const QString src = dir.filePath("new.csv"), dst = dir.filePath("index.csv");
    for (const auto& [path, text] : {std::pair{src, "new"}, std::pair{dst, "old"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing source leaves the old target as it was.
    EXPECT_FALSE(move_file_replace(dir.filePath("missing.csv"), dst, true));
    EXPECT_EQ(content(dst), "old");
    // The new file itself becomes the target: its inode, not a copy of its bytes.
    const ino_t moved = inode(src);
    ASSERT_NE(moved, 0u);
    EXPECT_TRUE(move_file_replace(src, dst, false));
    EXPECT_EQ(inode(dst), moved);
    EXPECT_EQ(content(dst), "new");
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_TRUE(move_file_replace(dst, dir.filePath("deeper/index.csv"), true)) << "the folder is made";
}

}  // namespace

// The interface list both stand-alone programs offer: usable addresses only, "name address", the
// mask beside the address in the entry's data, and the last entry of the active address current.
// A media job's copy, move or new folder inside the data folder never goes through a linked
// folder below it; the file it would have replaced there stays.
TEST(FileUtils, NothingIsWrittenThroughALinkedFolderOfTheDataFolder) {
    QTemporaryDir data, outside;
    ASSERT_TRUE(QDir(data.path()).mkpath("show/media"));
    ASSERT_TRUE(QFile::link(outside.path(), data.filePath("show/media/017")));
    {
        QFile kept(outside.filePath("001_kept.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("kept");
    }
    set_data_folder(data.path());
    const QString source = data.filePath("new.txt");
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
        file.close();
        const QString target = data.filePath("show/media/017/001_kept.txt");
        EXPECT_FALSE(move ? move_file_replace(source, target, true) : copy_file_replace(source, target));
        EXPECT_FALSE(make_dir(data.filePath("show/media/017/sub")));
        QFile kept(outside.filePath("001_kept.txt"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "kept");
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"001_kept.txt"});
    }
    // The same call below an ordinary folder succeeds, even with 018 missing, so the refusals
    // above come from the link.
    EXPECT_TRUE(make_dir(data.filePath("show/media/018/sub")));
    set_data_folder(QString());
}

TEST(InterfaceChoices, ListUsableAddressesAndFindTheLastActiveOne) {
    const auto entry = [](const char* name, const char* address, const char* mask, bool up) {
        InterfaceAddress a;
        std::snprintf(a.name, sizeof a.name, "%s", name);
        a.address = inet_addr(address);
        a.mask = inet_addr(mask);
        a.up = up;
        return a;
    };
    const std::vector<InterfaceAddress> machine = {
        entry("lo", "127.0.0.1", "255.0.0.0", true),       entry("eth0", "0.0.0.0", "0.0.0.0", true),
        entry("eth0", "2.0.0.5", "255.0.0.0", true),       entry("wlan0", "10.1.2.3", "255.255.0.0", false),
        entry("eth1", "192.168.1.9", "255.255.255.0", true), entry("eth1:1", "2.0.0.5", "255.255.0.0", true)};
    // Neither an index nor the -1 for no match, so the checks below prove that the call writes it.
    int current = -2;
    const std::vector<InterfaceChoice> listed = interface_choices(machine, inet_addr("2.0.0.5"), &current);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].text, QString("eth0 2.0.0.5"));
    EXPECT_EQ(listed[1].text, QString("eth1 192.168.1.9"));
    EXPECT_EQ(interface_choice_address(listed[1].data), inet_addr("192.168.1.9"));
    EXPECT_EQ(interface_choice_mask(listed[1].data), inet_addr("255.255.255.0"));
    EXPECT_EQ(current, 2);   // the second entry of the active address
    interface_choices(machine, inet_addr("10.1.2.3"), &current);
    EXPECT_EQ(current, -1);   // its interface is down
}

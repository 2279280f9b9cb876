/*
 * Packs icon files from a temporary show folder into the archive beside the show, unpacks them
 * again and checks what is left on the disk, in the archive's member list and in the console log.
 * Tests go through save_show_extras and load_show_extras for a whole show, through the shared
 * worker for its own state, or straight to extract_extras_archive with an archive made by
 * write_test_archive. The fixture supplies the show path and the icons folder path; each test
 * writes the files it needs before it saves or loads.
 */
#include <gtest/gtest.h>

#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/files/extras_archive.h"
#include "core/files/show_extras_worker.h"
#include "core/files/tests/show_folder_log.h"
#include "core/files/tests/test_archives.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

namespace {

// Makes the parent folders first, because QFile does not create them. A failed ASSERT_TRUE leaves
// only this helper, so the calling test still runs on. The file closes when f goes out of scope,
// so its bytes are on the disk when the caller continues.
void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}


// A show folder of its own, with the console log open in the data folder.
class ExtrasArchive : public ShowFolderLog {
protected:
    // The icons folder is only named here, not made: write_file makes it on demand, and the
    // damaged archive test relies on it being absent at the start.
    void SetUp() override {
        ShowFolderLog::SetUp();
        QDir().mkpath(dir.path() + "/show");
        show = (dir.path() + "/show/Concert.shw").toStdString();
        icons = dir.path() + "/show/icons";
    }
    std::string show;
    QString icons;
};

// Icon numbers appear in the file names as hexadecimal digits, so 0x10 stands for icon2a000010 and
// not icon2a000016. The icon numbered 2 is on the disk but not in the list, so it must not become
// a member.
TEST_F(ExtrasArchive, TheIconsInUseBecomeTwoPlainMembers) {
    write_file(icons + "/icon2a000001.mc2", "one");
    write_file(icons + "/icon2a000010.mc2", QByteArray(20000, 'x'));
    write_file(icons + "/icon2a000002.mc2", "not in use");
    save_show_extras(show.c_str(), {1, 0x10});
    const std::string archive = dir.path().toStdString() + "/show/Concert.xhw";
    EXPECT_EQ(show_extras_archive_path(show.c_str()), archive);
    const std::vector<ArchiveMember> members = list_archive(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "icons/icon2a000001.mc2");
    EXPECT_EQ(members[1].name, "icons/icon2a000010.mc2");
    for (const ArchiveMember& m : members) {
        EXPECT_EQ(m.type, AE_IFREG);
        EXPECT_EQ(m.mode, "0644");
    }
    EXPECT_EQ(members[1].size, 20000);

    // The round trip: the archive replaces the previous show's icons.
    write_file(icons + "/icon2a000003.mc2", "previous show");
    // This name lacks the 2a prefix of the show's icons, so the load must leave it alone while it
    // clears the others.
    write_file(icons + "/icon00000005.mc2", "library icon");
    // Removed before the load, so that its 20000 bytes can only come back out of the archive.
    QFile::remove(icons + "/icon2a000010.mc2");
    EXPECT_TRUE(load_show_extras(show.c_str()));
    EXPECT_FALSE(QFileInfo::exists(icons + "/icon2a000003.mc2"));
    // This icon was on the disk but never archived, so the load has to remove it like the one from
    // the previous show.
    EXPECT_FALSE(QFileInfo::exists(icons + "/icon2a000002.mc2"));
    EXPECT_TRUE(QFileInfo::exists(icons + "/icon00000005.mc2"));
    EXPECT_EQ(read_bytes(icons + "/icon2a000001.mc2"), "one");
    EXPECT_EQ(read_bytes(icons + "/icon2a000010.mc2").size(), 20000);
}

// What an operator's tar tool lists: the two members, regular files of mode 0644, no folders.
TEST_F(ExtrasArchive, BsdtarListsExactlyTheTwoMembers) {
    // The shell returns a status other than 0 when bsdtar cannot be run, and the test is then
    // skipped instead of failing.
    if (std::system("bsdtar --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bsdtar is not installed";
    write_file(icons + "/icon2a000001.mc2", "one");
    write_file(icons + "/icon2a000010.mc2", "ten");
    save_show_extras(show.c_str(), {1, 0x10});
    const std::string command = "bsdtar -tvf '" + dir.path().toStdString() + "/show/Concert.xhw'";
    FILE* listing = popen(command.c_str(), "r");
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) lines.push_back(line);
    // pclose gives the exit status of bsdtar, so 0 also says that it read the archive through
    // without an error. It has to come after the loop has taken all the output.
    EXPECT_EQ(pclose(listing), 0);
    ASSERT_EQ(lines.size(), 2u);
    // fgets keeps the line end, so the expected names carry one too. Only the mode at the front
    // and the name at the back are compared, since owner and date in between differ from one
    // machine to another.
    const char* names[] = {"icons/icon2a000001.mc2\n", "icons/icon2a000010.mc2\n"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].compare(0, 10, "-rw-r--r--"), 0) << lines[i];
        EXPECT_GE(lines[i].size(), std::strlen(names[i]));
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::strlen(names[i])), names[i]);
    }
}

// An empty icon list must not overwrite an archive already there with an empty one; the old bytes
// show that the file was not touched.
TEST_F(ExtrasArchive, NoIconInUseKeepsTheOldArchive) {
    const QString archive = dir.path() + "/show/Concert.xhw";
    write_file(archive, "old archive");
    save_show_extras(show.c_str(), {});
    EXPECT_EQ(read_bytes(archive), "old archive");
    // A show without an archive leaves the icons folder as it is.
    write_file(icons + "/icon2a000003.mc2", "kept");
    EXPECT_FALSE(load_show_extras((dir.path() + "/show/Other.shw").toUtf8().constData()));
    EXPECT_TRUE(QFileInfo::exists(icons + "/icon2a000003.mc2"));
}

// The worker remembers the archive it saved or loaded, and a load of a show without one forgets it.
TEST_F(ExtrasArchive, TheWorkerKeepsTheArchiveItLastSavedOrLoaded) {
    ShowFileExtraWorker* worker = show_extras_worker();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(show_extras_worker(), worker);
    write_file(icons + "/icon2a000001.mc2", "one");
    // The two counters are compared with each other after the save and not with 2, so the check
    // holds whatever count the worker started from.
    worker->changed();
    worker->changed();
    bool called = false;
    const QString archive = dir.path() + "/show/Concert.xhw";
    // The callback must have run by the time save returns, because called is read on the next line
    // without any waiting.
    worker->save(archive, {icons + "/icon2a000001.mc2"}, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(worker->archive_path, archive);
    EXPECT_EQ(worker->saved_changes, worker->changes);
    ASSERT_EQ(list_archive(archive.toStdString()).size(), 1u);
    EXPECT_EQ(list_archive(archive.toStdString())[0].name, "icons/icon2a000001.mc2");
    called = false;
    worker->save(dir.path() + "/show/Empty.xhw", {}, [&] { called = true; });
    EXPECT_TRUE(called);   // nothing to archive: the caller still hears back
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/show/Empty.xhw"));
    // Loading sets both counters back to 0: what was just loaded counts as unchanged and saved.
    EXPECT_TRUE(load_show_extras(show.c_str()));
    EXPECT_EQ(worker->archive_path, archive);
    EXPECT_EQ(worker->changes, 0);
    EXPECT_EQ(worker->saved_changes, 0);
    EXPECT_FALSE(load_show_extras((dir.path() + "/show/Other.shw").toUtf8().constData()));
    EXPECT_TRUE(worker->archive_path.isEmpty());
}

// Icon 7 is in the list but has no file. The save goes on with icon 1, and the log names the
// missing file by its member name.
TEST_F(ExtrasArchive, AFileGoneSinceTheListIsLoggedAndLeftOut) {
    write_file(icons + "/icon2a000001.mc2", "one");
    save_show_extras(show.c_str(), {1, 7});
    const std::vector<ArchiveMember> members = list_archive(dir.path().toStdString() + "/show/Concert.xhw");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_NE(log_text().find("Check file:icons/icon2a000007.mc2"), std::string::npos);
}

// All members but the last must be refused, each for a reason found in its name or its type. The
// order matters for icons/link: if that link were made, the next member would be written through
// it into the outside folder.
TEST_F(ExtrasArchive, HostileMembersWriteNothingOutsideTheIconsFolder) {
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside);
    write_file(outside + "/secret.mc2", "secret");
    const std::string o = outside.toStdString();
    const std::string archive = dir.path().toStdString() + "/show/Concert.xhw";
    ASSERT_TRUE(write_test_archive(archive, {
        {"../outside/dotdot.mc2", AE_IFREG, "x", ""},
        {"icons/../../outside/dotdot2.mc2", AE_IFREG, "x", ""},
        {o + "/absolute.mc2", AE_IFREG, "x", ""},
        {"icons/link", AE_IFLNK, "", o},
        {"icons/link/through.mc2", AE_IFREG, "x", ""},
        {"icons/hard.mc2", AE_IFREG, "", o + "/secret.mc2"},
        {"icons/device", AE_IFCHR, "", ""},
        {"icons/status.dat", AE_IFREG, "x", ""},
        {"icons/Other.shw", AE_IFREG, "x", ""},
        {"status.dat", AE_IFREG, "x", ""},
        {"icons/sub", AE_IFDIR, "", ""},
        {"icons/icon2a000005.mc2", AE_IFREG, "good", ""},
    }));
    // The result counts the files written: 1, for icon2a000005.mc2 alone. A refused member does
    // not stop the ones after it.
    EXPECT_EQ(extract_extras_archive(archive.c_str(), (dir.path() + "/show").toUtf8().constData()), 1);
    // QDir::System makes the listing include device files and broken links, so anything of that
    // kind left behind would show up as well.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"secret.mc2"});
    EXPECT_EQ(read_bytes(outside + "/secret.mc2"), "secret");
    EXPECT_EQ(QDir(icons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"icon2a000005.mc2"});
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/show/status.dat"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/status.dat"));
    // Several members can share a reason, so each text needs to appear only once.
    const std::string log = log_text();
    for (const char* why : {"parent folder in the name", "absolute name", "symbolic link", "not a plain file name",
                            "hard link", "not a regular file", "show or status file name", "outside the icons folder"})
        EXPECT_NE(log.find(why), std::string::npos) << why;
}

// The link in the icons folder has the very name of the member. Opening it for writing would
// follow it and overwrite victim, so the unpacking has to replace the folder entry itself.
TEST_F(ExtrasArchive, APlantedSymlinkIsReplacedNotFollowed) {
    const QString outside = dir.path() + "/outside";
    write_file(outside + "/victim", "untouched");
    QDir().mkpath(icons);
    ASSERT_TRUE(QFile::link(outside + "/victim", icons + "/icon2a000005.mc2"));
    const std::string archive = dir.path().toStdString() + "/show/Concert.xhw";
    ASSERT_TRUE(write_test_archive(archive, {{"icons/icon2a000005.mc2", AE_IFREG, "good", ""}}));
    EXPECT_EQ(extract_extras_archive(archive.c_str(), (dir.path() + "/show").toUtf8().constData()), 1);
    EXPECT_EQ(read_bytes(outside + "/victim"), "untouched");
    EXPECT_FALSE(QFileInfo(icons + "/icon2a000005.mc2").isSymLink());
    EXPECT_EQ(read_bytes(icons + "/icon2a000005.mc2"), "good");
}

TEST_F(ExtrasArchive, ADamagedArchiveEndsAfterOneLoggedLine) {
    const QString archive = dir.path() + "/show/Concert.xhw";
    // The text holds a zero byte, so its length is taken from the array, less the closing zero.
    // Built from the pointer alone, the QByteArray would end at that byte.
    static const char damaged[] = "\x1f\x8b\x08\x00garbage that is no gzip stream";
    write_file(archive, QByteArray(damaged, int(sizeof damaged - 1)));
    // Zero and negative results both pass: what matters is that no file was unpacked and that the
    // icons folder was not made.
    EXPECT_LE(extract_extras_archive(archive.toUtf8().constData(), (dir.path() + "/show").toUtf8().constData()), 0);
    EXPECT_FALSE(QFileInfo::exists(icons));
}

// A few hundred bytes that inflate past the member cap, and an archive cut short after a good
// member: neither writes anything, and the previous show's icons stay.
TEST_F(ExtrasArchive, ABombOrACutArchiveLeavesTheShowIconsAsTheyWere) {
    const std::string archive = dir.path().toStdString() + "/show/Concert.xhw";
    struct Case {
        const char* what;
        std::vector<PlannedMember> members;
        bool cut;
    };
    std::string noise;
    // Each step moves on by 15 letters (7919 % 26), giving a, p, e, t and so on. The product stays
    // within 32 bits: 299999 * 7919 is 2375692081.
    for (uint32_t i = 0; i < 300000; ++i) noise += char('a' + (i * 7919u % 26));
    // The first case holds 9 << 20, or 9437184, zero bytes in one member. The second puts a good
    // member before the long one, so a load that wrote straight into the icons folder would leave
    // the good one there.
    const Case cases[] = {
        {"bomb", {{"icons/icon2a000001.mc2", AE_IFREG, std::string(9 << 20, '\0'), ""}}, false},
        {"cut", {{"icons/icon2a000001.mc2", AE_IFREG, "good", ""}, {"icons/icon2a000002.mc2", AE_IFREG, noise, ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(icons + "/icon2a000003.mc2", "previous show");
        ASSERT_TRUE(write_test_archive(archive, c.members));
        if (c.cut) {
            // Half the file is cut off, so the archive ends before its last member is complete.
            QFile f(QString::fromStdString(archive));
            ASSERT_TRUE(f.resize(f.size() / 2));
        }
        EXPECT_LT(QFileInfo(QString::fromStdString(archive)).size(), 200000);
        EXPECT_FALSE(load_show_extras(show.c_str()));
        EXPECT_EQ(QDir(icons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"icon2a000003.mc2"});
        // The name starts with a dot, so QDir::Hidden is needed to see it. No unpacking folder may
        // stay behind after a failed load.
        EXPECT_EQ(QDir(dir.path() + "/show").entryList({".icons-unpack-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{});
        EXPECT_NE(log_text().find("Show extras archive " + archive + " is damaged"), std::string::npos);
    }
}

}  // namespace

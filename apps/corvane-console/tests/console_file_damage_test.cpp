// The started console on a data folder holding one damaged file: a show cut inside its options
// record or with a bad number in its settings or options, a status file whose universe count is out of range, a show-extras archive that inflates
// past its cap, a head file cut short. Each start and SIGTERM leaves every good file as it was
// (checksums of the whole folder before and after), writes no empty file, and tells the operator.
// The head type records before Qt, whose "slots" keyword they use as a name.
#include "core/files/personality_records.h"
#include "core/input/setup_options.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"

#include <gtest/gtest.h>

#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/tests/test_archives.h"

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file of the data folder but the logs, by path relative to it, with its checksum.
std::map<QString, QByteArray> checksums(const QString& data) {
    std::map<QString, QByteArray> sums;
    QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(data).relativeFilePath(path);
        if (rel.startsWith("log/")) continue;
        sums[rel] = QCryptographicHash::hash(bytes_of(path), QCryptographicHash::Sha256).toHex();
    }
    return sums;
}

std::string describe_changes(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after,
                             const std::set<QString>& may_change) {
    std::string s;
    for (const auto& [rel, sum] : before) {
        if (may_change.count(rel)) continue;
        auto it = after.find(rel);
        if (it == after.end())
            s += "removed " + rel.toStdString() + "\n";
        else if (it->second != sum)
            s += "changed " + rel.toStdString() + "\n";
    }
    return s;
}

std::string empty_files(const QString& data) {
    std::string s;
    QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(data).relativeFilePath(path);
        // The head library's writability probe is left empty after a run that found the library expanded.
        if (name == "dummy") continue;
        if (QFileInfo(path).size() == 0) s += name.toStdString() + "\n";
    }
    return s;
}

// A show file's items: its records from the head types to the playback status, without the
// header, the console's settings and the time the playback status was written.
QByteArray show_items_of(const QByteArray& bytes) {
    const int from = bytes.indexOf("\nP,");
    const int to = bytes.indexOf("\nJ,", from);
    return from < 0 || to < 0 ? QByteArray() : bytes.mid(from, to - from);
}

class ConsoleFileDamage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = root.path() + "/home";
        spec.home = home.toStdString();
        spec.with_autosave_copy = true;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        data = QString::fromStdString(show_folder_data_path(spec.home));
        show = QString::fromStdString(show_folder_show_path(spec));
    }

    // One start until the program runs (and its log holds wait_for, when given), then SIGTERM;
    // what it logged and printed.
    std::string run_once(const char* wait_for = nullptr) {
        // A file of its own per run: a stale one would say "running" before this start did.
        const QString output = home + "/console-output-" + QString::number(++runs) + ".txt";
        pid_t console = start_console_program(spec.home, output.toStdString());
        EXPECT_GT(console, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (bytes_of(output).indexOf("corvane-console running") < 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (wait_for && bytes_of(output).indexOf(wait_for) < 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int status = stop_console_program(console);
        EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
        return console_log_text(spec.home) + bytes_of(output).toStdString();
    }

    // The files a run that loaded its show may rewrite: the run files and the show's autosave.
    std::set<QString> files_of_a_loaded_show() const;
    QString autosave() const { return QFileInfo(show).path() + "/" + QFileInfo(show).completeBaseName() + ".sbk"; }

    QTemporaryDir root;
    int runs = 0;
    QString home, data, show;
    ShowFolderSpec spec;
};

// The status files are the console's own to rewrite at every run.
const std::set<QString> run_files = {"show/status.dat", "show/laststatus.dat", "show/calibration.dat"};

std::set<QString> ConsoleFileDamage::files_of_a_loaded_show() const {
    std::set<QString> files = run_files;
    files.insert("show/" + QString::fromStdString(spec.show_name) + ".sbk");
    return files;
}

TEST_F(ConsoleFileDamage, AShowCutInsideItsOptionsRecordNeverReplacesItsAutosave) {
    // The show starts PB1 by itself: nobody is asked, the start takes the copy.
    spec.activate_playbacks = 1;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QByteArray good_autosave = bytes_of(autosave());
    QByteArray bytes = bytes_of(show);
    const int y = bytes.indexOf("\nY,");
    ASSERT_GT(y, 0);
    const int end = bytes.indexOf(';', y);
    ASSERT_GT(end, y);
    bytes.truncate(y + (end - y) / 2);
    ASSERT_TRUE(write_bytes(show, bytes));
    const auto before = checksums(data);

    const std::string text = run_once();
    const auto after = checksums(data);
    // The console plays the autosave in its place; the shut-down writes that same show back.
    EXPECT_EQ(describe_changes(before, after, files_of_a_loaded_show()), "") << text;
    EXPECT_EQ(show_items_of(bytes_of(autosave())), show_items_of(good_autosave)) << text;
    EXPECT_EQ(empty_files(data), "");
    EXPECT_NE(text.find("Show file ends inside a record"), std::string::npos) << text;
    EXPECT_NE(text.find("Show loaded with errors"), std::string::npos) << text;
    EXPECT_NE(text.find("Last show file damaged - loaded its copy"), std::string::npos) << text;
}

// One bit off in the show's settings or options record ('0' read as 'p'): the console says which
// line holds the bad number, runs the show, and never puts it over its autosave.
TEST_F(ConsoleFileDamage, ABadNumberInTheShowsSettingsOrOptionsNeverReplacesItsAutosave) {
    const QByteArray good = bytes_of(show);
    for (const char* record : {"\nT,", "\nY,"}) {
        SCOPED_TRACE(record + 1);
        QByteArray bytes = good;
        const int line = bytes.indexOf('\n', bytes.indexOf(record) + 1) + 1;
        ASSERT_GT(line, 0);
        ASSERT_EQ(bytes[line], '0');
        bytes[line] = char(bytes[line] ^ 0x40);
        ASSERT_TRUE(write_bytes(show, bytes));
        const auto before = checksums(data);

        const std::string text = run_once();
        const auto after = checksums(data);
        EXPECT_EQ(describe_changes(before, after, run_files), "") << text;
        EXPECT_NE(text.find(" : Bad number"), std::string::npos) << text;
        EXPECT_NE(text.find("Show loaded with errors"), std::string::npos) << text;
    }
}

TEST_F(ConsoleFileDamage, AStatusFileWithAnOutOfRangeUniverseCountFallsBackToTheLastGoodOne) {
    // A first run leaves laststatus.dat, the copy of a status file that loaded whole.
    run_once();
    const QString status = data + "/show/status.dat", last = data + "/show/laststatus.dat";
    const QByteArray good_last = bytes_of(last);
    ASSERT_FALSE(good_last.isEmpty());
    QByteArray damaged = bytes_of(status);
    const int line = damaged.indexOf('\n', damaged.indexOf("\nT,") + 1) + 1;
    const int count = damaged.indexOf(',', line) + 1;
    ASSERT_GT(count, line);
    damaged.replace(count, 4, "ffff");
    ASSERT_TRUE(write_bytes(status, damaged));
    const auto before = checksums(data);
    const std::set<QString> may_change = files_of_a_loaded_show();

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string text = run_once();
        // The first run keeps the last good copy; from then on status.dat is good again and
        // becomes the last good copy itself. The damaged count never gets there.
        if (run == 0) {
            EXPECT_EQ(bytes_of(last), good_last) << "the last good status was replaced";
        }
        EXPECT_NE(bytes_of(last), damaged);
        EXPECT_NE(bytes_of(last).mid(count, 4), "ffff");
        EXPECT_EQ(describe_changes(before, checksums(data), may_change), "") << text;
        EXPECT_EQ(empty_files(data), "");
        if (run == 0) {
            EXPECT_NE(text.find("has a damaged settings record"), std::string::npos) << text;
            // The fall-back is logged, as every step of the status read is, and nothing more.
            EXPECT_NE(text.find("Unable to read status file"), std::string::npos) << text;
            EXPECT_NE(text.find("Loaded status last file"), std::string::npos) << text;
            EXPECT_EQ(text.find("Status file damaged"), std::string::npos) << text;
        }
        // The show named by the good copy still loads.
        EXPECT_EQ(text.find("Could not load last show file"), std::string::npos) << text;
    }
    // The shut-down wrote the good values back.
    EXPECT_NE(bytes_of(status), damaged);
}

TEST_F(ConsoleFileDamage, AnArchiveThatInflatesPastItsCapLeavesTheShowIconsAsTheyWere) {
    const QString icons = QFileInfo(show).path() + "/icons";
    ASSERT_TRUE(QDir().mkpath(icons));
    ASSERT_TRUE(write_bytes(icons + "/icon2a000009.mc2", "previous show"));
    const std::string archive = (QFileInfo(show).path() + "/" + QFileInfo(show).completeBaseName() + ".xhw").toStdString();
    ASSERT_TRUE(write_test_archive(archive, {{"icons/icon2a000001.mc2", AE_IFREG, "small", ""},
                                             {"icons/icon2a000002.mc2", AE_IFREG, std::string(200 << 20, 'x'), ""}}));
    ASSERT_LT(QFileInfo(QString::fromStdString(archive)).size(), 1 << 20);
    const auto before = checksums(data);

    const std::string text = run_once();
    // The show itself loaded: its autosave is rewritten at the shut-down.
    EXPECT_EQ(describe_changes(before, checksums(data), files_of_a_loaded_show()), "") << text;
    EXPECT_EQ(empty_files(data), "");
    EXPECT_EQ(QDir(icons).entryList(QDir::Files | QDir::Hidden), QStringList{"icon2a000009.mc2"});
    EXPECT_EQ(QDir(QFileInfo(show).path()).entryList({".icons-unpack-*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
    EXPECT_NE(text.find("is damaged: the show icons were left as they were"), std::string::npos) << text;
}

TEST_F(ConsoleFileDamage, ACutHeadFileIsRefusedByName) {
    // A head file as the console saves it, cut a third short, in the library folder.
    const QString heads = QFileInfo(show).path() + "/heads";
    ASSERT_TRUE(QDir().mkpath(heads));
    uint16_t id = 8;
    Personality* p = nullptr;
    ASSERT_EQ(register_personality("maker_wash_std", &id, 4, true, &p), 1);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "Wash");
    const QString head = heads + "/maker_wash_std.hed";
    ASSERT_EQ(save_personality_file(head.toUtf8().constData(), p), 1);
    clear_personality_list();
    QByteArray bytes = bytes_of(head);
    bytes.truncate(bytes.size() * 2 / 3);
    ASSERT_TRUE(write_bytes(head, bytes));
    const auto before = checksums(data);

    const std::string text = run_once("in maker_wash_std.hed");
    std::set<QString> may_change = files_of_a_loaded_show();
    may_change.insert("show/heads/headindex.csv");
    EXPECT_EQ(describe_changes(before, checksums(data), may_change), "") << text;
    EXPECT_EQ(empty_files(data), "");
    EXPECT_NE(text.find("in maker_wash_std.hed"), std::string::npos) << text;
}

// A clean start and stop: nothing but the console's own run files changes, and no empty file is
// made (the shipped library files, the head expansion's probe, the emergency file).
TEST_F(ConsoleFileDamage, ACleanRunWritesNoEmptyFile) {
    const auto before = checksums(data);
    const std::string text = run_once();
    EXPECT_EQ(describe_changes(before, checksums(data), files_of_a_loaded_show()), "") << text;
    EXPECT_EQ(empty_files(data), "");
    EXPECT_FALSE(QFileInfo::exists(data + "/efh.sbk"));
}

// The show named by the status file at path (its T record's text), or "?" when there is none.
std::string status_show_name(const QString& path) {
    const QByteArray bytes = bytes_of(path);
    const int t = bytes.indexOf("\nT,");
    if (t < 0) return "?";
    const int open = bytes.indexOf('"', t);
    const int close = open < 0 ? -1 : bytes.indexOf('"', open + 1);
    return close < 0 ? "?" : bytes.mid(open + 1, close - open - 1).toStdString();
}

// A SIGKILL during a slow save leaves the save's temporary beside the show and the atomic
// writer's temporaries (a moment ago): the next start removes both, says so in the log, and
// plays the show.
TEST_F(ConsoleFileDamage, TheStartUpClearsTheTemporariesAKilledSaveLeft) {
    const QString folder = QFileInfo(show).path();
    const QStringList left = {folder + "/TueDec291503512026backup.sbk", folder + "/.corvane-Ab12Cd",
                              data + "/backuparchive/.corvane-x9Y8z7"};
    ASSERT_TRUE(QDir().mkpath(data + "/backuparchive"));
    for (const QString& path : left) ASSERT_TRUE(write_bytes(path, bytes_of(show).left(5000))) << path.toStdString();
    const std::string text = run_once();
    for (const QString& path : left) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString() << "\n" << text;
        EXPECT_NE(text.find("Removed " + path.toStdString() + " left by an unfinished write"), std::string::npos)
            << text;
    }
    EXPECT_EQ(text.find("Could not load last show file"), std::string::npos) << text;
}

// A last show damaged four ways beside its good autosave: the console plays the autosave, says
// which copy it took, leaves the damaged file as it is for the operator, and the status files
// keep naming the show's good copy, so that the next start plays it again.
TEST_F(ConsoleFileDamage, ADamagedLastShowIsReplacedByItsGoodAutosave) {
    // The show starts PB1 by itself: nobody is asked, the start takes the copy.
    spec.activate_playbacks = 1;
    {
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
    }
    const QByteArray good = bytes_of(show);
    const QString autosave = QFileInfo(show).path() + "/" + QFileInfo(show).completeBaseName() + ".sbk";
    ASSERT_TRUE(QFileInfo::exists(autosave));
    const QByteArray good_autosave = bytes_of(autosave);
    struct Damage {
        const char* kind;
        QByteArray (*make)(const QByteArray& good);
    };
    const Damage damages[] = {
        {"truncated", [](const QByteArray& g) { return g.left(g.size() / 2); }},
        {"bit-flipped", [](const QByteArray& g) {
             // The first digit of the first cue record's second line, one bit off ('0' reads 'p').
             QByteArray b = g;
             const int line = b.indexOf('\n', b.indexOf("\nS,") + 1) + 1;
             if (line > 0 && b[line] == '0') b[line] = char(b[line] ^ 0x40);
             return b;
         }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"binary", [](const QByteArray& g) {
             QByteArray b(g.size(), '\0');
             for (int i = 0; i < b.size(); ++i) b[i] = char((i * 151 + 7) & 0xff);
             return b;
         }},
    };
    const QString status = data + "/show/status.dat", last = data + "/show/laststatus.dat";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.kind);
        ASSERT_TRUE(write_bytes(show, good));
        ASSERT_TRUE(write_bytes(autosave, good_autosave));
        std::string why;
        ASSERT_TRUE(write_show_folder_status(spec, why)) << why;
        const QByteArray damaged = d.make(good);
        ASSERT_NE(damaged, good);
        ASSERT_TRUE(write_bytes(show, damaged));

        const std::string text = run_once();
        EXPECT_EQ(text.find("Could not load last show file"), std::string::npos) << text;
        EXPECT_NE(text.find("Last show file damaged - loaded its copy " + autosave.toStdString()), std::string::npos)
            << text;
        EXPECT_EQ(bytes_of(show), damaged) << "the damaged show was rewritten";
        // The status files name the show or its autosave, never nothing or a new name.
        for (const QString& file : {status, last}) {
            const std::string named = status_show_name(file);
            EXPECT_TRUE(named.find(spec.show_name + ".sbk") != std::string::npos ||
                        named.find(spec.show_name + ".shw") != std::string::npos)
                << file.toStdString() << " names '" << named << "'";
        }
        // The autosave the shut-down wrote is the show again, and the next start plays it.
        const std::string again = run_once();
        EXPECT_EQ(again.find("Could not load last show file"), std::string::npos) << again;
        EXPECT_NE(bytes_of(autosave).indexOf("\nS,"), -1);
    }
}

// A last show that reads with errors is not kept: one bit off in its options record ('0' read as
// 'p'), or bit flips through it (every 997th byte from byte 2000 XOR 0x55). The operator is asked
// about its good autosave, and the start writes nothing over either file or away from the show.
TEST_F(ConsoleFileDamage, ALastShowThatReadsWithErrorsIsNotKeptAndItsGoodCopyIsOffered) {
    const QByteArray good = bytes_of(show);
    const QString status = data + "/show/status.dat";
    const std::string named = status_show_name(status);
    ASSERT_NE(named.find(spec.show_name + ".shw"), std::string::npos) << named;
    const std::string question = "Last show file damaged - load its copy " + autosave().toStdString() + "?";
    struct Damage {
        const char* kind;
        QByteArray (*make)(const QByteArray& good);
    };
    const Damage damages[] = {
        {"bad number in the options", [](const QByteArray& g) {
             QByteArray b = g;
             const int line = b.indexOf('\n', b.indexOf("\nY,") + 1) + 1;
             if (line > 0 && b[line] == '0') b[line] = char(b[line] ^ 0x40);
             return b;
         }},
        {"bit flips", [](const QByteArray& g) {
             QByteArray b = g;
             for (int i = 2000; i < b.size(); i += 997) b[i] = char(b[i] ^ 0x55);
             return b;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.kind);
        const QByteArray damaged = d.make(good);
        ASSERT_NE(damaged, good);
        ASSERT_TRUE(write_bytes(show, damaged));
        const auto before = checksums(data);
        const std::string text = run_once(question.c_str());
        EXPECT_NE(text.find("Show loaded with errors"), std::string::npos) << text;
        EXPECT_NE(text.find(question), std::string::npos) << text;
        EXPECT_EQ(status_show_name(status), named) << text;
        EXPECT_EQ(describe_changes(before, checksums(data), run_files), "") << text;
        EXPECT_EQ(empty_files(data), "");
    }
}

// A damaged last show beside its good autosave, on the first start of a data folder: the start
// unpacks the head library and indexes its head files, which is no change of the operator's.
// The question about the copy goes unanswered; SIGTERM saves nothing in the show's place, the
// status files keep naming it, and the next start asks again.
TEST_F(ConsoleFileDamage, AnUnansweredCopyOnAFreshFolderIsAskedForAgainAtTheNextStart) {
    spec.setup_values = {{10, 1}};   // "Auto backup" On changes: the shut-down saves a changed show
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    // The folder as a first start meets it: the library's pack comes with the program.
    QDir heads(data + "/show/heads");
    for (const QString& name : heads.entryList(QDir::Files)) ASSERT_TRUE(heads.remove(name)) << name.toStdString();
    QByteArray bytes = bytes_of(show);
    bytes.truncate(bytes.size() / 2);
    ASSERT_TRUE(write_bytes(show, bytes));
    const QString status = data + "/show/status.dat";
    const std::string named = status_show_name(status);
    ASSERT_NE(named.find(spec.show_name + ".shw"), std::string::npos) << named;
    const auto before = checksums(data);
    const std::string question = "Last show file damaged - load its copy " + autosave().toStdString() + "?";

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const std::string text = run_once(start == 1 ? "Completed head index file" : question.c_str());
        if (start == 1) {
            EXPECT_TRUE(heads.exists("headindex.csv")) << text;
        }
        EXPECT_NE(text.find(question), std::string::npos) << text;
        EXPECT_EQ(status_show_name(status), named) << text;
        EXPECT_EQ(describe_changes(before, checksums(data), run_files), "") << text;
        EXPECT_EQ(QDir(data + "/show").entryList({"*.sbk"}, QDir::Files), QStringList{autosave().section('/', -1)})
            << text;
    }
}

// The data folder on a nearly full small file system of its own (a tmpfs in a mount namespace of
// this test process, which the started consoles share) before a start: the start's load keeps the
// status files naming the show whatever its writes meet, and the next start, with room again,
// plays it.
TEST_F(ConsoleFileDamage, AStartOnANearlyFullDiskKeepsTheStatusFilesOnTheLastGoodShow) {
    if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(mount("corvane-test", data.toUtf8().constData(), "tmpfs", 0, "size=6m"), 0) << std::strerror(errno);
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString status = data + "/show/status.dat", last = data + "/show/laststatus.dat";
    const QString filler = data + "/filler.bin";

    run_once();
    const std::string named = status_show_name(status);
    ASSERT_NE(named, "?");
    ASSERT_NE(named, "");

    // All but 15,000 bytes of the file system go to a file of the test's.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(data.toUtf8().constData(), &fs), 0);
    const qint64 free_bytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    ASSERT_GT(free_bytes, 15000);
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        qint64 left = free_bytes - 15000;
        while (left > 0) {
            const qint64 n = f.write(block.constData(), std::min<qint64>(left, block.size()));
            if (n <= 0) break;
            left -= n;
        }
    }
    const std::string text = run_once("Initialisation complete");
    EXPECT_EQ(status_show_name(status), named) << text;
    EXPECT_EQ(status_show_name(last), named) << text;

    ASSERT_TRUE(QFile::remove(filler));
    const std::string again = run_once();
    EXPECT_EQ(again.find("Could not load last show file"), std::string::npos) << again;
    EXPECT_NE(again.find("Status show file " + named), std::string::npos) << again;
    EXPECT_EQ(status_show_name(status), named) << again;
}

// The data folder on a small file system of its own (a tmpfs in a mount namespace of this test
// process, which the started consoles share), filled while the console runs so that its
// shut-down save meets a full disk. The status files keep naming the good show, the exit code
// says the save failed, the output says the show could not be written, and the next start plays
// the show.
TEST_F(ConsoleFileDamage, AFullDiskAtShutDownKeepsTheStatusFilesOnTheLastGoodShow) {
    if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(mount("corvane-test", data.toUtf8().constData(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString status = data + "/show/status.dat", last = data + "/show/laststatus.dat";
    const QString filler = data + "/filler.bin";

    // A clean run first: the status files as a run leaves them, naming the show.
    run_once();
    const std::string named = status_show_name(status);
    ASSERT_NE(named, "?");
    ASSERT_NE(named, "");
    const QByteArray good_show = bytes_of(show);

    const QString output = home + "/console-output-full.txt";
    pid_t console = start_console_program(spec.home, output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes_of(output).indexOf("corvane-console running") < 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // All but 15,000 bytes of the file system go to a file of the test's.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(data.toUtf8().constData(), &fs), 0);
    const qint64 free_bytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    ASSERT_GT(free_bytes, 15000);
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        qint64 left = free_bytes - 15000;
        while (left > 0) {
            const qint64 n = f.write(block.constData(), std::min<qint64>(left, block.size()));
            if (n <= 0) break;
            left -= n;
        }
    }
    const int exit_status = stop_console_program(console);
    const std::string text = console_log_text(spec.home) + bytes_of(output).toStdString();
    ASSERT_TRUE(WIFEXITED(exit_status)) << "wait status " << exit_status << text;
    EXPECT_NE(WEXITSTATUS(exit_status), 0) << text;
    EXPECT_NE(text.find("Error: Can't write show file\n"), std::string::npos) << text;
    EXPECT_EQ(status_show_name(status), named) << text;
    EXPECT_EQ(status_show_name(last), named) << text;
    EXPECT_EQ(bytes_of(show), good_show);

    // Room again: the next start plays the show the status file names.
    ASSERT_TRUE(QFile::remove(filler));
    const std::string again = run_once();
    EXPECT_EQ(again.find("Could not load last show file"), std::string::npos) << again;
    EXPECT_NE(again.find("Status show file " + named), std::string::npos) << again;
    EXPECT_EQ(status_show_name(status), named) << again;
}

}  // namespace

// A wireless key an older console left in status.dat is gone from both status files once the
// first start is through: the last good copy is not a byte copy that keeps it for another run.
TEST_F(ConsoleFileDamage, AnOldWirelessKeyLeavesBothStatusFilesAtTheFirstStart) {
    spec.setup_texts.push_back({opt_wireless_ssid, "corvane-ssid"});
    std::string why;
    ASSERT_TRUE(write_show_folder_status(spec, why)) << why;
    const QString status = data + "/show/status.dat", last = data + "/show/laststatus.dat";
    QByteArray old = bytes_of(status);
    const QByteArray empty_key = "\"corvane-ssid\",\"\"";
    ASSERT_TRUE(old.contains(empty_key)) << old.toStdString();
    old.replace(empty_key, "\"corvane-ssid\",\"k3y-of-old\"");
    ASSERT_TRUE(write_bytes(status, old));
    ASSERT_TRUE(QFile::remove(last) || !QFileInfo::exists(last));

    const std::string text = run_once();
    EXPECT_EQ(text.find("Status file damaged"), std::string::npos) << text;
    for (const QString& file : {status, last}) {
        const QByteArray bytes = bytes_of(file);
        EXPECT_TRUE(bytes.contains("\"corvane-ssid\"")) << file.toStdString() << " lost its settings";
        EXPECT_FALSE(bytes.contains("k3y-of-old")) << file.toStdString() << " still holds the key";
    }
}

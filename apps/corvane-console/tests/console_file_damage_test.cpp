// The started console on a data folder holding one damaged file: a show cut inside its options
// record or with a bad number in its settings or options, a status file whose universe count is out of range, a show-extras archive that inflates
// past its cap, a head file cut short. Each start and SIGTERM leaves every good file as it was
// (checksums of the whole folder before and after), writes no empty file, and tells the operator.
// The head type records before Qt, whose "slots" keyword they use as a name.
#include "core/files/personality_records.h"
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
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>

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
        if (QFileInfo(path).size() == 0) s += QDir(data).relativeFilePath(path).toStdString() + "\n";
    }
    return s;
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
    EXPECT_EQ(describe_changes(before, after, run_files), "") << text;
    EXPECT_EQ(empty_files(data), "");
    EXPECT_NE(text.find("Show file ends inside a record"), std::string::npos) << text;
    EXPECT_NE(text.find("Show loaded with errors"), std::string::npos) << text;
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
            EXPECT_NE(text.find("Status file damaged - last good status loaded"), std::string::npos) << text;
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

}  // namespace

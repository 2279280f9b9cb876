// The power action after the server's run: nothing reaches the machine without the one injected
// runner, and the runner gets the command as program and arguments.
#include "apps/stelmar-server/server_startup.h"

#include "core/services/data_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Each folder the installation needs, taken away in turn, fails the check: the firmware folder
// in the working folder, the others in the data folder.
TEST(Installation, NeedsTheFirmwareTheShowFolderItsHeadsAndTheLogFolder) {
    const QString before = QDir::currentPath();
    for (const char* missing : {"", "user/firmware", "show", "show/heads", "log"}) {
        QTemporaryDir work, data;
        ASSERT_TRUE(QDir(work.path()).mkpath("user/firmware"));
        ASSERT_TRUE(QDir(data.path()).mkpath("show/heads") && QDir(data.path()).mkpath("log"));
        // A firmware folder in the data folder is not the installation's.
        ASSERT_TRUE(QDir(data.path()).mkpath("user/firmware"));
        if (*missing) {
            ASSERT_TRUE(QDir(QString(missing) == "user/firmware" ? work.filePath(missing) : data.filePath(missing)).removeRecursively());
        }
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        set_data_folder(data.path());
        EXPECT_EQ(check_installation(), *missing == 0) << missing;
        QDir::setCurrent(before);
    }
    set_data_folder(QString());
}

TEST(PowerAction, RunsOnlyThroughTheInstalledRunner) {
    std::vector<QStringList> ran;
    request_power_action(PowerAction::shutdown);
    set_power_runner(nullptr);
    EXPECT_EQ(run_power_action(), -1);   // off by default

    set_power_runner([&ran](const QStringList& command) {
        ran.push_back(command);
        return 0;
    });
    request_power_action(PowerAction::none);
    EXPECT_EQ(run_power_action(), -1);
    EXPECT_TRUE(ran.empty());
    request_power_action(PowerAction::shutdown);
    EXPECT_EQ(run_power_action(), 0);
    request_power_action(PowerAction::restart);
    EXPECT_EQ(run_power_action(), 0);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], (QStringList{"init", "0"}));
    EXPECT_EQ(ran[1], (QStringList{"init", "6"}));
    set_power_runner(nullptr);
    request_power_action(PowerAction::none);
}

// The runner's words reach the program as they are: a shell would have split "a;b" into two commands.
TEST(PowerAction, TheProgramsRunnerStartsTheCommandWithoutAShell) {
    EXPECT_EQ(run_fixed_command({"test", "a;b", "=", "a;b"}), 0);
    EXPECT_EQ(run_fixed_command({"test", "a", "=", "b"}), 1);
    EXPECT_LT(run_fixed_command({"no-such-program-here"}), 0);
    EXPECT_EQ(run_fixed_command({}), -1);
}

}  // namespace

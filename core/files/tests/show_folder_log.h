#pragma once
// Test scaffolding of the file tests: a data folder and show folder of their own with the console
// log open in them, the bytes of a file, and whether a command-line message was posted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ctime>
#include <string>

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

inline QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool message_was_posted(const std::string& text) {
    for (const auto& m : recent_command_line_messages())
        if (m.text == text) return true;
    return false;
}

class ShowFolderLog : public ::testing::Test {
protected:
    void SetUp() override {
        set_data_folder(dir.path());
        set_show_folder_setting(dir.path() + "/show");
        set_log_options(true, true);
        ASSERT_TRUE(open_console_log(std::time_t(1797500000), nullptr));
    }
    void TearDown() override {
        close_console_log();
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    std::string log_text() {
        flush_console_log();
        return read_bytes(QString::fromUtf8(data_path_utf8(log_file_name()))).toStdString();
    }
    QTemporaryDir dir;
};

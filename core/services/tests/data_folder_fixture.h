/*
 * SetUp builds the folders, points the environment at them, enters the working folder and clears
 * the data folder setting; TearDown leaves again and clears the setting once more. Working folder
 * and data folder belong to the whole process, so a derived fixture that overrides either method
 * must call the base one too.
 */
#pragma once
// A home folder and a working folder of their own under a temporary folder, so the pointer file,
// the documents folder and the working folder are the test's.
#include "core/services/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

class DataFolderFixture : public ::testing::Test {
protected:
    // Deletes the whole tree when the fixture is destroyed, which is after TearDown has left it.
    QTemporaryDir root;
    QString home, work, documents;
    QString previous_working;

    void SetUp() override {
        QCoreApplication::setApplicationName("Corvane");
        home = root.path() + "/home";
        work = root.path() + "/work";
        documents = home + "/Documents";
        QDir().mkpath(documents);
        QDir().mkpath(work);
        setenv("HOME", home.toUtf8().constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
        // Saved before the change below, because TearDown goes back to it.
        previous_working = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work));
        set_data_folder(QString());
    }
    void TearDown() override {
        QDir::setCurrent(previous_working);
        set_data_folder(QString());
    }
    static void write_file(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read_file(const QString& path) {
        QFile f(path);
        // The marker sets a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

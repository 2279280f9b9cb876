#pragma once
// A data folder of the test's own with show/media and thumbs/local, and small file makers.
#include "core/services/data_paths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

class LibraryFixture : public ::testing::Test {
protected:
    QTemporaryDir data;
    QString media, thumbs;

    void SetUp() override;
    void TearDown() override { set_data_folder(QString()); }
    // Writes a file (folders made as needed); the path is under the data folder.
    QString put(const QString& rel, const QByteArray& content = "x") const;
    // A small JPEG of the given size.
    QString putThumb(const QString& name, int width = 50, int height = 40) const;
    QByteArray read(const QString& rel) const;
};

// An index as the library's writer puts it: the lines of each library given, then an empty line,
// and "N,0,none,none" for every other library number from 0 to 255.
QByteArray written_index(const std::map<unsigned, QByteArray>& entries);

/*
 * Gives each test a temporary data folder and fills it with files, thumbnails and index text.
 * SetUp must run before the helpers, since it sets the thumbnail path and makes the folders.
 */
#include "media/library/tests/library_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

void LibraryFixture::SetUp() {
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    media = data.path() + "/show/media";
    thumbs = data.path() + "/thumbs/local";
    QDir().mkpath(media);
    QDir().mkpath(thumbs);
}

QString LibraryFixture::put(const QString& rel, const QByteArray& content) const {
    const QString path = data.path() + "/" + rel;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

QString LibraryFixture::putThumb(const QString& name, int width, int height) const {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = thumbs + "/" + name;
    // The format is named outright, so the file's extension does not choose it.
    EXPECT_TRUE(picture.save(path, "JPG"));
    return path;
}

QByteArray LibraryFixture::read(const QString& rel) const {
    QFile file(data.path() + "/" + rel);
    // A file that cannot be opened reads as empty, just like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray written_index(const std::map<unsigned, QByteArray>& entries) {
    QByteArray out;
    for (unsigned n = 0; n <= 255; ++n) {
        const auto it = entries.find(n);
        // Library 0 gets its placeholder even when entries holds it, and numbers above 255 are
        // dropped.
        out += it != entries.end() && n != 0 ? it->second + "\n" : QByteArray::number(n) + ",0,none,none\n";
    }
    return out;
}

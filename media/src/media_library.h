#pragma once
// The player's media files by folder and file number: numbered bank folders ("001_Intro") holding
// numbered files ("002_Sunrise.mov") under one media folder.
#include <QHash>
#include <QString>

class MediaLibrary {
public:
    explicit MediaLibrary(const QString& root);
    // Reads the folder again.
    void rescan();
    // The path of item (folder, file); empty when there is none.
    QString filePath(int folder, int file) const;
    // The number of files of one folder, 0 when it has none.
    int elementCount(int folder) const;
    const QString& root() const { return root_; }

private:
    QString root_;
    QHash<int, QString> paths_;   // folder x 65536 + file
};

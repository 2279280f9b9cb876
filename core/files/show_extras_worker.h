#pragma once
// The show-extras worker, apart from the archive's free functions: Qt's keyword macros that come
// with QObject would reach every file that includes those.
#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

// The one keeper of the show-extras archive: what was last loaded or saved, and how many changes
// the show's extras have seen since. It runs on the thread that calls it (the GUI thread); save
// and load return when the archive is written or unpacked.
class ShowFileExtraWorker : public QObject {
    Q_OBJECT
public:
    QString archive_path;   // the archive last loaded or saved; empty after a clean or a load that found none
    int saved_changes = 0;  // changes when the archive was last saved
    int changes = 0;

Q_SIGNALS:
    void loaded();
    void saved();
    void directoriesCleaned();

public Q_SLOTS:
    // Deletes the show icons' data files (icon2a*.mc2) of the show folder's icons folder.
    void cleanDirectories();
    // Unpacks the archive into the show folder; true when the icon list needs a rescan. Without an
    // archive, or with a damaged one, the icons folder stays as it is.
    bool load(const QString& filename);
    // Archives the files (absolute paths inside the show folder) under their paths relative to it;
    // an empty list writes nothing and keeps an existing archive. callBack runs afterwards.
    void save(const QString& filename, const QStringList& filesToArchive, const std::function<void()>& callBack);
    void changed();
};

// The worker, made on first use; a deleted one is made again.
ShowFileExtraWorker* show_extras_worker();


#pragma once
// The media server's keeper of its library: it holds the library read from index.csv, reloads it
// when the index on disk changes, and records new media from a console's record commands: a
// snapshot of the output or a line of text, held in the data folder until it is assigned to a
// library and element number.
#include "media/library/media_index.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QFileSystemWatcher>
#include <functional>
#include <memory>

class MediaManager {
public:
    // The composed output picture and the output window's size; a null picture when there is none.
    struct Output {
        std::function<QImage()> picture;
        std::function<QSize()> window_size;
        // Saves the output's next frame and its thumbnail under these names in the data folder.
        std::function<void(const QString& output, const QString& thumbnail)> save_snapshot;
    };
    explicit MediaManager(Output output = {});

    medialib::MediaLibrary& library() { return *library_; }
    const medialib::MediaLibrary& library() const { return *library_; }
    // Reloads the library when index.csv has changed on disk since it was read: true when it did.
    bool refresh();
    // Writes the index through a temporary and installs its copy beside the thumbnails.
    bool writeMediaLibrary();
    // From now on a change of index.csv on disk (a conversion's merge, an index rebuild, another
    // program) re-reads the library; the manager's own writes do not. Needs the Qt event loop of
    // the calling thread.
    void watchIndexFile();

    // Has the output's next frame saved to "output.png" and its thumbnail to "thumb.tmp.jpg" in
    // the data folder, and arms the snapshot.
    void takeSnapshot();
    // Writes the text to "new_text.txt" in the data folder and arms it; a failed write leaves the
    // previous state armed.
    void saveNewText(const char* text);
    // Moves what is armed into the library as element (library, element) and writes the index.
    void assignRecorded(unsigned library, unsigned element);

    // What the next assignment takes: a snapshot, a text, or nothing.
    enum class RecordState { snapshot = 0, text = 1, none = 2 };
    RecordState recordState() const { return recordState_; }

private:
    bool assignSnapshot(unsigned library, unsigned element);
    bool assignText(unsigned library, unsigned element);
    void noteIndexFile();
    void watchedFileChange(const QString& path);
    QString libraryFolder(unsigned library) const;

    Output output_;
    std::unique_ptr<medialib::MediaLibrary> library_;
    QDateTime index_time_;
    qint64 index_size_ = -1;
    RecordState recordState_ = RecordState::none;
    std::unique_ptr<QFileSystemWatcher> index_watcher_;
};

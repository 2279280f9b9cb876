#pragma once
// The media table by library and element number (1 to 255 each), loaded from show/media/index.csv,
// checked against the disk and written back whole. The player's layers look their files up in it.
#include "media/library/index_line.h"

#include <QDir>
#include <QIODevice>
#include <QMetaType>
#include <QReadWriteLock>
#include <QString>
#include <QList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace medialib {

// Held by every writer of index.csv for its whole read, change and write, so two writers (the
// player assigning a recorded element, a conversion merging its results, a rebuild installing its
// index) never lose each other's lines.
std::recursive_mutex& media_index_file_lock();

// Writes index lines in the layout of the index file: libraries 0 to 255 in order, each one's
// lines (as given, line feeds included) closed by an empty line, or "N,0,none,none" for a library
// without lines (library 0 always). False when the device would not take them.
bool write_index_layout(QIODevice& device, const std::map<uint32_t, QString>& linesByLibrary);

class MediaLibrary {
public:
    struct Index {
        uint32_t library = 0;
        uint32_t element = 0;
        bool operator==(const Index& o) const { return library == o.library && element == o.element; }
    };

    struct Entry {
        uint32_t library = 0;
        uint32_t element = 0;
        QString thumbnailPath;
        int thumbnailWidth = 0;
        int thumbnailHeight = 0;
        QString name;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t length = 0;
        float frameRate = 0;
        QString mediaPath;

        bool isValid(bool log) const;
        QString csvLine() const;
        Index index() const { return {library, element}; }
    };

    MediaLibrary(const QString& indexPath, int verbose);

    bool reload();
    bool isValid() const;
    // A line of the file named an entry that was refused. An index without entries (an empty
    // library's) is not valid, yet has none.
    bool hasRejectedLines() const;
    // Writes the table to a temporary beside path and renames it over path, so a reader or a
    // crash never meets a half-written index. False when it cannot be written.
    bool write(const QString& path) const;
    bool add(uint32_t library, uint32_t element, const QString& thumbFile, const QString& name, uint32_t width,
             uint32_t height, uint32_t length, uint32_t frameRate, const QString& mediaFile);
    void merge(const MediaLibrary& other);

    Entry entry(uint32_t library, uint32_t element) const;
    Entry entry(const Index& index) const { return entry(index.library, index.element); }
    QString mediaFilePath(uint32_t library, uint32_t element) const;
    QString thumbnailPath(uint32_t library, uint32_t element) const;
    QList<Index> indexes() const;
    unsigned entryCount(uint32_t library) const;
    QString folderName(uint32_t library) const;
    QString folderPath(uint32_t library) const;
    unsigned userLibraryCount() const;
    static bool isValidIndex(uint32_t library, uint32_t element);

    const QString& indexPath() const { return indexPath_; }
    const QString& rootPath() const { return rootPath_; }

private:
    struct Slot {
        uint8_t entryCount = 0;
        QString folderName;
    };
    struct State {
        std::map<uint32_t, std::shared_ptr<const Entry>> entries;
        std::array<Slot, 256> libraries;
        bool valid = true;
        bool rejected = false;
    };
    enum class Duplicates { reject, replace };

    void load(State& state) const;
    void scanFolders(State& state) const;
    std::shared_ptr<Entry> makeEntry(const State& state, const IndexLine& line) const;
    bool addEntry(State& state, std::shared_ptr<const Entry> entry, Duplicates duplicates) const;
    static uint32_t key(uint32_t library, uint32_t element) { return library * 65536u + (element % 65536u); }

    QString indexPath_;
    QString rootPath_;
    int verbose_ = 0;
    QDir rootDir_;
    mutable QReadWriteLock lock_;   // the engine looks paths up from its decoding thread
    State state_;
};

}  // namespace medialib

Q_DECLARE_METATYPE(medialib::MediaLibrary::Entry)

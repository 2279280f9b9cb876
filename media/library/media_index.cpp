/*
 * Turns the index text into a table of shared, read-only entries keyed by library and element,
 * answers lookups from it and writes it back as text. Loading maps library numbers to folders
 * first, then each parsed line becomes an entry with full paths that must pass the disk checks
 * before it goes in. add() and merge() end in the same step, but replace an existing entry where
 * loading refuses a duplicate. The helpers that take a State do not lock: their caller either owns
 * that State or holds the write lock. The mutex for the index file is separate, and callers must
 * take it themselves around reload() and write().
 */
#include "media/library/media_index.h"

#include "media/library/media_naming.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace medialib {

namespace {

// The category is tested before the arguments are evaluated, so a muted message costs no string
// conversion. The do/while makes it one statement, which the unbraced ifs below need.
#define LIBRARY_LOG(category, ...) \
    do { \
        if (media_log_enabled(LogCategory::category)) media_log(LogCategory::category, __VA_ARGS__); \
    } while (0)

const MediaLibrary::Entry& default_entry() {
    static const MediaLibrary::Entry entry;
    return entry;
}

// A missing thumbnail is logged but accepted, so the media stays usable without it. One that
// exists must carry the entry's own numbers or be a placeholder.
bool check_thumbnail(const MediaLibrary::Entry& e, bool log) {
    const QFileInfo thumb(e.thumbnailPath);
    if (!thumb.exists()) {
        if (log) LIBRARY_LOG(W, "%u/%u thumb file missing '%s'", e.library, e.element, qPrintable(thumb.absoluteFilePath()));
        return true;
    }
    // The greedy start makes the last fitting pair of numbers count: "a_001_002_003.jpg" yields
    // 002 and 003, which fits library 2, element 3.
    static const QRegularExpression numbered(QStringLiteral("^\\w+_(\\d\\d\\d)_(\\d\\d\\d).+"));
    const QRegularExpressionMatch m = numbered.match(thumb.fileName());
    if (m.hasMatch()) {
        if (m.captured(1).toUInt() == e.library && m.captured(2).toUInt() == e.element) return true;
        if (log)
            LIBRARY_LOG(W, "Number(s) in thumb filename don't match index: '%s_%s' should be '%s_%s' in %s",
                        qPrintable(m.captured(1)), qPrintable(m.captured(2)), qPrintable(number3(e.library)),
                        qPrintable(number3(e.element)), qPrintable(e.mediaPath));
        return false;
    }
    if (is_placeholder_thumb(e.thumbnailPath)) return true;
    if (log) LIBRARY_LOG(W, "Thumb filename doesn't include library/element numbers: '%s'", qPrintable(e.thumbnailPath));
    return false;
}

bool check_media_file(const MediaLibrary::Entry& e, bool log) {
    const QFileInfo media(e.mediaPath);
    if (!media.exists() || !media.isFile()) {
        if (log) LIBRARY_LOG(W, "%u/%u media file missing '%s'", e.library, e.element, qPrintable(media.absoluteFilePath()));
        return false;
    }
    // Only the element number is in the file name, as the folder stands for the library:
    // "017_clip.mp4" fits element 17 of whichever library holds it.
    static const QRegularExpression numbered(QStringLiteral("^(\\d\\d\\d)_.+"));
    const QRegularExpressionMatch m = numbered.match(media.fileName());
    if (!m.hasMatch()) {
        if (log) LIBRARY_LOG(W, "Filename doesn't start with media number: '%s'", qPrintable(e.mediaPath));
        return false;
    }
    if (m.captured(1).toUInt() != e.element) {
        if (log)
            LIBRARY_LOG(W, "Number in filename doesn't match index: '%s' should be '%s' in %s", qPrintable(m.captured(1)),
                        qPrintable(number3(e.element)), qPrintable(e.mediaPath));
        return false;
    }
    return true;
}

}  // namespace

// The checks do not stop at the first failure, so one logged pass lists several faults of an
// entry. A frame rate of 0 passes.
bool MediaLibrary::Entry::isValid(bool log) const {
    bool ok = true;
    if (!isValidIndex(library, element)) {
        if (log) LIBRARY_LOG(W, "Invalid index %u/%u", library, element);
        ok = false;
    }
    // The call stands left of the && so that it runs, and logs, even after an earlier failure.
    ok = check_thumbnail(*this, log) && ok;
    if (name.isEmpty()) {
        if (log) LIBRARY_LOG(W, "%u/%u name field empty '%s'", library, element, qPrintable(name));
        ok = false;
    }
    if (width == 0 || height == 0) {
        if (log) LIBRARY_LOG(W, "%u/%u invalid size %d x %d", library, element, int(width), int(height));
        ok = false;
    }
    if (length == 0) {
        if (log) LIBRARY_LOG(W, "%u/%u invalid length %d", library, element, int(length));
        ok = false;
    }
    if (frameRate > 100.0f) {
        if (log) LIBRARY_LOG(W, "%u/%u invalid frame rate %f", library, element, double(frameRate));
        ok = false;
    }
    // Here the order is the other way round: the media file is looked at only when all else is in
    // order.
    return ok && check_media_file(*this, log);
}

// Folders are dropped from both paths, and makeEntry() puts them back on loading. The frame rate
// loses its fraction, so 29.97 is written as 29, and a negative one becomes 0.
QString MediaLibrary::Entry::csvLine() const {
    IndexLine line;
    line.library = library;
    line.element = element;
    line.thumbnailFile = QFileInfo(thumbnailPath).fileName();
    line.name = name;
    line.width = width;
    line.height = height;
    line.length = length;
    line.frameRate = frameRate > 0 ? uint32_t(frameRate) : 0;
    line.mediaFile = QFileInfo(mediaPath).fileName();
    return format_index_line(line);
}

// Recursive because a writer may hold it across a call that takes it again, as
// MediaManager::assignRecorded() does with writeMediaLibrary(); a plain mutex would deadlock
// there.
std::recursive_mutex& media_index_file_lock() {
    static std::recursive_mutex lock;
    return lock;
}

MediaLibrary::MediaLibrary(const QString& indexPath, int verbose)
    : indexPath_(QFileInfo(indexPath).absoluteFilePath()),
      rootPath_(QFileInfo(indexPath).absolutePath()),
      verbose_(verbose),
      rootDir_(QFileInfo(indexPath).absolutePath()) {
    load(state_);
}

// The file and folders are read into a fresh State without the lock, so lookups go on against the
// old table until the swap. A failed read is swapped in too, leaving the table empty.
bool MediaLibrary::reload() {
    State fresh;
    load(fresh);
    QWriteLocker locked(&lock_);
    state_ = std::move(fresh);
    return state_.valid;
}

bool MediaLibrary::isValid() const {
    QReadLocker locked(&lock_);
    return state_.valid;
}

bool MediaLibrary::hasRejectedLines() const {
    QReadLocker locked(&lock_);
    return state_.rejected;
}

void MediaLibrary::load(State& state) const {
    if (verbose_ == 1) LIBRARY_LOG(I, "Reading media library from '%s'", qPrintable(indexPath_));
    QFile file(indexPath_);
    if (!file.exists()) {
        LIBRARY_LOG(E, "Missing media index file '%s'", qPrintable(indexPath_));
        state.valid = false;
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LIBRARY_LOG(E, "Couldn't open media index file '%s'", qPrintable(indexPath_));
        state.valid = false;
        return;
    }
    // This must come before the lines are read: makeEntry() takes the media path from the folder
    // names, and without one would look for the file directly in the root.
    scanFolders(state);
    QTextStream in(&file);
    bool any = false;
    QString text;
    while (in.readLineInto(&text)) {
        IndexLine line;
        const IndexLineKind kind = parse_index_line(text, &line);
        if (kind == IndexLineKind::skipped) continue;
        // A refused line makes the whole index invalid, but reading goes on, so the good lines
        // after it still reach the table.
        if (kind == IndexLineKind::badFileName) {
            LIBRARY_LOG(W, "Rejected media index line with a bad file name: '%s'", qPrintable(text.left(200)));
            state.valid = false;
            state.rejected = true;
            continue;
        }
        if (addEntry(state, makeEntry(state, line), Duplicates::reject)) {
            any = true;
        } else {
            state.valid = false;
            state.rejected = true;
        }
    }
    if (state.valid && !any) {
        if (verbose_ == 1) LIBRARY_LOG(E, "No media in index file '%s'", qPrintable(indexPath_));
        state.valid = false;
    } else if (!state.valid && verbose_ == 1) {
        LIBRARY_LOG(E, "Invalid media in %s", qPrintable(indexPath_));
    }
}

// Adds to what the State already knows and never clears a name, so a deleted folder is forgotten
// only by reload(). If two folders carry the same number, the one listed later wins.
void MediaLibrary::scanFolders(State& state) const {
    for (const QFileInfo& folder : library_folders(rootDir_)) {
        const unsigned n = dir_number(QDir(folder.absoluteFilePath()));
        if (n == 0 || n > 255) continue;
        const QString name = folder.fileName();
        Slot& slot = state.libraries[n];
        if (name == slot.folderName) continue;
        if (name.contains(QLatin1Char(' '))) {
            if (verbose_ == 1) LIBRARY_LOG(E, "Media library names must not contain spaces: '%s'", qPrintable(name));
            continue;
        }
        slot.folderName = name;
    }
}

// Nothing is validated here; addEntry() does that afterwards. The library number may therefore
// still be out of range, hence the test before it indexes the 256 slots.
std::shared_ptr<MediaLibrary::Entry> MediaLibrary::makeEntry(const State& state, const IndexLine& line) const {
    auto e = std::make_shared<Entry>();
    e->library = line.library;
    e->element = line.element;
    e->thumbnailPath = path_join(thumbs_folder_path(), line.thumbnailFile);
    const QString folder = line.library <= 255 ? state.libraries[line.library].folderName : QString();
    e->mediaPath = QFileInfo(folder.isEmpty() ? path_join(rootPath_, line.mediaFile)
                                              : path_join3(rootPath_, folder, line.mediaFile))
                       .absoluteFilePath();
    // Asks for the image's size without decoding the picture; a missing or unreadable thumbnail
    // gives an invalid size, stored as 0 x 0.
    const QSize size = QImageReader(e->thumbnailPath).size();
    e->thumbnailWidth = size.isValid() ? size.width() : 0;
    e->thumbnailHeight = size.isValid() ? size.height() : 0;
    e->name = line.name;
    e->width = line.width;
    e->height = line.height;
    // A length of 0 in the index is raised to 1, as isValid() would otherwise refuse the entry.
    e->length = line.length == 0 ? 1 : line.length;
    e->frameRate = float(line.frameRate);
    return e;
}

bool MediaLibrary::addEntry(State& state, std::shared_ptr<const Entry> e, Duplicates duplicates) const {
    // Comes first because it also proves the library number to be 1 to 255, which the slot
    // accesses below rely on.
    if (!e->isValid(verbose_ == 1)) return false;
    // For 2/17 the key is 2 * 65536 + 17 = 131089, so the map runs by library and then by element,
    // and the written index comes out in that order.
    const uint32_t k = key(e->library, e->element);
    const bool exists = state.entries.count(k) != 0;
    if (exists) {
        LIBRARY_LOG(W, "%s media index %u/%u", duplicates == Duplicates::reject ? "Duplicate" : "Overwriting", e->library,
                    e->element);
        if (duplicates == Duplicates::reject) return false;
    }
    // Looks again for a folder made since the last scan. The entry's media path is already fixed
    // by now, which is why add() scans before it makes the entry.
    if (state.libraries[e->library].folderName.isEmpty()) scanFolders(state);
    if (state.libraries[e->library].folderName.isEmpty()) {
        LIBRARY_LOG(E, "Couldn't find folder for library %d. Can't add file %d", int(e->library), int(e->element));
        return false;
    }
    state.entries[k] = std::move(e);
    // The pointer was moved away, so the library is read back from the map. Replacing an entry
    // must not count twice; at most 255 elements per library keep the 8-bit count from wrapping.
    if (!exists) ++state.libraries[state.entries[k]->library].entryCount;
    return true;
}

// Changes the table in memory only; the caller has to write() it. The media file must already be
// in place, or the entry is refused.
bool MediaLibrary::add(uint32_t library, uint32_t element, const QString& thumbFile, const QString& name, uint32_t width,
                       uint32_t height, uint32_t length, uint32_t frameRate, const QString& mediaFile) {
    // The two file names come from callers that may have taken them from outside: only plain
    // names reach the table, and the name loses what would split its index line.
    if (!is_index_file_name(thumbFile) || !is_index_file_name(mediaFile)) {
        LIBRARY_LOG(W, "%u/%u refused: not a plain file name", library, element);
        return false;
    }
    IndexLine line{library, element, thumbFile, index_safe_name(name), width, height, length, frameRate, mediaFile};
    // Held from the folder scan to the insertion, since the path is built from the slot that the
    // scan may just have filled.
    QWriteLocker locked(&lock_);
    // A folder made since the index was read (a first recording into a library) is found before
    // the entry's file path is taken from it.
    if (library <= 255 && state_.libraries[library].folderName.isEmpty()) scanFolders(state_);
    return addEntry(state_, makeEntry(state_, line), Duplicates::replace);
}

// The other library's lock is released before this one's is taken, so two libraries merging into
// each other cannot deadlock. Entries are checked against the disk again, and those that fail are
// dropped without a report to the caller.
void MediaLibrary::merge(const MediaLibrary& other) {
    if (&other == this) return;
    QList<std::shared_ptr<const Entry>> copies;
    {
        QReadLocker locked(&other.lock_);
        for (const auto& item : other.state_.entries) copies.append(std::make_shared<Entry>(*item.second));
    }
    QWriteLocker locked(&lock_);
    for (auto& e : copies) {
        LIBRARY_LOG(D, "MediaLibrary::merge() <- %u/%u", e->library, e->element);
        addEntry(state_, e, Duplicates::replace);
    }
}

bool write_index_layout(QIODevice& device, const std::map<uint32_t, QString>& linesByLibrary) {
    QTextStream out(&device);
    for (uint32_t library = 0; library <= 255; ++library) {
        const auto lines = linesByLibrary.find(library);
        // Lines handed in for library 0 are ignored. The others already end in a line feed, so the
        // one added here makes the closing empty line.
        if (library == 0 || lines == linesByLibrary.end() || lines->second.isEmpty())
            out << library << ",0,none,none\n";
        else
            out << lines->second << "\n";
    }
    // The stream buffers its output, so a device error may show in the status only after this
    // flush.
    out.flush();
    return out.status() == QTextStream::Ok;
}

bool MediaLibrary::write(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    // The text is gathered under the read lock and written after its release, so a slow disk does
    // not hold up changes to the table.
    std::map<uint32_t, QString> lines;
    {
        QReadLocker locked(&lock_);
        for (const auto& item : state_.entries) lines[item.second->library] += item.second->csvLine();
    }
    if (!write_index_layout(file, lines)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Returns a copy, which stays good when the table is replaced. An unknown number gives an entry of
// zeros and empty strings, so the path lookups below return an empty string for it.
MediaLibrary::Entry MediaLibrary::entry(uint32_t library, uint32_t element) const {
    QReadLocker locked(&lock_);
    const auto it = state_.entries.find(key(library, element));
    return it == state_.entries.end() ? default_entry() : *it->second;
}

// Each of these two takes the lock on its own, so a reload may fall between them; use one entry()
// call when both paths must belong together.
QString MediaLibrary::mediaFilePath(uint32_t library, uint32_t element) const { return entry(library, element).mediaPath; }
QString MediaLibrary::thumbnailPath(uint32_t library, uint32_t element) const { return entry(library, element).thumbnailPath; }

// A snapshot in ascending order. An index from it may be gone by the time it is looked up, and
// entry() then gives the empty entry.
QList<MediaLibrary::Index> MediaLibrary::indexes() const {
    QReadLocker locked(&lock_);
    QList<Index> out;
    for (const auto& item : state_.entries) out.append(item.second->index());
    return out;
}

unsigned MediaLibrary::entryCount(uint32_t library) const {
    if (library > 255) return 0;
    QReadLocker locked(&lock_);
    return state_.libraries[library].entryCount;
}

QString MediaLibrary::folderName(uint32_t library) const {
    if (library > 255) return {};
    QReadLocker locked(&lock_);
    return state_.libraries[library].folderName;
}

// Empty when the library has no folder, rather than the root path; MediaManager::libraryFolder()
// relies on this to choose a new folder.
QString MediaLibrary::folderPath(uint32_t library) const {
    const QString name = folderName(library);
    return name.isEmpty() ? QString() : path_join(rootPath_, name);
}

// Counts the numbers from 10 up that have a folder, whether or not it holds entries; 1 to 9 are
// left out.
unsigned MediaLibrary::userLibraryCount() const {
    QReadLocker locked(&lock_);
    unsigned n = 0;
    for (uint32_t library = 10; library <= 255; ++library) n += state_.libraries[library].folderName.isEmpty() ? 0 : 1;
    return n;
}

bool MediaLibrary::isValidIndex(uint32_t library, uint32_t element) {
    return library >= 1 && library <= 255 && element >= 1 && element <= 255;
}

}  // namespace medialib

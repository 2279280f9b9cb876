/*
 * Answers media and layer picture requests by static calls that reach the media manager through
 * the one current MSEXServer. Without a server, queries report failure or a zero count and record
 * commands change nothing. Live layer pictures come from a separate table of registered sources,
 * guarded by a shared lock and emptied whenever a server is constructed. The id of the player's
 * entry in the media-server table is kept apart from the server object, which serves there just to
 * emit the change signal.
 */
#include "media/library/msex_service.h"

#include <atomic>

#include "core/files/settings_record.h"
#include "media/library/media_manager.h"
#include "media/src/media_log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>

namespace {

// Arguments are evaluated only when the category is enabled, and the do/while makes the macro a
// single statement, so it can stand under an if without braces.
#define SERVICE_LOG(category, ...) \
    do { \
        if (media_log_enabled(LogCategory::category)) media_log(LogCategory::category, __VA_ARGS__); \
    } while (0)

// Read by the console's media thread as well as the GUI thread.
std::atomic<MSEXServer*> singleton{nullptr};
// Filled and cleared on the GUI thread, read on the media thread too: a call holds the lock shared
// for as long as it runs, so a clear returns only when no call is still reading a thumbnail (the
// player frees them right after).
std::shared_mutex layer_thumbnails_lock;
// Indexed by layerIndex(), not by MSEX row. The pointers are borrowed: a source has to stay alive
// until clearThumbnails() has returned.
LayerThumbnailSource* layer_thumbnails[10] = {};
MediaManager* manager_of_singleton = nullptr;
// Read by the embedded player's DMX thread too.
std::atomic<unsigned> player_server_id{no_player_server_id};
// checkPlayerServerId walks the settings record's media servers up to player_server_entries, so
// the build stops if the two counts part.
static_assert(player_server_entries == settings_media_servers);

// MSEX layer rows 0 to 9 are player layers 0 to 7, the output (9) and none.
constexpr int msex_layer_row_table[10] = {0, 1, 2, 3, 4, 5, 6, 7, 9, -1};

// w x h pixels of the picture, row after row; a picture smaller than w x h is refused.
bool copy_pixels(const QImage& picture, int w, int h, int layer, uint8_t* buffer, int* size, unsigned format) {
    const int per_pixel = format == picture_rgba ? 4 : 3;
    // Computed in 64 bits so that large dimensions cannot overflow int. A 128x72 frame needs 27648
    // bytes at three bytes per pixel and 36864 with alpha. needed comes from the frame buffer
    // size, held from the picture itself.
    const int64_t needed = int64_t(w) * h * per_pixel;
    const int64_t held = int64_t(picture.width()) * picture.height() * per_pixel;
    if (picture.isNull() || *size == 0) return false;
    if (*size < needed) {
        SERVICE_LOG(E, "Thumb %dx%d too big for buffer(%d), layer %d", w, h, *size, layer);
        return false;
    }
    if (*size < held) {
        SERVICE_LOG(E, "Thumb image data (%d,%dx%d) exceeds %d, layer %d", int(held), w, h, *size, layer);
        return false;
    }
    // A picture of fewer pixels than its frame buffer would be read past its end.
    if (held < needed) return false;
    // Gives one known byte order, R G B A, whatever format the picture arrived in; the offsets 0
    // to 3 below depend on it.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    uint8_t* out = buffer;
    // Counts pixels over all rows, so the copy ends after w x h of them even when the picture
    // holds more, and never writes beyond needed bytes.
    int64_t left = int64_t(w) * h;
    for (int y = 0; y < rgba.height() && left > 0; ++y) {
        const uint8_t* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width() && left > 0; ++x, row += 4, --left) {
            if (format == picture_bgr) {
                *out++ = row[2];
                *out++ = row[1];
                *out++ = row[0];
            } else {
                *out++ = row[0];
                *out++ = row[1];
                *out++ = row[2];
                if (per_pixel == 4) *out++ = row[3];
            }
        }
    }
    *size = int(needed);
    return true;
}

// Encodes into memory first, because the byte count is known only afterwards and the caller's
// buffer must not be overrun. The picture is stored at its own size; w, h and layer serve the log
// line alone.
bool encode_picture(const QImage& picture, int w, int h, int layer, uint8_t* buffer, int* size, unsigned format) {
    QByteArray data;
    QBuffer device(&data);
    device.open(QIODevice::WriteOnly);
    picture.save(&device, format == picture_jpeg ? "JPG" : "PNG");
    // Empty data means the encoder wrote nothing, and it is refused together with a result larger
    // than the capacity.
    if (data.isEmpty() || data.size() > *size) {
        SERVICE_LOG(E, "Thumb image data (%dx%d) exceeds %d, layer %d", w, h, *size, layer);
        return false;
    }
    std::memcpy(buffer, data.constData(), size_t(data.size()));
    *size = data.size();
    return true;
}

}  // namespace

// A newer server takes over from an existing one, which is logged but not prevented. The thumbnail
// table starts empty, so layer sources have to be registered after construction.
MSEXServer::MSEXServer(MediaManager* manager) : manager_(manager) {
    if (singleton) SERVICE_LOG(F, "MSEXServer overriding instance");
    singleton = this;
    manager_of_singleton = manager;
    clearThumbnails();
}

MSEXServer::~MSEXServer() {
    // A server that has already been replaced must not unhook its successor.
    if (singleton != this) return;
    singleton = nullptr;
    manager_of_singleton = nullptr;
}

unsigned MSEXServer::playerServerId() { return player_server_id; }

void MSEXServer::setPlayerServerId(unsigned id) {
    // A slot connected directly still reads the old id from playerServerId() while it runs, so it
    // should use the signal's argument. clearPlayerServerId stores first and emits afterwards.
    if (id != player_server_id && singleton) emit singleton.load()->playerServerIdChanged(id);
    player_server_id = id;
}

void MSEXServer::checkPlayerServerId() {
    auto embedded = [](unsigned i) { return settings_record_state.media_servers[i].words[0] == embedded_player_entry_type; };
    // The range test comes first, so the none value 51 is never used as an index into the settings
    // record.
    if (player_server_id < player_server_entries && embedded(player_server_id)) return;
    for (unsigned i = 0; i < player_server_entries; ++i) {
        if (embedded(i)) {
            setPlayerServerId(i);
            return;
        }
    }
    setPlayerServerId(no_player_server_id);
}

// Listeners may hear two changes: with entry 3 the only embedded one and an id of 3 stored,
// passing 7 emits 7 and then 3.
void MSEXServer::updatePlayerServerId(unsigned id) {
    setPlayerServerId(id);
    checkPlayerServerId();
}

void MSEXServer::clearPlayerServerId() {
    player_server_id = no_player_server_id;
    if (singleton) emit singleton.load()->playerServerIdChanged(no_player_server_id);
}

void MSEXServer::registerThumbnail(LayerThumbnailSource* thumbnail) {
    if (!thumbnail) return;
    const int index = thumbnail->layerIndex();
    if (index < 0 || index > 9) return;
    // Exclusive, so it waits until running layerThumbnail calls have let go of the table. A later
    // source with the same index replaces the earlier one.
    std::unique_lock<std::shared_mutex> hold(layer_thumbnails_lock);
    layer_thumbnails[index] = thumbnail;
}

void MSEXServer::clearThumbnails() {
    std::unique_lock<std::shared_mutex> hold(layer_thumbnails_lock);
    for (LayerThumbnailSource*& slot : layer_thumbnails) slot = nullptr;
}

int MSEXServer::libraryElementCount(unsigned library) {
    if (!singleton || library > 255) return 0;
    // Capped at 255: a library with 300 entries reports 255.
    return int(std::min(manager_of_singleton->library().entryCount(library), 255u));
}

bool MSEXServer::elementInfo(unsigned library, unsigned element, char* name, int* width, int* height, int* length,
                             int* frameRate) {
    if (!singleton) return false;
    const medialib::MediaLibrary::Entry e = manager_of_singleton->library().entry(library, element);
    // An empty media path marks an element that does not exist; the caller's variables are then
    // left untouched.
    if (e.mediaPath.isEmpty()) return false;
    if (name) {
        const QByteArray utf8 = e.name.toUtf8();
        // Zeroing first leaves the rest filled: a five-byte name is followed by eleven zeros.
        std::memset(name, 0, 16);
        std::memcpy(name, utf8.constData(), size_t(std::min<int>(utf8.size(), 16)));
    }
    *width = int(e.width);
    *height = int(e.height);
    *length = int(e.length);
    *frameRate = int(e.frameRate);
    return true;
}

bool MSEXServer::thumbnail(unsigned library, unsigned element, int* width, int* height, uint8_t* buffer, int* size) {
    if (!singleton) return false;
    const medialib::MediaLibrary::Entry e = manager_of_singleton->library().entry(library, element);
    if (e.thumbnailPath.isEmpty() || !QFileInfo::exists(e.thumbnailPath)) return false;
    QFile file(e.thumbnailPath);
    if (!file.open(QIODevice::ReadOnly)) {
        SERVICE_LOG(W, "Couldn't open thumnail file '%s'", qPrintable(e.thumbnailPath));
        return false;
    }
    const qint64 length = file.size();
    // Compared as 64-bit values before anything is narrowed to int. At this point *size is still
    // the capacity of buffer.
    if (length >= std::numeric_limits<int>::max() || length > *size) {
        SERVICE_LOG(W, "Thumnail file '%s' is too big (%d > %d)", qPrintable(e.thumbnailPath),
                    int(std::min<qint64>(length, std::numeric_limits<int>::max())), *size);
        return false;
    }
    // Read one byte more than the buffer holds: a file that grew since its size was taken is refused.
    const QByteArray data = file.read(qint64(*size) + 1);
    if (data.isEmpty() || data.size() > *size) return false;
    std::memcpy(buffer, data.constData(), size_t(data.size()));
    *size = data.size();
    *width = e.thumbnailWidth;
    *height = e.thumbnailHeight;
    return true;
}

bool MSEXServer::layerThumbnail(unsigned row, int* width, int* height, uint8_t* buffer, int* size, unsigned format) {
    if (!singleton || row > 9) return false;
    // Row 8 leads to slot 9, the output, and row 9 to -1, which has no picture.
    const int layer = msex_layer_row_table[row];
    if (layer < 0) return false;
    // The picture goes at the size of its thumbnail: width and height only report it.
    QImage picture;
    QSize frame;
    {
        // Held just while the source is in use. Conversion and encoding work on the copy after the
        // lock is released, so they do not hold up registering or clearing.
        std::shared_lock<std::shared_mutex> hold(layer_thumbnails_lock);
        const LayerThumbnailSource* thumbnail = layer_thumbnails[layer];
        if (!thumbnail || !thumbnail->holdsPicture()) return false;
        picture = thumbnail->picture();
        frame = thumbnail->frameBufferSize();
    }
    // holdsPicture() and picture() are separate calls and the source may change between them, so
    // the copy is checked again.
    if (picture.isNull()) return false;
    const int w = frame.width(), h = frame.height();
    // The three raw formats are copied pixel by pixel; any other value goes to the encoder, which
    // writes JPEG for picture_jpeg and PNG otherwise.
    const bool ok = format == picture_rgb || format == picture_bgr || format == picture_rgba
                        ? copy_pixels(picture, w, h, layer, buffer, size, format)
                        : encode_picture(picture, w, h, layer, buffer, size, format);
    if (!ok) return false;
    *width = w;
    *height = h;
    return true;
}

// A recording takes two commands: a snapshot or a text arms the manager, then the assign command
// files what is armed under library and element. Those two numbers matter to the assign command
// alone.
void MSEXServer::recordCommand(unsigned library, unsigned element, int, unsigned command, const char* text) {
    switch (command) {
    case MP_RECORD_CMD_SNAPSHOT_OUTPUT:
        SERVICE_LOG(D, "MP_RECORD_CMD_SNAPSHOT_OUTPUT");
        if (singleton) manager_of_singleton->takeSnapshot();
        break;
    case MP_RECORD_CMD_ASSIGN_SNAPSHOT:
        SERVICE_LOG(D, "MP_RECORD_CMD_ASSIGN_SNAPSHOT %u/%u", library, element);
        if (singleton) manager_of_singleton->assignRecorded(library, element);
        break;
    case MP_RECORD_CMD_TEXT: {
        // The text may come from the network: no control character reaches the log.
        QByteArray shown(text ? text : "");
        // Changes the copy made for the log; the manager receives the text as it came.
        for (char& c : shown)
            if (uint8_t(c) < 32 || c == 127) c = '?';
        SERVICE_LOG(D, "MP_RECORD_CMD_TEXT, \"%s\"", shown.constData());
        if (singleton && text) manager_of_singleton->saveNewText(text);
        break;
    }
    default:
        SERVICE_LOG(E, "Unknown MSEX CITP record command %u", command);
        break;
    }
}

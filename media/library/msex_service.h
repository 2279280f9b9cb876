#pragma once
// The player's side of MSEX, answered by direct calls: the elements and element counts of the
// media library, an element's stored thumbnail file, the current picture of a layer in one of five
// pixel formats, and the record commands (text, snapshot of the output, assign). The network
// server of stelmar-server turns its requests into these calls.
#include <QImage>
#include <QObject>
#include <QSize>
#include <cstdint>

class MediaManager;

// What the service reads of a player's live layer picture (the drawing library's Thumbnail).
class LayerThumbnailSource {
public:
    virtual ~LayerThumbnailSource() = default;
    // The index of its layer context: 0 to 7 media layers, 8 the text layer, 9 the output.
    virtual int layerIndex() const = 0;
    // Any thread: whether it holds a rendered picture of its layer (none before the first, and
    // none once it sent the black picture of a layer that went off).
    virtual bool holdsPicture() const = 0;
    // Any thread: a copy of its last picture.
    virtual QImage picture() const = 0;
    // Any thread: the size of its frame buffer.
    virtual QSize frameBufferSize() const = 0;
};

// Record commands.
constexpr unsigned MP_RECORD_CMD_TEXT = 1;
constexpr unsigned MP_RECORD_CMD_SNAPSHOT_OUTPUT = 2;
constexpr unsigned MP_RECORD_CMD_ASSIGN_SNAPSHOT = 3;

// Layer picture formats.
enum LayerPictureFormat : unsigned { picture_rgb = 0, picture_bgr = 1, picture_jpeg = 2, picture_rgba = 4, picture_png = 5 };

// The media-server table's type of an entry that is this process's own player.
constexpr uint32_t embedded_player_entry_type = 12;
constexpr unsigned no_player_server_id = 51;
constexpr unsigned player_server_entries = 50;

class MSEXServer : public QObject {
    Q_OBJECT
public:
    explicit MSEXServer(MediaManager* manager);
    ~MSEXServer() override;

    // Files the thumbnail in the slot of its layer index, when that is 0 to 9.
    static void registerThumbnail(LayerThumbnailSource* thumbnail);
    // Empties the ten slots; returns only when no call is still reading a thumbnail.
    static void clearThumbnails();

    static int libraryElementCount(unsigned library);
    // name (may be null) gets the first 16 bytes of the name's UTF-8 form, zero-filled, with no
    // terminating zero when the name fills them.
    static bool elementInfo(unsigned library, unsigned element, char* name, int* width, int* height, int* length,
                            int* frameRate);
    // Copies the element's thumbnail file into buffer (size: its capacity in, the bytes out).
    static bool thumbnail(unsigned library, unsigned element, int* width, int* height, uint8_t* buffer, int* size);
    // The picture of MSEX layer row 0 to 8 (row 8 the output) at the size of its thumbnail's frame
    // buffer, which width and height are set to (what they held is not read); false when there is
    // no picture or it does not fit size.
    static bool layerThumbnail(unsigned row, int* width, int* height, uint8_t* buffer, int* size, unsigned format);
    static void recordCommand(unsigned library, unsigned element, int unused, unsigned command, const char* text);

    // The entry of the console's media-server table (0 to 49) that stands for the player in this
    // process; 51 (or anything above 49) is none. It lives for the whole process, across players.
    static unsigned playerServerId();
    // Emits playerServerIdChanged (before storing) when the id changes and a server exists.
    static void setPlayerServerId(unsigned id);
    // Keeps the id on an entry of the embedded-player type: the first such entry when it is not on
    // one, none when there is no such entry.
    static void checkPlayerServerId();
    static void updatePlayerServerId(unsigned id);
    // Stores none and always tells (a show load starts from none).
    static void clearPlayerServerId();

signals:
    void playerServerIdChanged(unsigned id);

private:
    MediaManager* manager_;
};

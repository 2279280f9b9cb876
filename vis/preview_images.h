#pragma once
// The media-server preview pictures forms show. The prepare side asks for a server's preview; on
// the render thread every frame refreshes one entry per asked-for server from the server's live
// picture: uploaded while pictures come, a "Media Server n" placeholder for a minute after they
// stop, then nothing. Pictures arrive as copies with their byte count and are uploaded only when
// the bytes cover the whole picture.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QImage>

namespace Vis {

struct PreviewImage {
    int32_t width = 128, height = 128;   // of the live picture last uploaded
    uint32_t texture = 0;     // what the forms bind; 0 shows nothing
    uint32_t placeholderTexture = 0;
    QImage image;             // the placeholder picture
    bool live = false;      // a picture came with the last refresh
    uint32_t idleMs = 0;    // since the last picture
    bool dark = true;       // no picture came within the idle limit
};

// A server's live picture: RGBA bytes, the bottom row first, as copied from the server's record.
struct PreviewPicture {
    std::vector<uint8_t> bytes;
    uint32_t width = 0, height = 0;
};

class PreviewImageMap {
public:
    // Any thread: a media server's preview is wanted (1-based).
    void request(uint32_t server);
    std::vector<uint32_t> requested();
    // Render side: one entry per requested number up to 50; the requests stay.
    void addRequested();

    // Render thread, context current (one form for each path; they behave alike): the entries
    // added, aged by the time since the last refresh, and each filled from its server's picture.
    void updateTexturesGL3() { updateTextures(elapsedMs(), true); }
    void updateTexturesGL2() { updateTextures(elapsedMs(), false); }
    void updateTextures(uint32_t elapsedMs, bool gl3);
    // One entry's refresh, called by the update of its path; a null picture is none.
    void uploadImageGL3(uint32_t number, const uint8_t* bytes, uint32_t width, uint32_t height) {
        uploadImage(number, bytes, width, height, true);
    }
    void uploadImageGL2(uint32_t number, const uint8_t* bytes, uint32_t width, uint32_t height) {
        uploadImage(number, bytes, width, height, false);
    }
    // Called by the upload of its path when a server's pictures stop.
    void makePlaceholderGL3(uint32_t number) { makePlaceholder(number); }
    void makePlaceholderGL2(uint32_t number) { makePlaceholder(number); }
    void releaseTexturesGL3() { releaseTextures(); }
    void releaseTexturesGL2() { releaseTextures(); }

    // The texture a form of that server binds now; 0 for none. A server without an entry yet gets
    // one (128 x 128, no texture), which the next refresh fills.
    uint32_t displayedTexture(uint32_t number);
    // A copy of an entry for a look from outside the render thread; false when there is none.
    bool entry(uint32_t number, PreviewImage& out);

    int32_t textureWidth = 512, textureHeight = 512;
    bool pending = false;
    int32_t texture = -1;
    int32_t format = 0x1908;   // GL_RGBA until the render worker picks a compressed one

private:
    uint32_t elapsedMs();
    void uploadImage(uint32_t number, const uint8_t* bytes, uint32_t width, uint32_t height, bool gl3);
    void makePlaceholder(uint32_t number);
    void releaseTextures();
    void makePlaceholderLocked(uint32_t number, PreviewImage& e);

    std::mutex requestMutex;
    std::vector<uint32_t> requests;
    std::recursive_mutex imageMutex;   // the entries; the update holds it through each upload
    std::map<uint32_t, PreviewImage> images;
    QElapsedTimer timer;
};

// The highest media-server number a preview can come from.
constexpr uint32_t preview_max_server = 50;
// Without pictures an entry shows its placeholder this long, then nothing.
constexpr uint32_t preview_idle_limit_ms = 60000;

}  // namespace Vis

#pragma once
// The media-server preview pictures forms show: the prepare side asks for a server's preview, the
// render side makes an entry for each asked-for server and fills it from the server's pictures.
#include <cstdint>
#include <map>
#include <vector>

#include <QImage>
#include <mutex>

namespace Vis {

struct PreviewImage {
    int32_t width = 128, height = 128;
    uint32_t texture = 0;
    uint32_t second = 0;
    QImage image;
    bool filled = false;
    int32_t frame = 0;
    bool wanted = true;
};

class PreviewImageMap {
public:
    // Any thread: a media server's preview is wanted.
    void request(uint32_t server);
    // Render side: one entry per requested server numbered up to 50; the requests stay.
    void addRequested();
    std::vector<uint32_t> requested();

    int32_t textureWidth = 512, textureHeight = 512;
    bool pending = false;
    int32_t texture = -1;
    int32_t format = 0x1908;   // GL_RGBA
    std::mutex imageMutex;
    std::map<uint32_t, PreviewImage> images;

private:
    std::mutex requestMutex;
    std::vector<uint32_t> requests;
};

// The highest media-server number a preview can come from.
constexpr uint32_t preview_max_server = 50;

}  // namespace Vis

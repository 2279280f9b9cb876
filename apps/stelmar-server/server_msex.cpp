#include "apps/stelmar-server/server_msex.h"

#include "apps/stelmar-server/capture/controller.h"

#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "media/library/media_manager.h"
#include "media/library/msex_service.h"
#include "media/src/media_log.h"
#include "media/src/msex_codec.h"
#include "media/src/msex_server.h"

#include <cstring>

#include <QByteArray>
#include <QHostAddress>
#include <QTimer>
#include <arpa/inet.h>

int mp_get_media_thumb(int folder, int file, uint32_t* format, int* width, int* height, uint8_t* destination, size_t* size) {
    if (media_log_enabled(LogCategory::D))
        media_log(LogCategory::D, "mp_get_media_thumb %d/%d %dx%d, %d", folder, file, *width, *height, int(*size));
    int n = int(*size);
    if (folder >= 0 && file >= 0 && MSEXServer::thumbnail(unsigned(folder), unsigned(file), width, height, destination, &n)) {
        *format = msex::four_cc("JPEG");
        *size = size_t(n);
        return 1;
    }
    *format = 0;
    *width = *height = 0;
    *size = 0;
    return 0;
}

int mp_get_library_thumb(int library, uint32_t* format, int* width, int* height, uint8_t* destination, size_t* size) {
    if (library < 0 || MSEXServer::libraryElementCount(unsigned(library)) <= 0) {
        *format = 0;
        *width = *height = 0;
        *size = 0;
        return 0;
    }
    // A library has no picture of its own: a white square stands for it.
    *format = msex::four_cc("RGB8");
    *width = *height = 20;
    *size = 1200;
    std::memset(destination, 255, *size);
    return 1;
}

namespace {

bool record_allowed = false;

// The network server's questions, answered by the player's in-process MSEX service.
class PlayerMedia : public MsexMedia {
public:
    int elementCount(int library) override { return library < 0 ? 0 : MSEXServer::libraryElementCount(unsigned(library)); }
    bool elementInfo(int library, int element, msex::ElementDetails* d) override {
        char name[16];
        if (library < 0 || element < 0 ||
            !MSEXServer::elementInfo(unsigned(library), unsigned(element), name, &d->width, &d->height, &d->length,
                                     &d->frame_rate))
            return false;
        d->name.assign(name, strnlen(name, sizeof name));
        return true;
    }
    bool elementThumbnail(int library, int element, uint8_t* data, size_t capacity, size_t* size, int* width,
                          int* height) override {
        uint32_t format = 0;
        *size = capacity;
        return mp_get_media_thumb(library, element, &format, width, height, data, size) == 1;
    }
    // The player's own picture of the source, at its own size: a size asked for is not applied.
    Picture streamImage(int source, uint32_t format, int, int, uint8_t* data, size_t capacity, size_t* size,
                        int* out_width, int* out_height) override {
        unsigned code = picture_rgb;
        switch (msex::picture_format(format)) {
        case msex::PictureFormat::rgb8: code = picture_rgb; break;
        case msex::PictureFormat::rgba: code = picture_rgba; break;
        case msex::PictureFormat::jpeg: code = picture_jpeg; break;
        case msex::PictureFormat::png: code = picture_png; break;
        case msex::PictureFormat::unknown: code = picture_rgb; break;
        }
        int w = 0, h = 0, n = int(capacity);
        if (!MSEXServer::layerThumbnail(unsigned(source), &w, &h, data, &n, code)) return Picture::none;
        *size = size_t(n);
        *out_width = w;
        *out_height = h;
        return Picture::ready;
    }
    void recordCommand(int library, int element, int command, const char* text) override {
        MSEXServer::recordCommand(unsigned(library), unsigned(element), 0, unsigned(command), text);
    }
    int libraryThumbnail(int library, uint32_t* format, int* width, int* height, uint8_t* data, size_t* size) override {
        return mp_get_library_thumb(library, format, width, height, data, size);
    }
};

PlayerMedia player_media;
MediaManager* media_manager = nullptr;

// "a.b.c.d:port" into the settings; anything else keeps the multicast default.
void read_announce_override(MsexServerSettings& settings) {
    const QByteArray value = qgetenv("STELMAR_CITP_ANNOUNCE");
    const int colon = value.lastIndexOf(':');
    if (colon <= 0) return;
    QHostAddress address;
    bool port_ok = false;
    const unsigned port = value.mid(colon + 1).toUInt(&port_ok);
    if (!address.setAddress(QString::fromLatin1(value.left(colon))) || address.protocol() != QAbstractSocket::IPv4Protocol ||
        !port_ok || port == 0 || port > 65535)
        return;
    const quint32 a = address.toIPv4Address();
    settings.announce_address = make_ipv4(a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    settings.announce_port = uint16_t(port);
}

}  // namespace

bool allow_msex_record_from(const QStringList& addresses, QString* bad) {
    for (const QString& text : addresses) {
        in_addr address{};
        if (inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1 || !allow_peer(address.s_addr)) {
            *bad = text;
            return false;
        }
        record_allowed = true;
    }
    return true;
}

void start_msex_service(MediaManager* manager, QObject* parent) {
    media_manager = manager;
    MsexServerSettings settings;
    settings.media = &player_media;
    settings.allow_record = record_allowed;
    read_announce_override(settings);
    citp_server_reset(settings);
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (media_manager) media_manager->refresh();   // conversions and rebuilds rewrite index.csv
        citp_server_pass();
    });
    timer->start(50);
}

void start_capture_msex_service(QObject* parent) {
    media_manager = nullptr;
    MsexServerSettings settings;
    read_announce_override(settings);
    settings.capture_sources = [] {
        std::vector<msex::VideoSource> out;
        for (const auto& [id, name] : ScreenCapture::Controller::instance()->videoSources()) out.push_back({id, name, 255, 255});
        return out;
    };
    citp_server_reset(settings);
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] { citp_server_pass(); });
    timer->start(50);
}

void stop_msex_service() {
    citp_server_reset(MsexServerSettings{});
    media_manager = nullptr;
}

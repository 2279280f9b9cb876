#include "apps/stelmar-server/server_msex.h"

#include "core/platform/socket.h"
#include "media/src/media_library.h"
#include "media/src/msex_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTimer>

namespace {

int library_element_count(void* context, int library) {
    return static_cast<const MediaLibrary*>(context)->elementCount(library);
}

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

void start_msex_service(const MediaLibrary* library, QObject* parent) {
    MsexServerSettings settings;
    if (library) {
        settings.element_count = &library_element_count;
        settings.context = const_cast<MediaLibrary*>(library);
    }
    read_announce_override(settings);
    citp_server_reset(settings);
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] { citp_server_pass(); });
    timer->start(50);
}

void stop_msex_service() { citp_server_reset(MsexServerSettings{}); }

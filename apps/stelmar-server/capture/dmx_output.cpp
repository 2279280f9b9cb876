// The codecs name a member like Qt's keyword macro: they come before any Qt header.
#include "core/output/artnet_codec.h"
#include "core/output/sacn_codec.h"
#include "core/output/polvane.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "core/platform/thread_name.h"
#include "core/platform/clock.h"
#include "apps/stelmar-server/capture/pass_schedule.h"
#include "media/src/media_log.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

namespace ScreenCapture {

namespace {

// Every live engine, in creation order; the DMX thread holds the lock for a whole pass.
std::mutex engines_mutex;
std::vector<DMXOutputEngine*> engines;

// The USB interface's output universe, written after every pass and read by its worker, which
// is started by the first pass that sends to it and runs until the capture ends.
std::mutex polvane_mutex;
uint8_t polvane_buffer[512];
bool polvane_started = false;

size_t polvane_frame(uint8_t* levels, size_t count) {
    std::lock_guard<std::mutex> held(polvane_mutex);
    const size_t n = std::min(count, sizeof polvane_buffer);
    std::memcpy(levels, polvane_buffer, n);
    return n;
}

void start_polvane_output() {
    if (polvane_started) return;
    polvane_started = true;
    set_polvane_frame_source(&polvane_frame);
    start_usb_dmx_interface_thread(polvane_mode_output);
}

// The two protocols' sending sockets, each bound to the server's interface as it was when the
// socket was opened; owned by the DMX thread. A socket is opened again when the operator or the
// machine moves the server to another interface, and a failed open is tried again only then.
struct ProtocolSocket {
    int socket = 0;
    uint32_t opened_on = 0;   // the interface address of the last try; 0: never tried
    bool failed = false;
};
ProtocolSocket artnet_out;
ProtocolSocket sacn_out;
uint8_t artnet_sequence[max_output_universes];
uint8_t sacn_sequence[max_output_universes + 1];

// A socket on address (network byte order) only: its datagrams leave from that address, over the
// interface that holds it, and sACN multicast goes out of that interface. Art-Net leaves from its
// own port, as its peers expect, beside any Art-Net input of this machine (both reuse the
// address); the socket is connected to the broadcast address it sends to, and a connected socket
// takes only datagrams from its peer, so unicast meant for that input still reaches the input.
// Where the port is held without reuse, the socket sends from a port of its own.
int open_on_interface(uint32_t address, bool multicast, const char* protocol) {
    if (address == 0) return 0;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    bool bound = bind_socket_to_own_interface(s, address, protocol);
    if (bound && !multicast) {
        const uint32_t broadcast = server_broadcast_address();
        const bool own_port = enable_socket_reuse(s) && bind_socket(s, address, artnet_port);
        if (!own_port && media_log_enabled(LogCategory::W))
            media_log(LogCategory::W, "Art-Net port %u is taken: sending from another port", unsigned(artnet_port));
        bound = (own_port || bind_socket(s, address, 0)) && enable_socket_broadcast(s) &&
                (!own_port || connect_ipv4(s, broadcast, artnet_port, 0) == 0);
    } else if (bound) {
        bound = bind_socket(s, address, 0) && set_multicast_interface(s, address);
    }
    if (!bound) {
        close_socket(s);
        return 0;
    }
    set_socket_nonblocking(s);
    return s;
}

ProtocolSocket& socket_of(DmxProtocol protocol) { return protocol == DmxProtocol::ArtNet ? artnet_out : sacn_out; }

}  // namespace

int intensity_percent(float intensity) { return int(double(intensity) * 100.0 + 1e-4); }

bool open_dmx_protocol(DmxProtocol protocol) {
    if (protocol == DmxProtocol::Polvane) {
        start_polvane_output();
        return true;
    }
    ProtocolSocket& p = socket_of(protocol);
    const uint32_t address = server_interface_address();
    // An output wants the network before the server has an interface: the automatic choice is
    // made on the GUI thread, which owns the choice, and the socket opens once it is taken.
    static std::atomic<bool> choice_pending{false};
    if (address == 0 && !choice_pending.exchange(true))
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    if (server_interface_address() == 0) choose_default_interface();
                    choice_pending = false;
                },
                Qt::QueuedConnection);
    if (p.opened_on == address && (p.socket != 0 || p.failed)) return p.socket != 0;
    close_socket(p.socket);
    const bool artnet = protocol == DmxProtocol::ArtNet;
    p.socket = open_on_interface(address, !artnet, artnet ? "Art-Net" : "sACN");
    p.opened_on = address;
    p.failed = p.socket == 0;
    if (artnet) std::memset(artnet_sequence, 1, sizeof artnet_sequence);
    return p.socket != 0;
}

int dmx_protocol_socket(DmxProtocol protocol) { return protocol == DmxProtocol::Polvane ? 0 : socket_of(protocol).socket; }

void close_dmx_protocols() {
    for (ProtocolSocket* p : {&artnet_out, &sacn_out}) {
        close_socket(p->socket);
        *p = ProtocolSocket{};
    }
    if (polvane_started) {
        stop_usb_dmx_interface();
        polvane_started = false;
    }
}

namespace {

// The pass is timed by deadlines on the monotonic clock: its own work does not stretch the period.
class EngineThread : public QObject {
public:
    void start() {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_, &QTimer::timeout, this, [this] {
            process_all_dmx_engines();
            timer_->start(int(pass_wait_ms(schedule_, int64_t(platform::monotonic_ms()))));
        });
        timer_->start(int(pass_wait_ms(schedule_, int64_t(platform::monotonic_ms()))));
    }

private:
    QTimer* timer_ = nullptr;
    PassSchedule schedule_;
};

QThread* dmx_thread = nullptr;
EngineThread* dmx_worker = nullptr;

}  // namespace

DMXOutputEngine::DMXOutputEngine() {
    std::lock_guard<std::mutex> list(engines_mutex);
    engines.push_back(this);
}

DMXOutputEngine::~DMXOutputEngine() {
    std::lock_guard<std::mutex> list(engines_mutex);
    std::lock_guard<std::mutex> own(mutex_);
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

bool DMXOutputEngine::setFixtureType(const QString& type) {
    if (type.isEmpty()) return false;
    for (QChar c : type)
        if (!QStringLiteral("RGBWADSX").contains(c)) return false;
    settings_.fixture_type = type;
    dimmer_only_ = type.contains('D') && !type.contains('R') && !type.contains('G') && !type.contains('B');
    return true;
}

void DMXOutputEngine::setShowFile(const QString& path, int gridNumber) {
    settings_.show_file = path;
    settings_.grid_number = gridNumber;
    resize_pending_ = true;
    grid_loaded_ = false;
    halted_ = false;
}

std::pair<bool, QString> DMXOutputEngine::status() {
    std::lock_guard<std::mutex> own(mutex_);
    return {status_error_, status_};
}

std::vector<uint8_t> DMXOutputEngine::buffer() {
    std::lock_guard<std::mutex> own(mutex_);
    return buffer_;
}

int DMXOutputEngine::layoutWidth() const { return settings_.advanced ? grid_.width : settings_.width; }
int DMXOutputEngine::layoutHeight() const { return settings_.advanced ? grid_.height : settings_.height; }

int DMXOutputEngine::universeCount() {
    if (settings_.protocol == DmxProtocol::Polvane) return 1;
    if (settings_.advanced) {
        grid_.universes = std::min(grid_.universes, max_output_universes);
        return grid_.universes;
    }
    const int n = settings_.fixture_type.size();
    const int64_t pixels = int64_t(settings_.width) * settings_.height;
    if (n <= 0 || pixels <= 0) return 0;
    int u = 1;
    int64_t b = settings_.start_address;
    for (int64_t i = 0; i < pixels; ++i) {
        if (n + b > 512) {
            ++u;
            b = 0;
        } else {
            b += settings_.spacing;
        }
    }
    return u;
}

void DMXOutputEngine::setStatus(bool error, const QString& text) {
    status_error_ = error;
    status_ = text;
    const size_t hash = std::hash<QString>()(text);
    if (hash == status_hash_) return;
    status_hash_ = hash;
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Screen DMX output: %s", qPrintable(text));
    emit messageChanged(error, text);
}

bool DMXOutputEngine::checkUniverseConflicts() {
    for (DMXOutputEngine* other : engines) {
        if (other == this) continue;
        // Another feed's settings are changed on the GUI thread under that engine's lock.
        std::lock_guard<std::mutex> theirs(other->mutex_);
        if (!other->settings_.enabled || other->settings_.protocol != settings_.protocol) continue;
        if (settings_.protocol == DmxProtocol::Polvane) {
            setStatus(true, QStringLiteral("More than one screen using Polvane"));
            return false;
        }
        const int a0 = settings_.start_universe, a1 = a0 + universes_;
        const int b0 = other->settings_.start_universe, b1 = b0 + other->universeCount();
        if (std::max(a0, b0) < std::min({a1, b1, 256})) {
            setStatus(true, QStringLiteral("Universe conflict with another screen (uses %1 universes)").arg(universeCount()));
            return false;
        }
    }
    return true;
}

void DMXOutputEngine::writeSimplePixel(int x, int y, QRgb colour) {
    const float i = std::clamp(settings_.intensity, 0.0f, 1.0f);
    const int r = int(i * qRed(colour)), g = int(i * qGreen(colour)), b = int(i * qBlue(colour));
    int64_t p = (int64_t(x) + int64_t(y) * settings_.width) * settings_.spacing + settings_.start_address - 1;
    for (QChar letter : settings_.fixture_type) {
        if (p < 0 || p >= int64_t(buffer_.size())) return;
        switch (letter.toLatin1()) {
        case 'R': buffer_[size_t(p)] = uint8_t(r); break;
        case 'G': buffer_[size_t(p)] = uint8_t(g); break;
        case 'B': buffer_[size_t(p)] = uint8_t(b); break;
        case 'D': buffer_[size_t(p)] = uint8_t(dimmer_only_ ? (r + g + b) / 3 : 255); break;
        default: break;
        }
        ++p;
    }
}

void DMXOutputEngine::writeGridPixel(const GridPixel& pixel, QRgb colour) {
    const int64_t size = int64_t(buffer_.size());
    if (int64_t(pixel.head_position) + pixel.channel_count > size) return;
    const float i = std::clamp(settings_.intensity, 0.0f, 1.0f);
    const int r = int(i * qRed(colour)), g = int(i * qGreen(colour)), b = int(i * qBlue(colour));
    auto put = [&](int position, int value) {
        if (position >= 0 && position < size) buffer_[size_t(position)] = uint8_t(value);
    };
    if (pixel.red < 0 && pixel.green < 0 && pixel.blue < 0) {
        put(pixel.intensity, (r + g + b) / 3);
        return;
    }
    put(pixel.red, r);
    put(pixel.green, g);
    put(pixel.blue, b);
    put(pixel.intensity, 255);
}

void DMXOutputEngine::writeHeadDefaults() {
    for (const GridPixel& p : grid_.pixels) {
        if (p.head_position < 0 || int64_t(p.head_position) + p.channel_count > int64_t(buffer_.size())) return;
        std::copy(p.channel_defaults.begin(), p.channel_defaults.end(), buffer_.begin() + p.head_position);
    }
}

bool DMXOutputEngine::updateBufferSize() {
    if (resize_pending_) {
        buffer_.clear();
        universes_ = universeCount();
        if (universes_ > 0) {
            try {
                buffer_.assign(size_t(universes_) * 512, 0);
            } catch (const std::bad_alloc&) {
                buffer_.clear();
                media_log(LogCategory::E, "malloc() failed in updateBufferSize(). DMX sending halted.");
                setStatus(true, QStringLiteral("Not enough memory"));
            }
        }
        resize_pending_ = false;
    }
    if (settings_.advanced) writeHeadDefaults();
    return !buffer_.empty();
}

void DMXOutputEngine::loadShowfile() {
    const QByteArray path = settings_.show_file.toUtf8();
    switch (read_show_grid(path.constData(), settings_.grid_number, grid_)) {
    case ShowGridResult::Loaded: break;
    case ShowGridResult::CouldNotLoad:
        setStatus(true, QStringLiteral("Could not load show file"));
        halted_ = true;
        break;
    case ShowGridResult::GridOutOfRange:
        setStatus(true, QStringLiteral("Grid number out of range"));
        halted_ = true;
        break;
    case ShowGridResult::NoSuchGrid:
        setStatus(true, QStringLiteral("Grid does not exist in show file"));
        halted_ = true;
        break;
    }
    grid_loaded_ = true;
}

void DMXOutputEngine::send() {
    int count = universes_;
    if (settings_.start_universe + count > max_output_universes) count = max_output_universes - settings_.start_universe;
    universes_sent_ = std::max(count, 0);
    if (settings_.protocol == DmxProtocol::Polvane) {
        universes_sent_ = 1;
        std::lock_guard<std::mutex> held(polvane_mutex);
        std::memcpy(polvane_buffer, buffer_.data(), std::min<size_t>(buffer_.size(), sizeof polvane_buffer));
        return;
    }
    for (int i = 0; i < universes_sent_; ++i) {
        const int u = settings_.start_universe + i;
        const uint8_t* data = buffer_.data() + 512 * size_t(i);
        if (settings_.protocol == DmxProtocol::ArtNet) {
            uint8_t packet[artnet_dmx_size];
            uint8_t& sequence = artnet_sequence[u];
            build_artnet_dmx(packet, data, uint16_t(u), 0, sequence);
            sequence = sequence == 255 ? 1 : uint8_t(sequence + 1);
            send_datagram(artnet_out.socket, server_broadcast_address(), artnet_port, packet, sizeof packet);
        } else {
            uint8_t cid[16];
            build_acn_component_id(cid, server_interface_address());
            uint8_t packet[sacn_packet_size];
            const size_t n = build_sacn_packet(packet, cid, 100, sacn_sequence[u]++, uint16_t(u), data);
            send_datagram(sacn_out.socket, sacn_multicast_group(uint32_t(u)), 5568, packet, n);
        }
    }
}

void DMXOutputEngine::processTick() {
    DmxOutputSettings& s = settings_;
    if (!s.enabled) {
        setStatus(false, QStringLiteral("Not transmitting"));
        return;
    }
    // Held to the setup dialog's ranges before use: no layout reaches past what one engine sends.
    s.width = std::clamp(s.width, 0, max_pixel_grid);
    s.height = std::clamp(s.height, 0, max_pixel_grid);
    s.spacing = std::clamp(s.spacing, 0, 512);
    s.start_address = std::clamp(s.start_address, 1, 512);
    if (s.start_universe < 0 || s.start_universe >= max_output_universes) {
        setStatus(true, QStringLiteral("Start universe %1 is past the last universe (%2)").arg(s.start_universe).arg(max_output_universes - 1));
        return;
    }
    if (s.protocol == DmxProtocol::Sacn && s.start_universe < 1) {
        setStatus(true, QStringLiteral("sACN universes start at 1"));
        return;
    }
    if (s.advanced && !grid_loaded_) loadShowfile();
    if (s.advanced && halted_) return;
    if (!checkUniverseConflicts()) return;
    const int width = layoutWidth(), height = layoutHeight();
    if (width == 0 || height == 0) {
        setStatus(true, QStringLiteral("Grid size set to 0"));
        return;
    }
    if (!open_dmx_protocol(s.protocol)) {
        setStatus(true, s.protocol == DmxProtocol::ArtNet ? QStringLiteral("Could not open Art-Net socket")
                                                          : QStringLiteral("Could not open ACN socket"));
        return;
    }
    if (!updateBufferSize()) return;
    if (image_.width() != width || image_.height() != height) return;
    if (s.advanced) {
        for (const GridPixel& p : grid_.pixels) writeGridPixel(p, image_.pixel(p.column, p.row));
    } else {
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y) writeSimplePixel(x, y, image_.pixel(x, y));
    }
    send();
    if (universes_ == 1) setStatus(false, QStringLiteral("Transmitting"));
    else if (universes_sent_ == universes_) setStatus(false, QStringLiteral("Transmitting (%1 universes)").arg(universes_));
    else setStatus(false, QStringLiteral("Transmitting (limited to %1 universes)").arg(universes_sent_));
}

void DMXOutputEngine::updatePixmap(QPixmap p, QRect) {
    std::lock_guard<std::mutex> own(mutex_);
    const int w = std::clamp(layoutWidth(), 0, max_pixel_grid), h = std::clamp(layoutHeight(), 0, max_pixel_grid);
    if (p.isNull() || w == 0 || h == 0) return;
    image_ = p.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage().convertToFormat(QImage::Format_RGB32);
}

void process_all_dmx_engines() {
    std::lock_guard<std::mutex> list(engines_mutex);
    for (DMXOutputEngine* e : engines) {
        std::lock_guard<std::mutex> own(e->lock());
        e->processTick();
    }
}

void start_dmx_engine_thread() {
    if (dmx_thread) return;
    dmx_thread = new QThread();
    dmx_worker = new EngineThread();
    dmx_worker->moveToThread(dmx_thread);
    QObject::connect(dmx_thread, &QThread::started, dmx_worker, [] {
        platform::set_current_thread_name("DMX Thread");
        dmx_worker->start();
    });
    QObject::connect(dmx_thread, &QThread::finished, dmx_worker, &QObject::deleteLater);
    dmx_thread->start();
}

void stop_dmx_engine_thread() {
    if (!dmx_thread) return;
    dmx_thread->quit();
    dmx_thread->wait();
    delete dmx_thread;
    dmx_thread = nullptr;
    dmx_worker = nullptr;
    close_dmx_protocols();
}

const uint8_t* polvane_output_buffer() { return polvane_buffer; }

}  // namespace ScreenCapture

#include "media/src/configuration.h"

#include "core/files/atomic_file.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/small_status_files.h"
#include "core/output/output_seams.h"
#include "media/src/file_utils.h"
#include "media/src/media_helpers.h"
#include "media/src/media_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

namespace {

enum Word { FLAGS = 0, PROTOCOL = 1, UNIVERSE = 2, LEFT = 3, TOP = 4, WIDTH = 5, HEIGHT = 6 };

uint32_t& word(Word w) { return small_status_state.media_server_words[w]; }

bool is_ipv4(const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; }

}  // namespace

void set_media_server_defaults() {
    for (uint32_t& w : small_status_state.media_server_words) w = 0;
    word(LEFT) = 20;
    word(TOP) = 30;
    word(WIDTH) = 600;
    word(HEIGHT) = 440;
}

QString version_text() { return QString("%1.%2.%3.%4").arg(1).arg(8).arg(0).arg(5); }

Configuration::Configuration(std::function<void()> saveStatus) : save_(std::move(saveStatus)) {
    followFileVersion(last_read_record_version);
}

void Configuration::followFileVersion(unsigned version) {
    if (version >= 1 && version <= 64) setFlag(CONTROL_HIDDEN, true);
}

void Configuration::save() {
    if (save_) save_();
}

void Configuration::windowGeometryChanged(const QRect& r) {
    if (!tracking_) return;
    word(LEFT) = uint32_t(r.left());
    word(TOP) = uint32_t(r.top());
    word(WIDTH) = uint32_t(r.width());
    word(HEIGHT) = uint32_t(r.height());
    media_log(LogCategory::M, "Configuration::windowGeometryChanged %d,%d %dx%d", r.left(), r.top(), r.width(), r.height());
    save();
}

void Configuration::fullScreen(bool on) {
    if (!tracking_) return;
    media_log(LogCategory::M, "Configuration::fullScreen() %s", bool_text(on));
    setFlag(FULL_SCREEN, on);
}

void Configuration::setDmxUniverse(unsigned u) {
    if (u >= 256) {
        media_log(LogCategory::E, "DMX universe too high %d > %d", int(u), 255);
    } else if (u * 512 != word(UNIVERSE)) {
        word(UNIVERSE) = u * 512;
        media_log(LogCategory::D, "Configuration::setDmxUniverse() %u", u * 512);
        emit dmxUniverseChanged(u);
    }
    save();
}

void Configuration::setDmxProtocol(unsigned p) {
    if (p >= dmx_input_protocol_max) {
        media_log(LogCategory::E, "Unknown DMX protocol %d", int(p));
    } else if (p != word(PROTOCOL)) {
        word(PROTOCOL) = p;
        media_log(LogCategory::D, "Configuration::setDmxProtocol() %u", p);
        emit dmxProtocolChanged(p);
    }
    save();
}

void Configuration::setAudioDevice(unsigned a) {
    if (a > 7) {
        media_log(LogCategory::E, "Audio device setting too high (%d > %d", int(a), 7);
        return;
    }
    if (a != audioDevice()) {
        word(FLAGS) = (word(FLAGS) & ~uint32_t(AUDIO_MASK)) | (a << 4);
        emit audioDeviceChanged(a);
    }
    save();
}

void Configuration::setScreen(unsigned s) {
    if (s > 3) {
        media_log(LogCategory::E, "Screen setting too high (%d > %d", int(s), 3);
        return;
    }
    word(FLAGS) = (word(FLAGS) & ~uint32_t(SCREEN_MASK)) | (s << 2);
    save();
}

void Configuration::setFlag(uint32_t mask, bool on) {
    word(FLAGS) = on ? word(FLAGS) | mask : word(FLAGS) & ~mask;
    save();
}

bool Configuration::isFlagSet(uint32_t mask) const { return (word(FLAGS) & mask) != 0; }
// A universe stored from a damaged file can be above 255; the input then listens to nothing.
unsigned Configuration::dmxUniverse() const { return word(UNIVERSE) / 512; }
unsigned Configuration::dmxProtocol() const { return word(PROTOCOL); }
unsigned Configuration::audioDevice() const { return (word(FLAGS) & AUDIO_MASK) >> 4; }
unsigned Configuration::screen() const { return (word(FLAGS) & SCREEN_MASK) >> 2; }

QRect Configuration::windowRect() const {
    const QRect r(int(word(LEFT)), int(word(TOP)), int(word(WIDTH)), int(word(HEIGHT)));
    media_log(LogCategory::M, "Window %d,%d %dx%d", r.left(), r.top(), r.width(), r.height());
    return r;
}

void Configuration::setWindowRect(int left, int top, int right, int bottom) {
    word(LEFT) = uint32_t(left);
    word(TOP) = uint32_t(top);
    word(WIDTH) = uint32_t(right - left + 1);
    word(HEIGHT) = uint32_t(bottom - top + 1);
    save();
}

namespace {

// The network layer keeps addresses in network byte order: the first octet in the lowest byte.
QHostAddress from_word(uint32_t word) {
    return QHostAddress((word & 0xff) << 24 | (word >> 8 & 0xff) << 16 | (word >> 16 & 0xff) << 8 | word >> 24);
}

uint32_t to_word(const QHostAddress& a) {
    const uint32_t v = a.toIPv4Address();
    return v >> 24 | (v >> 16 & 0xff) << 8 | (v >> 8 & 0xff) << 16 | (v & 0xff) << 24;
}

// One address per word, made again only when the word changed since the last call.
const QHostAddress& cached_address(const uint32_t current, uint32_t& seen, QHostAddress& address) {
    if (address.isNull() || current != seen) {
        seen = current;
        address = from_word(current);
    }
    return address;
}

}  // namespace

const QHostAddress& Configuration::ipAddress() const {
    static uint32_t seen = 0;
    static QHostAddress address;
    return cached_address(output_engine.ip_address, seen, address);
}

const QHostAddress& Configuration::netmask() const {
    static uint32_t seen = 0;
    static QHostAddress address;
    return cached_address(output_engine.subnet_mask, seen, address);
}

bool Configuration::setIpAddress(const QHostAddress& a) {
    if (!is_ipv4(a) || a.isNull()) {
        media_log(LogCategory::E, "Not an IPv4 address: %s", a.toString().toUtf8().constData());
        return false;
    }
    if (a == ipAddress()) return true;
    output_engine.ip_address = to_word(a);
    write_network_interfaces();
    save();
    return true;
}

bool Configuration::setNetmask(const QHostAddress& m) {
    const uint32_t bits = is_ipv4(m) ? m.toIPv4Address() : 0;
    // A mask is ones followed by zeros.
    if (!is_ipv4(m) || (~bits & (~bits + 1)) != 0) {
        media_log(LogCategory::E, "Not a network mask: %s", m.toString().toUtf8().constData());
        return false;
    }
    if (m == netmask()) return true;
    output_engine.subnet_mask = to_word(m);
    write_network_interfaces();
    save();
    return true;
}

void Configuration::write_network_interfaces() {
    // Both words are set before the interface is rewritten: never an address of 0.0.0.0.
    if (network_.path.isEmpty() || !output_engine.ip_address || !output_engine.subnet_mask) return;
    // Only a system that keeps its set-up in that file gets it rewritten; none is made.
    if (!QFileInfo::exists(network_.path)) return;
    const QHostAddress& address = ipAddress();
    const QHostAddress& mask = netmask();
    struct Text {
        QByteArray bytes;
    } text;
    text.bytes = ("# Network configuration written by Stelmar " +
                  QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss") +
                  "\n#\n# AUTOMATICALLY GENERATED FILE : DO NOT EDIT\n\n# Loopback\nauto lo\niface lo inet loopback\n\n"
                  "# Primary network\nauto eth0\niface eth0 inet static\naddress " +
                  address.toString() + "\nnetmask " + mask.toString() +
                  "\npost-up route add -net 224.0.0.0 netmask 240.0.0.0 dev eth0\npost-up route add default dev eth0\n"
                  "pre-down route del -net 224.0.0.0 netmask 240.0.0.0\n\n")
                     .toUtf8();
    text.bytes.chop(1);   // the last line end comes from the writer
    auto fill = [](RecordWriter& w, const void* context) {
        // Line by line: the writer formats one line at a time.
        for (const QByteArray& line : static_cast<const Text*>(context)->bytes.split('\n'))
            show_record_printf(w, "%s\n", line.constData());
    };
    const QByteArray path = network_.path.toUtf8();
    if (!write_record_file_atomically(path.constData(), fill, &text)) {
        media_log(LogCategory::E, "Couldn't write to %s", path.constData());
        return;
    }
    network_.runner("ifdown eth0");
    network_.runner("ifup eth0");
}

void run_command(const QString& command) {
    QStringList words = command.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString program = words.takeFirst();
    const int result = QProcess::execute(program, words);
    if (result < 0) media_log(LogCategory::E, "\"%s\" failed : %d", command.toUtf8().constData(), result);
}

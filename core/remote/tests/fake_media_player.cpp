// A media player on the D-Bus session bus for the tests: it takes the standard player control
// calls, keeps a little state (status, position, volume, a playlist of five tracks) and writes
// every call that changes something to its record file, one line each.
// Usage: fake_media_player <name> <record file> <position ms> <track index> <kind>
// kind: "track-list" (a playlist and track ids), "no-track-list" (track ids only) or "bare" (neither).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Answers each method call sent to its object path in one handler, handleMessage. main fills the
// fields before it registers the object, so the first caller already sees the asked position and
// track; record must be open before note is called.
struct FakePlayer : QDBusVirtualObject {
    FILE* record = nullptr;
    qlonglong position_us = 0;
    int track = 0;
    bool has_track_list = true;
    bool has_track_id = true;
    double volume = 1.0;
    QString status = QStringLiteral("Stopped");

    // Indexes count from 0, the ids on the bus from 1: index 0 is /fake/track/1 and index 4 is
    // /fake/track/5.
    static QString track_path(int i) { return QStringLiteral("/fake/track/%1").arg(i + 1); }

    // Flushed line by line, so a test can read the file while the player runs. handleMessage notes
    // a call before it replies, so a caller that has its reply finds the line there.
    void note(const QString& line) {
        std::fprintf(record, "%s\n", line.toUtf8().constData());
        std::fflush(record);
    }

    // An invalid result means "no such property" and makes Get fail. Tracks without a track list
    // ends that way too, while Metadata without a track id is still valid, as an empty map.
    QVariant property(const QString& name) const {
        if (name == QLatin1String("PlaybackStatus")) return status;
        if (name == QLatin1String("Position")) return position_us;
        if (name == QLatin1String("Volume")) return volume;
        if (name == QLatin1String("HasTrackList")) return has_track_list;
        if (name == QLatin1String("Metadata")) {
            QVariantMap m;
            if (has_track_id) m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track_path(track))));
            return m;
        }
        if (name == QLatin1String("Tracks") && has_track_list) {
            QList<QDBusObjectPath> tracks;
            for (int i = 0; i < 5; ++i) tracks << QDBusObjectPath(track_path(i));
            return QVariant::fromValue(tracks);
        }
        return {};
    }

    // Calls are told apart by member name and, where they take arguments, by their count; the
    // interface is not looked at. Returning false leaves the call unhandled, and Qt then answers
    // it with an error.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        const QList<QVariant> a = m.arguments();
        QList<QVariant> reply;
        if (member == QLatin1String("Get") && a.size() == 2) {
            const QVariant v = property(a.at(1).toString());
            if (!v.isValid()) return false;
            reply << QVariant::fromValue(QDBusVariant(v));
        } else if (member == QLatin1String("Set") && a.size() == 3) {
            const QVariant v = a.at(2).value<QDBusVariant>().variant();
            if (a.at(1).toString() == QLatin1String("Volume")) volume = v.toDouble();
            // A Set of any property is recorded, though only Volume changes state. Four fixed
            // decimals make the line predictable: 0.5 gives "Set Volume 0.5000".
            note(QStringLiteral("Set %1 %2").arg(a.at(1).toString()).arg(v.toDouble(), 0, 'f', 4));
        } else if (member == QLatin1String("Play") || member == QLatin1String("Pause") || member == QLatin1String("Stop")) {
            status = member == QLatin1String("Play") ? QStringLiteral("Playing")
                     : member == QLatin1String("Pause") ? QStringLiteral("Paused") : QStringLiteral("Stopped");
            note(member);
        } else if (member == QLatin1String("SetPosition") && a.size() == 2) {
            const QString id = a.at(0).value<QDBusObjectPath>().path();
            // An id other than the current track's leaves the position alone, but the call is
            // still recorded with the id it carried.
            if (id == track_path(track)) position_us = a.at(1).toLongLong();
            note(QStringLiteral("SetPosition %1 %2").arg(id).arg(a.at(1).toLongLong()));
        } else if (member == QLatin1String("Seek") && a.size() == 1) {
            // The offset is relative and in microseconds, negative to go back: from 5000000 a Seek
            // of -2000000 leaves 3000000.
            position_us += a.at(0).toLongLong();
            note(QStringLiteral("Seek %1").arg(a.at(0).toLongLong()));
        } else if (member == QLatin1String("GoTo") && a.size() == 1) {
            const QString id = a.at(0).value<QDBusObjectPath>().path();
            for (int i = 0; i < 5; ++i)
                if (track_path(i) == id) track = i;
            note(QStringLiteral("GoTo %1").arg(id));
        } else {
            return false;
        }
        bus.send(m.createReply(reply));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return 2;
    QCoreApplication app(argc, argv);
    FakePlayer player;
    player.record = std::fopen(argv[2], "w");
    if (!player.record) return 2;
    // Milliseconds on the command line, microseconds on the bus: 1500 becomes 1500000.
    player.position_us = std::atoll(argv[3]) * 1000;
    player.track = std::atoi(argv[4]);
    // The two flags come out as true and true for "track-list", false and true for
    // "no-track-list", false and false for "bare".
    player.has_track_list = std::strcmp(argv[5], "track-list") == 0;
    player.has_track_id = std::strcmp(argv[5], "bare") != 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes on the bus before the name, so a client that sees the name appear finds the
    // object behind it. "ready" is written last, once both are registered, as the sign that a test
    // may begin.
    if (!bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player)) return 3;
    if (!bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromLocal8Bit(argv[1]))) return 3;
    player.note(QStringLiteral("ready"));
    return app.exec();
}

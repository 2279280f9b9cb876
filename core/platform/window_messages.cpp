#include "core/platform/window_messages.h"

// The player windows are the media players on the D-Bus session bus (org.mpris.MediaPlayer2.*),
// taken in the order of their bus names: window class "MMC_Winamp_N" is the N-th of them and
// "Winamp v1.x" the first. A handle stays with its bus name; once that player has gone, its
// messages go nowhere, as they would to a closed window.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

WindowMessageBackend backend;

const QString player_prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString player_object = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player_interface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString track_list_interface = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString root_interface = QStringLiteral("org.mpris.MediaPlayer2");
const QString properties_interface = QStringLiteral("org.freedesktop.DBus.Properties");
// The window messages are answered at once; a player that hangs must not hold the base task long.
constexpr int call_timeout_ms = 500;

std::vector<QString> player_names;   // handle h is player_names[h - 1]

QDBusMessage call(QDBusMessage message) {
    return QDBusConnection::sessionBus().call(message, QDBus::Block, call_timeout_ms);
}

QDBusMessage player_call(const QString& player, const QString& interface, const QString& method,
                         const QList<QVariant>& arguments = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(player, player_object, interface, method);
    m.setArguments(arguments);
    return call(m);
}

QVariant property(const QString& player, const QString& interface, const char* name) {
    const QDBusMessage reply = player_call(player, properties_interface, QStringLiteral("Get"),
                                           {interface, QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

void set_property(const QString& player, const QString& interface, const char* name, const QVariant& value) {
    QDBusMessage m = QDBusMessage::createMethodCall(player, player_object, properties_interface, QStringLiteral("Set"));
    m.setArguments({interface, QString::fromLatin1(name), QVariant::fromValue(QDBusVariant(value))});
    m.setAutoStartService(false);
    call(m);
}

// The names of the players now on the bus, in order.
QStringList players_on_bus() {
    const QDBusMessage reply = call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    QStringList players;
    for (const QString& name : reply.arguments().at(0).toStringList())
        if (name.startsWith(player_prefix)) players << name;
    players.sort();
    return players;
}

// The player a window class names: "MMC_Winamp_N" the N-th, "Winamp v1.x" the first; -1 else.
int player_index(const char* class_name) {
    if (std::strcmp(class_name, "Winamp v1.x") == 0) return 0;
    int n = -1;
    char rest = 0;
    if (std::sscanf(class_name, "MMC_Winamp_%d%c", &n, &rest) == 1 && n >= 0) return n;
    return -1;
}

WindowHandle handle_of(const QString& name) {
    const auto at = std::find(player_names.begin(), player_names.end(), name);
    if (at != player_names.end()) return WindowHandle(at - player_names.begin() + 1);
    player_names.push_back(name);
    return WindowHandle(player_names.size());
}

QString track_id(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v.toString();
}

QString current_track(const QString& player) {
    const QVariant metadata = property(player, player_interface, "Metadata");
    if (metadata.userType() != qMetaTypeId<QDBusArgument>()) return {};
    const QVariantMap map = qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>());
    return track_id(map.value(QStringLiteral("mpris:trackid")));
}

// The playlist, when the player shows one (empty when it does not).
QList<QDBusObjectPath> track_list(const QString& player) {
    if (!property(player, root_interface, "HasTrackList").toBool()) return {};
    const QVariant tracks = property(player, track_list_interface, "Tracks");
    if (tracks.userType() != qMetaTypeId<QDBusArgument>()) return {};
    return qdbus_cast<QList<QDBusObjectPath>>(tracks.value<QDBusArgument>());
}

int64_t position_us(const QString& player) { return property(player, player_interface, "Position").toLongLong(); }

intptr_t send_user_command(const QString& player, intptr_t command, uintptr_t data) {
    switch (command) {
    case ipc_is_playing: {
        const QString status = property(player, player_interface, "PlaybackStatus").toString();
        return status == QLatin1String("Playing") ? 1 : status == QLatin1String("Paused") ? 3 : 0;
    }
    case ipc_get_output_time: return intptr_t(position_us(player) / 1000);
    case ipc_jump_to_time: {
        const qlonglong target = qlonglong(data) * 1000;
        const QString track = current_track(player);
        if (!track.isEmpty())
            player_call(player, player_interface, QStringLiteral("SetPosition"),
                        {QVariant::fromValue(QDBusObjectPath(track)), QVariant::fromValue(target)});
        else
            player_call(player, player_interface, QStringLiteral("Seek"),
                        {QVariant::fromValue(qlonglong(target - position_us(player)))});
        return 0;
    }
    case ipc_set_playlist_pos: {
        // A player without a track list has no playlist positions to go to: the command does nothing.
        const QList<QDBusObjectPath> tracks = track_list(player);
        const intptr_t at = intptr_t(data);
        if (at >= 0 && at < tracks.size())
            player_call(player, track_list_interface, QStringLiteral("GoTo"), {QVariant::fromValue(tracks.at(int(at)))});
        return 0;
    }
    case ipc_set_volume:
        set_property(player, player_interface, "Volume", double(std::min<uintptr_t>(data, 255)) / 255.0);
        return 0;
    case ipc_set_panning:
        // The players' control interface has no balance: panning does nothing.
        return 0;
    case ipc_get_list_pos: {
        // Without a track list the playing track counts as the first.
        const QList<QDBusObjectPath> tracks = track_list(player);
        const QString track = current_track(player);
        for (int i = 0; i < tracks.size(); ++i)
            if (tracks.at(i).path() == track) return i;
        return 0;
    }
    default: return 0;
    }
}

intptr_t send_button(const QString& player, uintptr_t id) {
    const char* method = id == button_play ? "Play" : id == button_pause ? "Pause" : id == button_stop ? "Stop" : nullptr;
    if (method) player_call(player, player_interface, QString::fromLatin1(method));
    return 0;
}

}  // namespace

WindowHandle find_top_level_window(const char* class_name) {
    if (backend.find) return backend.find(class_name);
    const int index = class_name ? player_index(class_name) : -1;
    if (index < 0 || !QDBusConnection::sessionBus().isConnected()) return 0;
    const QStringList players = players_on_bus();
    return index < players.size() ? handle_of(players.at(index)) : 0;
}

intptr_t send_window_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (backend.send) return backend.send(window, message, wparam, lparam);
    if (window == 0 || window > player_names.size()) return 0;
    const QString& player = player_names[window - 1];
    if (message == window_message_user) return send_user_command(player, lparam, wparam);
    if (message == window_message_command) return send_button(player, wparam);
    return 0;
}

void set_window_message_backend(const WindowMessageBackend& b) { backend = b; }

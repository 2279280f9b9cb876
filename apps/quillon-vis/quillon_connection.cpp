/*
 * Takes a snapshot of the console link and turns it into one connection state on the settings.
 * quillon_link_view reads the program's globals into a plain struct;
 * quillon_check_connection_state compares that struct with the state stored in the settings, which
 * is how it tells a change from a repeat. Its tests run in order of weight: a stopped sync wins
 * over a missing link, and a missing link over the show's arrival.
 */
#include "apps/quillon-vis/quillon_connection.h"

#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "core/net/console_list.h"
#include "media/src/file_utils.h"
#include "vis/settings.h"

#include <QTimer>

namespace {

// The fields are set before the signal, so a slot that reads the settings finds the new state
// there. The settings are also the timer's context: the delayed check is dropped if they are
// destroyed within the 2 seconds.
void announce(Vis::Settings& s, int32_t state, const QString& info, bool check_preview_later) {
    s.connectionState = state;
    s.connectionInfo = info;
    Q_EMIT s.connectionStateChanged(state, info);
    if (check_preview_later) QTimer::singleShot(2000, &s, &Vis::Settings::checkLivePreview);
}


}  // namespace

QuillonLinkView quillon_link_view() {
    QuillonLinkView v;
    v.sync_off = sync_off;
    v.console_linked = vis_console_link_open();
    v.show_synced = vis_console_show_synced();
    v.requested_ip = requested_console_ip != 0 ? requested_console_ip : first_active_console_ip();
    v.linked_ip = setup_value(opt_show_data_sync_ip);
    for (const ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && e.ip == v.linked_ip && v.linked_ip != 0) v.linked_name = e.name;
    char text[48];
    if (v.linked_ip != 0 && console_name_text(v.linked_ip, text, sizeof text)) v.linked_text = text;
    v.show_path = current_show_name;
    return v;
}

void quillon_check_connection_state(Vis::Settings& s, const QuillonLinkView& v) {
    if (v.sync_off) {
        // Another show from a file is named anew: a title naming the show loaded before would be
        // wrong.
        const QString path = QString::fromStdString(v.show_path);
        if (s.connectionState == Vis::ShowFromFile && s.connectionInfo == path) return;
        announce(s, Vis::ShowFromFile, path, false);
        Q_EMIT s.livePreviewEnabledChanged(false);
        return;
    }
    if (!v.console_linked) {
        const uint32_t ip = v.requested_ip;
        if (!ip) {
            if (s.connectionState != Vis::NoConsole) announce(s, Vis::NoConsole, QString(), true);
            return;
        }
        const QString info = ip_address_text(ip);
        if (s.connectionState != Vis::Connecting || s.connectionInfo != info) announce(s, Vis::Connecting, info, true);
        return;
    }
    const QString address = ip_address_text(v.linked_ip);
    if (v.show_synced) {
        // The info follows the console list every beat; only a new state is announced.
        if (!v.linked_name.empty()) s.connectionInfo = QString::fromStdString(v.linked_name) + QStringLiteral(" : ") + address;
        if (s.connectionState == Vis::Synced) return;
        // With no name from the console list, the info still holds its earlier text, such as the
        // one set while the show was being grabbed.
        announce(s, Vis::Synced, s.connectionInfo, false);
        Q_EMIT s.livePreviewEnabledChanged(s.isLivePreviewEnabled());
        return;
    }
    if (s.connectionState == Vis::GrabbingShow) return;
    announce(s, Vis::GrabbingShow, QString::fromStdString(v.linked_text), true);
}

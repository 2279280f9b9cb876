#include "apps/quillon-vis/quillon_console_choice.h"

#include "core/input/console_log.h"
#include "core/net/console_follow.h"
#include "core/net/peer_trust.h"
#include "core/programmer/text_helpers.h"
#include "core/services/data_paths.h"
#include "media/src/file_utils.h"
#include "vis/zovr_receiver.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace {

constexpr int lines_read_limit = 64;   // a damaged file is not read on without end

QString choice_path() { return QString::fromUtf8(data_path_utf8("quillon-console.txt")); }

void save_choice() {
    QByteArray text;
    for (uint32_t ip : vis_chosen_consoles)
        if (ip != 0) text += ip_address_bytes(ip) + '\n';
    QSaveFile file(choice_path());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit())
        log_printf_plain("Could not save the chosen consoles in %s", file.fileName().toUtf8().constData());
}

// The list becomes `chosen` (the followed console first): a console let go is trusted no more
// and frees its slot; a console chosen is trusted.
void take_choice(const uint32_t (&chosen)[vis_chosen_console_limit]) {
    for (uint32_t old : vis_chosen_consoles) {
        if (old == 0 || std::find(std::begin(chosen), std::end(chosen), old) != std::end(chosen)) continue;
        disallow_peer(old);
        mc_release_console(old);
    }
    std::copy(std::begin(chosen), std::end(chosen), std::begin(vis_chosen_consoles));
    for (uint32_t ip : vis_chosen_consoles)
        if (ip != 0) allow_peer(ip);
}

// In multi-console mode: chosen again lets the console go; a fifth is refused.
void toggle_multi_console_choice(uint32_t ip) {
    uint32_t chosen[vis_chosen_console_limit] = {};
    int count = 0;
    bool was_chosen = false;
    for (uint32_t c : vis_chosen_consoles) {
        if (c == ip) was_chosen = true;
        else if (c != 0) chosen[count++] = c;
    }
    if (!was_chosen) {
        if (count == vis_chosen_console_limit) {
            log_printf_plain("Four consoles are chosen already: let one go before choosing %s",
                             ip_address_bytes(ip).constData());
            return;
        }
        chosen[count] = ip;
    }
    take_choice(chosen);
    // The sync is stopped in this mode: the console to follow later is only noted, not asked.
    requested_console_ip = vis_chosen_consoles[0];
}

}  // namespace

void quillon_choose_console(uint32_t ip) {
    if (ip == 0) {
        // No console asked for: the link held stays, nothing new is tried.
        vis_choose_console(0);
        return;
    }
    if (mc_universes_per_console() > 0) {
        toggle_multi_console_choice(ip);
    } else {
        take_choice({ip});
        vis_choose_console(ip);
    }
    save_choice();
}

void quillon_restore_console_choice() {
    QFile file(choice_path());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray name = file.fileName().toUtf8();
    uint32_t chosen[vis_chosen_console_limit] = {};
    int count = 0;
    for (int line = 1; line <= lines_read_limit && !file.atEnd(); ++line) {
        const QByteArray text = file.readLine(64).trimmed();
        uint32_t ip = 0;
        if (!parse_ipv4_strict(text.constData(), &ip) || ip == 0)
            log_printf_plain("Ignored line %d of %s: no console address", line, name.constData());
        else if (std::find(chosen, chosen + count, ip) != chosen + count)
            log_printf_plain("Ignored line %d of %s: the console is chosen already", line, name.constData());
        else if (count == vis_chosen_console_limit)
            log_printf_plain("Ignored line %d of %s: four consoles are chosen already", line, name.constData());
        else
            chosen[count++] = ip;
    }
    take_choice(chosen);
    requested_console_ip = chosen[0];
}

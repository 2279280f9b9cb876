#include "apps/quillon-vis/quillon_console_choice.h"

#include "core/input/console_log.h"
#include "core/net/console_follow.h"
#include "core/programmer/text_helpers.h"
#include "core/services/data_paths.h"
#include "media/src/file_utils.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString choice_path() { return QString::fromUtf8(data_path_utf8("quillon-console.txt")); }

}  // namespace

void quillon_choose_console(uint32_t ip) {
    vis_choose_console(ip);
    QSaveFile file(choice_path());
    if (!file.open(QIODevice::WriteOnly) || file.write(ip_address_text(ip).toLatin1() + '\n') < 0 || !file.commit())
        log_printf_plain("Could not save the chosen console in %s", file.fileName().toUtf8().constData());
}

void quillon_restore_console_choice() {
    QFile file(choice_path());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readLine(64).trimmed();
    uint32_t ip = 0;
    if (parse_ipv4_strict(text.constData(), &ip) && ip != 0) vis_chosen_console_ip = ip;
    else log_printf_plain("Ignored the chosen console in %s: no address", file.fileName().toUtf8().constData());
}

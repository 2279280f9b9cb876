#include "vis/vis_log.h"

#include <QTime>

#include <atomic>

#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "media/src/media_log.h"

namespace {

bool open_here = false;
// The shared core's detail lines (its extended logging) are written only when asked for.
std::atomic<bool> core_detail{false};

QByteArray now_text() { return QTime::currentTime().toString("hh:mm:ss").toLatin1(); }

void mirror(bool detail, const char* format, va_list args) {
    if (detail && !core_detail.load(std::memory_order_relaxed)) return;
    vis_log(detail ? 4 : 1, format, args);
}

}  // namespace

bool vis_log_open() { return open_here && media_log_running(); }

void vis_log(int category, const char* format, va_list args) {
    if (!vis_log_open() || category < 0 || category >= media_log_category_count) return;
    media_logv_tagged(LogCategory(category), 0, format, args);
}

void vis_log_line(int category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vis_log(category, format, args);
    va_end(args);
}

void vis_start_log() {
    if (vis_log_open()) {
        vis_log_line(3, "Requested new visualiser log at %s", now_text().constData());
        return;
    }
    const QString prefix = data_path(QStringLiteral("log")) + QStringLiteral("/quillon-vis");
    if (!start_media_log(prefix, "Keldwyn Quillon starting at %s")) return;
    open_here = true;
    set_media_log_category(LogCategory::I, true);
}

void vis_stop_log() {
    if (!vis_log_open()) return;
    set_console_log_mirror(nullptr);
    stop_media_log("Stopping Quillon logger at %s");
    open_here = false;
}

void vis_route_console_log() { set_console_log_mirror(&mirror); }

void vis_log_core_detail(bool on) {
    core_detail = on;
    // Written as debug lines: the category is on with them.
    if (on) set_media_log_category(LogCategory::D, true);
}

#include "vis/vis_log.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <atomic>
#include <mutex>

#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "media/src/media_log.h"

namespace {

// The logger and the writers that use it: a line written from another thread as the log closes
// finds it either open or gone, never half deleted.
std::mutex logger_lock;
Logger* visualiser_logger = nullptr;

QByteArray now_text() { return QTime::currentTime().toString("hh:mm:ss").toLatin1(); }

// The core's tagged lines (log_printf) at level 4, its plain lines at level 1, all of them.
void mirror(bool tagged, const char* format, va_list args) { vis_log(tagged ? 4 : 1, format, args); }

// "quillon-vis_" and the local date and time, day name in lower case, in the data folder's log folder.
QString log_file_path() {
    return data_path(QStringLiteral("log")) + QStringLiteral("/quillon-vis_") + log_file_stamp(QDateTime::currentDateTime()) +
           QStringLiteral(".log");
}

}  // namespace

Logger* vis_logger() {
    std::lock_guard hold(logger_lock);
    return visualiser_logger;
}

bool vis_log_open() { return vis_logger() != nullptr; }

void vis_log(int category, const char* format, va_list args) {
    if (category < 0 || category >= media_log_category_count) return;
    std::lock_guard hold(logger_lock);
    if (visualiser_logger) visualiser_logger->logv(LogCategory(category), 0, format, args);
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
    auto* logger = new Logger(log_file_path());
    logger->setEnabled(LogCategory::I, true);
    {
        std::lock_guard hold(logger_lock);
        visualiser_logger = logger;
    }
    vis_log_line(3, "Keldwyn Quillon starting at %s", now_text().constData());
}

void vis_stop_log() {
    if (!vis_log_open()) return;
    set_console_log_mirror(nullptr);
    vis_log_line(3, "Stopping Quillon logger at %s", now_text().constData());
    std::lock_guard hold(logger_lock);
    delete visualiser_logger;
    visualiser_logger = nullptr;
}

void vis_route_console_log() { set_console_log_mirror(&mirror); }

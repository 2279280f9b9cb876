#include "console/shell/head_library_progress.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <memory>

#include "console/shell/cv_message_box.h"
#include "core/files/head_library_jobs.h"

namespace {

constexpr int poll_ms = 100;

QPointer<CvProgressBox> shown_box;

}  // namespace

CvProgressBox* head_library_progress_box() { return shown_box; }

void watch_head_library_job(const QString& text) {
    if (!head_library_job_busy()) return;
    // The File Manager's overlay runs with the job's thread; this follows a job that takes a while.
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, text, waited] {
        *waited += poll_ms;
        const int percent = head_library_job_percent();
        if (!head_library_job_busy()) {
            if (shown_box) {
                shown_box->setAutoClose(true);
                shown_box->setValue(shown_box->progressBar()->maximum());
            }
            timer->deleteLater();
            return;
        }
        if (!shown_box && *waited >= head_library_box_delay_ms) {
            auto* box = new CvProgressBox(QStringLiteral("Heads library"), 0, 100, nullptr);
            box->setLabelText(text);
            // Closing the box only stops watching: the library job itself goes on to its end.
            shown_box = box;
            show_box_without_blocking(box);
        }
        if (shown_box && percent >= 0) shown_box->setValue(percent);
    });
    timer->start(poll_ms);
}

/*
 * Holds the single media thread object and the two functions the program plugs into it. A request
 * only sets a flag; the 50 ms timer in the thread's own event loop sees it and calls the pass
 * there.
 */
#include "console/media/media_thread_object.h"

#include "core/platform/start_hooks.h"
#include "core/platform/thread_name.h"

#include <QTimer>

namespace {

MediaThread* thread_object = nullptr;
std::atomic<void (*)()> media_pass{nullptr};
void (*image_sink)(uint, const QImage&) = nullptr;

}  // namespace

void MediaThread::run() {
    run_in_thread_hook();
    platform::set_current_thread_name("MEDIA");
    QTimer timer;
    // The object belongs to the thread that made it, so a default connection would queue Tick to
    // that thread. The direct one runs it here, on the media thread.
    connect(&timer, &QTimer::timeout, this, &MediaThread::Tick, Qt::DirectConnection);
    timer.start(50);
    exec();
}

void MediaThread::requestTick() {
    setObjectName("Media");
    tick_pending = true;
}

void MediaThread::Tick() {
    // Several requests before a tick give one pass; one made during a pass gives another on a
    // later tick.
    if (!tick_pending.exchange(false)) return;
    if (auto pass = media_pass.load()) pass();
}

void MediaThread::streamImage(uint source, QImage image) {
    if (image_sink) image_sink(source, image);
}

void set_media_thread_pass(void (*pass)()) { media_pass = pass; }

void set_media_thread_image_sink(void (*sink)(uint, const QImage&)) { image_sink = sink; }

MediaThread* media_thread_object() {
    if (!thread_object) {
        thread_object = new MediaThread;
        thread_object->setObjectName("Media");
    }
    return thread_object;
}

MediaThread* made_media_thread_object() { return thread_object; }

void delete_media_thread_object() {
    delete thread_object;
    thread_object = nullptr;
}

#include "core/files/head_library_jobs.h"

#include "core/platform/start_hooks.h"
#include "core/files/expand_heads_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/services/file_access.h"
#include "core/files/gel_file.h"
#include "core/files/icon_pack.h"
#include "core/files/library_files.h"
#include "core/heads/head_index.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"

namespace {

const char* const old_show_folder_demos[] = {
    "pixelmapteach4.shw", "48chandesk.shw", "arkaosdemo.shw", "axondemoshow.shw", "catalystdemo.shw",
    "claypakydemo.shw", "cooluxdemo.shw", "demo.shw", "fxpartssegmentsdemo.shw", "hippodemo.shw",
    "hippov3demo.shw", "hippov3dualdemo.shw", "hippov3pandemo.shw", "mboxdemoshow.shw", "mediamasterdemoshow.shw",
    "Pixeldrive.shw", "varilite.shw", "wysiwyg.shw", "robedemo.shw", "pixelmapdemo.shw", "capture.shw",
};
const char* const old_demos_folder_demos[] = {
    "arkaosdemo.shw", "axondemoshow.shw", "catalystdemo.shw", "cooluxdemo.shw", "demo.shw", "hippodemo.shw",
    "hippov3demo.shw", "hippov3dualdemo.shw", "hippov3pandemo.shw", "mboxdemoshow.shw", "mediamasterdemoshow.shw",
    "Pixeldrive.shw", "varilite.shw", "wysiwyg.shw", "capture.shw",
};
constexpr const char* obsolete_head_name = "Acme IM-575S-8ch";

bool stopping() { return library_file_hooks.heads_expansion_stop && library_file_hooks.heads_expansion_stop(); }

// The jobs' state, shared between the GUI thread and the workers.
struct LibraryWorker {
    std::mutex lock;
    std::condition_variable ended;
    int pending = 0;             // jobs started and not yet ended, waiting ones included
    bool marks_pending = false;  // ended, the GUI thread's marks still to come
    std::atomic<bool> icons_expanded{false};   // the icon list to rebuild with the marks
    std::atomic<bool> stop{false};
    // A program that ends while a job runs waits for it rather than abort.
    ~LibraryWorker() {
        stop = true;
        std::unique_lock held(lock);
        ended.wait_for(held, std::chrono::seconds(30), [&] { return pending == 0; });
    }
};
LibraryWorker& library_worker() {
    static LibraryWorker w;
    return w;
}

QString show_folder() { return QString::fromUtf8(show_dir_path()); }
QString heads_folder() { return QString::fromStdString(heads_folder_path()); }

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Removes a head file only when the library wrote it.
bool remove_library_head_file(const QString& path) {
    const QByteArray p = path.toUtf8();
    if (!QFileInfo::exists(path) || !is_library_head_file(p.constData())) return false;
    remove_utf8(p.constData());
    return true;
}

}  // namespace

int remove_old_demo_shows() {
    const QDir demos(show_folder() + "/demos");
    if (!demos.exists()) return 0;
    // A show of the show folder goes only when it is the very demo the library carries; one the
    // operator saved under a demo's name stays.
    for (const char* name : old_show_folder_demos) {
        const QString here = show_folder() + "/" + name, demo = demos.filePath(name);
        if (!QFileInfo::exists(here)) continue;
        if (QFileInfo::exists(demo) && bytes_of(here) == bytes_of(demo))
            remove_utf8(here.toUtf8().constData());
        else
            log_printf("Kept show %s", here.toUtf8().constData());
    }
    for (const char* name : old_demos_folder_demos) remove_utf8(demos.filePath(name).toUtf8().constData());
    return 1;
}

int remove_obsolete_head_file() {
    if (!remove_library_head_file(heads_folder() + "/" + obsolete_head_name + ".hed")) return 0;
    log_printf("Removed old personality %s/%s/%s", show_dir_path(), "heads", obsolete_head_name);
    return 1;
}

int remove_old_named_head_file() {
    const std::shared_ptr<HeadIndex> index = head_index();
    if (index->entries.empty()) return 0;
    log_printf("Checking for old personality names");
    std::set<std::string> present;
    for (const QString& name : QDir(heads_folder()).entryList(QDir::Files))
        if (name.contains(".hed")) present.insert(name.toStdString());
    for (const HeadIndexEntry& e : index->entries) {
        if (!e.old_file[0]) continue;
        char old_name[path_buffer_size];
        std::snprintf(old_name, sizeof old_name, "%s", e.old_file);
        set_file_extension(old_name, "hed", true);
        if (!present.count(old_name)) continue;
        if (!remove_library_head_file(heads_folder() + "/" + QString::fromUtf8(old_name))) continue;
        log_printf("Removed old personality %s/%s/%s", show_dir_path(), "heads", e.old_file);
        return 1;
    }
    return 0;
}

int expand_head_library() {
    const int expanded = expand_heads_library(heads_folder_path().c_str());
    if (stopping()) return expanded;
    if (expand_icon_library((show_folder() + "/icons/").toUtf8().constData())) library_worker().icons_expanded = true;
    if (stopping()) return expanded;
    if (!expanded) {
        build_head_index_table(false);
        return 0;
    }
    remove_old_demo_shows();
    remove_obsolete_head_file();
    build_head_index_table(true);
    if (stopping()) return 1;
    if (remove_old_named_head_file()) build_head_index_table(true);
    return 1;
}

int regenerate_head_library() {
    expand_heads_library(heads_folder_path().c_str());
    if (stopping()) return 1;
    build_head_index_table(false);
    return 1;
}

int reinstall_head_library() {
    // From scratch: every head file goes, the operator's own ones too.
    const QDir heads(heads_folder());
    for (const QString& name : heads.entryList(QDir::Files))
        if (name.contains(".hed")) remove_utf8(heads.filePath(name).toUtf8().constData());
    remove_utf8((heads_folder_path() + "/heads.exp").c_str());
    if (stopping()) return 1;
    return regenerate_head_library();
}

std::atomic<uint32_t> heads_expand_busy{0};
std::timed_mutex heads_expand_mutex;

ExpandHeadsThread::ExpandHeadsThread(QObject* overlay_target) : worker_(new QThread), overlay_(overlay_target) {}

void ExpandHeadsThread::run_job(int (*operation)()) {
    run_in_thread_hook();
    heads_expand_mutex.lock();
    heads_expand_busy = 1;
    // The library work yields to everything else the console does.
    QThread::currentThread()->setPriority(QThread::LowestPriority);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    LibraryWorker& w = library_worker();
    operation();
    heads_expand_busy = 0;
    emit finished_expanding();
    worker_->quit();
    {
        std::lock_guard done(w.lock);
        --w.pending;
        w.marks_pending = true;
    }
    w.ended.notify_all();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { finish_head_library_job(); }, Qt::QueuedConnection);
    heads_expand_mutex.unlock();
}

void ExpandHeadsThread::expand_heads() { run_job(&expand_head_library); }
void ExpandHeadsThread::recreate_index() { run_job([] { return build_head_index_table(true); }); }
void ExpandHeadsThread::regen_heads() { run_job(&regenerate_head_library); }
void ExpandHeadsThread::remove_heads() { run_job(&reinstall_head_library); }

namespace {

// Steps 1 to 3 of a start: the object on its thread, the overlay, the deletions; the caller
// connects the job and starts the thread.
ExpandHeadsThread* make_heads_job(const char* overlay_text) {
    if (heads_expand_busy) return nullptr;
    LibraryWorker& w = library_worker();
    {
        std::lock_guard held(w.lock);
        if (w.pending == 0) w.stop = false;
        ++w.pending;
    }
    QObject* target = library_file_hooks.heads_job_overlay_target ? library_file_hooks.heads_job_overlay_target() : nullptr;
    auto* job = new ExpandHeadsThread(target);
    QThread* thread = job->worker();
    job->moveToThread(thread);
    if (target) {
        QObject::connect(thread, SIGNAL(started()), target, SLOT(start_progress_overlay()));
        QObject::connect(thread, SIGNAL(finished()), target, SLOT(stop_progress_overlay()));
        QMetaObject::invokeMethod(target, "setOverlayText", Qt::DirectConnection,
                                  Q_ARG(QString, QString::fromUtf8(overlay_text ? overlay_text : "")));
    }
    QObject::connect(thread, &QThread::finished, job, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->setObjectName(QStringLiteral("Expand threads"));
    return job;
}

}  // namespace

int start_heads_job(void (ExpandHeadsThread::*slot)(), const char* overlay_text) {
    ExpandHeadsThread* job = make_heads_job(overlay_text);
    if (!job) return 0;
    QObject::connect(job->worker(), &QThread::started, job, slot, Qt::QueuedConnection);
    job->worker()->start(QThread::InheritPriority);
    return 1;
}

int start_head_library_job(int (*body)()) {
    ExpandHeadsThread* job = make_heads_job(nullptr);
    if (!job) return 0;
    QObject::connect(job->worker(), &QThread::started, job, [job, body] { job->run_job(body); }, Qt::QueuedConnection);
    job->worker()->start(QThread::InheritPriority);
    return 1;
}

int start_expand_heads_job() {
    // The gel table is read on this (the GUI) thread, where every reader of it runs; the job
    // only expands the heads.
    load_gel_table((heads_folder_path() + "/allcols.csv").c_str());
    return start_heads_job(&ExpandHeadsThread::expand_heads, "Please wait while the heads are expanded...");
}

bool head_library_job_busy() {
    LibraryWorker& w = library_worker();
    std::lock_guard held(w.lock);
    return heads_expand_busy || w.pending > 0;
}

bool head_library_stop_requested() { return library_worker().stop; }

bool stop_head_library_job(int ms) {
    LibraryWorker& w = library_worker();
    w.stop = true;
    // The running job holds the lock until it has ended; a job waiting for it runs next, asked to stop too.
    if (!heads_expand_mutex.try_lock_for(std::chrono::milliseconds(ms))) return false;
    heads_expand_mutex.unlock();
    std::unique_lock held(w.lock);
    return w.ended.wait_for(held, std::chrono::milliseconds(ms), [&] { return w.pending == 0; });
}

int finish_head_library_job() {
    LibraryWorker& w = library_worker();
    {
        std::lock_guard held(w.lock);
        if (!w.marks_pending) return 0;
        w.marks_pending = false;
    }
    mark_loaded_head_files();
    // The icon list and the windows that draw icons are the GUI thread's.
    if (w.icons_expanded.exchange(false)) {
        call_hook_text(SubsystemHook::scan_icon_files, (show_folder() + "/icons").toUtf8().constData());
        call_hook(SubsystemHook::mark_all_windows_dirty);
    }
    return 1;
}

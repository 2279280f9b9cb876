/*
 * Fetches files one after another on a worker thread and notes when a local copy has changed. A
 * request joins the pending set and the queue, and starts a worker if none is running; the worker
 * clears the pending entry after the transfer, so the path can then be asked for again.
 * fetch_mutex guards queue, set and working flag, but is not held during a transfer.
 */
#include "apps/quillon-vis/console_pictures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "core/services/data_paths.h"

namespace {

struct Fetch {
    std::string path;
    std::string local;   // the file it lands in, resolved when asked for
    uint32_t console = 0;
    uint16_t port = 0;
};

std::mutex fetch_mutex;
std::deque<Fetch> queued;
std::set<std::pair<uint32_t, std::string>> pending;   // (console, path) queued or being fetched
std::thread worker;
bool working = false;
std::atomic<bool> arrived{false};

// What the local copy holds, to tell a changed picture from the same one fetched again.
QByteArray content_digest(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // A missing file gives an empty digest, so its first arrival counts as a change.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

std::string local_file(const std::string& path) {
    return path.empty() || path[0] == '/' ? path : data_path_utf8(path.c_str());
}

void fetch_queued() {
    for (;;) {
        Fetch f;
        {
            std::lock_guard<std::mutex> lock(fetch_mutex);
            if (queued.empty()) {
                working = false;
                return;
            }
            f = std::move(queued.front());
            queued.pop_front();
        }
        const QByteArray before = content_digest(f.local);
        if (kftp_get_file(f.path.c_str(), f.console, f.path.c_str(), f.port) == 1 && content_digest(f.local) != before)
            arrived.store(true);
        std::lock_guard<std::mutex> lock(fetch_mutex);
        pending.erase({f.console, f.path});
    }
}

}  // namespace

void request_console_file(const char* path, uint32_t console, uint16_t port) {
    if (!path || !path[0] || console == 0) return;
    std::lock_guard<std::mutex> lock(fetch_mutex);
    if (!pending.emplace(console, path).second) return;   // already on its way
    queued.push_back({path, local_file(path), console, port});
    if (working) return;
    // Assigning over a joinable std::thread would terminate the program. Joining under the lock
    // cannot deadlock, as a worker that cleared the flag takes the lock no more.
    if (worker.joinable()) worker.join();   // finished: it cleared `working` on its way out
    working = true;
    worker = std::thread(fetch_queued);
}

bool console_files_arrived() { return arrived.exchange(false); }

void finish_console_files() {
    {
        std::lock_guard<std::mutex> lock(fetch_mutex);
        for (const Fetch& f : queued) pending.erase({f.console, f.path});
        queued.clear();
    }
    // Joined without the lock, which the worker still needs to finish.
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> lock(fetch_mutex);
    working = false;
    pending.clear();
}

#include "apps/quillon-vis/console_pictures.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

struct Fetch {
    std::string path;
    uint32_t console = 0;
    uint16_t port = 0;
};

std::mutex fetch_mutex;
std::deque<Fetch> queued;
std::set<std::pair<uint32_t, std::string>> asked;   // (console, path) fetched or under way
uint32_t asked_console = 0;
std::thread worker;
bool working = false;
std::atomic<bool> arrived{false};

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
        if (kftp_get_file(f.path.c_str(), f.console, f.path.c_str(), f.port) == 1) arrived.store(true);
    }
}

}  // namespace

void request_console_file(const char* path, uint32_t console, uint16_t port) {
    if (!path || !path[0] || console == 0) return;
    std::lock_guard<std::mutex> lock(fetch_mutex);
    // Another console's pictures may differ under the same names.
    if (console != asked_console) {
        asked.clear();
        asked_console = console;
    }
    if (!asked.emplace(console, path).second) return;
    queued.push_back({path, console, port});
    if (working) return;
    if (worker.joinable()) worker.join();   // finished: it cleared `working` on its way out
    working = true;
    worker = std::thread(fetch_queued);
}

bool console_files_arrived() { return arrived.exchange(false); }

void finish_console_files() {
    {
        std::lock_guard<std::mutex> lock(fetch_mutex);
        queued.clear();
        asked.clear();
        asked_console = 0;
    }
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> lock(fetch_mutex);
    working = false;
}

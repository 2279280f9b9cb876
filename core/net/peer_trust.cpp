#include "core/net/peer_trust.h"

#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <mutex>

namespace {

// Enough for every stranger a site meets; past it the oldest is forgotten and may be logged again.
constexpr int refusal_capacity = 64;

struct Refusal {
    uint32_t address;
    char what[32];
};

std::mutex trust_mutex;
uint32_t allowed[peer_allow_capacity];
// The addresses of the setup option "Remote allow list", as last taken in on the GUI thread.
uint32_t allowed_by_setup[peer_allow_capacity];
std::string allow_text_taken;
uint32_t target = 0;
Refusal refusals[refusal_capacity];
int next_refusal = 0;

}  // namespace

bool peer_is_trusted(uint32_t address) {
    if (address == 0) return false;
    if (address == setup_value(opt_show_data_sync_ip) || address == setup_value(opt_playback_sync_ip)) return true;
    std::lock_guard<std::mutex> lock(trust_mutex);
    if (address == target) return true;
    for (uint32_t a : allowed)
        if (a == address) return true;
    for (uint32_t a : allowed_by_setup)
        if (a == address) return true;
    return false;
}

void take_setup_allow_list() {
    const char* text = setup_text_value(opt_remote_allow_list);
    if (allow_text_taken == text) return;
    allow_text_taken = text;
    uint32_t parsed[peer_allow_capacity] = {};
    int count = 0;
    std::string entry;
    for (const char* c = text;; ++c) {
        if (*c && *c != ' ' && *c != ',' && *c != ';') {
            entry += *c;
            continue;
        }
        in_addr address{};
        if (!entry.empty() && count < peer_allow_capacity && inet_pton(AF_INET, entry.c_str(), &address) == 1)
            parsed[count++] = address.s_addr;
        entry.clear();
        if (!*c) break;
    }
    std::lock_guard<std::mutex> lock(trust_mutex);
    std::memcpy(allowed_by_setup, parsed, sizeof parsed);
}

void set_remote_target_ip(uint32_t address) {
    std::lock_guard<std::mutex> lock(trust_mutex);
    target = address;
}

uint32_t remote_target_ip() {
    std::lock_guard<std::mutex> lock(trust_mutex);
    return target;
}

bool allow_peer(uint32_t address) {
    std::lock_guard<std::mutex> lock(trust_mutex);
    for (uint32_t a : allowed)
        if (a == address) return true;
    for (uint32_t& a : allowed)
        if (a == 0) {
            a = address;
            return true;
        }
    return false;
}

void disallow_peer(uint32_t address) {
    std::lock_guard<std::mutex> lock(trust_mutex);
    for (uint32_t& a : allowed)
        if (a == address) a = 0;
}

namespace {

// True the first time this sender is refused by this listener (and notes it).
bool refusal_due(uint32_t address, const char* what) {
    std::lock_guard<std::mutex> lock(trust_mutex);
    for (const Refusal& r : refusals)
        if (r.address == address && std::strncmp(r.what, what, sizeof r.what - 1) == 0) return false;
    Refusal& r = refusals[next_refusal];
    next_refusal = (next_refusal + 1) % refusal_capacity;
    r.address = address;
    std::strncpy(r.what, what, sizeof r.what - 1);
    r.what[sizeof r.what - 1] = 0;
    return true;
}

}  // namespace

void log_refused_peer(uint32_t address, const char* what) {
    if (!refusal_due(address, what)) return;
    char ip[16];
    // The operator finds why a device is ignored without turning on extended logging.
    log_notice("Refused %s from untrusted %s", what, format_ipv4(address, ip, sizeof ip));
}

void log_refused_sender(uint32_t address, const char* what, const char* reason) {
    // Noted under the listener and the reason's start: a sender refused anew for another reason
    // is logged again.
    if (!refusal_due(address, (std::string(what) + ":" + reason).c_str())) return;
    char ip[16];
    log_notice("Refused %s from %s: %s", what, format_ipv4(address, ip, sizeof ip), reason);
}

void reset_peer_trust() {
    std::lock_guard<std::mutex> lock(trust_mutex);
    std::memset(allowed, 0, sizeof allowed);
    std::memset(allowed_by_setup, 0, sizeof allowed_by_setup);
    allow_text_taken.clear();
    std::memset(refusals, 0, sizeof refusals);
    next_refusal = 0;
    target = 0;
}

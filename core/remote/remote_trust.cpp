#include "core/remote/remote_trust.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "core/input/setup_options.h"

namespace {

constexpr uint32_t opt_show_data_sync_ip = 134;
constexpr uint32_t opt_remote_allow_list = 177;

bool in_allow_list(uint32_t source) {
    const char* list = setup_text_value(opt_remote_allow_list);
    std::string entry;
    for (const char* c = list;; ++c) {
        if (*c && *c != ' ' && *c != ',' && *c != ';') {
            entry += *c;
            continue;
        }
        in_addr parsed{};
        if (!entry.empty() && inet_pton(AF_INET, entry.c_str(), &parsed) == 1 && parsed.s_addr == source) return true;
        entry.clear();
        if (!*c) return false;
    }
}

}  // namespace

bool remote_source_trusted(uint32_t source) {
    if (source == 0) return false;
    for (uint32_t id : {uint32_t(opt_playback_sync_ip), opt_show_data_sync_ip, uint32_t(opt_osc_tx_ip)})
        if (setup_value(id) == source) return true;
    return in_allow_list(source);
}

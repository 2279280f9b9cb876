/*
 * Creates a data folder below a given home and saves a status file in it from the process's global
 * settings and setup values. The short forms fix the loopback address and end in the general one,
 * which resets those globals first, so a caller's own settings have to come in through `more`. The
 * globals and the data folder stay changed afterwards.
 */
#include "apps/corvane-console/tests/loopback_status_file.h"

#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>

#include <QDir>

bool write_loopback_status_file(const std::string& home, uint32_t universe_flags) {
    return write_loopback_status_file(home, std::vector<uint32_t>{universe_flags});
}

bool write_loopback_status_file(const std::string& home, const std::vector<uint32_t>& universe_flags) {
    return write_status_file_folder(home, "127.0.0.1", "255.0.0.0", [&universe_flags] {
        // Flags beyond max_universes are dropped, and universes without an entry keep their reset
        // value.
        for (size_t u = 0; u < universe_flags.size() && u < max_universes; ++u)
            settings_record_state.universes.flags[u] = universe_flags[u];
    });
}

bool write_status_file_folder(const std::string& home, const char* address, const char* mask,
                              const std::function<void()>& more, const char* show) {
    const QString folder = QString::fromStdString(home) + "/Documents/Corvane";
    if (!QDir().mkpath(folder + "/show")) return false;
    set_data_folder(folder);
    register_status_file_records();
    reset_settings_record_state();
    reset_setup_values();
    // The setup table keeps an address with its first octet in the low byte, as inet_addr gives it.
    set_setup_value(opt_ip_address, inet_addr(address));
    set_setup_value(opt_subnet_mask, inet_addr(mask));
    if (more) more();
    return save_status_file(show, nullptr) == 1;
}

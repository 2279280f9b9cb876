/*
 * Appends one device to a CSV file as a FIXTURE line followed by MODES, SLOTS and PIDS sections.
 * The FIXTURE line comes mostly from the device passed in, but the sections come from shared
 * tables that hold one device's data at a time, so they must have been requested for this device
 * and answered beforehand. The data lock is held until the file is closed, which keeps arriving
 * answers from changing the tables within a block.
 */
#include "core/output/rdm_report.h"

#include "core/services/data_paths.h"
#include "core/services/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/platform/csv_cells.h"

// The folder has to exist first, since O_CREAT creates the file but no directories.
int rdm_write_report(const RdmDevice* device) {
    if (!device) return 0;
    // A log folder that links elsewhere would put the report outside the data folder.
    if (!make_own_folder(data_path_utf8("log"))) return 0;
    return rdm_write_report_to(device, data_path_utf8("log/rdm.csv"));
}

int rdm_write_report_to(const RdmDevice* device, const char* path) {
    if (!device || !path) return 0;
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    // Appended to, never through a link planted in its place.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return 0;
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // by hand.
    FILE* f = ::fdopen(fd, "a");
    if (!f) {
        ::close(fd);
        return 0;
    }
    const RdmDevice& d = *device;
    std::fprintf(f, "FIXTURE,%04X,%08X,%i,%i,%i,%i,%i,%i,%s,%s,%s\n", d.manufacturer_id, d.device_id, d.model_id,
                 d.personality, d.personality_count, d.footprint, d.dmx_address, int(rdm_parameter_table.count),
                 csv_quoted_cell(d.manufacturer_label).c_str(), csv_quoted_cell(d.model_description).c_str(),
                 csv_quoted_cell(d.personality_description).c_str());
    std::fprintf(f, "MODES\n");
    // Personalities count from 1, so entry 0 is skipped.
    for (int p = 1; p <= d.personality_count && p < rdm_personality_capacity; ++p) {
        const RdmPersonality& m = rdm_personality_table[p];
        std::fprintf(f, "%i,%i,%s\n", m.number, m.slots_required, csv_quoted_cell(m.description).c_str());
    }
    std::fprintf(f, "SLOTS\n");
    for (int s = 0; s < d.footprint; ++s) {
        // Placeholder rows keep the row number equal to the slot offset: a footprint of 300 gives
        // 256 table rows and 44 of these.
        if (s > 255) {
            std::fprintf(f, "0,0,0,\n");
            continue;
        }
        const RdmSlot& slot = rdm_slot_table[s];
        std::fprintf(f, "%i,%i,%i,%s\n", slot.type, slot.default_value, slot.label_id,
                     csv_quoted_cell(slot.description).c_str());
    }
    std::fprintf(f, "PIDS\n");
    // count is what the device listed and may exceed the table, hence both bounds.
    for (int i = 0; i < rdm_parameter_table.count && i < rdm_parameter_capacity; ++i) {
        const RdmParameter& e = rdm_parameter_table.entries[i];
        const RdmParameterDescription& p = e.description;
        std::fprintf(f, "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%s,", p.pid, p.pdl_size, p.data_type, p.command_class, p.type,
                     p.unit, p.prefix, p.lowest, p.highest, p.default_value, csv_quoted_cell(p.description).c_str());
        // Numbers wider than a byte were stored in host order, so on a little-endian machine
        // 0x1234 prints as 52,18.
        for (uint8_t b : e.value) std::fprintf(f, "%i,", b);
        std::fprintf(f, "\n");
    }
    // Read before fclose, which ends the stream. fclose writes out the buffer and may fail itself,
    // so both results count.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok ? 1 : 0;
}

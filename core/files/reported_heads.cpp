#include "core/files/reported_heads.h"

#include <strings.h>

#include <cstdio>

#include "core/files/fixture_catalogues.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/show/mapped_heads.h"

namespace {

void refuse(const char* text) {
    log_printf("%s", text);
    post_command_line_message(text, true);
}

}  // namespace

bool patch_visualiser_personality(uint32_t head, uint32_t channel, uint32_t count, const char* name, uint16_t part) {
    if (!name || !name[0]) return false;
    // Named by universe and address ("chan 2-17").
    const uint32_t universe = channel ? (channel - 1) / 512 + 1 : 0, address = channel ? (channel - 1) % 512 + 1 : 0;
    char file[160] = "";
    if (map_wyg_head(file, "", name, uint16_t(count)) && file[0]) {
        log_printf("Patching Wyg personality %s (%u) head no %u at chan %u-%u", name, count, head, universe, address);
        patch_mapped_head(head, channel, file, count, name, part);
        return true;
    }
    std::snprintf(last_unmatched_vis_personality, sizeof last_unmatched_vis_personality, "%s", name);
    char text[200];
    std::snprintf(text, sizeof text, "Can't find Wyg personality %s (%u) head no %u at chan %u-%u", name, count, head,
                  universe, address);
    refuse(text);
    return false;
}

bool patch_capture_personality(uint32_t head, uint32_t channel, uint32_t count, const char* manufacturer, const char* name) {
    if (!manufacturer || !manufacturer[0] || !name || !name[0]) return false;
    char file[160] = "";
    if (map_capture_head(file, manufacturer, name, "", uint16_t(count)) && file[0])
        return patch_mapped_head(head, channel, file, count, name, 0) > 0;
    char text[200];
    std::snprintf(text, sizeof text, "Can't find CITP personality %s (%u)", name, count);
    refuse(text);
    return false;
}

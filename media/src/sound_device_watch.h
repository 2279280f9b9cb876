#pragma once
// Listing the system's sound inputs parses the whole sound configuration and opens every device:
// tens of milliseconds of the GUI thread. The list only changes when a device node comes or goes or
// the configuration is edited, so the sound input's watchdog lists again only then, and at the
// latest every refresh_ticks of its ticks.
#include <string>
#include <vector>

// The device nodes' folder and the sound configuration files and folders, the user's own included.
std::vector<std::string> sound_device_paths();
// Each path's identity and times, and for a folder those of every entry too; a missing path
// counts as missing, so its coming is a change.
std::string sound_device_fingerprint(const std::vector<std::string>& paths);

struct SoundDeviceWatch {
    static constexpr int refresh_ticks = 60;
    std::string key;
    int ticks_since_listing = 0;
    bool listed = false;
    // True when the list must be taken again: the first time, after a change of the fingerprint,
    // or when refresh_ticks calls have passed since the last listing.
    bool needs_listing(const std::string& fingerprint);
};

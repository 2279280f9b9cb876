/*
 * Sums up the state of the sound devices and configuration as one text. append_stat writes a line
 * for a path and calls itself for a folder's entries, so a node that comes or goes alters the
 * text. needs_listing compares that text with the one kept from the last listing.
 */
#include "media/src/sound_device_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace {

void append_stat(std::string& out, const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        out += path + " -\n";
        return;
    }
    out += path + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) + ' ' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ' ' +
           std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec) + '\n';
    if (!S_ISDIR(st.st_mode)) return;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    // Skipping names with a leading dot also leaves out "." and "..", which would send the
    // recursion round in circles.
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
    // readdir promises no order; unsorted, an unchanged folder could give a different text.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) append_stat(out, path + '/' + name);
}

}  // namespace

std::vector<std::string> sound_device_paths() {
    std::vector<std::string> paths = {"/dev/snd", "/etc/asound.conf", "/etc/alsa/conf.d",
                                      "/usr/share/alsa/alsa.conf", "/usr/share/alsa/alsa.conf.d"};
    if (const char* home = std::getenv("HOME"); home && *home) paths.push_back(std::string(home) + "/.asoundrc");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        paths.push_back(std::string(config) + "/alsa/asoundrc");
    else if (const char* home = std::getenv("HOME"); home && *home)
        paths.push_back(std::string(home) + "/.config/alsa/asoundrc");
    return paths;
}

std::string sound_device_fingerprint(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) append_stat(out, path);
    return out;
}

bool SoundDeviceWatch::needs_listing(const std::string& fingerprint) {
    // The counter moves only while the fingerprint is unchanged: after a listing, 59 such calls
    // return false and the 60th returns true.
    if (listed && fingerprint == key && ++ticks_since_listing < refresh_ticks) return false;
    key = fingerprint;
    listed = true;
    ticks_since_listing = 0;
    return true;
}

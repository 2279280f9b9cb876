/*
 * Finds a wave's category number from its name, given alone or as a file path. The folders and a
 * three-character extension are cut off, then the rest is compared with a fixed table, ignoring
 * letter case. The first match wins, and an unknown name gives 0.
 */
#include "core/programmer/fx_waves.h"

#include <cstring>
#include <strings.h>

namespace {

// Names are stored without folder or extension, the form the lookup reduces its input to before
// comparing.
struct InbuiltWave {
    const char* name;
    int category;   // 1 intensity, 2 position, 3 colour, 4 beam, 5 shapes, 6 LED and mixed, 7 pixel map
};

// In the shipped table's own order (cmy stands in it twice).
const InbuiltWave inbuilt_waves[] = {
    {"bounce 4steps", 5}, {"burst1", 2}, {"burst2", 2}, {"burst3", 2}, {"circle", 2}, {"colpulse", 6},
    {"cmy", 3}, {"cosine", 5}, {"cross", 2}, {"cmy", 3}, {"diamond", 2}, {"dim chase", 1}, {"figof8", 2},
    {"figof8vert", 2}, {"flicker", 1}, {"flickerup", 1}, {"flickerdown", 1}, {"flickerxfade", 1},
    {"flickersync", 1}, {"focus chase", 4}, {"follow1", 2}, {"iris chase", 4}, {"ledgreenblue", 6},
    {"ledpulse4", 6}, {"ledredblue", 6}, {"ledredgreen", 6}, {"ledrgb", 6}, {"ledrndcol", 6}, {"lift1", 2},
    {"lift2", 2}, {"pan", 2}, {"pansine", 2}, {"pandim", 2}, {"pulse 3steps", 5}, {"pulse 4steps", 5},
    {"pulse 5steps", 5}, {"pulse 6steps", 5}, {"pulse", 5}, {"pulsernd", 5}, {"pulseone", 5}, {"ramp", 5},
    {"rampone", 5}, {"rampdown", 5}, {"rampup", 5}, {"rgb", 3}, {"sine", 5}, {"solo", 2}, {"spider", 2},
    {"square", 2}, {"tilt", 2}, {"tiltdim", 2}, {"posdim", 2}, {"tiltsine", 2}, {"twobeam", 6}, {"twocmy", 6},
    {"twocol", 6}, {"twopos", 6}, {"zigzag", 2}, {"whitepulsecmy", 6}, {"whitepulsergb", 6}, {"zigzag2", 2},
    {"oneshot", 5}, {"redblue", 3}, {"redgreen", 3}, {"greenblue", 3}, {"rgbsnap", 3}, {"rndcol", 3},
    {"2col", 3}, {"3col", 3}, {"4col", 3}, {"2pos", 2}, {"3pos", 2}, {"4pos", 2}, {"2iris", 4}, {"2focus", 4},
    {"basepulse", 3}, {"colflick", 3}, {"whiteflick", 3}, {"redflick", 3}, {"blueflick", 3}, {"greenflick", 3},
    {"sineup", 5}, {"sinedown", 5}, {"damp", 5}, {"invdamp", 5}, {"flick", 5}, {"2cmy", 3}, {"3cmy", 3},
    {"4cmy", 3}, {"2colpos", 3}, {"3colpos", 3}, {"2posdim", 2}, {"zoomchase", 4}, {"pixlinevert", 7},
    {"pixlinehoriz", 7}, {"pixrandomvert", 7}, {"pixrandomhoriz", 7}, {"pixrandomspot", 7},
    {"pixrainbowvert", 7}, {"pixrainbowhoriz", 7}, {"pixrampvert", 7}, {"pixramphoriz", 7}, {"pixbuildvert", 7},
    {"pixbuildhoriz", 7}, {"pixcircle", 7}, {"pixsquare", 7}, {"pixrotline", 7}, {"pixrothalfline", 7},
    {"rndchase", 1},
};

}  // namespace

int inbuilt_wave_category(const char* name_or_path) {
    if (!name_or_path) return 0;
    const char* name = name_or_path;
    // Both kinds of slash end a folder, so the name starts after whichever comes last.
    for (const char* c = name_or_path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    size_t len = std::strlen(name);
    // Just a dot in fourth place from the end counts: "Circle.wav" has 10 characters with the dot
    // at index 6, which leaves 6. A longer extension stays on and the name then finds no match.
    if (len > 4 && name[len - 4] == '.') len -= 4;
    // Equal lengths are required first, so "flickerup" does not match "flicker". The repeated cmy
    // entries share category 3, so it does not matter which one is hit.
    for (const InbuiltWave& w : inbuilt_waves)
        if (std::strlen(w.name) == len && strncasecmp(w.name, name, len) == 0) return w.category;
    return 0;
}

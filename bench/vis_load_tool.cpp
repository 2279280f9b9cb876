// The writer of bench/vis_load.sh: "HOME SPOTS moving|still WIDTH HEIGHT" writes a data folder whose
// show hangs that many lit spots in the 3D layout (moving on every tick, or standing still) and
// whose settings open the visualiser window at that size.
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/settings_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 6 || (std::strcmp(argv[3], "moving") != 0 && std::strcmp(argv[3], "still") != 0)) {
        std::fprintf(stderr, "usage: vis_load_tool HOME SPOTS moving|still WIDTH HEIGHT\n");
        return 2;
    }
    ShowFolderSpec spec;
    spec.home = argv[1];
    spec.show_name = "vis";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.lit_spots = std::atoi(argv[2]);
    spec.lit_spots_moving = std::strcmp(argv[3], "moving") == 0;
    spec.activate_playbacks = 1;   // the chase on PB1 runs from start-up
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    spec.more_settings = [width, height] { settings_record_state.vis_window = {0, 0, uint16_t(width), uint16_t(height)}; };
    std::string why;
    if (spec.lit_spots < 1 || width < 1 || height < 1 || !write_show_folder(spec, why)) {
        std::fprintf(stderr, "vis_load_tool: %s\n", why.empty() ? "bad arguments" : why.c_str());
        return 1;
    }
    std::printf("%s\n", show_folder_show_path(spec).c_str());
    return 0;
}

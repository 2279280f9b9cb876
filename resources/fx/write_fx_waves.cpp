// Writes the inbuilt FX waves into a folder as ".wve" files, with the resource list that compiles
// them into the program, where the data folder set-up finds them as show/fx of the user files.
// Run it after changing a wave's shape: the written files are kept in the tree, so a build
// needs no generation step.
//   corvane-write-fx-waves resources/fx
#include "core/files/fx_records.h"
#include "core/programmer/fx_inbuilt_waves.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int written = write_inbuilt_fx_waves(folder.c_str());
    if (written != inbuilt_fx_wave_count()) {
        std::fprintf(stderr, "wrote %d of %d waves into %s\n", written, inbuilt_fx_wave_count(), folder.c_str());
        return 1;
    }
    const std::string list = folder + "/fx_waves.qrc";
    FILE* f = std::fopen(list.c_str(), "w");
    if (!f) {
        std::perror(list.c_str());
        return 1;
    }
    std::fprintf(f, "<!DOCTYPE RCC>\n<!-- Written by corvane-write-fx-waves: the inbuilt FX waves. -->\n"
                    "<RCC version=\"1.0\">\n  <qresource prefix=\"/user/show/fx\">\n");
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i) std::fprintf(f, "    <file>%s.wve</file>\n", inbuilt_fx_wave_name(i));
    std::fprintf(f, "  </qresource>\n</RCC>\n");
    const bool closed = std::fclose(f) == 0;
    std::printf("wrote %d waves and %s\n", written, list.c_str());
    return closed ? 0 : 1;
}

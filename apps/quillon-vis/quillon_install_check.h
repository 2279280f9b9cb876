#pragma once
// What the visualiser needs of its installation before the core starts: the firmware folder
// shipped beside the program (or built into it), the show folder with its head library and the
// log folder, and the gel table the head library brings.
#include <QString>

// True when "user/firmware" (in the working folder or built in), the show folder, its "heads"
// folder and the data folder's "log" folder all exist; stops at the first that is missing.
bool quillon_vis_folders_present();
inline constexpr const char* quillon_install_title = "Quillon Installation Check";
inline constexpr const char* quillon_install_text =
    "The Corvane installation appears to be corrupted, please reinstall Corvane and try running Quillon again";
// The gel names and colours of "show/heads/allcols.csv"; 1 when the file was read.
int quillon_load_gel_table();

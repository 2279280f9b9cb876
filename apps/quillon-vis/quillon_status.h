#pragma once
// The visualiser's memory between runs is its own status file, "show/qlstatus.dat" of the data
// folder it shares with the console (whose status files it never writes): the settings record,
// the show held at quit and the console it was last linked to.
#include <string>

// Makes qlstatus.dat this program's status file, rewritten around every show load as the
// console's is.
void install_quillon_status_file();
// Reads the status file with every settings group; the console last linked becomes the one to
// look for, and the program starts unlinked. Gives the show it names ("" for none). A
// "quillon-show.txt" of an older run names the show once, when the status file names none.
std::string quillon_load_status();
// Loads the show named: false when none is named or it does not load (nothing changes).
bool quillon_restore_last_show(const std::string& name);
// Writes the status file naming the show held now; false when it is not written.
bool quillon_save_status();

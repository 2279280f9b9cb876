#pragma once
// The show the visualiser held when it quit is loaded again at its next start, before it looks
// for a console (whose show then replaces it). Its path is kept in "quillon-show.txt" of the data
// folder: the console's status file beside it is the console's own and is never written here.

// Loads the show named there: false when none is named or it does not load (nothing changes).
bool quillon_restore_last_show();
// Keeps the path of the show held now (an empty file when none is held); false when not saved.
bool quillon_remember_show();

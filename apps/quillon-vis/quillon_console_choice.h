#pragma once
// The consoles the operator chose, kept in "quillon-console.txt" of the data folder (one dotted
// address a line, the followed console first) so the next start looks for the same consoles.
// Outside multi-console mode the visualiser follows the one console chosen and no other; in it the
// operator chooses up to four, and only those (and the consoles of the trust list) take the
// console slots. A chosen console is trusted; one let go is trusted no more and its slot is freed.
#include <cstdint>

// The operator picked ip (network byte order) in the console list: outside multi-console mode it
// becomes the one console followed; in it, a click chooses the console or lets it go again (at
// most four are chosen). The choice is saved.
void quillon_choose_console(uint32_t ip);
// The choice of the last run: each line an address, at most four; other lines are ignored with a
// log line.
void quillon_restore_console_choice();

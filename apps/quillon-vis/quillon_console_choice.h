#pragma once
// The console the operator chose to follow, kept in "quillon-console.txt" of the data folder (its
// dotted address) so the next start looks for the same console. The visualiser follows no other.
#include <cstdint>

// Follow ip (network byte order) and remember it.
void quillon_choose_console(uint32_t ip);
// The choice of the last run, when the file holds an address; otherwise nothing is chosen.
void quillon_restore_console_choice();

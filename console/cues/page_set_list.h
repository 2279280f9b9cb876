#pragma once
// Set lists: plain text files naming playback pages in running order, one name a line. Loading
// one moves the named pages to pages 1, 2, 3... in the order of its lines.
#include <string>

// One line for each page among 1-499 with stacks, in page order: its name, or "Page %i". 0 when
// the file cannot be created.
int save_page_set_list(const char* path);
// The set list whose path the file chooser left on the command line; 0 when none was chosen or the
// file cannot be opened (nothing moves).
int load_page_set_list();

#pragma once
// The head library's colour file, heads/allcols.csv: one gel per line, "name,unused,number,RRGGBB".

// Resets the gel table, then defines every gel of the file; 1 when read, 0 when it cannot be opened.
int load_gel_table(const char* path);

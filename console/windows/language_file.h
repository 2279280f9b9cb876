#pragma once
// The language file that translates the console's short texts (soft-button legends, window and
// dialog texts) into the language of the "Country" option: lang_f.txt and the others, read from
// the working folder. Lines "<uk>source" are followed by a line "<xx>translation".
#include <cstddef>

inline constexpr int language_max_entries = 3000;
inline constexpr size_t language_result_size = 1000;

// Loads the table for the current "Country" unless it is loaded for it already; 1 when a table is
// loaded. A country without a file, a missing or an empty file leave no table.
int load_language_file();
// Whether a table is loaded (translate_text then looks texts up).
bool language_table_loaded();
// The translation of text cut to length - 1 bytes (when length is not 0, and never inside a UTF-8
// character), valid until the next call; text itself when there is none.
const char* translate_text(const char* text, size_t length);
// The file of a "Country" value; null for those without one.
const char* language_file_name(int country);

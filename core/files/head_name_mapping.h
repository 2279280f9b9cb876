#pragma once
// Finding the library head file for a fixture another system names: the head index's entries are
// scored against the normalised manufacturer and type (blanks, punctuation and letter case
// ignored), helped by heads/manufacturer_exceptions.csv.
#include <cstdint>
#include <cstdio>

// The score of how well normalised external type a matches normalised library name b.
int external_name_score(const char* a, const char* b, const char* raw_type, const char* raw_head_name,
                        int exception_count);
// 1 with the chosen head file name (no folder, no extension) in result (160 bytes), else 0.
// manufacturer and extra may be empty; channel_count 0 means any.
int match_external_head(char* result, const char* manufacturer, const char* type, const char* extra,
                        uint16_t channel_count);
// While a report file is set, every match writes its line there ("Resolved", "Poor match", "Man ok
// but no type or chan match", "Man not matched"); null ends the report.
void set_mapping_report(FILE* report);
// Forgets the loaded exceptions, so the next match reads the file again.
void forget_manufacturer_exceptions();

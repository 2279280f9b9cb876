#pragma once
// The head editor's GDTF import and export. Neither reads or writes GDTF: the import makes an
// empty head type, the export writes nothing.
struct Personality;

// None for a missing or empty path; else a new head type without channels, saved, or none when
// that failed.
Personality* import_gdtf_file(const char* path);
// Writes nothing; true when the manufacturer name contains "Chauvet" or "CHAUVET".
bool export_gdtf_head_type(const Personality* head);

#pragma once
// Saving part of the current show as a show file of its own.

// The selected heads with what belongs to them: their head types, their patch channels, the
// groups holding them (with only those members) and the FX waves. 1 when written (through a
// temporary file and one rename); 0 with "No selected heads or items" when no head is selected
// and no item either, or "Can't write show file" when the file cannot be written.
int export_selected_heads(const char* path, bool update_status);

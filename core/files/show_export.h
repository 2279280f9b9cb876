#pragma once
// Saving part of the current show as a show file of its own.
#include <vector>

struct Cue;
struct Palette;
struct RecordWriter;

// The selected heads with what belongs to them: their head types, their patch channels, the
// palettes, groups and cues with only their entries on those heads, the FX waves, the FX whose
// cue is written, the cue stacks that play a written cue and the pages holding such stacks. 1 when
// written (through a temporary file and one rename); 0 with "Can't write show file" when the file
// cannot be written.
// Without a selected head, export_selected_items does the work.
int export_selected_heads(const char* path, bool update_status);
// The whole show but for its cues, cue stacks and pages: only those selected in the CUE STORE,
// CUE STACK STORE and PAGE windows go, a page with the stacks on its playbacks, a stack with the
// cues its steps play. 0 with "No selected heads or items" when no window has a selection.
int export_selected_items(const char* path, bool update_status);

// The selected-channel writers: the record with only the entries on channels marked in selected
// (indexed by channel). A cue writes nothing when neither an entry nor an FX instance is left
// (an FX on groups counts whole); 1 when something was written.
int export_palette_record(RecordWriter& w, const Palette* palette, const std::vector<bool>& selected);
int export_cue_record(RecordWriter& w, const Cue* cue, const std::vector<bool>& selected);

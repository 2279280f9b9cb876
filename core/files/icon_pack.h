#pragma once
// The delivered icon library: icons2.all, a Qt data stream of named icon data blocks, expanded
// into single icon data files of the icons folder once per delivered pack (marker icons2.exp2),
// or the older record-format icons.all (marker icons.exp).

// True when the pack exists and is not older than its marker (or has none).
bool icon_pack_needs_expanding(const char* pack);
// Writes every icon of the pack into folder as <name>.mc2. Names that are not plain icon file
// names are skipped with a log line. Touches the marker unless the pack could not be read.
// The number of icon files written, -1 when the pack was refused.
int unpack_icon_pack(const char* pack, const char* folder);
// unpack_icon_pack when the pack needs it; true when it ran. The caller rescans the icon list.
bool expand_icon_pack(const char* pack, const char* folder);
// The record-format pack icons.all: each icon file introduced by an II record, expanded unless its
// stamp is the one kept in the marker icons.exp. True when icon files were written.
bool expand_icon_text_pack(const char* folder);
// The icons folder's pack: icons2.all when present (the old markers icons.exp and icons2.exp are
// then removed), else icons.all. True when icons were expanded; the caller rescans the icon list.
bool expand_icon_library(const char* folder);

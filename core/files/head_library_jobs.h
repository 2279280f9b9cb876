#pragma once
// The job bodies of the head-library worker: expanding the packed library with its clean-ups,
// regenerating and reinstalling it. Nothing here deletes or replaces a head file or a show that
// the operator made: only files the library expansion wrote, and demonstration shows that are
// byte for byte the library's own copies, are removed.

// 1 when the pack was expanded (and the clean-ups ran), else 0 (the index is only reloaded).
int expand_head_library();
int regenerate_head_library();
// Deletes the library's head files and its marker, then regenerates; the operator's head files stay.
int reinstall_head_library();

// The clean-ups after an expansion, each returning 1 when it removed something.
int remove_old_demo_shows();
int remove_obsolete_head_file();
int remove_old_named_head_file();

#pragma once
// The heads library pack heads.all and its marker heads.exp, FX library files (.fxl) and the
// byte copy of a file with progress texts.
#include <cstdint>

class QObject;

// What these operations ask of owners not built yet: the shut-down's stop request to the expansion
// job (background jobs) and the programmer's FX recording. An empty hook does nothing: the
// expansion runs to its end and every FX is saved as it is.
struct LibraryFileHooks {
    // The shut-down asked the expansion job to stop.
    bool (*heads_expansion_stop)() = nullptr;
    // How far the expansion has read the pack, 0 to 100, each time the figure changes.
    void (*heads_expansion_progress)(int percent) = nullptr;
    // An FX that plays a cue of its own gets a private copy of it, so its X record carries the steps.
    void (*make_fx_self_contained)(uint16_t fx_id) = nullptr;
    // The widget whose progress overlay runs while a library job does (the File Manager window's).
    QObject* (*heads_job_overlay_target)() = nullptr;
};
extern LibraryFileHooks library_file_hooks;

// folder: the heads folder, with or without a trailing separator. 1 when the pack was expanded;
// 0 when it was already expanded, stopped or failed.
int expand_heads_library(const char* folder);
// True when the head file at path was written by the library expansion (its first line says so);
// head files the operator made never are, and no library job replaces or deletes them.
bool is_library_head_file(const char* path);

// Writes the head file file_name of folder's heads.all into folder, as plain text.
void extract_personality_from_library(const char* folder, const char* file_name);
// Writes the unscrambled text of a head file beside it, with the extension ".hd1".
void copy_head_file_plain(const char* path);

// 1 when the library's waves and FX were merged into the show; 0 on failure.
int load_fx_library(const char* path);
// 1 when every wave and FX was written and the file replaced; 0 when refused or failed (the old
// file then stays as it was).
int save_fx_library(const char* path);

// 1 when src was copied to dst completely; 0 when either could not be opened or a write failed
// (dst is then removed).
int copy_file_with_progress(const char* dst, const char* src);

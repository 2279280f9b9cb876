#pragma once
// The PATCH window's commands: choosing the head type, PATCH IT and the typed patch text, the
// pending dialogs they open and the answers that come back as Enter, and CHECK PATCH.
#include <cstdint>
#include <string>

int patch_choose_head_type();
// CHOOSE CUR HEAD (CHOOSE HEAD with SHIFT): the cursor row's head type becomes the chosen one.
// EDIT HEAD: the HEAD EDITOR on the chosen head type, or first on the cursor row's. 1.
int patch_rechoose_cursor_head();
// CHOOSE DIM/MEDIA: asks the kind of head type (with SHIFT the generic dimmer at once). 1.
int patch_choose_head_kind(bool shift);
int patch_edit_head(bool shift);
// INSERT in the Vis view's head items: the head type chosen next gets a head item without a head. 1.
int patch_choose_head_type_for_item();
int patch_it();
// Unpatches every multi-part head whose start is not marked; reports what it did. 1.
int check_patch();
// The window's Enter (typed text in the command line). 1 when the window used it.
int patch_window_enter(uint32_t key);
// Cancel (code 312): the pending dialog is dropped.
void patch_window_cancel();
// EXPORT HEADS: asks for the name of the CSV file written into the show folder. 1.
int patch_export_heads();
// IMPORT USITT (text) or IMPORT HEADS (CSV): confirms, then opens the chooser on the show folder. 1.
int patch_import_heads(bool text);
// CLONE HEAD: confirms, asks what the clones take along, then copies the chosen heads into free
// room. With SHIFT, COPY then copies programming between heads of one type. 1.
int patch_clone_heads(bool copy_programming);
// CREATE TEST SHOW (PATCH IT with SHIFT while fewer than two heads are patched): a show of one
// head of the chosen type, after asking when the current show has heads. 1.
int patch_test_show();
// MORPH HEAD: confirms, then each chosen head becomes the chosen head type. 0 without one.
int patch_morph_heads();
// ADD VDIM / REMOVE VDIM: confirms, then each chosen head gains or loses its virtual dimmer. 1.
int patch_change_vdims(bool add);
// The choices of AUTO GROUPS, renumbering (AUTO GROUPS with SHIFT) and SORT. 1.
int patch_choose_auto_groups();
int patch_choose_renumbering();
int patch_choose_sort();
// The tracking patch as cvtrack.csv in the show folder. 1 when written.
int patch_export_tracking();

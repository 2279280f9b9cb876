/*
 * Checks a fixed list of hook members from three hook structs and reports the empty ones by name,
 * for a program to see what it has not connected.
 */
#include "core/files/file_hooks.h"

#include "core/files/library_files.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"

void list_unconnected_file_hooks(std::vector<std::string>& out) {
    // Appends only, so entries already in the caller's list stay. The names are typed by hand and
    // must follow a renamed member.
    auto note = [&](bool connected, const char* name) {
        if (!connected) out.emplace_back(name);
    };
    const SettingsRecordHooks& s = settings_record_hooks;
    note(s.apply_wing_settings, "SettingsRecordHooks.apply_wing_settings");
    note(s.set_ms_state, "SettingsRecordHooks.set_ms_state");
    const PersonalityAnalysisHooks& a = personality_analysis_hooks;
    note(a.open_in_head_editor, "PersonalityAnalysisHooks.open_in_head_editor");
    note(library_file_hooks.heads_expansion_stop, "LibraryFileHooks.heads_expansion_stop");
    note(library_file_hooks.make_fx_self_contained, "LibraryFileHooks.make_fx_self_contained");
}

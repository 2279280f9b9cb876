/*
 * Writes a partial show file, either for the selected heads or for the items picked in the store
 * windows. The head export gathers the patched channels of selected heads; if there are none, it
 * hands over to the item export, which gathers cues, stacks and pages by number. Both then pass
 * their selection as context to a writer callback run by write_record_file_atomically. In the head
 * writer order matters: cues record which of them were written, FX and stacks are filtered by
 * that, and pages by the stacks. Filtering works on temporary copies, but the written mark is
 * changed in the show's own cues.
 */
#include "core/files/show_export.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/layout_records.h"
#include "core/files/palette_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_writer.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/files/small_show_records.h"
#include "core/files/stack_records.h"
#include "core/files/structure_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"

namespace {

// Selection is read from the head's first channel, so every channel of a head gives the same
// answer. A head_start of 0 makes the channel its own start, and a start without a slot counts as
// not selected.
bool head_selected(const ChannelSlot& s) {
    const ChannelSlot* start = slot_of(s.head_start ? s.head_start : s.channel);
    return start && (start->selection_flags & SEL_SELECTED);
}

// Holds one set in two forms: the list gives the writing order, the bit vector a quick lookup. The
// path is borrowed from the caller and must stay valid until the write has finished.
struct Selection {
    std::vector<uint32_t> channels;  // every channel of every selected head, in patch order
    std::vector<bool> marked;        // the same, by channel number
    std::vector<const Personality*> types;
    const char* path;
};

// The size test is needed because the vector ends at the highest selected channel: with channels 1
// and 5 selected it has 6 entries, and channel 9 must read as not selected.
bool marked(const std::vector<bool>& selected, uint32_t channel) { return channel < selected.size() && selected[channel]; }

// The cue stacks of the export: those that play a written cue or override a selected channel,
// written with unwritten cues as 0 and only the selected override channels. Marks what it wrote.
void write_selected_stacks(RecordWriter& w, const std::vector<bool>& selected, const std::vector<bool>& cue_written,
                           std::vector<bool>& stack_written) {
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* s = cue_stack_table[n];
        // A stack counts only in the slot of its own number.
        if (!s || s->number != n) continue;
        // Copied because cue numbers are blanked below, and the live stack must keep its own.
        std::vector<CueStep> steps(s->steps, s->steps + s->step_count);
        bool plays = false;
        for (CueStep& st : steps) {
            // A step whose cue is left out stays in place, so the later steps keep their
            // positions: cues 3, 7, 9 with only 7 written become 0, 7, 0. Entry 0 of cue_written
            // stays false, so a step without a cue never makes the stack count as playing.
            if (st.cue_number <= max_cue_number && cue_written[st.cue_number])
                plays = true;
            else
                st.cue_number = 0;
        }
        std::vector<CueEntry> overrides;
        if (s->override_list)
            for (uint32_t i = 0; i < s->override_list->count; ++i)
                if (marked(selected, s->override_list->entries[i].channel)) overrides.push_back(s->override_list->entries[i]);
        if (!plays && overrides.empty()) continue;
        // A shallow copy whose steps and override list point at the locals above, so it is good
        // only for this one write.
        CueStack view = *s;
        view.steps = steps.data();
        OverrideList list{uint32_t(overrides.size()), overrides.data()};
        view.override_list = overrides.empty() ? nullptr : &list;
        write_stack_record(w, &view);
        stack_written[n] = true;
    }
}

// Pages with a name or a written stack, holding only written stacks.
void write_selected_pages(RecordWriter& w, const std::vector<bool>& stack_written) {
    for (uint16_t n = 0; n <= max_page_number; ++n) {
        // The page is copied by value, so clearing stack pointers in the view leaves page_table as
        // it was.
        Page view = page_table[n];
        bool any = false;
        for (CueStack*& stack : view.stacks) {
            if (stack && stack->number <= max_cue_stack_number && stack_written[stack->number])
                any = true;
            else
                stack = nullptr;
        }
        if (any || view.name[0]) write_page_record(w, n, view);
    }
}

// The head items of the selected heads and the stage objects they hang on, in list order.
void write_selected_layout_items(RecordWriter& w, const std::vector<bool>& selected) {
    // The parents are gathered in a pass of their own because a stage object may stand before its
    // heads in the list. A head with parent_id 0 hangs on nothing and adds no parent.
    std::vector<uint32_t> parents;
    for (const LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && marked(selected, i->channel) && i->parent_id) parents.push_back(i->parent_id);
    for (const LayoutItem* i = layout_item_list; i; i = i->next) {
        const bool head = i->type == layout_head && marked(selected, i->channel);
        const bool carrier = i->type != layout_head && std::find(parents.begin(), parents.end(), i->id) != parents.end();
        if (head || carrier) write_layout_item_record(w, *i);
    }
}

void write_selection(RecordWriter& w, const void* context) {
    const Selection& sel = *static_cast<const Selection*>(context);
    write_opening_sections(w, sel.path, true);
    for (const Personality* p : sel.types) {
        write_personality_record(w, p);
        show_record_printf(w, "\n");
    }
    // The slot is looked up by channel number, and the records follow the patch order in which the
    // channels were gathered.
    for (uint32_t ch : sel.channels) write_patch_channel_record(w, channel_slot_table[ch], PatchRecordForm::head_export);
    write_selected_layout_items(w, sel.marked);
    for (uint32_t n = 0; n <= max_groups; ++n) {
        const Group* g = group_table[n];
        if (!g) continue;
        std::vector<uint32_t> kept;
        for (uint32_t i = 0; i < g->member_count; ++i)
            if (std::find(sel.channels.begin(), sel.channels.end(), g->members[i]) != sel.channels.end())
                kept.push_back(g->members[i]);
        // A group without a selected member is left out altogether; otherwise the kept members
        // stay in their old order.
        if (kept.empty()) continue;
        Group* copy = new_group(g->id, uint32_t(kept.size()));
        if (!copy) continue;
        // The struct assignment below replaces the copy's member pointer with the live group's, so
        // the new buffer is remembered first and put back after. Without that the record would be
        // written from the live list, and free_group would receive that list along with the copy.
        uint32_t* members = copy->members;
        *copy = *g;
        copy->members = members;
        copy->member_count = uint32_t(kept.size());
        // This pointer also came over from the live group, so it is cleared before the copy is
        // written and freed.
        copy->subselection = nullptr;
        copy->subselection_count = 0;
        std::copy(kept.begin(), kept.end(), members);
        write_group_record(w, copy);
        free_group(copy);
    }
    for (auto& table : palette_tables)
        for (const Palette* p : table)
            if (p) export_palette_record(w, p, sel.marked);
    write_all_waves(w);
    std::vector<bool> cue_written(max_cue_number + 1, false), stack_written(max_cue_stack_number + 1, false);
    // Must run before the FX and stack steps, which read cue_written. A cue with nothing selected
    // returns 0 and stays unmarked.
    for (uint32_t n = 1; n <= max_cue_number; ++n)
        if (const Cue* cue = cue_table[n]; cue && cue->number == n) cue_written[n] = export_cue_record(w, cue, sel.marked) != 0;
    // An FX whose cue is not written goes only when it carries its own cue body, then without cue.
    for (uint16_t id = 1; id <= max_fx_number; ++id)
        if (const Fx* fx = fx_table[id]) {
            // An FX with cue number 0 falls through to the body test as well; with neither a
            // written cue nor a body it is skipped.
            if (fx->cue_number && fx->cue_number <= max_cue_number && cue_written[fx->cue_number])
                write_fx_record(w, id, false);
            else if (fx->body)
                write_fx_record(w, id, true);
        }
    write_selected_stacks(w, sel.marked, cue_written, stack_written);
    write_all_text_records(w);
    // Needs the stack_written marks, so it has to follow write_selected_stacks.
    write_selected_pages(w, stack_written);
    write_current_pages_record(w, false);
    // Grid cells of heads left out are written empty.
    for (uint32_t n = 1; n <= max_grid_number; ++n) write_grid_record(w, n, true);
    write_all_exec_grids(w);
}

}  // namespace

int export_palette_record(RecordWriter& w, const Palette* palette, const std::vector<bool>& selected) {
    if (!palette) return 0;
    // On this path the palette goes to the reduced writer as it stands, and the selected channels
    // are not consulted.
    if (show_file_format() & 8) return write_reduced_palette_record(w, palette, true);
    std::vector<PaletteEntry> kept;
    for (uint32_t i = 0; i < palette->entry_count; ++i)
        if (marked(selected, palette->entries[i].channel)) kept.push_back(palette->entries[i]);
    Palette view = *palette;
    view.entries = kept.data();
    // Capacity is lowered with the count so that the view claims no more entries than the vector
    // holds. A palette left with no entries is still written, unlike an empty cue.
    view.entry_count = view.capacity = uint32_t(kept.size());
    return write_palette_record(w, &view);
}

// Returns 0 when nothing of the cue is selected, otherwise the writer's result; write_selection
// uses this to decide which steps and FX may refer to the cue.
int export_cue_record(RecordWriter& w, const Cue* cue, const std::vector<bool>& selected) {
    if (!cue) return 0;
    if (show_file_format() & 8) return write_reduced_cue_record(w, cue, true);
    std::vector<CueEntry> entries;
    std::vector<CueTimeEntry> times;
    const bool timed = cue->channel_times && cue->channel_time_count;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        if (!marked(selected, cue->entries[i].channel)) continue;
        entries.push_back(cue->entries[i]);
        // Times are pushed together with entries so that both lists share an index. With 4
        // entries, 3 times and entries 1 and 3 selected, the first kept entry gets time 1 and the
        // second, past the end of the times, a default one.
        if (timed) times.push_back(i < cue->channel_time_count ? cue->channel_times[i] : CueTimeEntry{});
    }
    // Each FX instance keeps its selected channels (all of them on groups); one left with none goes.
    std::vector<FxInstance> instances;
    // Runs parallel to instances: channels[i] owns the storage that instances[i] will point at.
    std::vector<std::vector<FxChannelEntry>> channels;
    const FxInstance* fx = cue->fx_list;
    // Stops at fx_count or at the end of the linked list, whichever comes first.
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next) {
        std::vector<FxChannelEntry> kept;
        for (uint32_t c = 0; c < fx->channel_count; ++c)
            if ((fx->layout_flags & 0x2000) || marked(selected, fx->channels[c].channel)) kept.push_back(fx->channels[c]);
        if (kept.empty()) continue;
        instances.push_back(*fx);
        channels.push_back(std::move(kept));
    }
    // The mark tells which cues the export wrote.
    Cue* marked_cue = const_cast<Cue*>(cue);
    // Either part is enough to keep the cue, so one with only FX left is still written.
    if (entries.empty() && instances.empty()) {
        marked_cue->flags &= uint16_t(~written_mark);
        return 0;
    }
    marked_cue->flags |= written_mark;
    // Linking waits until all instances are gathered, because a growing vector moves its elements
    // and would leave earlier next pointers dangling.
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i].channels = channels[i].data();
        instances[i].channel_count = uint32_t(channels[i].size());
        instances[i].next = i + 1 < instances.size() ? &instances[i + 1] : nullptr;
    }
    // Taken after the flag change, so the view carries the written mark too.
    Cue view = *cue;
    view.entries = entries.data();
    view.entry_count = uint32_t(entries.size());
    view.channel_times = timed ? times.data() : nullptr;
    view.channel_time_count = timed ? uint32_t(times.size()) : 0;
    view.fx_list = instances.empty() ? nullptr : instances.data();
    view.fx_count = uint16_t(instances.size());
    return write_cue_record(w, &view, false);
}

namespace {

// The cues, cue stacks and pages an item export writes, by number.
struct ItemSelection {
    // One more than the highest number in each vector, so an object's number is its index.
    std::vector<bool> cues = std::vector<bool>(max_cue_number + 1, false);
    std::vector<bool> stacks = std::vector<bool>(max_cue_stack_number + 1, false);
    std::vector<bool> pages = std::vector<bool>(max_page_number + 1, false);
    const char* path = nullptr;
};

// Object number n + 1 of every item the store window has selected; false without a selection.
bool take_window_selection(int window, std::vector<bool>& numbers) {
    bool any = false;
    for (int n = 0;; ++n) {
        const int item = call_hook(SubsystemHook::selected_window_item, window, n);
        if (item <= 0) break;
        any = true;
        // A number beyond the vector is not marked but still counts as a selection.
        if (size_t(item) < numbers.size()) numbers[size_t(item)] = true;
    }
    return any;
}

// Only cues, stacks and pages are filtered by the selection here. Stacks and pages go out as they
// stand, without the trimming the head export does, which is why the caller has to add everything
// they refer to beforehand.
void write_item_selection(RecordWriter& w, const void* context) {
    const ItemSelection& sel = *static_cast<const ItemSelection*>(context);
    write_opening_sections(w, sel.path);
    write_show_section(w, ShowSection::curves);
    write_show_section(w, ShowSection::personalities);
    write_show_section(w, ShowSection::patch);
    write_show_section(w, ShowSection::layout_items);
    write_all_palette_records(w);
    write_show_section(w, ShowSection::groups);
    write_all_waves(w);
    for (uint32_t n = 0; n <= max_cue_number; ++n)
        if (sel.cues[n] && cue_table[n] && cue_table[n]->number == n) write_cue_record(w, cue_table[n], false);
    write_all_fx_records(w);
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n)
        if (sel.stacks[n] && cue_stack_table[n] && cue_stack_table[n]->number == n)
            write_stack_record(w, cue_stack_table[n]);
    write_show_section(w, ShowSection::texts);
    for (uint16_t p = 0; p <= max_page_number; ++p)
        if (sel.pages[p]) write_page_record(w, p, page_table[p]);
    write_current_pages_record(w);
    write_show_section(w, ShowSection::grids);
    write_show_section(w, ShowSection::exec_grids);
    write_show_section(w, ShowSection::automations);
    write_show_section(w, ShowSection::playback_status);
    write_show_section(w, ShowSection::users_and_rdm);
}

}  // namespace

int export_selected_items(const char* path, bool update_status) {
    if (start_flags.playback_start_mode || !path) return 0;
    abort_autosave();
    ItemSelection sel;
    sel.path = path;
    // The three results are stored before they are tested so that every window is read; joining
    // the calls with || would stop at the first one holding a selection.
    const bool cues = take_window_selection(window_cue_store, sel.cues);
    const bool stacks = take_window_selection(window_stack_store, sel.stacks);
    const bool pages = take_window_selection(window_page, sel.pages);
    if (!cues && !stacks && !pages) {
        show_message("No selected heads or items", true);
        return 0;
    }
    // A page brings the stacks of its playbacks, a stack the cues its steps play.
    for (uint16_t p = 0; p <= max_page_number; ++p)
        if (sel.pages[p])
            for (const CueStack* s : page_table[p].stacks)
                if (s && s->number <= max_cue_stack_number) sel.stacks[s->number] = true;
    // Runs after the page loop so that stacks brought in by pages bring their cues as well. A
    // selected page holding stack 4, whose steps play cues 10 and 11, ends up marking all three. A
    // marked number with no stack gives null and skips the inner loop.
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* s = sel.stacks[n] ? cue_stack_table[n] : nullptr;
        for (uint16_t i = 0; s && i < s->step_count; ++i)
            if (s->steps[i].cue_number <= max_cue_number) sel.cues[s->steps[i].cue_number] = true;
    }
    if (keep_backup_archive()) archive_backup(path);
    if (!write_record_file_atomically(path, &write_item_selection, &sel)) {
        show_message("Can't write show file", true);
        return 0;
    }
    // The save stamp and the status file's show name change only after a successful write; a
    // failed one returns earlier and leaves both alone.
    show_save_state.last_save_text.tick = current_engine_tick();
    if (update_status) write_status_show_name(path);
    save_time_text(show_save_state.last_save_text.text, sizeof show_save_state.last_save_text.text);
    return 1;
}

int export_selected_heads(const char* path, bool update_status) {
    if (start_flags.playback_start_mode || !path) return 0;
    Selection sel{{}, {}, {}, path};
    // Without a patch order the loop does not run, and the call goes on to the item export.
    for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
        const ChannelSlot& s = channel_slot_table[patched_channel_order[i]];
        if (!s.personality || !head_selected(s)) continue;
        sel.channels.push_back(s.channel);
        // Grows only when needed, since patch order need not follow channel numbers: channel 20
        // makes 21 entries, and channel 4 after it fits already.
        if (sel.marked.size() <= s.channel) sel.marked.resize(s.channel + 1, false);
        sel.marked[s.channel] = true;
        // Each personality is listed once, in order of first use, however many heads share it.
        if (std::find(sel.types.begin(), sel.types.end(), s.personality) == sel.types.end())
            sel.types.push_back(s.personality);
    }
    // Without selected heads the store windows' selections say what goes.
    if (sel.channels.empty()) return export_selected_items(path, update_status);
    // The item export stops the autosave itself, so this call serves the head export alone.
    abort_autosave();
    if (!write_record_file_atomically(path, &write_selection, &sel)) {
        show_message("Can't write show file", true);
        return 0;
    }
    show_save_state.last_save_text.tick = current_engine_tick();
    if (update_status) write_status_show_name(path);
    return 1;
}

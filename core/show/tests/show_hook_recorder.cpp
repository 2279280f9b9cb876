/*
 * Replaces the hooks of the show model with recorders and turns the commands it queues for the
 * engine into plain records. Hooks write to global structs that tests read directly. Engine
 * commands stay in their queue until a test asks for them or clears them; they are then taken out,
 * decoded into a list, and the memory blocks they carried are freed. Installing fills the hooks
 * before it empties the records, and removing drains the queue once more.
 */
#include "core/show/tests/show_hook_recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/heads/heads_hooks.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_show_hooks.h"
#include "core/show/show_hooks.h"

ShowLinkCalls show_link_calls{};
GroupLinkCalls group_link_calls{};
ProgrammerCalls programmer_calls{};
MediaServerSeamState media_server_seam;

void clear_show_link_calls() { show_link_calls = ShowLinkCalls{}; }
void clear_group_link_calls() { group_link_calls = GroupLinkCalls{}; }
void clear_programmer_calls() { programmer_calls = ProgrammerCalls{}; }
void clear_media_server_seam() { media_server_seam = MediaServerSeamState{}; }

namespace {

char confirm_question[200];

// Short ways to the global records, which let the hook lambdas below work without capturing
// anything.
ShowLinkCalls& l() { return show_link_calls; }
GroupLinkCalls& g() { return group_link_calls; }
ProgrammerCalls& p() { return programmer_calls; }
MediaServerSeamState& m() { return media_server_seam; }

// Uses the chosen entry if there is one, then forgets the choice, so it serves a single
// registration. A record is appended either way: with two records and entry 0 chosen, the third
// record carries index 0, and the next free index is then 3.
int32_t add_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option) {
    const int32_t index = m().chosen_entry >= 0 ? m().chosen_entry : static_cast<int32_t>(m().entries.size());
    m().chosen_entry = -1;
    m().entries.push_back({type, name ? name : "", count, first_head, option, index});
    return index;
}

// Counts the nodes whose name contains the text, ignoring case, and gives the address of the first
// match alone. With nodes "Alpha" and "alphabet", "ALPHA" returns 2 and the address of "Alpha".
// The address is left untouched when nothing matches or the first match has none listed; a null
// text returns 0.
uint32_t find_node(const char* text, uint32_t* address) {
    uint32_t found = 0;
    for (size_t i = 0; text && i < m().nodes.size(); ++i)
        if (strcasestr(m().nodes[i].c_str(), text)) {
            if (found++ == 0 && address && i < m().node_addresses.size()) *address = m().node_addresses[i];
        }
    return found;
}

// Answers at once so that a test never waits for a dialog. Longer questions are cut to fit the
// buffer, and a null one is kept as empty text.
int answer_yes(uint32_t, const char* question) {
    std::snprintf(confirm_question, sizeof confirm_question, "%s", question ? question : "");
    return 1;
}

void fill_show_hooks() {
    ShowHooks& h = show_hooks();
    h.vis_update_group = [](uint32_t n) { ++g().vis_update_group, g().last_group = n; };
    h.vis_remove_group = [](uint32_t n) { ++g().vis_remove_group, g().last_removed_group = n; };
    // Shares last_removed_group with the hook above, so the field shows whichever of the two ran
    // last; the counters tell them apart.
    h.send_remove_group = [](uint32_t n) { ++g().send_remove_group, g().last_removed_group = n; return 1; };
    h.refresh_group_cue_stacks = [](uint32_t) { ++g().refresh_group_cue_stacks; };
    h.refresh_group_fx_cues = [](uint32_t) { ++g().refresh_group_fx_cues; };
    h.retarget_fx_group_entries = [](uint32_t, uint32_t) { ++g().retarget_fx_groups; };

    h.send_capture_head_removed = [](uint32_t) { ++l().send_capture_head_removed; };
    h.send_capture_patch = [](uint32_t ch) { l().capture_patched.push_back(ch); };
    h.send_capture_select = [](int32_t n) { ++l().send_capture_select, l().last_capture_select = n; };
    heads_hooks().send_remove_personality = [](uint32_t id) { ++l().send_remove_personality, l().last_removed_personality = id; return 1; };
    h.group_changed = [](uint32_t) { ++l().group_changed; return 1; };
    h.send_remove_cue = [](uint32_t) { ++l().send_remove_cue; return 1; };
    h.send_remove_cue_stack = [](uint32_t) { ++l().send_remove_cue_stack; return 1; };
    h.page_changed = [](uint32_t) { ++l().page_changed; return 1; };
    h.cue_stack_changed = [](uint32_t) { ++l().cue_stack_changed; return 1; };
    h.send_remove_grid = [](uint32_t) { ++l().send_remove_grid; return 1; };
    h.send_remove_layout_item = [](uint32_t id, int32_t) { ++l().send_remove_layout_item, l().last_removed_item = id; return 1; };
    h.link_media_server_heads = [] { ++l().link_media_server_heads; };
    h.rebuild_osc_heads = [] { ++l().rebuild_osc_heads; };
    h.mark_data_windows_dirty = [] { ++l().mark_data_windows_dirty; };
    h.rdm_take_selection = [](uint32_t) { ++l().rdm_selection_handover; };
    h.confirm_window_action = answer_yes;

    h.add_media_server_entry = add_entry;
    // Only remembers the index; add_entry uses it at the next registration.
    h.select_media_server_entry = [](int32_t index) { m().chosen_entry = index; };
    h.media_server_check_connection = [](int32_t) { return m().answers ? 1 : 0; };
    h.media_server_request_refresh = [](int32_t) { ++m().refreshes; };
    h.set_media_server_entry_address = [](int32_t, uint32_t address, bool enable) {
        m().entry_address = address;
        m().entry_enabled = enable;
    };
    h.find_network_node_by_name = find_node;

    h.suspend_patch_test = [] { ++p().suspend_patch_test; };
    h.resume_patch_test = [] { ++p().resume_patch_test; };
    h.reload_playback_stack = [](uint32_t) { ++p().reload_playback_stack; };
    h.remove_channel_from_palettes = [](uint32_t) { ++p().remove_channel_from_palettes; };
    h.copy_channel_in_palettes = [](uint32_t, uint32_t) { ++p().copy_channel_in_palettes; };
    h.activate_head_attribute_group = [](uint32_t, uint32_t) { ++p().activate_head_attribute_group; };
    h.set_levels_from_command_line = [](uint32_t mask, int, int) {
        p().levels_time_mask = mask;
        // Copies the text, because the command line may have changed by the time the test looks.
        p().levels_time_text = command_line_text;
    };
}

void fill_shell_hooks() {
    set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, [](const HookArgs&) { ++l().mark_all_windows_dirty; return 0; });
    set_subsystem_hook(SubsystemHook::mark_window_dirty, [](const HookArgs&) { ++l().mark_window_dirty; return 0; });
    set_subsystem_hook(SubsystemHook::mark_playbacks_dirty, [](const HookArgs&) { ++p().mark_playbacks_dirty; return 0; });
    set_subsystem_hook(SubsystemHook::send_parked_channels_to_engine,
                       [](const HookArgs&) { ++p().send_parked_channels; return 0; });
}

// One list for the whole test process, so it carries over between tests unless it is cleared.
std::deque<EnginePost>& posts() {
    static std::deque<EnginePost> list;
    return list;
}

template <typename T>
T* block_at(const engine::EngineCommand& c, int word) {
    return engine::get_pointer<T>(c, word);
}

// Reads one command's payload into a post and gives back the block it carried.
EnginePost decode(const engine::EngineCommand& c) {
    using namespace engine;
    // Filled by position, so the order must match the fields of EnginePost.
    EnginePost post{c.type, {}, {}, {}, 0, {}, {}};
    void* block = nullptr;
    switch (c.type) {
    case cmd_channel_patch: {
        auto* r = block_at<ChannelPatchRecord>(c, 1);
        // The count travels in args[0] and the pointer apart from it, so a null block gives an
        // empty list whatever the count says.
        for (uint32_t i = 0; r && i < c.args[0]; ++i) post.records.push_back(r[i]);
        block = r;
        break;
    }
    case cmd_channel_clear: {
        auto* list = block_at<uint32_t>(c, 1);
        for (uint32_t i = 0; list && i < c.args[0]; ++i) post.cleared.push_back(list[i]);
        block = list;
        break;
    }
    case cmd_channel_links:
    case cmd_channel_pairs: {
        // Both commands carry the same pairs, but the pointer sits in word 1 for links and in word
        // 2 for pairs.
        auto* pairs = block_at<ChannelPair>(c, c.type == cmd_channel_links ? 1 : 2);
        for (uint32_t i = 0; pairs && i < c.args[0]; ++i) post.links.emplace_back(pairs[i].channel, pairs[i].value);
        block = pairs;
        break;
    }
    case cmd_curve:
    case cmd_dimmer_curve: {
        auto* copy = block_at<CurveCopy>(c, 1);
        post.argument = c.args[0];
        if (copy) post.levels.assign(copy->points, copy->points + copy->point_count);
        block = copy;
        break;
    }
    case cmd_group_copy: {
        auto* copy = block_at<EngineGroupCopy>(c, 1);
        if (copy) {
            post.argument = copy->number;
            post.members.assign(copy->members, copy->members + copy->member_count);
        }
        block = copy;
        break;
    }
    case cmd_remove_cue: post.argument = c.args[0]; break;
    case cmd_channel_test_level:
        post.argument = c.args[0];
        post.levels.push_back(uint16_t(c.args[1]));
        break;
    // What the programmer queues while a show test drives it.
    case cmd_load_playback: case cmd_stack_update: case cmd_playback_channel_list: block = block_at<void>(c, 1); break;
    case cmd_cue_copy: case cmd_cue_fx_update: block = block_at<void>(c, 2); break;
    // Other commands are recorded by number, and no block is freed for them. A command that hands
    // over a block needs its own case, or that memory leaks.
    default: break;
    }
    // The post holds copies by now, so the block can go. Freeing null does nothing, which covers
    // commands without one.
    std::free(block);
    return post;
}

void drain() {
    for (;;) {
        engine::EngineCommand c;
        engine::take_engine_command(c);
        // A command of type 0 means the queue is empty.
        if (c.type == 0) return;
        posts().push_back(decode(c));
    }
}

}  // namespace

const char* last_confirm_question() { return confirm_question; }

const std::deque<EnginePost>& recorded_engine_posts() {
    // Commands still in the queue are added on each call, so a reference kept from earlier shows
    // newer posts only after another call.
    drain();
    return posts();
}

void clear_recorded_engine_posts() {
    // Drains before clearing; otherwise commands still queued would turn up in the next read, and
    // their blocks would stay allocated.
    drain();
    posts().clear();
}

void install_show_hook_recorder() {
    fill_show_hooks();
    fill_shell_hooks();
    install_engine_patch_handover();
    install_programmer_show_hooks();
    // Passes the request on to the programmer instead of counting it, so its updates really take
    // place during a test.
    set_subsystem_hook(SubsystemHook::request_programmer_update, [](const HookArgs& a) {
        request_programmer_update(a.a);
        return 0;
    });
    clear_show_link_calls();
    clear_group_link_calls();
    clear_programmer_calls();
    clear_media_server_seam();
    // The question lives outside the record structs, so the clears above do not reach it.
    confirm_question[0] = 0;
    clear_recorded_engine_posts();
}

void remove_show_hook_recorder() {
    reset_show_hooks();
    // This hook belongs to the heads hooks, not the show hooks, and is cleared singly so that the
    // other heads hooks stay as they are.
    heads_hooks().send_remove_personality = nullptr;
    reset_subsystem_hooks();
    clear_recorded_engine_posts();
}

/*
 * Builds and takes down the console state that the programmer tests share, and reads back what the
 * programmer posts to the engine. The state lives in globals, so set-up puts back settings,
 * selection, masters and tables before it allocates the programmer. Heads are then made, patched
 * and selected through the helpers. take_commands() empties the engine queue into plain copies and
 * frees the blocks the commands carried, which lets a test look at them afterwards with count_of()
 * and last_of().
 */
#include "core/programmer/tests/programmer_fixture.h"
#include "core/engine/control_surface.h"

#include <cstdio>
#include <cstdlib>

#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/undo.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/input/shell_state.h"
#include "core/show/engine_post_seam.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"

namespace {
// The steps go first because their pointer and count are stored in the stack. Each table entry is
// set to null so that the next walk, in TearDown() or the following SetUp(), does not free it
// again.
void free_stacks() {
    for (auto& s : cue_stack_table) {
        if (s) free_cue_steps(s->steps, s->step_count);
        free_cue_stack(s);
        s = nullptr;
    }
}
}  // namespace

void ProgrammerTest::SetUp() {
    console_settings = ConsoleSettings{};
    console_settings.universe_count = 1;
    clear_personality_list();
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without its
    // channel slots.
    ASSERT_TRUE(allocate_channel_slots());
    clear_group_table();
    for (auto& c : cue_table) free_cue(c), c = nullptr;
    free_stacks();
    selection_state = SelectionState{};
    programmer_options = ProgrammerOptions{};
    programmer_fan = ProgrammerFan{};
    programmer_attribute_filter = ProgrammerAttributeFilter{};
    programmer_filter_on = false;
    show_settings = ShowSettings{};
    clear_modifier_keys();
    // 256 is full level here. The activation level is the two masters multiplied and divided by
    // 256, so a test that leaves them alone gets 256.
    engine::control_surface().grand_master_level = engine::control_surface().programmer_master_level = 256;
    engine::control_surface().prog_level_override = 0xffff;
    blind_mode = false;
    reset_programmer_command_state();
    clear_undo_ring();
    undo_enabled = true;
    install_command_line_message_hooks();
    set_command_line_text("");
    engine::engine_tick = 0;
    // The queue is emptied before and after the allocation, so a test's first count holds nothing
    // from the set-up.
    take_commands();
    ASSERT_TRUE(allocate_programmer());
    take_commands();
    clear_recent_command_line_messages();
}

void ProgrammerTest::TearDown() {
    // Commands still waiting may own blocks. Taking them here frees those blocks before the
    // programmer and the tables go.
    take_commands();
    free_programmer();
    for (auto& c : cue_table) free_cue(c), c = nullptr;
    free_stacks();
    clear_group_table();
    clear_grid_table();
    clear_personality_list();
}

Personality* ProgrammerTest::make_type(const char* name, std::initializer_list<int> attributes, uint32_t options,
                                       std::initializer_list<uint32_t> types) {
    return make_test_head_type(name, attributes, options, types);
}

// A failed patch is recorded, but the test goes on, since EXPECT does not return. The indexes are
// rebuilt after every patch so that later lookups find the new head.
uint32_t ProgrammerTest::patch(uint32_t start, uint32_t number, Personality* p) {
    EXPECT_EQ(patch_personality_at(start, number, p, p->short_name), 1);
    rebuild_patch_indexes();
    return start;
}

void ProgrammerTest::select(std::initializer_list<uint32_t> heads) {
    for (uint32_t h : heads) select_head(h);
}

void ProgrammerTest::set_tick(uint32_t tick) { engine::engine_tick = tick; }

// The caller of this function gets copies of the entries, while the blocks are freed here. The
// pointers inside the returned commands are therefore stale and must not be followed.
std::vector<TakenCommand> ProgrammerTest::take_commands() {
    using namespace engine;
    std::vector<TakenCommand> out;
    for (;;) {
        EngineCommand c;
        take_engine_command(c);
        // A command of type 0 means the queue is empty.
        if (c.type == 0) break;
        TakenCommand t{c, {}, {}};
        void* block = nullptr;
        switch (c.type) {
        case cmd_cue_copy: {
            auto* cue = get_pointer<Cue>(c, 2);
            // The test for a null cue is part of each loop's condition, so a command without a cue
            // simply yields no entries.
            for (uint32_t i = 0; cue && i < cue->entry_count; ++i) t.entries.push_back(cue->entries[i]);
            for (uint32_t i = 0; cue && cue->channel_times && i < cue->channel_time_count; ++i)
                t.times.push_back(cue->channel_times[i]);
            // A copy carries its own FX clones.
            if (cue) engine::free_fx_instance_list(cue->fx_list);
            block = cue;
            break;
        }
        case cmd_playback_channel_list: {
            auto* list = get_pointer<OverrideList>(c, 1);
            for (uint32_t i = 0; list && i < list->count; ++i) t.entries.push_back(list->entries[i]);
            block = list;
            break;
        }
        case cmd_channel_patch: {
            auto* records = get_pointer<ChannelPatchRecord>(c, 1);
            // Only the channel numbers are kept from the patch records. The first argument gives
            // their count.
            for (uint32_t i = 0; records && i < c.args[0]; ++i) t.entries.push_back({records[i].channel, 0, 0, 0});
            block = records;
            break;
        }
        // These blocks are freed without being read. The pointer sits at argument 1, where other
        // types keep it at 2, 3 or 5, so a new command type needs its own position here.
        case cmd_load_playback: case cmd_stack_update: case cmd_channel_clear:
        case cmd_curve: case cmd_dimmer_curve: case cmd_channel_links: case cmd_universe_config:
            block = get_pointer<void>(c, 1);
            break;
        case cmd_cue_fx_update: engine::free_fx_instance_list(get_pointer<FxInstance>(c, 2)); break;
        case cmd_group_copy: block = get_pointer<void>(c, 1); break;
        case cmd_channel_pairs: block = get_pointer<void>(c, 2); break;
        // This command carries two blocks: one is freed at once, the other by the common free
        // below.
        case cmd_programmer_capture:
            std::free(get_pointer<void>(c, 3));
            block = get_pointer<void>(c, 5);
            break;
        default: break;
        }
        // For a command without a block this is a null pointer, which free() ignores.
        std::free(block);
        out.push_back(std::move(t));
    }
    return out;
}

int ProgrammerTest::count_of(const std::vector<TakenCommand>& list, uint16_t type) {
    int n = 0;
    for (const auto& t : list) n += t.command.type == type;
    return n;
}

// The result points into the list that was passed in, so that list must outlive it. It is null
// when no command has the type.
const TakenCommand* ProgrammerTest::last_of(const std::vector<TakenCommand>& list, uint16_t type) {
    const TakenCommand* found = nullptr;
    for (const auto& t : list)
        if (t.command.type == type) found = &t;
    return found;
}

std::vector<uint32_t> ProgrammerTest::programmer_channels() {
    std::vector<uint32_t> v;
    for (ChannelSlot* s = programmer_channel_list.head; s; s = s->next_in_programmer) v.push_back(s->channel);
    return v;
}

/*
 * Gives show tests a base fixture that puts the global show state back to a known start and offers
 * short helpers to build head types, patches and groups and to read messages. SetUp resets to one
 * universe, and a test may call reset() again for another size. Helpers write straight into the
 * global tables, so what they make lasts until the next reset or TearDown.
 */
#pragma once
// A fresh console for each test: the universe count asked for, an empty patch, no head types,
// groups, cues, users or selection, and no recorded messages or posts. The hooks the show model
// calls up through record their calls (show_hook_recorder.h).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/grid_store.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/tests/show_hook_recorder.h"
#include "core/show/users.h"

class ShowTest : public ::testing::Test {
protected:
    void reset(uint16_t universes) {
        console_settings = ConsoleSettings{};
        // The universe count must be set before the channel slots are allocated.
        console_settings.universe_count = universes;
        clear_personality_list();
        // A failed ASSERT leaves reset() at this point, so the steps below are skipped.
        ASSERT_TRUE(allocate_channel_slots());
        clear_group_table();
        clear_grid_table();
        // Taken by reference so that the table entry itself becomes null after the free and cannot
        // be freed twice.
        for (auto& c : cue_table) free_cue(c), c = nullptr;
        for (auto& s : cue_stack_table) free_cue_stack(s), s = nullptr;
        clear_user_table();
        selection_state = SelectionState{};
        patch_address_state = PatchAddressState{};
        reset_playback_state();
        select_held_playback = no_select_held;
        park_mode = false;
        clear_programmer_entries();
        clear_recent_command_line_messages();
        // Comes after the tables are cleared: installing empties the records, so nothing the
        // clearing queued or counted reaches the test.
        install_show_hook_recorder();
        record_options = RecordOptions{};
        command_state.copy_unlinked = 0;
        show_settings = ShowSettings{};
        reset_command_line_state();
    }
    void SetUp() override { reset(1); }
    void TearDown() override {
        clear_grid_table();
        clear_group_table();
        for (auto& c : cue_table) free_cue(c), c = nullptr;
        clear_personality_list();
        // Goes last, so that the clearing above still finds the hooks in place and anything it
        // queues is dropped here.
        remove_show_hook_recorder();
    }

    // A head type of the given attributes, one channel each.
    static Personality* make_type(const char* name, std::initializer_list<int> attributes, uint32_t options = 0) {
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality(name, &id, static_cast<uint16_t>(attributes.size()), false, &p);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Test");
        p->options = options;
        int k = 0;
        for (int a : attributes) p->channels[k++].attribute = a;
        // Runs once the attributes are filled in; {0, 4, 5} becomes channels 0, 1 and 2 in that
        // order.
        finalise_personality_channels(p);
        return p;
    }
    static uint32_t patch(uint32_t start, uint32_t number, Personality* p) {
        EXPECT_EQ(patch_personality_at(start, number, p, p->short_name), 1);
        // Rebuilds on each call, so the head is usable at once.
        rebuild_patch_indexes();
        return start;
    }
    static Group* make_group(uint16_t n, std::initializer_list<uint32_t> members) {
        Group* g = new_group(n, static_cast<uint32_t>(members.size()));
        uint32_t i = 0;
        for (uint32_t m : members) g->members[i++] = m;
        group_table[n] = g;
        return g;
    }
    static void type(const char* text) { set_command_line_text(text); }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    static bool last_message_is_error() {
        auto m = recent_command_line_messages();
        return !m.empty() && m.back().error;
    }
    // No range check: ch must lie within the slots of the last reset.
    static ChannelSlot& at(uint32_t ch) { return channel_slot_table[ch]; }
};

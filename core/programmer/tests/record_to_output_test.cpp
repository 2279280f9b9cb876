// From the programmer to the wire: a dimmer and an RGB head patched, levels set in the programmer
// and recorded into a cue, the cue's stack on playback 1 and GO with the fader full. The real
// engine runs tick by tick on the injected clock; its output is read from a recording sender and,
// as ArtDmx on loopback, by a peer socket and tshark.
#include <arpa/inet.h>
#include "core/engine/control_surface.h"
#include <unistd.h>

#include <algorithm>
#include <array>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_state.h"
#include "core/engine/recording_sender.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/status_line.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/artnet_loopback.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/masters.h"
#include "core/programmer/palettes.h"
#include "core/programmer/park.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_engine_hooks.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programmer_snapshot.h"
#include "core/programmer/programmer_update.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/subselection.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/input/shell_state.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/page_loading.h"
#include "core/show/show_hooks.h"
#include "core/programmer/step_timing.h"
#include "core/show/engine_post_seam.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

using playback_test::PlaybackFixture;

// Output on, Art-Net on (the universe flags' bits).
constexpr uint32_t universe_artnet_bit = 0x01000000;
constexpr uint32_t artnet_output = 0x80000000u | universe_artnet_bit;
constexpr uint16_t artnet_udp_port = 6454;
constexpr uint32_t dimmer_channel = 1, rgb_channel = 10;   // the RGB head takes 10-12

class RecordToOutput : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        configure_universes(1, artnet_output);
        set_output_settings(0, 0);
        engine::install_dmx_sender(engine::SenderSlot::artnet, &recorder);

        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        selection_state = SelectionState{};
        programmer_options = ProgrammerOptions{};
        show_settings = ShowSettings{};
        // Recorded steps wait for GO and take their cue's times, as the theatre modes record them.
        stack_defaults = StackDefaults{};
        stack_defaults.single.step_flags = stack_defaults.multi.step_flags = 0x7200;
        engine::control_surface().grand_master_level = engine::control_surface().programmer_master_level = 256;
        engine::control_surface().prog_level_override = 0xffff;
        reset_programmer_command_state();
        clear_undo_ring();
        reset_engine_push_state();
        install_command_line_message_hooks();
        install_engine_patch_handover();
        install_playback_engine_hooks();
        ASSERT_TRUE(allocate_programmer());
        clear_palette_tables();
        palette_options = PaletteOptions{};

        patch_head(dimmer_channel, 1, make_type("Dim", {0}, 0));
        patch_head(rgb_channel, 2, make_type("RGB", {16, 17, 18}, person_rgb_mixing));
        post_full_patch_to_engine();
        passes(2);
    }
    void TearDown() override {
        release_playback(0, false, false);
        passes(4);
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        free_programmer();
        clear_palette_tables();
        PlaybackFixture::TearDown();
        clear_personality_list();
    }

    static Personality* make_type(const char* name, std::initializer_list<int> attributes, uint32_t options) {
        return make_test_head_type(name, attributes, options);
    }
    static void patch_head(uint32_t start, uint32_t number, Personality* p) {
        ASSERT_EQ(patch_personality_at(start, number, p, p->short_name), 1);
        rebuild_patch_indexes();
    }
    // One base-task pass of the console's programmer and stack stages, then one engine tick.
    void passes(int n) {
        for (int i = 0; i < n; ++i) {
            refresh_programmer_after_tick();
            playback_stack_stage();
            tick();
        }
    }
    // The last universe 1 the sender was handed; empty when none was sent.
    std::vector<uint8_t> last_sent() {
        std::vector<uint8_t> last;
        for (auto& u : recorder.taken())
            if (u.universe == 0) last = u.data;
        return last;
    }
    // The recorded cue on playback p (PB1 unless told), activated and GO'd with its fader full.
    void record_and_go(uint16_t p = 0) {
        set_channel_programmer_value(dimmer_channel, 200, nullptr);
        set_channel_programmer_value(rgb_channel, 255, nullptr);
        set_channel_programmer_value(rgb_channel + 1, 128, nullptr);
        set_channel_programmer_value(rgb_channel + 2, 64, nullptr);
        ASSERT_EQ(record_into_cue(1, 0), 1);
        ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
        ASSERT_NE(cue_stack_table[1], nullptr);
        while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
        request_programmer_update(0);
        passes(3);

        place(1, p, cue_stack_table[1]);
        passes(1);
        playback_state.fader_level[p] = 256;
        update_playback_output_level(p);
        press_playback_go(p);
        passes(4);
    }

    // The playback takes the stack its page slot now holds, as the console's wiring does it.
    struct PageReloads {
        decltype(ShowHooks::reload_playback_stack) saved = show_hooks().reload_playback_stack;
        PageReloads() {
            show_hooks().reload_playback_stack = [](uint32_t pb) {
                unload_playback_stack(uint16_t(pb));
                load_page_stack_into_playback(uint16_t(pb), playback_page(uint16_t(pb)));
            };
        }
        ~PageReloads() { show_hooks().reload_playback_stack = saved; }
    };
    // A cue recorded onto playback 1 as REC and the playback's select key do: the dimmer at
    // `level`, its intensity fading over `fade` ticks.
    void record_dimmer_cue_onto_pb1(uint16_t cue, uint8_t level, uint16_t fade) {
        set_channel_programmer_value(dimmer_channel, level, nullptr);
        ASSERT_EQ(record_into_cue(cue, 0), 1);
        Cue* c = cue_table[cue];
        c->int_in_fade = c->int_out_fade = fade;
        recalc_cue_max_times(c);
        ASSERT_EQ(record_cue_to_playback(1, 0, cue, false), 1);
        clear_programmer();
        passes(3);
    }
    void go_on_pb1_at_full() {
        playback_state.fader_level[0] = 256;
        update_playback_output_level(0);
        press_playback_go(0);
    }
    // The dimmer's level after each of n passes (the level last sent when a pass sent none).
    std::vector<int> dimmer_levels(int n) {
        std::vector<int> seen;
        int level = -1;
        for (int i = 0; i < n; ++i) {
            passes(1);
            if (const std::vector<uint8_t> dmx = last_sent(); dmx.size() == 512) level = dmx[dimmer_channel - 1];
            seen.push_back(level);
        }
        return seen;
    }
    static long count_of(const std::vector<int>& levels, int level) { return std::count(levels.begin(), levels.end(), level); }
    static long between(const std::vector<int>& levels, int low, int high) {
        return std::count_if(levels.begin(), levels.end(), [&](int v) { return v > low && v < high; });
    }

    static void clear_programmer() {
        while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
        deselect_all_heads();
        request_programmer_update(0);
    }
    // The RGB head's colour recorded as colour palette 1, spread to the other RGB head.
    void record_colour_palette(int r, int g, int b) {
        select_head(rgb_channel);
        set_channel_programmer_value(rgb_channel, uint8_t(r), nullptr);
        set_channel_programmer_value(rgb_channel + 1, uint8_t(g), nullptr);
        set_channel_programmer_value(rgb_channel + 2, uint8_t(b), nullptr);
        ASSERT_EQ(record_palette_entry(colour_palette, palette_type_attributes(3), false), 1);
    }
    // The second RGB head at 20-22, of the same head type.
    void patch_second_rgb() {
        patch_head(second_rgb, 3, head_personality(rgb_channel));
        post_full_patch_to_engine();
        passes(2);
    }
    // Colour palette 1 applied to the second RGB head alone.
    void apply_to_second_rgb() {
        palette_options.expand_to_same_type = 1;
        record_colour_palette(255, 128, 64);
        clear_programmer();
        select_head(second_rgb);
        ASSERT_EQ(apply_palette_to_selected_heads(colour_palette, palette_type_attributes(3), false, nullptr), 1);
        passes(3);
    }

    // The three bytes of an RGB head whose red channel is `first`, as one frame carries them.
    static void expect_rgb(const std::vector<uint8_t>& dmx, uint32_t first, int r, int g, int b) {
        EXPECT_EQ(dmx[first - 1], r) << "red of " << first;
        EXPECT_EQ(dmx[first], g) << "green of " << first;
        EXPECT_EQ(dmx[first + 1], b) << "blue of " << first;
    }

    static constexpr uint32_t second_rgb = 20;
    const uint16_t colour_palette = palette_id(3, 1);
    engine::RecordingSender recorder{universe_artnet_bit};
};

TEST_F(RecordToOutput, ProgrammerLevelsReachTheOutputAndLeaveWithTheProgrammer) {
    set_channel_programmer_value(dimmer_channel, 200, nullptr);
    set_channel_programmer_value(rgb_channel + 1, 128, nullptr);
    passes(3);
    std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 200);
    EXPECT_EQ(dmx[rgb_channel], 128);

    while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
    request_programmer_update(0);
    passes(3);
    dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 0);
}

TEST_F(RecordToOutput, ARecordedCueGoneOnPlaybackOneOutputsItsLevels) {
    record_and_go();
    EXPECT_EQ(playback_state.active[0], 1);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 200);
    expect_rgb(dmx, rgb_channel, 255, 128, 64);
    for (uint32_t ch : {2u, 9u, 13u, 512u}) EXPECT_EQ(dmx[ch - 1], 0) << ch;

    release_playback(0, false, false);
    passes(4);
    const std::vector<uint8_t> after = last_sent();
    ASSERT_EQ(after.size(), 512u);
    EXPECT_EQ(after[dimmer_channel - 1], 0);
}

// Two cues recorded onto PB1 with the first-step flags of the Theatre non tracking mode: the first
// holds however long the operator waits, the next GO fades to the second over its time, and that
// holds.
TEST_F(RecordToOutput, ATwoCueStackHoldsEachCueUntilTheNextGo) {
    const PageReloads reloads;
    global_stack_defaults = GlobalStackDefaults{};
    record_dimmer_cue_onto_pb1(1, 200, 0);
    record_dimmer_cue_onto_pb1(2, 50, 20);
    ASSERT_EQ(cue_stack_table[1] ? cue_stack_table[1]->step_count : 0, 2);
    go_on_pb1_at_full();
    passes(4);
    const std::vector<int> first = dimmer_levels(300);   // nine seconds
    EXPECT_EQ(count_of(first, 200), 300) << "cue 1 did not hold until the next GO";

    press_playback_go(0);
    const std::vector<int> fade = dimmer_levels(40);
    EXPECT_GE(between(fade, 50, 200), 15) << "the second cue snapped in instead of fading over its 20 ticks";
    EXPECT_EQ(fade.back(), 50);
    const std::vector<int> second = dimmer_levels(300);
    EXPECT_EQ(count_of(second, 50), 300) << "cue 2 did not hold until the next GO";
}

// The same stack made a chase by the operator (each step "Step controlled as a chase" in place of
// its halt) runs on by itself, one step a second, and fades between its steps over the share of
// the step its "Xfade" gives as the operator turns it while the chase runs: all of it, half of
// it, then no more than a tick.
TEST_F(RecordToOutput, ARecordedStackMadeAChaseStepsByItselfAndCrossfadesAsItsXfadeSays) {
    const PageReloads reloads;
    global_stack_defaults = GlobalStackDefaults{};
    record_dimmer_cue_onto_pb1(1, 200, 0);
    record_dimmer_cue_onto_pb1(2, 50, 0);
    CueStack* s = cue_stack_table[1];
    ASSERT_NE(s, nullptr);
    for (uint16_t i = 0; i < s->step_count; ++i)
        s->steps[i].step_flags = (s->steps[i].step_flags & ~step_wait_for_go) | step_follows_chase;
    s->stack_flags |= stack_changed_flag;
    refresh_playback_stacks();
    passes(2);
    go_on_pb1_at_full();
    const struct {
        uint16_t share;
        long fading_of_100;   // passes of 100 that show a level between the two cues'
    } cases[] = {{256, 97}, {128, 47}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        s->chase_crossfade = c.share;
        recalc_stack_chase_timing(s);
        s->stack_flags |= stack_changed_flag;
        refresh_playback_stacks();
        passes(70);   // the step under way ends with the old times
        const std::vector<int> levels = dimmer_levels(100);   // three steps
        EXPECT_GE(count_of(levels, 200), 1) << "never reached cue 1";
        EXPECT_GE(count_of(levels, 50), 1) << "never reached cue 2";
        EXPECT_NEAR(double(between(levels, 50, 200)), double(c.fading_of_100), 6.0);
    }
}

// The engine asks again for the programmer playback's cue: the programmer's own cue answers.
TEST_F(RecordToOutput, TheEnginesRequestForTheProgrammersCueIsAnsweredWithIt) {
    set_channel_programmer_value(dimmer_channel, 200, nullptr);
    passes(3);
    ASSERT_EQ(last_sent()[dimmer_channel - 1], 200);
    const Cue* before = engine::installed_engine_cue(programmer_cue_number);
    ASSERT_NE(before, nullptr);
    engine::engine_event_handlers().post_cue_copy(programmer_engine_slot, programmer_cue_number);
    passes(1);
    const engine::EngineCueSlot* s = engine::engine_cue_slot(programmer_cue_number);
    EXPECT_TRUE(s->installed != before || s->replacement != nullptr) << "a fresh copy arrived";
    EXPECT_EQ(last_sent()[dimmer_channel - 1], 200);
}

TEST_F(RecordToOutput, ReRecordingTheRunningCueReachesTheOutput) {
    record_and_go();
    set_channel_programmer_value(dimmer_channel, 100, nullptr);
    set_channel_programmer_value(rgb_channel + 2, 32, nullptr);
    record_mode = 1;   // merge into the cue
    ASSERT_EQ(record_into_cue(1, 0), 1);
    while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
    request_programmer_update(0);
    passes(4);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 100);
    expect_rgb(dmx, rgb_channel, 255, 128, 32);
}

// The choice dialog as the operator answers it: DONE with the cue items it offers chosen.
struct UpdateDialogAnswer {
    static inline std::string question;
    static inline std::vector<UpdateChoice> offered;
    static int answer(const HookArgs&) {
        question = update_choice_question();
        offered = update_choices();
        std::vector<uint32_t> bits((offered.size() + 31) / 32, 0);
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].chosen) bits[i / 32] |= 1u << (i % 32);
        answer_update_choices(bits.data());
        return 1;
    }
};

TEST_F(RecordToOutput, UpdateOfTheRunningCueChangesItsOutputAndTheNextSave) {
    record_and_go();
    engine::engine_event_handlers().programmer_capture = &receive_update_capture;
    set_subsystem_hook(SubsystemHook::open_update_choices, &UpdateDialogAnswer::answer);
    set_channel_programmer_value(dimmer_channel, 150, nullptr);
    set_channel_programmer_value(rgb_channel + 2, 32, nullptr);
    passes(2);
    ASSERT_EQ(request_update_capture(), 1);
    passes(1);
    engine::engine_event_handlers().programmer_capture = nullptr;
    set_subsystem_hook(SubsystemHook::open_update_choices, nullptr);

    ASSERT_EQ(UpdateDialogAnswer::offered.size(), 2u) << "one running cue drives both channels; then Offset Patch";
    EXPECT_EQ(UpdateDialogAnswer::offered[0].id, 1u);
    EXPECT_EQ(UpdateDialogAnswer::question, "Update Cues?");
    EXPECT_FALSE(update_capture_pending);
    const Cue* cue = cue_table[1];
    ASSERT_NE(cue, nullptr);
    auto level_in_cue = [&cue](uint32_t ch) {
        for (uint32_t i = 0; i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch) return int(cue->entries[i].level);
        return -1;
    };
    EXPECT_EQ(level_in_cue(dimmer_channel), 150);
    EXPECT_EQ(level_in_cue(rgb_channel + 2), 32);
    EXPECT_EQ(level_in_cue(rgb_channel), 255) << "not in the programmer";

    // With the programmer gone the playback shows what the cue now holds.
    while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
    request_programmer_update(0);
    passes(4);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 150);
    expect_rgb(dmx, rgb_channel, 255, 128, 32);

    // The next save carries the updated cue.
    char folder[] = "/tmp/update-save-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/update.shw";
    ASSERT_EQ(save_show_file(path.c_str(), 0), 1);
    release_playback(0, false, false);
    passes(4);
    playback_state.stack[0] = nullptr;   // the clear frees the stack the playback showed
    clear_show_file_tables();
    ASSERT_EQ(load_show_file(path.c_str(), 0), 1);
    std::remove(path.c_str());
    rmdir(folder);
    playback_state.stack[0] = cue_stack_table[1];
    cue = cue_table[1];
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(level_in_cue(dimmer_channel), 150);
    EXPECT_EQ(level_in_cue(rgb_channel + 2), 32);
}

// UPDATE answered with "Offset Patch" alone: the moved channel's offset is what the programmer
// moved it by from the level the playback plays beneath it.
TEST_F(RecordToOutput, OffsetPatchOffsetsAMovedChannelByItsMoveFromWhatThePlaybackPlays) {
    record_and_go();
    engine::engine_event_handlers().programmer_capture = &receive_update_capture;
    set_subsystem_hook(SubsystemHook::open_update_choices, [](const HookArgs&) {
        const std::vector<UpdateChoice>& offered = update_choices();
        std::vector<uint32_t> bits((offered.size() + 31) / 32, 0);
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].text == "Offset Patch") bits[i / 32] |= 1u << (i % 32);
        answer_update_choices(bits.data());
        return 1;
    });
    set_channel_programmer_value(rgb_channel + 2, 80, nullptr);
    passes(2);
    ASSERT_EQ(request_update_capture(), 1);
    passes(1);
    engine::engine_event_handlers().programmer_capture = nullptr;
    set_subsystem_hook(SubsystemHook::open_update_choices, nullptr);
    EXPECT_FALSE(update_capture_pending);
    EXPECT_EQ(channel_slot_table[rgb_channel + 2].low_level, (80 - 64) << 8) << "the cue plays 64 beneath the programmer's 80";
    EXPECT_EQ(channel_slot_table[rgb_channel + 2].curve, 16);
    release_playback(0, false, false);
    passes(4);
}

TEST_F(RecordToOutput, AColourPaletteAppliedToAnotherHeadPutsTheSameBytesOnItsChannels) {
    patch_second_rgb();
    apply_to_second_rgb();
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    expect_rgb(dmx, second_rgb, 255, 128, 64);
    for (uint32_t ch : {rgb_channel, rgb_channel + 1, rgb_channel + 2}) EXPECT_EQ(dmx[ch - 1], 0) << ch;
}

TEST_F(RecordToOutput, ACueReferringToAPaletteFollowsItWhenThePaletteIsReRecorded) {
    record_colour_palette(255, 128, 64);
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(cue_table[1]->entries[0].reference, palette_reference(colour_palette));
    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    clear_programmer();
    passes(3);
    place(1, 0, cue_stack_table[1]);
    passes(1);
    playback_state.fader_level[0] = 256;
    update_playback_output_level(0);
    press_playback_go(0);
    passes(4);
    std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    ASSERT_EQ(dmx[rgb_channel - 1], 255);

    // Re-recorded with other levels in blind, so that only the running cue can bring them out.
    blind_mode = true;
    record_colour_palette(10, 20, 30);
    clear_programmer();
    blind_mode = false;
    EXPECT_EQ(cue_table[1]->entries[0].level, 10);
    // One pass hands the changed cue to the engine, whose next tick plays it.
    passes(2);
    dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    expect_rgb(dmx, rgb_channel, 10, 20, 30);
}

TEST_F(RecordToOutput, AParkedChannelHoldsItsLevelWhateverThePlaybacksDo) {
    record_and_go();
    // Parked from the programmer at 77 while the running cue asks for 200.
    select_head(dimmer_channel);
    set_channel_programmer_value(dimmer_channel, 77, nullptr);
    ASSERT_EQ(park_selected_heads(true), 1);
    clear_programmer();
    passes(3);
    std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 77);
    EXPECT_EQ(dmx[rgb_channel - 1], 255);   // not parked: the cue still plays

    release_playback(0, false, false);
    passes(4);
    dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 77);

    select_head(dimmer_channel);
    ASSERT_EQ(park_selected_heads(false), 1);
    deselect_all_heads();
    passes(3);
    dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 0);
    EXPECT_EQ(park_selected_heads(true), 0);   // nothing selected
}

TEST_F(RecordToOutput, ParkingWithAnEmptyProgrammerFreezesWhatTheHeadOutputsNow) {
    record_and_go();
    select_head(rgb_channel);
    ASSERT_EQ(park_selected_heads(true), 1);
    deselect_all_heads();
    release_playback(0, false, false);
    passes(4);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    expect_rgb(dmx, rgb_channel, 255, 128, 64);
    EXPECT_EQ(dmx[dimmer_channel - 1], 0);
}

TEST_F(RecordToOutput, HighlightAndLowlightShowTheSpecialCuesLevels) {
    // The show's highlight cue (5) and lowlight cue (6) for the RGB head.
    const std::pair<uint16_t, std::array<int, 3>> special[] = {{5, {200, 100, 50}}, {6, {20, 10, 5}}};
    for (const auto& [cue, rgb] : special) {
        for (int k = 0; k < 3; ++k) set_channel_programmer_value(rgb_channel + k, uint8_t(rgb[k]), nullptr);
        ASSERT_EQ(record_into_cue(cue, 0), 1);
        clear_programmer();
    }
    show_settings.highlight_cue = 5;
    show_settings.lowlight_cue = 6;
    refresh_head_attribute_info(0);
    console_settings.highlight_mode = 1;   // advanced: highlight and lowlight values
    select_head(rgb_channel);

    const std::pair<uint16_t, std::array<int, 3>> shown[] = {{1, {200, 100, 50}}, {3, {20, 10, 5}}, {1, {200, 100, 50}}};
    for (const auto& [state, rgb] : shown) {
        selection_state.highlight_state = state;
        request_programmer_update(0);
        passes(3);
        const std::vector<uint8_t> dmx = last_sent();
        ASSERT_EQ(dmx.size(), 512u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dmx[rgb_channel - 1 + k], rgb[k]) << "state " << state << " channel " << k;
    }
    // HIGHLIGHT off: the marks go with the next send.
    selection_state.highlight_state = 0;
    request_programmer_update(0);
    for (uint32_t ch = rgb_channel; ch < rgb_channel + 3; ++ch)
        EXPECT_EQ(channel_slot_table[ch].selection_flags & (prog_highlight_mark | prog_lowlight_mark), 0u) << ch;
}

TEST_F(RecordToOutput, LocatePutsTheLocateCuesLevelsOnTheSelectedHeads) {
    set_channel_programmer_value(dimmer_channel, 150, nullptr);
    for (uint32_t k = 0; k < 3; ++k) set_channel_programmer_value(rgb_channel + k, uint8_t(k + 1), nullptr);
    ASSERT_EQ(record_into_cue(7, 0), 1);
    clear_programmer();
    show_settings.locate_cue = 7;
    refresh_head_attribute_info(0);
    passes(3);
    ASSERT_EQ(last_sent()[dimmer_channel - 1], 0);

    select_head(dimmer_channel);
    select_head(rgb_channel);
    locate_selected_heads(true);
    passes(3);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 150);
    expect_rgb(dmx, rgb_channel, 1, 2, 3);
}

TEST_F(RecordToOutput, ClearReleasesTheProgrammerOverTheTypedTime) {
    set_channel_programmer_value(dimmer_channel, 200, nullptr);
    passes(3);
    ASSERT_EQ(last_sent()[dimmer_channel - 1], 200);
    set_command_line_text("1");   // one second: 33 engine ticks
    ::clear_programmer(0, false);
    EXPECT_EQ(programmer_channel_count, 0);
    passes(10);
    const uint8_t fading = last_sent()[dimmer_channel - 1];
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, 200);
    passes(30);
    EXPECT_EQ(last_sent()[dimmer_channel - 1], 0);
}

std::string hex_of(const std::vector<uint8_t>& data, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", data[i]);
        s += b;
    }
    return s;
}

// Four pan/tilt heads at 30, 40, 50 and 60 under one FX wave of four steps (pan rising, tilt
// falling), 480 ms a step: a cycle of 64 ticks spread once over the heads.
class FxToOutput : public RecordToOutput {
protected:
    void SetUp() override {
        RecordToOutput::SetUp();
        Personality* mover = make_type("Mover", {4, 5}, 0);
        for (uint32_t k = 0; k < 4; ++k) patch_head(mover_channel(k), 10 + k, mover);
        post_full_patch_to_engine();
        passes(2);
        wave = new_fx_wave(1, 1, 2, 4);
        wave->attributes[0] = 4;
        wave->attributes[1] = 5;
        const uint8_t pan[4] = {0, 60, 120, 180}, tilt[4] = {200, 150, 100, 50};
        for (int t = 0; t < 4; ++t) wave->samples[t] = pan[t], wave->samples[4 + t] = tilt[t];
        wave->flags = 0x8;   // values from 0
        wave->default_spread = 1;
        wave->default_size = 256;
        wave->default_period = 40;
    }
    void TearDown() override {
        clear_programmer_fx();
        request_programmer_update(0);
        RecordToOutput::TearDown();
        free_fx_wave(wave);
    }
    static uint32_t mover_channel(uint32_t k) { return 30 + 10 * k; }
    // The FX on the four heads, 480 ms a step on every entry: exactly 4096 of phase a tick.
    FxInstance* apply_fx() {
        for (uint32_t k = 0; k < 4; ++k) select_head(mover_channel(k));
        EXPECT_EQ(add_programmer_fx(wave, 0, nullptr, fx_elements_none, false, 0, 0), 1);
        FxInstance* fx = programmer_cue->fx_list;
        fx->period_ms = 480;
        compute_fx_step_sizes(fx, 0xF001, 0);
        request_programmer_update(0);
        return fx;
    }
    // Pan and tilt of the four heads in each of n frames, one pass (and tick) a frame.
    std::vector<std::vector<uint8_t>> frames(int n) {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < n; ++i) {
            passes(1);
            const std::vector<uint8_t> dmx = last_sent();
            std::vector<uint8_t> heads;
            for (uint32_t k = 0; k < 4 && dmx.size() == 512; ++k)
                heads.push_back(dmx[mover_channel(k) - 1]), heads.push_back(dmx[mover_channel(k)]);
            out.push_back(heads);
        }
        return out;
    }
    // The first frame index at which head 0's pan has left 0, or -1.
    static int first_moving(const std::vector<std::vector<uint8_t>>& f) {
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i].size() == 8 && (f[i][0] || f[i][2] || f[i][4] || f[i][6])) return int(i);
        return -1;
    }
    FxWave* wave = nullptr;
};

TEST_F(FxToOutput, TheHeadsRunTheWaveAQuarterCycleApart) {
    apply_fx();
    const auto f = frames(100);
    const int start = first_moving(f);
    ASSERT_GE(start, 0) << "the FX never reached the output";
    // Head k's offset of k quarters holds it 16 ticks (a quarter of the cycle) behind head 0; the
    // wave moves about 4 a tick, and head 0 starts one phase unit short of the cycle's end.
    int compared = 0;
    for (int t = start; t + 48 < int(f.size()); ++t)
        for (uint32_t k = 1; k < 4; ++k) {
            EXPECT_NEAR(f[t + 16 * k][2 * k], f[t][0], 1) << "pan of head " << k << " at frame " << t;
            EXPECT_NEAR(f[t + 16 * k][2 * k + 1], f[t][1], 1) << "tilt of head " << k << " at frame " << t;
            ++compared;
        }
    EXPECT_GT(compared, 100);
    std::set<uint8_t> pans;
    for (int t = start; t < int(f.size()); ++t) pans.insert(f[t][0]);
    EXPECT_GT(pans.size(), 8u) << "the pan moves through the wave";
}

TEST_F(FxToOutput, TheFxRecordedIntoACueOnPlaybackOneGivesTheSameValuesTickForTick) {
    apply_fx();
    const auto from_programmer = frames(90);
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_NE(cue_table[1], nullptr);
    ASSERT_EQ(cue_table[1]->fx_count, 1);
    EXPECT_EQ(cue_table[1]->fx_list->channel_count, 8u);
    clear_programmer_fx();
    deselect_all_heads();
    request_programmer_update(0);
    passes(3);
    const auto idle = frames(1);
    ASSERT_EQ(idle[0], std::vector<uint8_t>(8, 0)) << "the programmer let go of the heads";

    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    place(1, 0, cue_stack_table[1]);
    passes(1);
    playback_state.fader_level[0] = 256;
    update_playback_output_level(0);
    press_playback_go(0);
    const auto from_playback = frames(90);
    const int a = first_moving(from_programmer), b = first_moving(from_playback);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0) << "the recorded FX never reached the output";
    const int n = std::min(int(from_programmer.size()) - a, int(from_playback.size()) - b);
    ASSERT_GT(n, 60);
    for (int i = 0; i < n; ++i) ASSERT_EQ(from_playback[b + i], from_programmer[a + i]) << "frame " << i;
}

// A snapshot of a playback running an FX brings the FX into the programmer with what it drives:
// the heads keep moving from the programmer once the playback is released.
TEST_F(FxToOutput, ASnapshotTakesThePlaybacksFxIntoTheProgrammer) {
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    const auto saved = events.snapshot_programmer;
    events.snapshot_programmer = &snapshot_into_programmer;   // as the console's wiring connects it
    insert_wave(wave);   // the show's wave, which the programmer's copy must use
    apply_fx();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    clear_programmer_fx();
    deselect_all_heads();
    request_programmer_update(0);
    passes(3);
    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    place(1, 0, cue_stack_table[1]);
    passes(1);
    playback_state.fader_level[0] = 256;
    update_playback_output_level(0);
    press_playback_go(0);
    ASSERT_GE(first_moving(frames(20)), 0) << "the playback's FX never reached the output";
    ASSERT_EQ(programmer_cue->fx_count, 0);

    ASSERT_EQ(engine::engine_post_snapshot_request(0, 0, 0), 1);
    passes(2);
    ASSERT_EQ(programmer_cue->fx_count, 1);
    ASSERT_NE(programmer_cue->fx_list, nullptr);
    EXPECT_EQ(programmer_cue->fx_list->wave, wave);
    EXPECT_EQ(programmer_cue->fx_list->channel_count, 8u);
    for (uint32_t k = 0; k < 4; ++k) {
        const ChannelSlot* pan = slot_of(mover_channel(k));
        ASSERT_NE(pan, nullptr);
        EXPECT_TRUE(pan->selection_flags & prog_fx_driven) << k;
        EXPECT_EQ(pan->programmer_fx, programmer_cue->fx_list) << k;
    }
    EXPECT_EQ(current_command_line_message().text, "Snapshot completed");

    release_playback(0, false, false);
    passes(4);
    const auto after = frames(40);
    std::set<uint8_t> pans;
    for (const auto& f : after)
        if (f.size() == 8) pans.insert(f[0]);
    EXPECT_GT(pans.size(), 4u) << "the programmer's FX moves the heads";
    unlink_wave(wave);
    events.snapshot_programmer = saved;
}

// What tshark reads of the last ArtDmx the peer took, written to a capture in folder:
// "universe<TAB>length<TAB>levels in hex", or an empty text when nothing came.
std::string tshark_reading_of_last_artdmx(Listener& peer, const std::string& folder) {
    std::optional<std::vector<uint8_t>> last;
    while (auto p = peer.take(200)) last = p;
    if (!last) return "";
    const std::string pcap = folder + "/capture.pcap";
    if (!write_pcap(pcap, {CapturedDatagram{inet_addr("127.0.0.1"), inet_addr("127.255.255.255"), artnet_udp_port,
                                            artnet_udp_port, *last}}))
        return "";
    return run_command("tshark -r '" + pcap +
                       "' -T fields -e artnet.output.universe -e artnet.output.length -e dmx_chan.data_filter "
                       "2>/dev/null");
}

TEST_F(RecordToOutput, TheSameLevelsGoOutAsArtDmxOnLoopback) {
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    REQUIRE_PRIVATE_NETWORK();
    const std::string folder = make_scratch_folder("cv-record-out");
    ASSERT_FALSE(folder.empty());
    Listener peer("127.255.255.255", artnet_udp_port);
    ASSERT_GT(peer.socket, 0);
    send_artnet_on_loopback();

    record_and_go();

    // The last ArtDmx the peer took carries the settled levels.
    std::vector<uint8_t> expected(512, 0);
    expected[dimmer_channel - 1] = 200;
    expected[rgb_channel - 1] = 255;
    expected[rgb_channel] = 128;
    expected[rgb_channel + 1] = 64;
    EXPECT_EQ(tshark_reading_of_last_artdmx(peer, folder), "0\t512\t" + hex_of(expected, 512) + "\n");
    EXPECT_EQ(run_command("tshark -r '" + folder + "/capture.pcap' -Y _ws.malformed 2>/dev/null"), "");
    run_command("rm -rf '" + folder + "'");
}

TEST_F(RecordToOutput, TheAppliedPaletteGoesOutAsArtDmxOnLoopback) {
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    REQUIRE_PRIVATE_NETWORK();
    const std::string folder = make_scratch_folder("cv-palette-out");
    ASSERT_FALSE(folder.empty());
    Listener peer("127.255.255.255", artnet_udp_port);
    ASSERT_GT(peer.socket, 0);
    send_artnet_on_loopback();

    patch_second_rgb();
    apply_to_second_rgb();

    std::vector<uint8_t> expected(512, 0);
    expected[second_rgb - 1] = 255;
    expected[second_rgb] = 128;
    expected[second_rgb + 1] = 64;
    EXPECT_EQ(tshark_reading_of_last_artdmx(peer, folder), "0\t512\t" + hex_of(expected, 512) + "\n");
    run_command("rm -rf '" + folder + "'");
}

// A head type whose "Lamp on" sets its shutter to 200 for a second, then to 50.
class MacroToOutput : public RecordToOutput {
protected:
    void SetUp() override {
        RecordToOutput::SetUp();
        reset_head_macros();
        lamp = make_type("Lamp", {0, 2}, 0);
        patch_head(lamp_head, 3, lamp);
        post_full_patch_to_engine();
        passes(2);
        PersonalityMacro* m = new_personality_macro(5);
        std::snprintf(m->name, sizeof m->name, "Lamp On");
        m->channel_count = 1;
        m->step_count = 2;
        const uint8_t data[] = {1, 10, 200, 0, 50};   // offset 1; (tenths, value) per step
        std::memcpy(m->data, data, sizeof data);
        lamp->macros = m;
        lamp->macro_count = 1;
    }
    void TearDown() override {
        reset_head_macros();
        RecordToOutput::TearDown();
    }
    // The base task's macro stage, then the programmer's send and one engine tick.
    void macro_passes(int n) {
        for (int i = 0; i < n; ++i) {
            step_running_head_macros();
            passes(1);
        }
    }
    // The shutter's level in the last frame sent since the previous call; 0 when none was sent.
    uint8_t shutter_out() {
        const std::vector<uint8_t> sent = last_sent();
        return sent.size() >= lamp_head + 1 ? sent[lamp_head] : 0;
    }
    static constexpr uint32_t lamp_head = 30;
    Personality* lamp = nullptr;
};

TEST_F(MacroToOutput, LampOnPlaysItsStepsAtTheirTimesOnTheOutput) {
    const uint32_t start = engine::engine_tick.load();
    select_head(lamp_head);
    ASSERT_EQ(run_head_macro("Lamp on"), 1);
    macro_passes(3);
    EXPECT_EQ(shutter_out(), 200);
    // The second step waits its second (33 ticks) from the first.
    while (engine::engine_tick.load() < start + 32) macro_passes(1);
    EXPECT_NE(shutter_out(), 50);   // the second step has not gone out yet
    while (engine::engine_tick.load() < start + 36) macro_passes(1);
    EXPECT_EQ(shutter_out(), 50);
}

TEST_F(MacroToOutput, AMacroOnAllHeadsLeavesAClearProgrammer) {
    lamp_on_off(1);
    EXPECT_FALSE(programmer_is_clear());
    macro_passes(40);
    EXPECT_TRUE(programmer_is_clear());
}

TEST_F(MacroToOutput, TheMacrosStepGoesOutAsArtDmxOnLoopback) {
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    REQUIRE_PRIVATE_NETWORK();
    const std::string folder = make_scratch_folder("cv-macro-out");
    ASSERT_FALSE(folder.empty());
    Listener peer("127.255.255.255", artnet_udp_port);
    ASSERT_GT(peer.socket, 0);
    send_artnet_on_loopback();

    lamp_on_off(1);
    macro_passes(3);
    std::vector<uint8_t> expected(512, 0);
    expected[lamp_head] = 200;
    EXPECT_EQ(tshark_reading_of_last_artdmx(peer, folder), "0\t512\t" + hex_of(expected, 512) + "\n");
    run_command("rm -rf '" + folder + "'");
}

// SNAPSHOT takes what the playbacks put out into the programmer, which then holds it after the
// playback is released; a snapshot of a playback that holds nothing takes nothing.
TEST_F(RecordToOutput, ASnapshotLoadsWhatPlaysIntoTheProgrammerWhichKeepsItAfterTheRelease) {
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    const auto saved = events.snapshot_programmer;
    events.snapshot_programmer = &snapshot_into_programmer;   // as the console's wiring connects it
    record_and_go();
    ASSERT_EQ(programmer_channel_list.head, nullptr);

    clear_recent_command_line_messages();
    ASSERT_EQ(engine::engine_post_snapshot_request(5, 0, 0), 1);   // playback 6 holds nothing
    passes(2);
    EXPECT_EQ(programmer_channel_list.head, nullptr);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Snapshot completed");

    ASSERT_EQ(engine::engine_post_snapshot_request(0xffff, 1, 0), 1);
    passes(2);
    const struct {
        uint32_t channel;
        uint8_t value;
    } held[] = {{dimmer_channel, 200}, {rgb_channel, 255}, {rgb_channel + 1, 128}, {rgb_channel + 2, 64}};
    for (const auto& h : held) {
        const ChannelSlot* s = slot_of(h.channel);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->selection_flags & prog_in_programmer) << h.channel;
        EXPECT_EQ(s->value, h.value) << h.channel;
    }
    release_playback(0, false, false);
    passes(4);
    const std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[dimmer_channel - 1], 200);
    expect_rgb(dmx, rgb_channel, 255, 128, 64);
    events.snapshot_programmer = saved;
}

// A value the playback's channel list holds comes into the programmer with the list's palette
// reference, so a record after the snapshot still names the palette.
TEST_F(RecordToOutput, ASnapshotKeepsThePaletteOfAChannelListValue) {
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    const auto saved = events.snapshot_programmer;
    events.snapshot_programmer = &snapshot_into_programmer;
    constexpr uint32_t wheel_channel = 20;
    patch_head(wheel_channel, 3, make_type("Wheel", {6}, 0));
    post_full_patch_to_engine();
    passes(2);
    record_and_go();
    constexpr uint16_t palette_reference = 0x8000 | 0x3000 | 4;
    OverrideList* list = new_override_list(1);
    ASSERT_NE(list, nullptr);
    list->entries[0] = CueEntry{wheel_channel, 77, 0, palette_reference};
    ASSERT_EQ(engine::engine_post_channel_list(0, list), 1);
    passes(2);
    const std::vector<uint8_t> out = last_sent();
    ASSERT_EQ(out.size(), 512u);
    ASSERT_EQ(out[wheel_channel - 1], 77) << "the list's value is not out";

    ASSERT_EQ(engine::engine_post_snapshot_request(0, 0, 0), 1);
    passes(2);
    const ChannelSlot* wheel = slot_of(wheel_channel);
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->selection_flags & prog_in_programmer);
    EXPECT_EQ(wheel->value, 77);
    EXPECT_EQ(wheel->programmer_half, palette_reference);
    events.snapshot_programmer = saved;
}

// A playback whose wing faders are set to heads has no playback fader, yet the grand master and
// DBO scale what it outputs as they do for one on a playback fader.
TEST_F(RecordToOutput, TheGrandMasterAndDboScaleAPlaybackOnAWingSetToHeads) {
    // The fader surface reaches the playbacks' levels as the console's wiring connects it.
    engine::EngineHooks& h = engine::engine_hooks();
    const auto saved_set = h.set_playback_fader_level;
    const auto saved_stored = h.stored_playback_level;
    h.set_playback_fader_level = [](uint32_t pb, uint32_t l) { set_playback_fader_level(uint16_t(pb), uint16_t(l)); };
    h.stored_playback_level = [](uint32_t pb) { return uint32_t(std::max<int16_t>(playback_state.fader_level[pb], 0)); };
    constexpr uint16_t wing_playback = 10;   // the first playback of wing 1
    record_and_go(wing_playback);
    ASSERT_EQ(playback_state.active[wing_playback], 1);
    engine::control_surface().wing_mode[0] = engine::wing_heads;
    engine::configure_wing_faders(0);
    ASSERT_NE(engine::control_surface().fader_table[wing_playback].type, engine::fader_playback);
    auto dimmer = [this] {
        const std::vector<uint8_t> sent = last_sent();
        return sent.size() == 512 ? int(sent[dimmer_channel - 1]) : -1;
    };
    EXPECT_EQ(dimmer(), 200);
    const struct {
        const char* what;
        uint32_t grand;
        bool dbo;
        int level;
    } cases[] = {{"grand master at half", 128, false, 100}, {"DBO held", 128, true, 0},
                 {"DBO released", 128, false, 100}, {"grand master full", 255, false, 200}};
    for (const auto& c : cases) {
        engine::set_dbo_state(c.dbo);
        master_fader_moved(grand_master_fader, c.grand);
        engine::apply_all_fader_levels();
        passes(3);
        EXPECT_NEAR(dimmer(), c.level, 1) << c.what;
    }
    engine::control_surface().wing_mode[0] = engine::wing_playbacks;
    engine::configure_wing_faders(0);
    release_playback(wing_playback, false, false);
    passes(4);
    h.set_playback_fader_level = saved_set;
    h.stored_playback_level = saved_stored;
}

TEST_F(RecordToOutput, AnUnpatchedChannelUnderTestCarriesTheTestLevelUnderTheGrandMaster) {
    // The level the last frame gave channel 100; -1 when no frame was sent.
    auto channel_100 = [this] {
        const std::vector<uint8_t> sent = last_sent();
        return sent.size() >= 100 ? int(sent[99]) : -1;
    };
    patch_test_level = 128;
    start_channel_test(100);
    passes(2);
    EXPECT_EQ(channel_100(), 128);
    engine::control_surface().grand_master_level = 128;
    refresh_channel_test_levels();
    passes(2);
    EXPECT_EQ(channel_100(), 64);
    stop_patch_test();
    passes(2);
    EXPECT_EQ(channel_100(), 0);
    engine::control_surface().grand_master_level = 256;
    patch_test_level = 255;
}

TEST_F(RecordToOutput, ACopiedHeadPutsItsTranslatedColourOnTheOtherHeadsChannels) {
    Personality* cmy = make_type("Cmy", {16, 17, 18}, 0);
    patch_head(40, 4, cmy);
    post_full_patch_to_engine();
    passes(2);
    set_channel_programmer_value(40, 200, nullptr);   // cyan
    set_channel_programmer_value(41, 0, nullptr);
    select_head(40);
    Group* g = new_group(9, 1);
    g->members[0] = rgb_channel;
    group_table[9] = g;
    ASSERT_EQ(copy_selected_heads_to_group(9), 1);
    request_programmer_update(0);
    passes(3);
    const std::vector<uint8_t> sent = last_sent();
    ASSERT_EQ(sent.size(), 512u);
    EXPECT_EQ(sent[rgb_channel - 1], 55);    // red = 255 - cyan
    EXPECT_EQ(sent[rgb_channel], 255);       // green = 255 - magenta
    EXPECT_EQ(sent[rgb_channel + 1], 0);     // yellow was not programmed
    group_table[9] = nullptr;
    free_group(g);
}

// A spot whose pan and tilt are 16-bit pairs: the fine bytes set in the programmer, and the fine
// byte a cue's position fade passes through, go out beside their coarse bytes.
TEST_F(RecordToOutput, SixteenBitPanAndTiltPutTheirFineBytesOnTheWire) {
    constexpr uint32_t spot = 30, pan = spot + 1, tilt = spot + 3;   // intensity, pan, fine, tilt, fine
    patch_head(spot, 5,
               make_test_head_type("Spot16", {0, 4, 4, 5, 5}, 0, {0, channel_coarse, channel_fine, channel_coarse, channel_fine}));
    post_full_patch_to_engine();
    passes(2);
    set_channel_programmer_value(pan, 128, nullptr);
    set_channel_programmer_value(pan + 1, 77, nullptr);
    set_channel_programmer_value(tilt, 10, nullptr);
    set_channel_programmer_value(tilt + 1, 200, nullptr);
    passes(3);
    std::vector<uint8_t> dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    EXPECT_EQ(dmx[pan - 1], 128);
    EXPECT_EQ(dmx[pan], 77);
    EXPECT_EQ(dmx[tilt - 1], 10);
    EXPECT_EQ(dmx[tilt], 200);

    // That aim recorded with a position fade; the spot turned back to pan 64 by the programmer,
    // which then lets go (pan holds there); the cue gone fades it to the recorded aim.
    ASSERT_EQ(record_into_cue(1, 0), 1);
    Cue* cue = cue_table[1];
    ASSERT_NE(cue, nullptr);
    cue->pos_fade = 20;
    recalc_cue_max_times(cue);
    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    cue_stack_table[1]->steps[0].step_flags |= step_wait_for_go;   // one GO, one fade: no loop
    set_channel_programmer_value(pan, 64, nullptr);
    set_channel_programmer_value(pan + 1, 0, nullptr);
    passes(3);
    clear_programmer();
    passes(3);
    dmx = last_sent();
    ASSERT_EQ(dmx.size(), 512u);
    ASSERT_EQ(dmx[pan - 1], 64);
    ASSERT_EQ(dmx[pan], 0);
    place(1, 0, cue_stack_table[1]);
    passes(1);
    playback_state.fader_level[0] = 256;
    update_playback_output_level(0);
    press_playback_go(0);
    uint32_t last = 0;
    bool fine_moved = false;
    for (int pass = 0; pass < 400 && last != 0x804d; ++pass) {
        passes(1);
        dmx = last_sent();
        ASSERT_EQ(dmx.size(), 512u);
        const uint32_t aim = uint32_t(dmx[pan - 1]) << 8 | dmx[pan];
        EXPECT_GE(aim, last) << "pass " << pass;
        if (aim != 0x804d && dmx[pan] != 0) fine_moved = true;
        last = aim;
    }
    EXPECT_TRUE(fine_moved) << "the fade's fine byte never left 0";
    EXPECT_EQ(dmx[pan - 1], 128);
    EXPECT_EQ(dmx[pan], 77);
    EXPECT_EQ(dmx[tilt - 1], 10);
    EXPECT_EQ(dmx[tilt], 200);
}

}  // namespace

// HIGHLIGHT in the normal mode on two programmed dimmers: the first is the current step and keeps
// its level, the second goes dark; HIGHLIGHT off brings it back.
TEST_F(RecordToOutput, NormalHighlightDarkensTheHeadsOutsideTheCurrentStep) {
    patch_head(2, 3, make_test_head_type("Dim2", {0}, 0));
    post_full_patch_to_engine();
    set_channel_programmer_value(dimmer_channel, 127, nullptr);
    set_channel_programmer_value(2, 127, nullptr);
    select_head(dimmer_channel);
    select_head(2);
    const std::pair<int, std::array<int, 2>> shown[] = {{0, {127, 127}}, {1, {127, 0}}, {0, {127, 127}}};
    for (const auto& [on, levels] : shown) {
        if (on) set_highlight(1);
        else set_highlight(0);
        request_programmer_update(0);
        passes(3);
        const std::vector<uint8_t> dmx = last_sent();
        ASSERT_EQ(dmx.size(), 512u);
        EXPECT_EQ(dmx[0], levels[0]) << "highlight " << on;
        EXPECT_EQ(dmx[1], levels[1]) << "highlight " << on;
    }
}

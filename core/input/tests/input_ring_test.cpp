/*
 * Checks the queue between posting an input event and running its handler: its capacity, its
 * order, posts made during a drain and the mode that skips it. A test posts events, drains them
 * and reads which hooks ran. The queue is shared state, so it is emptied around each test.
 */
#include "shell_fixture.h"

#include "core/input/input_events.h"
#include "core/input/key_state.h"

namespace {

struct InputRing : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_input_events();
        reset_input_state();
    }
    void TearDown() override {
        reset_input_events();
        ShellFixture::TearDown();
    }
    static int count(const std::string& call) {
        auto calls = recent_hook_calls();
        return int(std::count(calls.begin(), calls.end(), call));
    }
};

// Encoder Y's turn reaches its screen button (406), and there posts one more turn of F (405).
int posting_turn(const HookArgs& a) {
    // The check for 5 keeps this from feeding itself: the posted turn is a 6 and lands on button
    // 405. In these tests encoder n reaches button 407 - n.
    if (a.a == 406 && a.b == 5) post_encoder(2, 6);
    return 1;
}

}  // namespace

// The turns that reached encoder Y's button, in order.
static std::vector<int> turns;
static int record_turn(const HookArgs& a) {
    if (a.a == 406) turns.push_back(a.b);
    return 1;
}

TEST_F(InputRing, HoldsNineHundredNinetyNineEventsAndDropsTheNext) {
    // The values 1 to 999 number the events, so the first and last turns below prove both the
    // order and that the refused 5000 replaced nothing.
    for (int i = 0; i < 999; ++i) ASSERT_EQ(post_encoder(1, i + 1), 1) << i;
    EXPECT_EQ(post_encoder(1, 5000), 0);
    EXPECT_EQ(input_events_waiting(), 999u);
    turns.clear();
    set_subsystem_hook(SubsystemHook::add_soft_button_turn, &record_turn);
    drain_input_events();
    ASSERT_EQ(turns.size(), 999u);
    EXPECT_EQ(turns.front(), 1);
    EXPECT_EQ(turns.back(), 999);
    // Taken out, they make room again.
    EXPECT_EQ(post_encoder(1, 7), 1);
}

TEST_F(InputRing, EventsPostedByAHandlerAreDispatchedInTheSameDrain) {
    set_subsystem_hook(SubsystemHook::add_soft_button_turn, &posting_turn);
    post_encoder(1, 5);
    drain_input_events();
    EXPECT_TRUE(called("add_soft_button_turn(405,6,0,0)"));
    EXPECT_EQ(input_events_waiting(), 0u);
}

TEST_F(InputRing, ImmediateModeRunsHandlersAtOnceButTheMainFaderStillQueues) {
    set_setup_value(opt_debug_mode, 0x10);
    post_encoder(3, -2);
    EXPECT_TRUE(called("add_soft_button_turn(404,-2,0,0)"));
    EXPECT_EQ(input_events_waiting(), 0u);
    post_main_fader(4, 200);
    // A main fader is split in two: its touch state is set while posting, its button state waits
    // for the drain.
    EXPECT_TRUE(called("set_fader_touch_state(4,200,0,0)"));
    EXPECT_EQ(input_events_waiting(), 1u);
    drain_input_events();
    EXPECT_TRUE(called("set_panel_button_state(4,200,0,0)"));
}

TEST_F(InputRing, MscLengthsOutsideTwoToTwentyAreRefusedInEitherMode) {
    // The lengths tried, 1 and 21, lie just outside the range, and 22 bytes keep the longer one
    // inside the array.
    const uint8_t bytes[22] = {0xf0, 0x7f, 1, 2};
    for (uint32_t debug : {0u, 0x10u}) {
        set_setup_value(opt_debug_mode, debug);
        clear_recent_hook_calls();
        EXPECT_EQ(post_msc_event(1, bytes), 0);
        EXPECT_EQ(post_msc_event(21, bytes), 0);
        drain_input_events();
        EXPECT_EQ(count("handle_msc_message"), 0);
        EXPECT_EQ(input_events_waiting(), 0u);
    }
}

TEST_F(InputRing, UnknownTypesAreTakenAndIgnored) {
    // Posting doesn't check the type, so both events take a place in the queue and the drain has
    // to remove them without calling a hook.
    for (uint16_t type : {uint16_t(0), uint16_t(16)}) {
        InputEvent e{};
        e.type = type;
        ASSERT_EQ(post_input_event(e), 1);
    }
    clear_recent_hook_calls();
    drain_input_events();
    EXPECT_EQ(input_events_waiting(), 0u);
    EXPECT_TRUE(recent_hook_calls().empty());
}

TEST_F(InputRing, MidiEventsCarryTheirBytesWhole) {
    // Static because the hook is a plain function pointer, so its lambda can't capture a local.
    static std::string seen;
    set_subsystem_hook(SubsystemHook::handle_midi_message, [](const HookArgs& a) {
        seen.assign(a.text, a.out_size);
        return 1;
    });
    uint8_t bytes[22];
    for (int i = 0; i < 22; ++i) bytes[i] = uint8_t(0x80 + i);
    post_midi_event(1, 0, 22, bytes);
    drain_input_events();
    EXPECT_EQ(seen, std::string(reinterpret_cast<const char*>(bytes), 22));
}

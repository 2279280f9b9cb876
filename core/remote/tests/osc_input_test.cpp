// Received OSC: the codec's bounds and coercions on hand-made datagrams, and the address table
// driving real playbacks and exec items.
#include "core/remote/osc_input.h"
#include "core/input/input_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/output/tests/peer_tools.h"
#include "core/remote/osc_message.h"
#include "core/remote/osc_output.h"
#include "core/remote/osc_text.h"
#include "core/remote/tests/osc_dump.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

namespace {

std::vector<uint8_t> message_of(const char* text) {
    std::vector<uint8_t> out(512);
    out.resize(build_osc_text_message(text, out.data(), out.size()));
    EXPECT_FALSE(out.empty()) << text;
    return out;
}

// A message with one float argument of any bit pattern.
std::vector<uint8_t> float_message(const char* address, float value) {
    std::vector<uint8_t> m = message_of((std::string(address) + ",0.5").c_str());
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const size_t at = m.size() - 4;
    for (int i = 0; i < 4; ++i) m[at + i] = uint8_t(bits >> (24 - 8 * i));
    return m;
}

// The readers move the message's cursor: each read works on this one parsed message (valid while
// bytes are).
OscMessage& parsed(const std::vector<uint8_t>& bytes) {
    static OscMessage m;
    m = OscMessage{};
    EXPECT_EQ(parse_osc_message(m, bytes.data(), bytes.size()), 0);
    return m;
}

TEST(OscMessageReading, ArgumentsAreCoercedAndBounded) {
    EXPECT_EQ(osc_arg_level100(parsed(message_of("/pb/1,150"))), 100);
    EXPECT_EQ(osc_arg_level100(parsed(message_of("/pb/1,0.004"))), 0);
    EXPECT_EQ(osc_arg_level100(parsed(message_of("/pb/1,0.5"))), 50);
    EXPECT_EQ(osc_arg_level100(parsed(message_of("/pb/1"))), -1);
    EXPECT_TRUE(osc_arg_bool(parsed(message_of("/pb/1/go"))));
    EXPECT_FALSE(osc_arg_bool(parsed(message_of("/pb/1/go,0"))));
    EXPECT_FALSE(osc_arg_bool(parsed(message_of("/pb/1/go,off"))));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(osc_arg_level100(parsed(float_message("/pb/1", nan))), 0);
    EXPECT_EQ(osc_arg_level100(parsed(float_message("/pb/1", inf))), 100);
    EXPECT_EQ(osc_arg_int(parsed(float_message("/x", inf))), INT32_MAX);
    EXPECT_EQ(osc_arg_int(parsed(float_message("/x", -inf))), INT32_MIN);
    EXPECT_EQ(osc_arg_int(parsed(float_message("/x", nan))), 0);
    EXPECT_EQ(osc_arg_int(parsed(float_message("/x", -7.9f))), -7);
    EXPECT_TRUE(osc_arg_bool(parsed(float_message("/x", nan))));
}

// Each reader takes the type from the first tag and moves the cursor past the argument it read.
TEST(OscMessageReading, EachReadMovesTheCursorOnByOneArgument) {
    const std::vector<uint8_t> bytes = message_of("/x,7,9,0");
    OscMessage& m = parsed(bytes);
    EXPECT_EQ(osc_arg_int(m), 7);
    EXPECT_EQ(osc_arg_level100(m), 9);
    EXPECT_FALSE(osc_arg_bool(m));
    EXPECT_EQ(osc_arg_int(m), 0) << "past the last argument";
}

TEST(OscMessageReading, ReadsStayInsideTheDatagram) {
    std::vector<uint8_t> m = message_of("/rpc,5G");
    OscMessage message;
    // Cut inside the string argument: the tags say 's' but the string has no end.
    ASSERT_EQ(parse_osc_message(message, m.data(), m.size() - 2), 0);
    EXPECT_EQ(osc_next_string(message), nullptr);
    // Cut inside the int argument.
    m = message_of("/pb/1,7");
    ASSERT_EQ(parse_osc_message(message, m.data(), m.size() - 1), 0);
    EXPECT_EQ(osc_arg_level100(message), -1);
    EXPECT_EQ(parse_osc_message(message, m.data(), 6), -1) << "no tags inside the length";
    const uint8_t unended[] = {'/', 'a', 0, 0, ',', 'i', 'i', 'i'};
    EXPECT_EQ(parse_osc_message(message, unended, sizeof unended), -2);
}

std::vector<uint8_t> bundle_of(const std::vector<std::vector<uint8_t>>& elements, int32_t first_size = -2) {
    std::vector<uint8_t> b = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < elements.size(); ++i) {
        const uint32_t size = i == 0 && first_size != -2 ? uint32_t(first_size) : uint32_t(elements[i].size());
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(size >> (24 - 8 * k)));
        b.insert(b.end(), elements[i].begin(), elements[i].end());
    }
    return b;
}

TEST(OscMessageReading, BundleElementSizesAreChecked) {
    const auto a = message_of("/a"), b = message_of("/b,1");
    struct Case {
        std::vector<uint8_t> bundle;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {bundle_of({a, b}), {"/a", "/b"}},
        {bundle_of({a, b}, 4000), {}},
        {bundle_of({a, b}, -8), {}},
        {bundle_of({a, b}, int32_t(0x80000000)), {}},
    };
    for (const Case& c : cases) {
        OscBundle bundle{c.bundle.data(), c.bundle.size(), 16};
        OscMessage m;
        std::vector<std::string> seen;
        while (next_bundle_element(bundle, m)) seen.emplace_back(reinterpret_cast<const char*>(m.start));
        EXPECT_EQ(seen, c.addresses);
    }
}

// The exec items' on states as the console's store windows would show them: (grid x 100 + item)
// to 0 or 1; items not listed keep no state.
std::map<int, int32_t> exec_states;

bool fake_exec_state(uint16_t grid, uint32_t item, int32_t* value, float* fraction) {
    const auto at = exec_states.find(grid * 100 + int(item));
    if (at == exec_states.end()) return false;
    *value = at->second;
    *fraction = float(at->second);
    return true;
}

struct OscDispatch : playback_test::PlaybackFixture {
    PlaybackStateTable& ps = playback_state;
    void SetUp() override {
        PlaybackFixture::SetUp();
        exec_states.clear();
        osc_feedback().reset();
        set_osc_exec_state_source(&fake_exec_state);
    }
    void TearDown() override {
        reset_subsystem_hooks();
        set_osc_exec_state_source(nullptr);
        osc_feedback().reset();
        osc_socket().close();
        for (int g : {1, 2}) {
            free_exec_grid(exec_grid_table[g]);   // with its items
            exec_grid_table[g] = nullptr;
        }
        PlaybackFixture::TearDown();
    }
    // Grid g of one row of `kinds.size()` items of those kinds.
    ExecGrid* grid_of(uint16_t g, const std::vector<uint16_t>& kinds) {
        ExecGrid* grid = new_exec_grid(g, 1, uint16_t(kinds.size()));
        exec_grid_table[g] = grid;
        for (size_t i = 0; i < kinds.size(); ++i) {
            grid->cells[i] = new_exec_grid_item(uint16_t(i));
            grid->cells[i]->kind = kinds[i];
        }
        return grid;
    }
    int send(const char* text) {
        const auto m = message_of(text);
        return dispatch_osc_datagram(m.data(), m.size());
    }
};

TEST_F(OscDispatch, PlaybackAddressesRunRemoteText) {
    loaded(2, 3);
    loaded(4, 2);
    EXPECT_EQ(send("/pb/3,0.5"), 1);
    EXPECT_EQ(ps.fader_level[2], 127);
    EXPECT_EQ(send("/pb/11,0.5"), 0) << "only the main playbacks have the level form";
    EXPECT_EQ(send("/rpc,5G"), 1);
    EXPECT_TRUE(ps.active[4]);
    EXPECT_EQ(send("/pb/3,0.0"), 1);
    tick();
    EXPECT_EQ(ps.fader_level[2], 0);
    EXPECT_EQ(send("/pb/3/flash,1"), 1);
    EXPECT_EQ(ps.fader_level[2], 255);
    EXPECT_EQ(send("/nothing/here"), 0);
    EXPECT_EQ(send("/pb/3/no-such"), 0);
}

// A number ended by a ',' inside the address is no number: /pb/3, sets no level.
TEST_F(OscDispatch, ANumberEndedByACommaIsNoNumber) {
    loaded(2, 3);
    const std::vector<uint8_t> level = message_of("/pb/3,0.5");
    const std::vector<uint8_t> tags_and_value(level.begin() + 8, level.end());   // ",f" and 0.5
    std::vector<uint8_t> m = {'/', 'p', 'b', '/', '3', ',', 0, 0};
    m.insert(m.end(), tags_and_value.begin(), tags_and_value.end());
    EXPECT_EQ(dispatch_osc_datagram(m.data(), m.size()), 0);
    EXPECT_EQ(ps.fader_level[2], 0);
    EXPECT_EQ(dispatch_osc_datagram(level.data(), level.size()), 1);
    EXPECT_EQ(ps.fader_level[2], 127);
}

// /midi posts the argument's status and data bytes as they came; only a quarter frame (F1) stays out.
TEST_F(OscDispatch, MidiAddressPostsEveryStatusButTheQuarterFrame) {
    static std::vector<std::string> seen;
    seen.clear();
    set_subsystem_hook(SubsystemHook::handle_midi_message, [](const HookArgs& a) {
        seen.emplace_back(a.text, a.out_size);
        return 1;
    });
    for (uint8_t status : {uint8_t(0x90), uint8_t(0xf1), uint8_t(0x45)}) {
        std::vector<uint8_t> m = message_of("/midi");
        ASSERT_EQ(m.size(), 12u);
        m[9] = 'm';   // the type tags ",m": the text builder writes only i, f and s
        const uint8_t argument[4] = {0, status, 0x3c, 0x7f};
        m.insert(m.end(), argument, argument + 4);
        dispatch_osc_datagram(m.data(), m.size());
    }
    drain_input_events();
    EXPECT_EQ(seen, (std::vector<std::string>{std::string("\x90\x3c\x7f\x00", 4), std::string("\x45\x3c\x7f\x00", 4)}));
}

TEST_F(OscDispatch, ExecItemsArePressedByRowAndColumn) {
    ExecGrid* grid = new_exec_grid(2, 4, 5);
    ASSERT_TRUE(grid);
    exec_grid_table[2] = grid;
    for (int i = 0; i < 20; ++i) grid->cells[i] = new_exec_grid_item(uint16_t(i));
    std::snprintf(grid->cells[6]->name, sizeof grid->cells[6]->name, "Red");
    static std::vector<int> presses;
    presses.clear();
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs& a) {
        presses.push_back(a.b * 100 + a.c);
        return 1;
    });
    send("/exec/2/3X4");
    send("/exec/2/Red");
    send("/exec/2/7,0");   // an item without a state is pressed by false as well
    send("/exec/2/21");
    send("/exec/2/4X9");
    EXPECT_EQ(presses, (std::vector<int>{213, 206, 206}));
    // A column past the row's end goes on into the next rows; a zero part makes the item a name.
    std::snprintf(grid->cells[9]->name, sizeof grid->cells[9]->name, "0X3");
    presses.clear();
    send("/exec/2/1X7");
    send("/exec/2/0X3");
    send("/exec/2/2x0");
    EXPECT_EQ(presses, (std::vector<int>{206, 209}));
    // A segment is letters, digits and '+': a name with a '.' in the address matches nothing.
    std::snprintf(grid->cells[7]->name, sizeof grid->cells[7]->name, "Re.d");
    presses.clear();
    send("/exec/2/Re.d");
    EXPECT_TRUE(presses.empty());

    // A fader item is pressed with its level typed, ends snapped to 0 and 100.
    grid->cells[0]->flags = 0x100;
    static std::string typed;
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs&) {
        typed = command_line_text;
        return 1;
    });
    send("/exec/2/1,0.98");
    EXPECT_EQ(typed, "100");
    send("/exec/2/1,0.5");
    EXPECT_EQ(typed, "50");
    send("/exec/2/1,0.02");
    EXPECT_EQ(typed, "0");
}

// An item with a state latches: a true argument presses it only when it is off, a false one only
// when it is on; an item of a type without a state, and every item without an argument, is pressed.
TEST_F(OscDispatch, ExecItemsWithAStateLatch) {
    grid_of(2, {3, 11});
    static int presses;
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs&) { return ++presses; });
    struct Case {
        const char* address;
        int state;   // -1: item 2, which keeps none
        bool pressed;
    };
    const Case cases[] = {
        {"/exec/2/1,1", 1, false}, {"/exec/2/1,0", 1, true},  {"/exec/2/1,1", 0, true},
        {"/exec/2/1,0.0", 0, false}, {"/exec/2/1", 1, true},  {"/exec/2/2,1", -1, true},
        {"/exec/2/2,0", -1, true},
    };
    for (const Case& c : cases) {
        exec_states.clear();
        if (c.state >= 0) exec_states[201] = c.state;
        presses = 0;
        EXPECT_EQ(send(c.address), 1);
        EXPECT_EQ(presses, c.pressed ? 1 : 0) << c.address << " with state " << c.state;
    }
}

// Exec feedback against oscdump: switching it on sends every item of types 1-8 once, later passes
// send only changes, and an item OSC itself pressed is not echoed.
TEST_F(OscDispatch, ExecFeedbackSendsEveryStateOnceThenChanges) {
    if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
    const uint16_t port = free_udp_port();
    use_loopback_osc_settings(port);
    OscDump dump(port);
    grid_of(1, {3, 1, 11, 15});
    exec_states = {{101, 1}, {102, 0}, {103, 1}, {104, 1}};   // 3 and 4: types without feedback
    EXPECT_EQ(send("/feedback/EXEC"), 1);
    EXPECT_EQ(dump.line(1000), "/exec/1/1 f 1.000000");
    EXPECT_EQ(dump.line(1000), "/exec/1/2 f 0.000000");
    osc_feedback().tick();
    EXPECT_EQ(dump.line(300), "") << "nothing changed";

    exec_states[102] = 1;
    osc_feedback().tick();
    EXPECT_EQ(dump.line(1000), "/exec/1/2 f 1.000000");
    osc_feedback().tick();
    EXPECT_EQ(dump.line(300), "");

    // The press turns item 1 off; the cache follows it, so feedback does not send it back.
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs&) { return exec_states[101] = 0, 1; });
    EXPECT_EQ(send("/exec/1/1,0"), 1);
    osc_feedback().tick();
    EXPECT_EQ(dump.line(300), "");

    // Asked again within a second: only the flags change.
    EXPECT_EQ(send("/feedback/EXEC"), 1);
    EXPECT_EQ(dump.line(300), "");
    engine::engine_tick.store(engine::engine_tick.load() + 40);
    EXPECT_EQ(send("/feedback/EXEC"), 1);
    EXPECT_EQ(dump.line(1000), "/exec/1/1 f 0.000000");
    EXPECT_EQ(send("/feedback/OFF"), 1);
    exec_states[101] = 1;
    osc_feedback().tick();
    EXPECT_EQ(dump.line(1000), "/exec/1/2 f 1.000000") << "the rest of the full state";
    EXPECT_EQ(dump.line(300), "") << "feedback is off";
}

}  // namespace

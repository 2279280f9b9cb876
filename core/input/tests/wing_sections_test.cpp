// The wing section pages of a Wexley pair: the mode button and its choice row, the page buttons,
// what each item button does by mode, the legends and lamps of the section positions, and the
// Wexley Wing's keys that reach them.
#include "shell_fixture.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "core/input/command_keys.h"
#include "core/input/console_services.h"
#include "core/input/key_codes.h"
#include "core/input/key_sources.h"
#include "core/input/playback_legends.h"
#include "core/input/wing_sections.h"
#include "core/show/channel_slots.h"
#include "core/show/wing_head_pages.h"

namespace {
// The wing section modes and pages back to their start.
void clear_wing_sections() {
    wing_section_mode = previous_wing_section_mode = saved_wing_section_mode = 0;
    mode_button_tick = mode_chosen = 0;
    for (uint16_t& offset : wing_section_page_offsets) offset = 0;
}
}  // namespace

namespace {

using H = SubsystemHook;

// The fake objects the sections show: window items "<letter><index>", named cues and their tests.
std::map<int, int> window_items;   // window → item count
std::map<int, std::string> cue_names;
std::map<int, int> cue_tests;
int selected_attribute_channel = 0;

char window_letter(int window) {
    switch (window) {
    case 5: return 'G';
    case 8: return 'B';
    case 9: return 'C';
    case 10: return 'P';
    case 27: return 'E';
    case 28: return 'M';
    default: return '?';
    }
}

void install_fake_objects() {
    install_wing_head_hooks();
    window_items = {{5, 24}, {8, 16}, {9, 16}, {10, 16}, {27, 100}, {28, 100}};
    cue_names = {{1, "Intro"}, {2, ""}, {73, "Late"}};
    cue_tests = {{1, 200}};
    selected_attribute_channel = 0;
    set_subsystem_hook(H::window_item_count, [](const HookArgs& a) {
        auto it = window_items.find(a.a);
        return it == window_items.end() ? 0 : it->second;
    });
    // Item 0 of every window is active; its text is the second line.
    set_subsystem_hook(H::window_item_text, [](const HookArgs& a) {
        std::snprintf(a.out, 40, "first");
        std::snprintf(a.out + 40, 40, "%c%d", window_letter(a.a), a.b);
        return a.b == 0 ? 1 : 0;
    });
    // Media names shrink: the first letter goes to lower case.
    set_subsystem_hook(H::abbreviate_media_name, [](const HookArgs& a) {
        a.out[0] = char(std::tolower(a.out[0]));
        return 0;
    });
    set_subsystem_hook(H::cue_name, [](const HookArgs& a) {
        auto it = cue_names.find(a.a);
        if (it == cue_names.end()) return 0;
        std::snprintf(a.out, a.out_size, "%s", it->second.c_str());
        return 1;
    });
    set_subsystem_hook(H::cue_test_level, [](const HookArgs& a) {
        auto it = cue_tests.find(a.a);
        return it == cue_tests.end() ? 0 : it->second;
    });
    // The playbacks' legend builder above: here only the section positions.
    set_subsystem_hook(H::update_all_playback_legends, [](const HookArgs&) {
        update_wing_section_legends();
        return 1;
    });
    set_subsystem_hook(H::find_selected_attribute_channel, [](const HookArgs&) { return selected_attribute_channel; });
    set_subsystem_hook(H::channel_programmer_level, [](const HookArgs&) { return 40; });
    set_subsystem_hook(H::next_range_value, [](const HookArgs& a) { return a.b + 10; });
    set_subsystem_hook(H::previous_range_value, [](const HookArgs& a) { return a.b - 10; });
}

// The hooks that act on objects, in the order called.
std::string actions() {
    static const std::set<std::string> acting = {
        "select_head", "toggle_head_selection", "test_head", "remove_head_elements_from_programmer",
        "deselect_all_heads", "test_cue", "exec_window_item_press", "window_item_visible", "window_choose_media",
        "send_window_message", "media_window_select_item", "set_selected_heads_attribute", "press_fader_button",
        "set_exec_page", "mark_data_windows_dirty"};
    std::string out;
    for (const std::string& call : recent_hook_calls()) {
        if (!acting.count(call.substr(0, call.find('(')))) continue;
        if (!out.empty()) out += " ";
        out += call;
    }
    return out;
}

struct WingSectionPages : ShellFixture {
    uint32_t heads_before = 0;
    uint32_t setup_before[8] = {};
    uint8_t detected_before[8] = {};

    void SetUp() override {
        ShellFixture::SetUp();
        clear_wing_sections();
        heads_before = patched_head_count;
        std::memcpy(setup_before, wing_setup_word, sizeof setup_before);
        std::memcpy(detected_before, wing_detected_state, sizeof detected_before);
        // A Wexley Wing in slot 0 that said hello, its Top in slot 1.
        for (uint32_t& w : wing_setup_word) w = 0;
        wing_setup_word[0] = 0x40;
        wing_setup_word[1] = 0x80;
        wing_detected_state[0] = 1;
        ASSERT_TRUE(allocate_channel_slots());
        install_fake_objects();
        advance_ticks(100);
        clear_recent_hook_calls();
    }
    void TearDown() override {
        patched_head_count = heads_before;
        reset_channel_slots();
        std::memcpy(wing_setup_word, setup_before, sizeof setup_before);
        std::memcpy(wing_detected_state, detected_before, sizeof detected_before);
        clear_wing_sections();
        command_mode = 0;
        ShellFixture::TearDown();
    }
    // Heads numbered 1..count on channels 1, 3, 5, ...; head i's first channel is 2i + 1.
    static void make_heads(uint32_t count) {
        ASSERT_LT(2 * count, patch_channel_count());
        for (uint32_t i = 0; i < count; ++i) {
            ChannelSlot& s = channel_slot_table[2 * i + 1];
            s.channel = 2 * i + 1;
            s.head_number = i + 1;
            head_start_order[i] = s.channel;
        }
        patched_head_count = count;
    }
    static void press(uint32_t n, uint32_t wing = 0) { wing_section_button(wing, n, true); }
    static void release(uint32_t n, uint32_t wing = 0) { wing_section_button(wing, n, false); }
    void tap_mode_button(uint32_t held_ticks) {
        press(wing_section_mode_button);
        EXPECT_EQ(wing_section_mode, wing_section_choosing);
        advance_ticks(held_ticks);
        release(wing_section_mode_button);
    }
    static std::string legend(uint32_t wing, uint32_t m) { return panel_hardware.wings[wing].legend_text[m]; }
    // The upper and lower lamps of a section position, by the Top's or the Wing's lamp numbers.
    static uint8_t& upper_lamp(uint32_t wing, uint32_t m) {
        const bool top = wing_setup_word[wing] & 0x80;
        return panel_hardware.wings[wing].lamp[top ? (m < 12 ? m + 12 : m + 26) : m + 24];
    }
    static uint8_t& lower_lamp(uint32_t wing, uint32_t m) {
        const bool top = wing_setup_word[wing] & 0x80;
        return panel_hardware.wings[wing].lamp[top ? (m < 12 ? m : m + 14) : m + 12];
    }
};

}  // namespace

TEST_F(WingSectionPages, ATapOfTheModeButtonSwapsTheTwoLastModes) {
    wing_section_mode = 3;
    previous_wing_section_mode = 1;
    tap_mode_button(10);
    EXPECT_EQ(wing_section_mode, 1);
    EXPECT_EQ(previous_wing_section_mode, 3);
    tap_mode_button(33);
    EXPECT_EQ(wing_section_mode, 3);
    EXPECT_EQ(previous_wing_section_mode, 1);
    EXPECT_EQ(mode_button_tick, 0u);
}

TEST_F(WingSectionPages, HoldingWithoutAChoiceKeepsTheMode) {
    wing_section_mode = 3;
    previous_wing_section_mode = 1;
    tap_mode_button(67);   // two seconds
    EXPECT_EQ(wing_section_mode, 3);
    EXPECT_EQ(previous_wing_section_mode, 1);
}

TEST_F(WingSectionPages, TheChoiceRowsUpperButtonsChooseModesAndTheLowerOnesTheirVariants) {
    struct Case {
        uint32_t button;
        uint16_t mode;
    };
    const Case cases[] = {{24, 0}, {26, 2}, {35, 11}, {40, 16}, {47, 23}};
    for (const Case& c : cases) {
        wing_section_mode = 5;
        press(wing_section_mode_button);
        press(c.button);
        release(c.button);
        advance_ticks(5);
        release(wing_section_mode_button);   // a quick release keeps the choice
        EXPECT_EQ(wing_section_mode, c.mode) << c.button;
        EXPECT_EQ(previous_wing_section_mode, 5) << c.button;
        EXPECT_FALSE(mode_chosen);
    }
    wing_section_mode = 5;
    press(12);   // outside the choice row an item button chooses nothing
    EXPECT_EQ(wing_section_mode, 5);
}

TEST_F(WingSectionPages, HeadPagesStepByAPairsItemsWhileHeadsRemain) {
    make_heads(100);
    wing_section_mode = 2;
    press(wing_section_next_page);
    EXPECT_EQ(wing_section_page_offsets[2], 72);
    EXPECT_EQ(legend(1, 12), "H73 H85") << "the legends follow the page";
    press(wing_section_next_page);
    EXPECT_EQ(wing_section_page_offsets[2], 72);
    release(wing_section_previous_page);   // the release does nothing
    EXPECT_EQ(wing_section_page_offsets[2], 72);
    press(wing_section_previous_page);
    press(wing_section_previous_page);
    EXPECT_EQ(wing_section_page_offsets[2], 0);
    EXPECT_EQ(wing_section_page_offsets[10], 0);   // each mode keeps its own page
    EXPECT_EQ(legend(1, 12), "H1 H13");
}

TEST_F(WingSectionPages, CuePagesEndAtTheLastPageBelowCue5000AndTheResetClearsThem) {
    wing_section_mode = 17;
    for (int i = 0; i < 80; ++i) press(wing_section_next_page);
    EXPECT_EQ(wing_section_page_offsets[17], 4968);
    wing_section_mode = 6;   // no page
    press(wing_section_next_page);
    EXPECT_EQ(wing_section_page_offsets[6], 0);
    clear_wing_section_pages();
    EXPECT_EQ(wing_section_page_offsets[17], 0);
    EXPECT_EQ(wing_section_mode, 6);   // show data: the reset keeps it
}

TEST_F(WingSectionPages, EachModesLegendsShowItsItemsAndLampsOnTheSectionPositions) {
    make_heads(30);
    std::snprintf(channel_slot_table[1].text, sizeof channel_slot_table[1].text, "Wash left");
    channel_slot_table[3].head_number = 12345;
    channel_slot_table[1].selection_flags = SEL_SELECTED;
    channel_slot_table[27].selection_flags = SEL_IN_PROGRAMMER;   // head 14
    struct Case {
        uint16_t mode;
        uint32_t wing, m;
        const char* legend;
        uint8_t upper, lower;
    };
    const Case cases[] = {
        {1, 1, 12, "E0 E12", 1, 0},   {1, 1, 0, "E24 E36", 0, 0},    {1, 0, 12, "E48 E60", 0, 0},
        {13, 0, 23, "E59 E71", 0, 0}, {4, 1, 0, "m24 m36", 0, 0},    {16, 1, 12, "m0 m12", 1, 0},
        // Palettes: Group 0 and 12, Position 0 and 8, Colour 0 and 8, Colour 4 and 12, Beam 0 and 8.
        {3, 1, 12, "g0 g12", 1, 0},   {3, 1, 0, "p0 p8", 1, 0},      {3, 1, 8, "c0 c8", 1, 0},
        {15, 0, 12, "c4 c12", 0, 0},  {3, 0, 16, "b0 b8", 1, 0},
        // Heads: the gel text or the number, cut to five characters; selected or in the programmer.
        {2, 1, 12, "Wash  H13", 1, 0}, {14, 1, 13, "H1234 H14", 0, 0}, {10, 1, 13, "H1234 H14", 0, 2},
        {22, 1, 12, "Wash  H13", 0, 0}, {2, 0, 23, "   ", 0, 0},   // beyond the heads
        // Cues: the name, "Q" and the number for a cue without one, a space for a missing cue.
        {5, 1, 12, "Intro  ", 1, 0}, {17, 1, 13, "Q2  ", 0, 0},
        // No page: empty legends, dark lamps.
        {6, 1, 12, "", 0, 0}, {11, 0, 12, "", 0, 0}, {23, 1, 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        wing_section_mode = c.mode;
        upper_lamp(c.wing, c.m) = lower_lamp(c.wing, c.m) = 6;   // lit before
        EXPECT_EQ(wing_section_legend(c.wing, c.m), 1);
        EXPECT_EQ(legend(c.wing, c.m), c.legend) << "mode " << c.mode << " wing " << c.wing << " position " << c.m;
        EXPECT_EQ(upper_lamp(c.wing, c.m), c.upper) << "mode " << c.mode << " position " << c.m;
        EXPECT_EQ(lower_lamp(c.wing, c.m), c.lower) << "mode " << c.mode << " position " << c.m;
    }
    // The Wing's own positions 0-11 keep their playback legends.
    std::snprintf(panel_hardware.wings[0].legend_text[5], 13, "PB legend");
    EXPECT_EQ(wing_section_legend(0, 5), 0);
    EXPECT_EQ(legend(0, 5), "PB legend");
    wing_setup_word[1] = 0;
    EXPECT_EQ(wing_section_legend(1, 12), 0) << "a plain wing has no section positions";
}

TEST_F(WingSectionPages, WhileTheModeButtonIsHeldTheTopShowsTheModesWithTheCurrentOneLit) {
    wing_section_mode = 3;
    press(wing_section_mode_button);
    update_wing_section_legends();
    const char* labels[] = {"Play Back", "Exec", "Heads", "Palet", "Media", "Cue", "Cue Stack", "", "", "",
                            "Head Test", "DMX Test"};
    for (uint32_t m = 0; m < 12; ++m) {
        EXPECT_EQ(legend(1, m), labels[m]) << m;
        EXPECT_EQ(upper_lamp(1, m), m == 3 ? 1 : 0) << m;
        EXPECT_EQ(legend(1, m + 12), "") << m + 12;
    }
    EXPECT_EQ(legend(0, 12), "");
    advance_ticks(40);
    release(wing_section_mode_button);
    EXPECT_EQ(wing_section_mode, 3);
}

TEST_F(WingSectionPages, ItemButtonsActOnTheObjectOfTheirMode) {
    make_heads(30);
    channel_slot_table[5].selection_flags = SEL_IN_PROGRAMMER;   // head 3
    struct Case {
        uint16_t mode;
        uint32_t wing, n;
        bool pressed, shift, command;
        const char* actions;
    };
    const Case cases[] = {
        // EXECUTE items: visible, pressed and flashing while held; in a command mode chosen with ENTER.
        {1, 0, 5, true, false, false,
         "window_item_visible(27,5,0,0) exec_window_item_press(27,5,0,0) send_window_message(27,273,317,0)"},
        {1, 0, 5, false, false, false, "window_item_visible(27,5,0,0) send_window_message(27,273,318,0)"},
        {1, 0, 5, true, false, true, "window_item_visible(27,5,0,0) window_choose_media(27,8388621,0,0)"},
        {13, 0, 5, false, false, false, "exec_window_item_press(27,5,0,0)"},
        // Heads: toggled, or the only one selected; the release does nothing.
        {2, 0, 1, true, false, false, "toggle_head_selection(3,0,0,0) mark_data_windows_dirty"},
        {2, 0, 1, false, false, false, ""},
        {14, 0, 1, true, false, false, "deselect_all_heads select_head(3,0,0,0) mark_data_windows_dirty"},
        {14, 0, 1, true, true, false, "toggle_head_selection(3,0,0,0) mark_data_windows_dirty"},
        {2, 0, 30, true, false, false, ""},   // beyond the heads
        // Palettes by the press table: 36 is Position 8, 60 Colour 12, 64 Beam 8.
        {3, 0, 36, true, false, false, "window_item_visible(10,8,0,0) window_choose_media(10,8388621,0,0)"},
        {15, 0, 60, false, false, false, "window_item_visible(9,12,0,0) window_choose_media(9,13,0,0)"},
        {3, 0, 64, true, false, false, "window_item_visible(8,8,0,0) window_choose_media(8,8388621,0,0)"},
        // Media: selected on the press, and in mode 16 on the release too.
        {4, 0, 7, true, false, false, "media_window_select_item(28,7,0,0)"},
        {4, 0, 7, false, false, false, ""},
        {16, 0, 7, false, false, false, "media_window_select_item(28,7,0,0)"},
        // Cues: a test toggled on the press, or held; a missing cue does nothing.
        {5, 0, 0, true, false, false, "test_cue(1,0,0,0)"},
        {5, 0, 1, true, false, false, "test_cue(2,255,0,0)"},
        {5, 0, 1, false, false, false, ""},
        {17, 0, 1, false, false, false, "test_cue(2,0,0,0)"},
        {17, 0, 5, true, false, false, ""},
        // The second pair's items start at 72.
        {17, 2, 0, true, false, false, "test_cue(73,255,0,0)"},
        // Head test: a head in the programmer leaves it, another is tested and selected alone.
        {10, 0, 2, true, false, false, "remove_head_elements_from_programmer(5,0,0,0) mark_data_windows_dirty"},
        {10, 0, 1, true, false, false,
         "test_head(3,0,0,0) deselect_all_heads select_head(3,0,0,0) mark_data_windows_dirty"},
        {10, 0, 1, true, true, false, "test_head(3,0,0,0) toggle_head_selection(3,0,0,0) mark_data_windows_dirty"},
        {10, 0, 1, false, false, false, ""},
        {22, 0, 1, false, false, false, "remove_head_elements_from_programmer(3,0,0,0) mark_data_windows_dirty"},
        // No page: nothing.
        {6, 0, 1, true, false, false, ""},
    };
    for (const Case& c : cases) {
        if (c.wing == 2) {
            wing_setup_word[2] = 0x40;
            wing_setup_word[3] = 0x80;
        }
        wing_section_mode = c.mode;
        set_key_down(key_shift, c.shift ? 1 : 0);
        command_mode = c.command ? mode_record : 0;
        clear_recent_hook_calls();
        wing_section_button(c.wing, c.n, c.pressed);
        EXPECT_EQ(actions(), c.actions) << "mode " << c.mode << " button " << c.n << (c.pressed ? " pressed" : " released");
    }
}

TEST_F(WingSectionPages, TheMediaRangeButtonsStepTheSelectedHeadsGoboRanges) {
    struct Case {
        int channel;
        uint32_t n;
        const char* actions;
    };
    const Case cases[] = {
        {0, 74, ""},   // no selected head with the attribute: nothing, not even a legend
        {0, 72, ""},
        {7, 74, "set_selected_heads_attribute(9,30,0,0) mark_data_windows_dirty"},
        {7, 75, "set_selected_heads_attribute(9,50,0,0) mark_data_windows_dirty"},
        {7, 76, "set_selected_heads_attribute(8,30,0,0) mark_data_windows_dirty"},
        {7, 77, "set_selected_heads_attribute(8,50,0,0) mark_data_windows_dirty"},
        {7, 73, "mark_data_windows_dirty"},
    };
    for (const Case& c : cases) {
        wing_section_mode = 4;
        selected_attribute_channel = c.channel;
        clear_recent_hook_calls();
        press(c.n);
        EXPECT_EQ(actions(), c.actions) << "button " << c.n << " channel " << c.channel;
        EXPECT_EQ(called("find_selected_attribute_channel(" + std::to_string(c.n <= 75 ? 9 : 8) + ",0,0,0)"), true);
    }
    wing_section_mode = 13;
    set_subsystem_hook(H::exec_page, [](const HookArgs&) { return 4; });
    clear_recent_hook_calls();
    press(wing_section_previous_page);
    press(wing_section_next_page);
    EXPECT_EQ(actions(), "set_exec_page(3,0,0,0) set_exec_page(5,0,0,0)");
}

TEST_F(WingSectionPages, TheWexleyWingsKeysReachTheSectionButtonsWhileAPageIsShown) {
    // Wing positions and the item they are in a page: the Top's UP1 and UP2 rows, the Wing's upper
    // rows, the page keys and the menu button.
    struct Case {
        uint32_t position, n;
    };
    const Case cases[] = {{102, 0}, {113, 11}, {90, 12}, {76, 24}, {64, 36}, {36, 48}, {47, 59}, {24, 60}, {35, 71}};
    for (const Case& c : cases) {
        wing_section_mode = 17;
        cue_names[int(c.n) + 1] = "x";
        clear_recent_hook_calls();
        handle_wing_key(0, c.position, 1);
        EXPECT_EQ(actions(), "test_cue(" + std::to_string(c.n + 1) + ",255,0,0)") << "position " << c.position;
        handle_wing_key(0, c.position, 0);
    }
    make_heads(200);
    struct PageCase {
        uint32_t position;
        uint16_t offset;
    };
    for (const PageCase& c : {PageCase{115, 72}, PageCase{114, 0}}) {   // UP1 N PAGE, UP1 P PAGE
        wing_section_mode = 2;
        handle_wing_key(0, c.position, 1);
        handle_wing_key(0, c.position, 0);
        EXPECT_EQ(wing_section_page_offsets[2], c.offset) << c.position;
    }
    // MENU 1 is the mode button, also while the buttons are the playbacks'.
    wing_section_mode = 0;
    handle_wing_key(0, 118, 1);
    EXPECT_EQ(wing_section_mode, wing_section_choosing);
    handle_wing_key(0, 78, 1);   // UP2 SEL 3: choice 26
    handle_wing_key(0, 78, 0);
    handle_wing_key(0, 118, 0);
    EXPECT_EQ(wing_section_mode, 2);
}

TEST_F(WingSectionPages, WithoutAPageTheWexleyKeysArePlaybackButtons) {
    struct Case {
        uint32_t wing, position;
        const char* fader_button;
    };
    const Case cases[] = {
        {0, 102, "press_fader_button(46,3,1,0)"},   // UP1 SEL 1: select of the Top's playback 13
        {0, 90, "press_fader_button(46,0,1,0)"},    // UP1 FL 1
        {0, 76, "press_fader_button(34,3,1,0)"},    // UP2 SEL 1
        {0, 64, "press_fader_button(34,0,1,0)"},    // UP2 FL 1
        {0, 24, "press_fader_button(22,0,1,0)"},    // the Wing's own UP FL 1
        {7, 102, ""},                               // slot 7 has no slot above for a Top
    };
    for (const Case& c : cases) {
        wing_setup_word[7] = 0x40;
        clear_recent_hook_calls();
        handle_wing_key(c.wing, c.position, 1);
        EXPECT_EQ(actions(), c.fader_button) << "wing " << c.wing << " position " << c.position;
    }
}

// The Halvard front panel's MACRO buttons and the page keys that choose their bank and page.
#include "shell_fixture.h"
#include "core/input/tests/halvard_banks.h"

#include "core/input/command_keys.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"

namespace {

using H = SubsystemHook;

// The banks are globals that the key code writes, so they are cleared both before and after a
// test. The two stubs fix the panel mode at 16 and give a stack to a single playback, 34 on page
// 3.
struct HalvardMacros : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        clear_halvard_banks();
        set_subsystem_hook(H::panel_mode, [](const HookArgs&) { return 16; });
        // Page 3 holds a stack for wing 1's first playback only.
        set_subsystem_hook(H::page_assigns_stack, [](const HookArgs& a) { return a.a == 3 && a.b == 34 ? 1 : 0; });
    }
    // Tests write command_mode directly, so it goes back to 0 here, before the base fixture takes
    // the rest down.
    void TearDown() override {
        clear_halvard_banks();
        command_mode = 0;
        ShellFixture::TearDown();
    }
    // Wing 0's next (397) or previous (396) page key.
    static void page_key(bool next) {
        dispatch_key(key_press | (next ? 397u : 396u), 0);
        dispatch_key(next ? 397u : 396u, 0);
    }
    // Sends one edge of a key and joins the listed hook calls with spaces, in call order. The name
    // is cut at "(" and compared whole; a call with all-zero arguments has no "(", and then substr
    // takes the full line.
    static std::string calls_of(uint32_t code, bool pressed) {
        clear_recent_hook_calls();
        dispatch_key((pressed ? key_press : 0) | code, 0);
        std::string out;
        for (const std::string& c : recent_hook_calls())
            for (const char* name : {"select_exec_grid", "exec_item_flash_on", "exec_item_release", "exec_item_press",
                                     "window_item_visible", "window_choose_media", "select_window_item",
                                     "recall_window_layout", "send_window_message", "press_fader_button"})
                if (c.substr(0, c.find('(')) == name) out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

}  // namespace

TEST_F(HalvardMacros, ThePageKeysStepTheBankWithShiftAndItsPageWithoutWrappingAtItsEnd) {
    page_key(true);
    EXPECT_EQ(halvard_macro_bank_page[0], 1);
    set_key_down(key_shift, 1);
    // Ten steps from bank 0 stop at 8, and seven back give 1. Banks clamp at the end, while the
    // pages below wrap going forward.
    for (int i = 0; i < 10; ++i) page_key(true);
    EXPECT_EQ(halvard_macro_bank_type, 8) << "the last bank";
    for (int i = 0; i < 7; ++i) page_key(false);
    EXPECT_EQ(halvard_macro_bank_type, 1);
    set_key_down(key_shift, 0);
    // The macro bank holds 486 macros: 40 full pages and a part.
    for (int i = 0; i < 40; ++i) page_key(true);
    EXPECT_EQ(halvard_macro_bank_page[1], 40);
    page_key(true);
    EXPECT_EQ(halvard_macro_bank_page[1], 0) << "past the end it wraps";
    page_key(false);
    EXPECT_EQ(halvard_macro_bank_page[1], 0) << "and stops at the first going back";
    EXPECT_EQ(halvard_macro_bank_page[0], 1) << "each bank keeps its page";
    // The playback bank moves wing 1's page with it.
    halvard_macro_bank_type = 2;
    clear_recent_hook_calls();
    page_key(true);
    // Bank page 0 steps to 1 and the call carries the one-based 2, just as bank page 2 is page 3
    // in the stack stub.
    EXPECT_TRUE(called("change_page(3,2,0,0)"));
}

TEST_F(HalvardMacros, EachBankGivesTheMacroButtonsItsObjects) {
    struct Case {
        uint16_t type, page;
        bool command;
        uint32_t code;
        bool pressed;
        const char* calls;
    };
    // Buttons count from 235 and a page holds 12. Bank 1, page 2, key 236 is 2 * 12 + 1 = item 25;
    // bank 8, page 1, key 238 is 12 + 3 = 15, recalled as layout 16. 8388621 is 4 * 2097152 + 13,
    // so the page sits above bit 20; page 0 gives plain 13.
    const Case cases[] = {
        {0, 4, false, 237, true, "exec_item_flash_on(5,2,0,0)"},
        {0, 4, false, 237, false, "exec_item_release(5,2,0,0) exec_item_press(27,5,2,0)"},
        {0, 4, true, 237, true,
         "select_exec_grid(5,0,0,0) window_item_visible(27,2,0,0) window_choose_media(27,8388621,0,0)"},
        {1, 2, false, 236, true, ""},
        {1, 2, false, 236, false, "select_window_item(20,25,0,0)"},
        {5, 1, false, 235, false, "select_window_item(9,12,0,0)"},
        {7, 0, false, 246, false, "select_window_item(24,11,0,0)"},
        {2, 2, false, 235, true, "press_fader_button(34,0,1,0)"},   // page 3 has its stack
        {2, 2, false, 236, true, ""},                               // no stack for playback 35
        {2, 2, true, 236, true, "press_fader_button(35,3,1,0)"},
        {8, 1, false, 238, true, ""},
        {8, 1, false, 238, false, "recall_window_layout(16,0,0,0)"},
        {8, 0, true, 240, false, "send_window_message(109,273,311,505)"},
        {8, 2, true, 240, false, ""},   // layout 30: only the first 20 are stored from here
    };
    for (const Case& c : cases) {
        // Clearing also drops halvard_macro_in_mode, so a row that sends just a press can't change
        // how the next row's release is read.
        clear_halvard_banks();
        halvard_macro_bank_type = c.type;
        halvard_macro_bank_page[c.type] = c.page;
        command_mode = c.command ? mode_record : 0;
        EXPECT_EQ(calls_of(c.code, c.pressed), c.calls) << "bank " << c.type << " key " << c.code;
    }
    // A press in a command mode keeps the next release in it too, ending it.
    clear_halvard_banks();
    command_mode = mode_record;
    calls_of(237, true);
    // The mode ends between the two edges, so the release can take the record path only through
    // what the press left in halvard_macro_in_mode.
    command_mode = 0;
    EXPECT_EQ(calls_of(237, false),
              "select_exec_grid(1,0,0,0) window_item_visible(27,2,0,0) window_choose_media(27,13,0,0)");
    EXPECT_FALSE(halvard_macro_in_mode);
}

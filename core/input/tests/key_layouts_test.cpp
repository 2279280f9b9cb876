// Button and key names of every layout, and the names of recorded key-macro steps.
#include "shell_fixture.h"

#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"

namespace {

// These tests check how a key's number and its name or code are matched for PC keys, the front
// panel, wings and recorded macro steps. The lookups depend on shared state: the wing setup words,
// the panel_mode hook and the board test switches. Each test therefore sets that state first and
// then looks keys up, directly or through handle_pc_key. Setup words are zeroed before and after
// each test, so wings start with the standard layout.
struct KeyLayouts : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        for (uint32_t& w : wing_setup_word) w = 0;
    }
    void TearDown() override {
        for (uint32_t& w : wing_setup_word) w = 0;
        set_board_test(false);
        ShellFixture::TearDown();
    }
    static void halvard_layout() {
        set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    }
    static std::string wing_name(uint32_t wing, uint32_t position) {
        char out[key_name_size];
        wing_key_name(wing, position, out);
        return out;
    }
    static std::string step_name(uint32_t kind, uint32_t code) {
        // The filler proves that key_step_name writes the buffer even for a step without a name.
        // If it returned early, the result would be "unchanged" instead of the expected empty
        // string.
        char out[key_name_size] = "unchanged";
        key_step_name(kind, code, out);
        return out;
    }
};

}  // namespace

TEST_F(KeyLayouts, PcKeysAreNamedByTheirNumber) {
    // A code without a name must give an empty string, not null, since EXPECT_STREQ treats the two
    // as different. That covers gaps such as 47 and 108 as well as codes above 255.
    const std::pair<uint32_t, const char*> cases[] = {
        {8, "BACKSPACE"}, {13, "RETURN"}, {32, "SPACE"}, {48, "0"},          {57, "9"},
        {65, "A"},        {90, "Z"},      {96, "KEYPAD 0"}, {105, "KEYPAD 9"}, {106, "KEYPAD *"},
        {111, "KEYPAD /"}, {112, "F1"},   {123, "F12"},  {165, "R ALT"},    {47, ""},
        {108, ""},        {255, ""},      {256, ""},     {0xffffffff, ""},
    };
    for (const auto& [code, name] : cases) EXPECT_STREQ(pc_key_name(code), name) << code;
}

TEST_F(KeyLayouts, WingsAreNamedByTheLayoutTheirSetupWordGives) {
    wing_setup_word[1] = wing_setup_wexley;
    wing_setup_word[2] = wing_setup_halvard;
    struct Case {
        uint32_t wing, position;
        const char* name;
    };
    // Wing 0 keeps setup word 0, the standard layout, whose names end at position 75. The same
    // position can differ by layout, and gaps may lie between named keys: on wing 1, 116 is empty
    // but 118 is MENU 1.
    const Case cases[] = {
        {0, 0, "LO FL 1"},     {0, 12, "LO GO 1"},     {0, 63, "UP N PAGE"},  {0, 75, "UP GO 12"},
        {0, 76, ""},           {1, 63, "UP N PAGE"},   {1, 64, "UP2 FL 1"},   {1, 89, "UP2 N PAGE"},
        {1, 113, "UP1 SEL 12"}, {1, 116, ""},          {1, 118, "MENU 1"},    {1, 119, ""},
        {2, 14, "FLASH 15"},   {2, 42, "GO 13"},       {2, 57, "SELECT 13"},  {2, 69, "FLASH 25"},
        {2, 79, "BIG GO"},     {2, 80, ""},            {8, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wing_name(c.wing, c.position), c.name) << c.wing << " " << c.position;
}

TEST_F(KeyLayouts, AHalvardLayoutRenamesTheFrontPanelAndWingZero) {
    EXPECT_EQ(board_key_code(150), 314u);   // SOFT T10
    EXPECT_STREQ(board_key_name(32), "GRAND FLASH");
    halvard_layout();
    EXPECT_EQ(board_key_code(150), 244u);   // MACRO 10
    EXPECT_EQ(board_key_code(140), 317u);
    const std::pair<uint32_t, const char*> front[] = {
        {32, "TAP"}, {56, "SET"}, {80, "CTRL"}, {137, "SOFT R4"}, {150, "MACRO 10"}, {153, "SOFT E1L"},
        {185, "SOFT E1R"}, {194, "SOFT E4R"}, {73, ""}, {186, ""}, {214, ""}, {223, ""},
    };
    for (const auto& [index, name] : front) EXPECT_STREQ(board_key_name(index), name) << index;
    // Wing 1 gets its layout from its setup word, wing 0 from the panel mode. The two differ:
    // position 75 is MAN GO on wing 0 but F NEXT PG on wing 1.
    wing_setup_word[1] = wing_setup_halvard;
    EXPECT_EQ(wing_name(0, 10), "FLASH 11");
    EXPECT_EQ(wing_name(0, 75), "MAN GO");
    EXPECT_EQ(wing_name(0, 83), "E NEXT PG");
    EXPECT_EQ(wing_name(0, 84), "");
    EXPECT_EQ(wing_name(1, 75), "F NEXT PG");   // other wings keep their own layout
}

TEST_F(KeyLayouts, ACodeIsFoundOnTheFrontPanelThenAWingThenAHalvardSection) {
    // A result of 0 is a real match here, but for code 1000 below it means nothing was found, so
    // the result alone can't tell the two apart.
    EXPECT_EQ(board_key_for_code(336), 0u);     // standard-wing position 0
    EXPECT_EQ(board_key_for_code(468), 25u);    // PAUSE 11 of a Halvard playback section
    EXPECT_EQ(board_key_for_code(341), 5u);     // a standard wing's LO FL 6 before the section's FLASH 16
    EXPECT_EQ(board_key_for_code(1000), 0u);
}

TEST_F(KeyLayouts, RecordedStepsAreNamedByTheirKind) {
    struct Case {
        uint32_t kind, code;
        const char* name;
    };
    const Case cases[] = {
        {macro_step_pc_key, 1, "SHIFT"},       {macro_step_pc_key, 2, "CTRL"},
        {macro_step_pc_key, 'q', "q"},         {macro_step_board_key, 56, "SET"},
        {macro_step_board_key, 223, ""},       {macro_step_wing_key, 12, "LO GO 1"},
        {macro_step_wing_key, 76, ""},         {macro_step_wing_key, 354, ""},
        {macro_step_main_fader, 3, ""},        {macro_step_key_word, 56, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(step_name(c.kind, c.code), c.name) << c.kind << " " << c.code;
    // Code 118 is named only while wing 0 is a Wexley wing. The panel mode set next outranks this
    // setup word, which is still in place, so the name disappears.
    wing_setup_word[0] = wing_setup_wexley;
    EXPECT_EQ(step_name(macro_step_wing_key, 118), "MENU 1");   // by wing 0's layout
    halvard_layout();
    EXPECT_EQ(step_name(macro_step_wing_key, 118), "");
    EXPECT_EQ(step_name(macro_step_wing_key, 40), "GO 11");
    EXPECT_EQ(step_name(macro_step_board_key, 141), "MACRO 1");
}

TEST_F(KeyLayouts, BoardTestReportsAPcKeyByNameAndDispatchesNothing) {
    set_board_test(true);
    board_test_pc_keys = true;
    EXPECT_EQ(handle_pc_key('A', 1, 0), 0);
    EXPECT_EQ(messages().back(), "Board test mode.  Keyboard key A (0041 0001)");
    handle_pc_key(112, 2, 0);
    EXPECT_EQ(messages().back(), "Board test mode.  Keyboard key F1 (0070 0002)");
    EXPECT_STREQ(command_line_text, "");
    // Board test itself stays on. The command line then holds a single A, so the keys reported
    // earlier were not typed late.
    board_test_pc_keys = false;
    handle_pc_key('A', 1, 0);   // without PC keys in the test the key is typed
    EXPECT_STREQ(command_line_text, "A");
}

TEST_F(KeyLayouts, BoardTestReportsOnlyTheKeyboardsOwnCodes) {
    set_board_test(true);
    board_test_pc_keys = true;
    handle_pc_key('A', 1, 0);
    const size_t reported = messages().size();
    // 0x1234 ends in 0x34, the character 4, so a code cut to its low byte would wrongly be
    // reported as a key.
    for (const uint32_t code : {255u, 300u, 0x1234u}) {
        EXPECT_EQ(handle_pc_key(code, 1, 0), 0) << code;
        EXPECT_EQ(messages().size(), reported) << "code " << code << " is no keyboard key of the test";
    }
    EXPECT_STREQ(command_line_text, "");
}

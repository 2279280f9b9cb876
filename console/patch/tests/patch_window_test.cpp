// The PATCH window through its messages: the head type chosen from the heads folder, patching by
// typed text and PATCH IT, the views' rows and cells, CHECK PATCH, REM and the channel test.
#include "core/net/sync_roles.h"
#include "core/platform/socket.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/head_type_exchange.h"
#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_command.h"
#include "core/services/file_access.h"
#include "core/engine/engine_queues.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/output/universe_settings.h"
#include "console/patch/patch_fields.h"
#include "core/services/data_paths.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/panel_channel_values.h"
#include "core/programmer/console_options.h"
#include "core/programmer/programmer.h"
#include "core/programmer/palette_table.h"
#include "core/heads/gel_table.h"
#include "core/heads/head_index.h"
#include "core/show/dimmer_curves.h"
#include "core/show/fx_table.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"
#include "console/patch/patch_rows.h"
#include "core/show/show_link_seam.h"
#include "core/show/groups.h"
#include "core/show/head_file_seam.h"
#include "core/show/layout_items.h"
#include "core/programmer/patch_numbering.h"
#include "core/show/show_hooks.h"
#include "core/show/vis_settings_seam.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/patch_box.h"
#include "console/patch/patch_commands.h"
#include "console/patch/patch_items.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "console/patch/patch_view.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/icon_cache.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/pixel_checks.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/tests/posted_messages.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "core/input/command_keys.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int pw = patch_window_id;

struct ChooserCall {
    std::string folder, filter;
};
std::vector<ChooserCall> chooser_calls;
std::vector<std::string> loaded_names;
Personality* sixteen_channel_type = nullptr;

Personality* test_loader(const char* name) {
    loaded_names.push_back(name);
    return std::strcmp(name, "test spot16.hed") == 0 ? sixteen_channel_type : nullptr;
}

// What the window posted to the engine, oldest first; the queue is left empty.
std::vector<engine::EngineCommand> take_queued_commands() {
    std::vector<engine::EngineCommand> out;
    while (engine::ring_count(engine::engine_command_queue) > 0) {
        engine::EngineCommand c{};
        engine::take_engine_command(c);
        out.push_back(c);
    }
    return out;
}

class PatchWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset(4);
        reset_patch_window_state();
        current_personality = nullptr;
        chooser_calls.clear();
        loaded_names.clear();
        sixteen_channel_type = make_type("spot16", {1, 4, 5, 16, 17, 18, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        std::snprintf(sixteen_channel_type->file_name, sizeof sixteen_channel_type->file_name, "%s", "test spot16.hed");
        std::snprintf(sixteen_channel_type->mode, sizeof sixteen_channel_type->mode, "%s", "16ch");
        set_head_type_loader(&test_loader);
        window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int) {
            chooser_calls.push_back({folder, filter});
            return 1;
        };
        register_window_box(pw, &make_patch_box);
        open_window(pw);
        ASSERT_NE(window_box(pw), nullptr);
    }
    void TearDown() override {
        stop_patch_test();
        free_programmer();
        set_head_type_loader(nullptr);
        reset_window_hooks();
        current_personality = nullptr;
        WindowHarness::TearDown();
    }
    // CHOOSE HEAD, then the chooser's answer.
    void choose_head_file(const std::string& answer_text) {
        press_button(pw, 204);
        ASSERT_FALSE(chooser_calls.empty());
        answer(pw, answer_text.c_str());
    }
    // The typed patch text, PATCH IT, and "no" to inserting heads into the visualiser.
    void patch_typed(const char* text) {
        type_text(text);
        press_button(pw, 206);
        if (patch_state.pending == pending_first_patch) {
            EXPECT_EQ(confirm_dialog_state.open, 1);
            answer(pw, "N");
        }
    }
};

// "Y" to the first patch's question puts every head patched afterwards into the 3D layout, also
// after the pass has taken the console's options again from the setup options.
TEST_F(PatchWindow, YesToAutoInsertPutsEveryLaterPatchIntoTheLayout) {
    clear_layout_items();
    set_setup_value(opt_visualiser, 0);
    take_console_options();
    choose_head_file(heads_folder_path() + "/test spot16.hed");
    type_text("1@1");
    press_button(pw, 206);
    ASSERT_EQ(patch_state.pending, uint32_t(pending_first_patch));
    answer(pw, "Y");
    EXPECT_NE(find_head_layout_item(1), nullptr);
    take_console_options();   // the next pass
    type_text("2@101");
    press_button(pw, 206);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
    ASSERT_NE(slot_of(101)->personality, nullptr);
    EXPECT_NE(find_head_layout_item(101), nullptr);
    set_setup_value(opt_visualiser, 0);
    take_console_options();
    clear_layout_items();
}

TEST_F(PatchWindow, ChosenSixteenChannelHeadPatchedFiveTimesFromTypedText) {
    EXPECT_EQ(title(pw), "PATCH");
    choose_head_file(heads_folder_path() + "/test spot16.hed");
    EXPECT_EQ(chooser_calls[0].folder, heads_folder_path());
    EXPECT_EQ(chooser_calls[0].filter, ".hed");
    EXPECT_EQ(current_personality, sixteen_channel_type);
    EXPECT_EQ(message(), "Chose Test_spot16_16ch.hed");
    EXPECT_EQ(title(pw), "PATCH (Test spot16 16ch free 1-001 [Test_spot16_16ch.hed])");

    patch_typed("5@2-1");
    EXPECT_EQ(patched_head_count, 5u);
    EXPECT_EQ(message(), "Patched 5 Test_spot16_16ch.hed");
    const char* const addresses[] = {"2-001", "2-017", "2-033", "2-049", "2-065"};
    for (uint32_t row = 0; row < 5; ++row) {
        EXPECT_EQ(cell(pw, row, 1), addresses[row]) << row;
        EXPECT_EQ(cell(pw, row, 0), "Test spot16 16ch") << row;
    }
    EXPECT_EQ(cell(pw, 5, 1), "<not drawn>");
    // The next free address follows the heads just patched in order.
    EXPECT_EQ(title(pw), "PATCH (Test spot16 16ch free 1-001 [Test_spot16_16ch.hed])");
    patch_shared.universe_filter = true;
    patch_shared.filter_universe = 1;
    EXPECT_EQ(title(pw), "PATCH (Test spot16 16ch free 2-081 [Test_spot16_16ch.hed])");
}

// PATCH IT says why a patch did not go in: a series that runs out of room keeps the heads that
// went in and says so, and a head refused at its address says why.
TEST_F(PatchWindow, PatchItSaysWhyHeadsDidNotGoIn) {
    choose_head_file(heads_folder_path() + "/test spot16.hed");
    const uint32_t fit = patch_channel_count() / 16;
    patch_typed((std::to_string(fit + 1) + "@1-1").c_str());
    EXPECT_EQ(patched_head_count, fit);
    EXPECT_EQ(message(), "No room to patch heads");
    patch_typed("1@1-1");
    EXPECT_EQ(patched_head_count, fit);
    EXPECT_EQ(message(), "Channel already in use");
}

// Outside the Channels view the rows name no address: PATCH IT over a range of cells patches the
// typed heads once, not once per cell.
TEST_F(PatchWindow, PatchItOverARangeOfHeadRowsPatchesTheTypedHeadsOnce) {
    choose_head_file(heads_folder_path() + "/test spot16.hed");
    patch_typed("3@1-1");
    ASSERT_EQ(patched_head_count, 3u);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->range_anchor = 0;
    w->range_end = w->cursor = 2 * w->columns + 1;
    w->state |= window_selection;
    patch_typed("2");   // two heads from the next free address
    EXPECT_EQ(patched_head_count, 5u);
    EXPECT_EQ(cell(pw, 3, 1), "1-049");
    EXPECT_EQ(cell(pw, 4, 1), "1-065");
    EXPECT_EQ(w->state & window_selection, 0u);
}

TEST_F(PatchWindow, PatchItWithoutTextAsksForItOnTheKeyboard) {
    choose_head_file("test spot16.hed");
    press_button(pw, 206);
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter number of heads@uni-chan  (e.g. 5@2-1)");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_patch_text));
    answer(pw, "2@1-1");
    answer(pw, "N");
    EXPECT_EQ(patched_head_count, 2u);
    EXPECT_EQ(cell(pw, 1, 1), "1-017");
}

TEST_F(PatchWindow, PatchItWithoutHeadTypeOpensTheChooserAndPatchesNothing) {
    type_text("5@2-1");
    press_button(pw, 206);
    ASSERT_EQ(chooser_calls.size(), 1u);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_head_file));
    answer(pw, "test spot16.hed");
    EXPECT_EQ(current_personality, sixteen_channel_type);
    EXPECT_EQ(patched_head_count, 0u);
}

// Choosing a head type while the head editor holds unsaved edits asks first; NO keeps them.
TEST_F(PatchWindow, ChoosingAHeadTypeOverUnsavedEditsAsksFirst) {
    struct Case {
        int button;
        bool shift;
    };
    for (const Case& c : {Case{204, false}, Case{205, false}, Case{205, true}}) {
        SCOPED_TRACE(c.button);
        head_type_edited = true;
        chooser_calls.clear();
        key_down[key_shift] = c.shift ? 1 : 0;
        press_button(pw, c.button);
        key_down[key_shift] = 0;
        ASSERT_TRUE(confirm_dialog_state.open);
        EXPECT_STREQ(confirm_dialog_state.question, "Selected head has been edited.  Lose changes?");
        answer(pw, "N");
        EXPECT_EQ(message(), "Not confirmed");
        EXPECT_TRUE(chooser_calls.empty());
        EXPECT_TRUE(head_type_edited);
    }
    head_type_edited = true;
    press_button(pw, 204);
    answer(pw, "Y");
    EXPECT_EQ(chooser_calls.size(), 1u) << "the head chooser opens once the edits may go";
    head_type_edited = false;
    chooser_calls.clear();
    press_button(pw, 204);
    EXPECT_FALSE(confirm_dialog_state.open) << "nothing to lose: no question";
    EXPECT_EQ(chooser_calls.size(), 1u);
}

// Names that leave the heads folder never reach the loader; plain names inside it do.
TEST_F(PatchWindow, HeadFileNamesStayInsideTheHeadsFolder) {
    const std::string heads = heads_folder_path();
    struct Case {
        std::string answer;
        std::string name;   // empty: refused
    };
    const Case cases[] = {
        {heads + "/test spot16.hed", "test spot16.hed"},
        {"test spot16.hed", "test spot16.hed"},
        {heads + "/../secret.hed", ""},
        {heads + "/sub/other.hed", ""},
        {"../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"..", ""},
        {"a\\b.hed", ""},
        {".hidden.hed", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plain_name_in_folder(c.answer.c_str(), heads), c.name) << c.answer;

    choose_head_file(heads + "/../test spot16.hed");
    EXPECT_EQ(current_personality, nullptr);
    EXPECT_TRUE(loaded_names.empty());
    EXPECT_EQ(message(), "Head file must be in the heads folder");
}

// A multi-part head whose start is not marked is taken out wherever it lies, also on the very
// last channel of the patch.
TEST_F(PatchWindow, CheckPatchLooksAtEveryChannelUpToTheLast) {
    Personality* dimmer = make_type("dim", {1});
    const uint32_t last = patch_channel_count();
    patch(1, 1, dimmer);
    patch(last, 2, dimmer);
    patch(100, 3, dimmer);
    slot_of(last)->patch_flags |= patch_multipart;   // a part without its start mark
    press_button(pw, 201);
    key_down[key_shift] = 1;
    press_button(pw, 209);
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "Removed 1 heads");
    EXPECT_EQ(slot_of(last)->personality, nullptr);
    EXPECT_NE(slot_of(100)->personality, nullptr);

    key_down[key_shift] = 1;
    press_button(pw, 209);
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "Patch ok");
}

// Removing a head ends only a patch test on that head.
TEST_F(PatchWindow, RemovingAHeadEndsOnlyItsOwnPatchTest) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    ASSERT_TRUE(allocate_programmer());
    title(pw);
    console_window(pw)->cursor = 0;   // head 1
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_state.head_test);
    ASSERT_EQ(patch_test_state.current, 1u);
    for (const uint32_t head : {2u, 1u}) {
        command_mode = mode_remove;
        console_window(pw)->cursor = (head - 1) * 18;
        press_enter(pw);
        answer(pw, "Y");
        command_mode = 0;
        EXPECT_EQ(slot_of(head)->personality, nullptr);
        EXPECT_EQ(patch_test_state.head_test, head == 2) << head;
    }
}

// CURVE EDITOR in the Channels view opens the curve editor window.
TEST_F(PatchWindow, CurveEditorInTheChannelsViewOpensTheCurveEditor) {
    press_button(pw, 201);   // the Channels view
    clear_window_messages();
    post_window_message(pw, message_command, command_soft_button, 208);
    deliver_posted_to(pw);
    const std::vector<Posted> sent = posted_messages();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Posted{41, message_command, command_open, 0}), sent.end());
}

// Encoder 402 says On only for the test of its own view: a running head test is Off in the Channels view.
TEST_F(PatchWindow, TheTestLegendIsOnOnlyForItsOwnViewsTest) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    ASSERT_TRUE(allocate_programmer());
    title(pw);
    console_window(pw)->cursor = 0;   // head 1
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_state.head_test);
    post_window_message(pw, message_focus);
    deliver();
    EXPECT_EQ(encoder_legend(402).rfind("Head Test|On|", 0), 0u) << encoder_legend(402);
    press_button(pw, 201);   // the Channels view
    ASSERT_TRUE(patch_test_state.head_test);
    EXPECT_EQ(encoder_legend(402).rfind("Chan Test|Off|", 0), 0u) << encoder_legend(402);
}

TEST_F(PatchWindow, RemoveInTheHeadsViewUnpatchesTheHeadAfterConfirmation) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    title(pw);
    command_mode = mode_remove;
    console_window(pw)->cursor = 18;   // row 1, column 0
    press_enter(pw);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Remove head(s).  Are you sure?");
    EXPECT_NE(slot_of(2)->personality, nullptr);
    answer(pw, "Y");   // the REM resumes from the same cell
    command_mode = 0;
    EXPECT_EQ(slot_of(2)->personality, nullptr);
    EXPECT_NE(slot_of(1)->personality, nullptr);
}

TEST_F(PatchWindow, VisViewRemoveAnnouncesALayoutItemRemoval) {
    const uint32_t id = create_layout_object(kind_truss, 0, "truss");
    ASSERT_NE(id, 0u);
    static uint32_t removed = 0;
    removed = 0;
    show_hooks().send_remove_layout_item = [](uint32_t i, int32_t) { removed = i; return 1; };
    press_button(pw, 203);
    post_window_message(pw, message_command, command_column_header, 2);   // the objects
    deliver();
    EXPECT_EQ(cell(pw, 0, 2), "truss");
    apply_mode(pw, mode_remove, 0);
    EXPECT_EQ(find_layout_item(id), nullptr);
    EXPECT_EQ(removed, id);
}

bool patch_test_running() { return patch_test_state.channel_test || patch_test_state.head_test; }

TEST_F(PatchWindow, ChannelTestPutsThePatchedCursorChannelIntoTheProgrammerAtFull) {
    Personality* dimmer = make_type("dim", {1});
    patch(513, 1, dimmer);
    ASSERT_TRUE(allocate_programmer());
    press_button(pw, 201);
    console_window(pw)->cursor = 512 * 13;   // channel 513, 2-001
    EXPECT_EQ(cell(pw, 512, 0), "2-001");
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_running());
    EXPECT_NE(slot_of(513)->selection_flags & prog_in_programmer, 0u);
    EXPECT_EQ(slot_of(513)->value, 255);
    press_button(pw, 402);
    EXPECT_FALSE(patch_test_running());
    EXPECT_EQ(slot_of(513)->selection_flags & prog_in_programmer, 0u);
}

// A running channel test follows the cursor: the channel it leaves goes out of the programmer.
TEST_F(PatchWindow, ARunningChannelTestFollowsTheCursor) {
    Personality* dimmer = make_type("dim", {1});
    patch(513, 1, dimmer);
    patch(514, 1, dimmer);
    ASSERT_TRUE(allocate_programmer());
    press_button(pw, 201);
    console_window(pw)->cursor = 512 * 13;   // channel 513
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_running());
    console_window(pw)->cursor = 513 * 13;   // channel 514
    post_window_message(pw, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(slot_of(513)->selection_flags & prog_in_programmer, 0u);
    EXPECT_NE(slot_of(514)->selection_flags & prog_in_programmer, 0u);
    EXPECT_EQ(slot_of(514)->value, 255);
    EXPECT_EQ(patch_test_state.current, 514u);
    press_button(pw, 402);
    EXPECT_FALSE(patch_test_running());
    EXPECT_EQ(slot_of(514)->selection_flags & prog_in_programmer, 0u);
}

// The operator moves the cursor with the keys: the running test goes along with it.
TEST_F(PatchWindow, TheCursorKeysTakeARunningChannelTestToTheNextChannel) {
    Personality* dimmer = make_type("dim", {1});
    patch(513, 1, dimmer);
    patch(514, 1, dimmer);
    ASSERT_TRUE(allocate_programmer());
    press_button(pw, 201);
    title(pw);
    console_window(pw)->cursor = 512 * 13;   // channel 513
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_running());
    post_window_message(pw, message_command, command_key, int(window_key_press) | 17);   // down
    deliver();
    EXPECT_EQ(console_window(pw)->cursor, 513u * 13);
    EXPECT_EQ(patch_test_state.current, 514u);
    EXPECT_EQ(slot_of(513)->selection_flags & prog_in_programmer, 0u);
    EXPECT_NE(slot_of(514)->selection_flags & prog_in_programmer, 0u);
    press_button(pw, 402);
}

// Delete and Insert on the Heads view step its filter bar right and left.
TEST_F(PatchWindow, DeleteAndInsertStepTheHeadsFilterBar) {
    Personality* dimmer = make_type("dim", {1});
    Personality* spot = make_type("spot", {1, 2});
    patch(1, 1, dimmer);
    patch(5, 2, spot);
    press_button(pw, 200);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    ASSERT_EQ(w->tab_count, 3);
    ASSERT_EQ(patch_state.personality_filter, 0);
    post_window_message(pw, message_command, command_key, int(window_key_press) | 217);
    deliver();
    EXPECT_EQ(patch_state.personality_filter, uint16_t(w->tab_icons[1]));
    post_window_message(pw, message_command, command_key, int(window_key_press) | 216);
    deliver();
    EXPECT_EQ(patch_state.personality_filter, 0);
}

TEST_F(PatchWindow, ChannelTestPostsTheTestLevelForAnUnpatchedCursorChannel) {
    press_button(pw, 201);
    console_window(pw)->cursor = 512 * 13;   // channel 513, 2-001, nothing patched
    EXPECT_EQ(cell(pw, 512, 0), "2-001");
    take_queued_commands();
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_running());
    const std::vector<engine::EngineCommand> queued = take_queued_commands();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().type, engine::cmd_channel_test_level);
    EXPECT_EQ(queued.back().args[0], 513u);
    EXPECT_EQ(queued.back().args[1] & 0xff, 255u);
    press_button(pw, 402);
    EXPECT_FALSE(patch_test_running());
    const std::vector<engine::EngineCommand> stopped = take_queued_commands();
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back().type, engine::cmd_channel_test_level);
    EXPECT_EQ(stopped.back().args[1] & 0xff, 0u);
}


// Encoder 402 turns the test level within 0-255 and the running test takes it at once;
// encoder 405 scrolls the list.
TEST_F(PatchWindow, TheTestLevelEncoderStaysInRangeAndTheTestFollowsIt) {
    press_button(pw, 201);
    console_window(pw)->cursor = 512 * 13;   // channel 513, nothing patched
    title(pw);
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_running());
    const struct {
        uint16_t start;
        int steps;
        uint16_t level;
    } cases[] = {{250, 3, 253}, {250, 10, 255}, {20, -300, 0}, {0, 128, 128}};
    for (const auto& c : cases) {
        patch_test_level = c.start;
        take_queued_commands();
        turn_encoder(pw, 402, c.steps);
        EXPECT_EQ(patch_test_level, c.level) << c.start << c.steps;
        const std::vector<engine::EngineCommand> queued = take_queued_commands();
        ASSERT_FALSE(queued.empty()) << c.start << c.steps;
        EXPECT_EQ(queued.back().type, engine::cmd_channel_test_level);
        EXPECT_EQ(queued.back().args[1] & 0xff, direct_test_level() & 0xff) << c.start << c.steps;
    }
    patch_test_level = 255;
    ConsoleWindow* w = console_window(pw);
    w->first_item = 0;
    turn_encoder(pw, 405, 3);
    EXPECT_EQ(w->first_item, 3 * w->columns);
    turn_encoder(pw, 405, -10);
    EXPECT_EQ(w->first_item, 0u);
}

// Encoder 400 steps the Channels view's cursor one universe per turn, within the universes.
TEST_F(PatchWindow, TheUniverseEncoderMovesTheCursorToAUniversesFirstChannel) {
    press_button(pw, 201);
    ConsoleWindow* w = console_window(pw);
    title(pw);
    const uint32_t universes = w->rows / 512;
    ASSERT_GE(universes, 2u);
    const struct {
        uint32_t from_row;
        int steps;
        uint32_t universe;
    } cases[] = {{0, 1, 1}, {5, 3, 1}, {512 + 7, -1, 0}, {0, -2, 0}, {(universes - 1) * 512 + 3, 1, universes - 1}};
    for (const auto& c : cases) {
        w->cursor = c.from_row * w->columns;
        turn_encoder(pw, 400, c.steps);
        EXPECT_EQ(w->cursor, c.universe * 512 * w->columns) << c.from_row << c.steps;
        EXPECT_EQ(patch_shared.filter_universe, c.universe) << c.from_row << c.steps;
    }
}

// The Universe button of the Channels view: a typed universe number is taken as typed (no SET),
// and without one the step starts from the cursor's universe, wherever the cursor was moved.
TEST_F(PatchWindow, TheChannelsViewUniverseButtonTakesATypedNumberAndStepsFromTheCursor) {
    press_button(pw, 201);
    ConsoleWindow* w = console_window(pw);
    title(pw);
    const uint32_t universes = w->rows / 512;
    ASSERT_GE(universes, 3u);
    const struct {
        uint32_t from_row;
        const char* typed;
        bool shift;
        uint32_t universe;
    } cases[] = {{0, "3", false, 2},   {512 * 2 + 9, "", false, 3}, {512 * 2 + 9, "", true, 1},
                 {0, "0", false, 1},   {5, "", true, 0},            {(universes - 1) * 512, "", false, universes - 1},
                 {512, "99999", false, 2}};
    for (const auto& c : cases) {
        patch_shared.filter_universe = 0;  // the last stepped-to universe is not where the cursor is
        w->cursor = c.from_row * w->columns;
        type_text(c.typed);
        key_down[key_shift] = c.shift ? 1 : 0;
        press_button(pw, 400);
        key_down[key_shift] = 0;
        EXPECT_EQ(w->cursor, c.universe * 512 * w->columns) << c.from_row << " " << c.typed << c.shift;
        EXPECT_EQ(patch_shared.filter_universe, c.universe) << c.from_row << " " << c.typed << c.shift;
    }
    type_text("2");
    press_button(pw, 400);
    EXPECT_STREQ(command_line_text, "") << "the typed universe is used up";
}

// Encoder 407 switches the Channels view's auto palettes between off and all, either way turned.
TEST_F(PatchWindow, TheAutoPaletteEncoderSwitchesBetweenOffAndAll) {
    press_button(pw, 201);
    const struct {
        uint16_t before;
        int steps;
        uint16_t after;
        const char* legend;
    } cases[] = {{0, 1, 1, "Auto|Palette|All"}, {1, -1, 0, "Auto|Palette|Off"}, {2, 1, 0, "Auto|Palette|Off"}};
    for (const auto& c : cases) {
        patch_window_options.auto_palettes = c.before;
        turn_encoder(pw, 407, c.steps);
        EXPECT_EQ(patch_window_options.auto_palettes, c.after) << c.before << c.steps;
        EXPECT_EQ(encoder_legend(407), c.legend) << c.before << c.steps;
    }
    patch_window_options.auto_palettes = 2;
    title(pw);
    EXPECT_EQ(encoder_legend(407), "Auto|Palette|User");
    patch_window_options.auto_palettes = 0;
}

}  // namespace

namespace {

// The grabbed window: its title in the caption, the first head's type and address in row 0.
TEST_F(PatchWindow, AnOffscreenGrabShowsTheTitleAndTheFirstRow) {
    set_colour_scheme(5);   // the light colours with plain faces
    choose_head_file("test spot16.hed");
    patch_typed("2@1-1");
    const QImage image = grab(pw);
    ASSERT_FALSE(image.isNull());
    const int width = image.width();
    // White title glyphs on the caption from its left edge; none beside the close box.
    EXPECT_GT(count_whitish(image, QRect(4, 3, 120, 16)), 20);
    EXPECT_EQ(count_whitish(image, QRect(width - 60, 3, 30, 16)), 0);
    // Row 0: the head type (light glyphs on its identity state) and "1-001" in their cells,
    // nothing in the empty Tag cell.
    const QRgb text = scheme_colour(SchemeRole::cell_text).rgb() & 0xFFFFFFu;
    const QRect type = cell_rect(pw, 0, 0), address = cell_rect(pw, 0, 1), tag = cell_rect(pw, 0, 3);
    EXPECT_EQ(type.top(), 22 + 80);
    EXPECT_GT(count_whitish(image, type.adjusted(4, 4, -4, -4)), 10);
    EXPECT_GT(count_near(image, address.adjusted(3, 3, -3, -3), text), 5);
    EXPECT_EQ(count_near(image, tag.adjusted(3, 3, -3, -3), text), 0);
}

}  // namespace

namespace {

class PatchFieldEdits : public PatchWindow {
protected:
    // SET with typed text on one cell.
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        title(pw);
        ConsoleWindow* w = console_window(pw);
        w->cursor = row * w->columns + column;
        type_text(text);
        command_mode = mode_set;
        press_enter(pw);
        command_mode = 0;
    }
};

TEST_F(PatchFieldEdits, HeadsViewCellsTakeNumberNameAndPanInvert) {
    Personality* mover = make_type("mover", {1, 4, 5});
    patch(1, 1, mover);
    patch(4, 2, mover);
    set_cell(1, 2, "10");
    EXPECT_EQ(slot_of(4)->head_number, 10u);
    EXPECT_EQ(cell(pw, 1, 2), "10");
    set_cell(0, 4, "Left");
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_STREQ(slot_of(ch)->text, "Left") << ch;
    EXPECT_EQ(cell(pw, 0, 4), "Left");
    set_cell(0, 6, "");   // empty toggles
    EXPECT_NE(slot_of(2)->patch_flags & patch_inverted, 0u);
    EXPECT_EQ(slot_of(3)->patch_flags & patch_inverted, 0u);   // tilt keeps its own
    set_cell(0, 6, "0");
    EXPECT_EQ(slot_of(2)->patch_flags & patch_inverted, 0u);
}

TEST_F(PatchFieldEdits, ChannelsViewCurveStepsAndWrapsAndInvertTakesTheTypedValue) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    press_button(pw, 201);
    set_cell(0, 7, "16");
    EXPECT_EQ(cell(pw, 0, 7), "Off Nowrap");
    set_cell(0, 7, "");
    EXPECT_EQ(slot_of(1)->curve, 0);
    EXPECT_EQ(slot_of(1)->patch_flags & patch_curve_set, 0u);
    set_cell(0, 7, "2");
    EXPECT_NE(slot_of(1)->patch_flags & patch_curve_set, 0u);
    set_cell(0, 8, "1");
    EXPECT_EQ(cell(pw, 0, 8), "yes");
}

// Swap on a head with neither pan nor tilt: its first channel swaps when its type asks for it
// (flag 1 of the second flag word), and not otherwise.
TEST_F(PatchFieldEdits, SwapOnAHeadWithoutPanOrTiltFollowsItsTypesFlag) {
    for (const bool flagged : {false, true}) {
        reset(4);
        Personality* scroller = make_type(flagged ? "flagged" : "plain", {1, 16});
        if (flagged) scroller->options2 |= 1;
        patch(1, 1, scroller);
        set_cell(0, 8, "1");
        EXPECT_EQ((slot_of(1)->patch_flags & patch_pan_tilt_swap) != 0, flagged) << flagged;
        EXPECT_EQ(slot_of(2)->patch_flags & patch_pan_tilt_swap, 0u);
    }
}

// A renumber in the Channels view's column 4 makes the head type's group while auto palettes asks
// for groups (bit 1 or 2), and no group without.
TEST_F(PatchFieldEdits, ARenumberMakesTheHeadTypeGroupsWhenAutoPalettesAsks) {
    for (const uint16_t automatic : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(4)}) {
        reset(4);
        clear_group_table();
        Personality* dimmer = make_type("dim", {1});
        std::snprintf(dimmer->short_name, sizeof dimmer->short_name, "%s", "Dim");
        patch(1, 1, dimmer);
        press_button(pw, 201);   // the Channels view
        patch_window_options.auto_palettes = automatic;
        set_cell(0, 4, "7");
        patch_window_options.auto_palettes = 0;
        EXPECT_EQ(slot_of(1)->head_number, 7u) << automatic;
        bool grouped = false;
        for (const Group* g : group_table) grouped |= g && std::strcmp(g->name, "Dim") == 0;
        EXPECT_EQ(grouped, (automatic & 3) != 0) << automatic;
    }
}

TEST_F(PatchFieldEdits, AnEmptySetOnTheNameOpensItsPromptWithTheName) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    std::snprintf(slot_of(1)->text, sizeof slot_of(1)->text, "%s", "Front");
    set_cell(0, 4, "");
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Set head name");
    EXPECT_STREQ(command_line_text, "Front");
}

// A slave that follows a master (it has the master's address) may not change its patch; a
// slave with no master to follow patches locally.
TEST_F(PatchFieldEdits, OnlyASlaveFollowingAMasterRefusesEdits) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    set_sync_roles(false, true, false);
    set_setup_value(opt_show_data_sync_ip, make_ipv4(127, 0, 0, 9));
    set_cell(0, 4, "Back");
    EXPECT_STRNE(slot_of(1)->text, "Back");
    EXPECT_EQ(message(), "Change of patch data not allowed in slave mode");
    EXPECT_EQ(title(pw), "PATCH (SLAVE MODE - NO CHANGES)");
    set_setup_value(opt_show_data_sync_ip, 0);
    set_cell(0, 4, "Back");
    EXPECT_STREQ(slot_of(1)->text, "Back");
    EXPECT_NE(title(pw), "PATCH (SLAVE MODE - NO CHANGES)");
    set_sync_roles(false, false, false);
}

TEST_F(PatchFieldEdits, EditsAreRefusedWithoutRecordingRights) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    const std::string before = slot_of(1)->text;
    console_settings.programming_disabled = 1;
    set_cell(0, 4, "Back");
    EXPECT_EQ(slot_of(1)->text, before);
    EXPECT_EQ(message(), "Change of patch data not allowed - recording disabled");
}

}  // namespace

namespace {

// Encoder button 401 cycles the list: All, the selected heads, the cursor's universe, All.
TEST_F(PatchWindow, TheListFilterCyclesAllSelectedAndUniverse) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(513, 2, dimmer);
    patch(514, 3, dimmer);
    select_head(514);
    post_window_message(pw, message_focus, 0, 0);
    deliver();
    EXPECT_EQ(title(pw), "PATCH");
    EXPECT_EQ(console_window(pw)->rows, 3u);
    EXPECT_EQ(encoder_legend(401), "View|All|");
    press_button(pw, 401);
    EXPECT_EQ(console_window(pw)->rows, (title(pw), 1u));
    EXPECT_EQ(cell(pw, 0, 1), "2-002");
    EXPECT_EQ(encoder_legend(401), "View|Selected|");
    press_button(pw, 401);
    title(pw);
    EXPECT_EQ(console_window(pw)->rows, 1u);   // universe 1, the filter's start
    EXPECT_EQ(cell(pw, 0, 1), "1-001");
    EXPECT_EQ(encoder_legend(400), "Universe|1|");
    press_button(pw, 400);                      // the next universe
    title(pw);
    EXPECT_EQ(console_window(pw)->rows, 2u);
    EXPECT_EQ(encoder_legend(400), "Universe|2|");
    press_button(pw, 401);
    title(pw);
    EXPECT_EQ(console_window(pw)->rows, 3u);
    EXPECT_EQ(encoder_legend(400), "Universe|All|");
}

}  // namespace

namespace {

class PatchMoves : public PatchWindow {
protected:
    // MOVE: the source cell, Enter, the destination cell, Enter.
    void move(uint32_t source, uint32_t destination) {
        title(pw);
        ConsoleWindow* w = console_window(pw);
        command_mode = mode_move;
        w->cursor = source;
        press_enter(pw);
        w->cursor = destination;
        press_enter(pw);
        if (confirm_dialog_state.open) answer(pw, "Y");
        command_mode = 0;
    }
};

TEST_F(PatchMoves, AHeadMovesFromItsFirstChannelCellInTheChannelsView) {
    Personality* pair = make_type("pair", {1, 4});
    patch(1, 7, pair);
    press_button(pw, 201);
    move(0, 9 * 13);   // channel 1 to channel 10
    EXPECT_EQ(slot_of(1)->personality, nullptr);
    ASSERT_NE(slot_of(10)->personality, nullptr);
    EXPECT_EQ(slot_of(10)->head_number, 7u);
    EXPECT_EQ(cell(pw, 9, 4), "7");
}

// A moved dimmer keeps its extra DMX address, and the extra channel follows it to its new place.
TEST_F(PatchMoves, AMovedDimmerKeepsItsExtraAddress) {
    patch(1, 7, make_type("dim", {0}));
    ASSERT_EQ(set_extra_addresses_from_text(1, "1-20"), 1);
    ASSERT_EQ(slot_of(20)->extra_source, 1u);
    press_button(pw, 201);
    move(0, 9 * 13);   // channel 1 to channel 10
    ASSERT_NE(slot_of(10)->personality, nullptr);
    EXPECT_EQ(slot_of(10)->extra_addresses[0], 20u);
    EXPECT_TRUE(slot_of(20)->patch_flags & patch_extra_address);
    EXPECT_EQ(slot_of(20)->extra_source, 10u);
}

TEST_F(PatchMoves, InTheHeadsViewAHeadTakesTheFirstFreeRunFromTheDestinationHead) {
    Personality* pair = make_type("pair", {1, 4});
    patch(1, 1, pair);
    patch(3, 2, pair);
    patch(7, 3, pair);
    move(0, 2 * 18);   // head 1 onto the row of head 3 (channel 7): the run at 9 is free
    EXPECT_EQ(slot_of(1)->personality, nullptr);
    ASSERT_NE(slot_of(9)->personality, nullptr);
    EXPECT_EQ(slot_of(9)->head_number, 1u);
}

// A range moved down onto its own rows walks from its end: the head moved first is found at its
// new channel when the next row names it as the destination.
TEST_F(PatchMoves, ARowNamesItsHeadAfterThatHeadMovedInTheSameRange) {
    show_hooks().replace_channel_in_window_list = &patch_window_replace_selected;
    Personality* pair = make_type("pair", {1, 4});
    for (uint32_t n = 1; n <= 3; ++n) patch(2 * n - 1, n, pair);   // 1, 3, 5
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->range_anchor = 0;   // heads 1 and 2, onto the rows of heads 2 and 3
    w->range_end = w->columns;
    w->state |= window_selection;
    move(0, w->columns);
    show_hooks().replace_channel_in_window_list = nullptr;
    EXPECT_EQ(slot_of(7)->head_number, 2u);   // the first room from head 3 (5-6)
    EXPECT_EQ(slot_of(9)->head_number, 1u);   // the first room from head 2, now at 7-8
    EXPECT_EQ(slot_of(3)->personality, nullptr);
}

// Rows sorted by DMX address reorder with every head moved or cloned: a range of rows keeps the
// heads it showed when the operation began, so each head goes once, to the room its row named.
TEST_F(PatchMoves, ARangeOfRowsSortedByAddressMovesEachOfItsHeadsOnce) {
    Personality* pair = make_type("pair", {1, 4});
    for (uint32_t n = 1; n <= 5; ++n) patch(n == 4 ? 11 : n == 5 ? 21 : 2 * n - 1, n, pair);   // 1, 3, 5, 11, 21
    press_button(pw, 200);
    press_button(pw, 211);
    answer(pw, "2");   // By DMX
    ASSERT_EQ(patch_sort_mode, 2);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->range_anchor = 0;   // heads 1 and 2, onto the rows of heads 4 and 5
    w->range_end = w->columns;
    w->state |= window_selection;
    move(w->columns, 3 * w->columns);
    EXPECT_EQ(slot_of(13)->head_number, 1u);   // the first room from head 4 (11-12)
    EXPECT_EQ(slot_of(23)->head_number, 2u);   // the first room from head 5 (21-22)
    EXPECT_EQ(patched_head_count, 5u);
    set_patch_sort_mode(0);
}

TEST_F(PatchMoves, ARangeOfRowsSortedByAddressClonesEachOfItsHeadsOnce) {
    window_hooks().patch_copy_check = &patch_copy_in_place;
    Personality* pair = make_type("pair", {1, 4});
    patch(3, 1, pair);
    patch(5, 2, pair);   // channels 1-2 free: the first clone lands ahead of both rows
    for (uint32_t ch : {3u, 4u}) std::snprintf(slot_of(ch)->text, sizeof slot_of(ch)->text, "%s", "left");
    for (uint32_t ch : {5u, 6u}) std::snprintf(slot_of(ch)->text, sizeof slot_of(ch)->text, "%s", "right");
    press_button(pw, 200);
    press_button(pw, 211);
    answer(pw, "2");   // By DMX
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->range_anchor = w->cursor = 0;
    w->range_end = w->columns;
    w->state |= window_selection;
    press_button(pw, 209);
    answer(pw, "Y");
    answer(pw, "3");   // palettes and cues
    ASSERT_EQ(patched_head_count, 4u);
    ASSERT_NE(slot_of(1)->personality, nullptr);
    ASSERT_NE(slot_of(7)->personality, nullptr);
    EXPECT_STREQ(slot_of(1)->text, "left");
    EXPECT_STREQ(slot_of(7)->text, "right");   // not a second clone of the left head
    set_patch_sort_mode(0);
}

}  // namespace

namespace {

// The Heads view's filter bar names the head types in use; an entry lists only its heads.
TEST_F(PatchWindow, TheFilterBarListsTheHeadTypesInUseAndFiltersByThem) {
    Personality* dimmer = make_type("dim", {1});
    Personality* mover = make_type("mover", {1, 4, 5});
    patch(1, 1, dimmer);
    patch(10, 2, mover);
    patch(20, 3, mover);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    ASSERT_EQ(w->tab_count, 3);
    EXPECT_STREQ(w->tab_texts[0], "All");
    EXPECT_STREQ(w->tab_texts[1], "dim");
    EXPECT_STREQ(w->tab_texts[2], "mover");
    EXPECT_EQ(w->tab_active[0], 1);
    post_window_message(pw, message_command, command_column_header, 2);
    deliver();
    title(pw);
    EXPECT_EQ(w->rows, 2u);
    EXPECT_EQ(cell(pw, 0, 1), "1-010");
    EXPECT_EQ(w->tab_active[2], 1);
    post_window_message(pw, message_command, command_column_header, 0);
    deliver();
    title(pw);
    EXPECT_EQ(w->rows, 3u);
}

}  // namespace

namespace {

// REM from a head's second channel takes the whole head and its virtual dimmer.
TEST_F(PatchWindow, RemoveFromANonFirstChannelUnpatchesTheHeadAndItsVdim) {
    static Personality* dimmer_type = nullptr;
    dimmer_type = generic_dimmer();
    set_head_type_loader([](const char* name) { return std::strcmp(name, "generic_dimmer") == 0 ? dimmer_type : nullptr; });
    Personality* led = make_type("led", {16, 17, 18});
    patch(1, 7, led);
    ASSERT_GT(create_virtual_dimmer(1), 0);
    rebuild_patch_indexes();
    ASSERT_EQ(patched_head_count, 2u);
    press_button(pw, 201);
    title(pw);
    command_mode = mode_remove;
    console_window(pw)->cursor = 1 * 13;   // channel 2
    press_enter(pw);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    answer(pw, "Y");
    command_mode = 0;
    EXPECT_EQ(slot_of(1)->personality, nullptr);
    EXPECT_EQ(slot_of(2)->personality, nullptr);
    EXPECT_EQ(patched_head_count, 0u);
}

// REC patches the chosen type and brings the new head's row into view.
TEST_F(PatchWindow, RecordPatchesAndShowsTheNewHeadsRow) {
    Personality* dimmer = make_type("dim", {1});
    for (uint32_t h = 1; h <= 60; ++h) patch(h, h, dimmer);
    current_personality = dimmer;
    press_button(pw, 200);
    type_text("1@1-200");
    apply_mode(pw, mode_record, 0);
    if (patch_state.pending == pending_patch_or_level) answer(pw, "1");   // "Patch It"
    if (patch_state.pending == pending_first_patch) answer(pw, "N");
    ASSERT_NE(slot_of(200)->personality, nullptr);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    EXPECT_EQ(w->cursor, 60u * w->columns) << "the 61st row";
    EXPECT_EQ(cell(pw, 60, 1), "1-200");
}

// The Heads view's SHIFT labels, CREATE TEST SHOW only while fewer than two heads are patched.
TEST_F(PatchWindow, ShiftedLabelsOfTheHeadsView) {
    press_button(pw, 200);
    const struct {
        int button;
        const char* label;
    } cases[] = {{204, "CHOOSE CUR HEAD"}, {205, "CHOOSE DIMMER"}, {206, "CREATE TEST SHOW"}, {207, "EDIT CUR HEAD"},
                 {208, "RENUM HEAD NOS"},  {209, "COPY HEAD PRG"},  {210, "ADD VDIM"},         {211, "REMOVE VDIM"}};
    for (const auto& c : cases) EXPECT_EQ(button_label(c.button, true), c.label) << c.button;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    post_window_message(pw, message_focus, 0, 0);
    deliver();
    EXPECT_EQ(button_label(206, true), " ");
}

TEST_F(PatchWindow, PatchButtonsAreRefusedWithoutRecordingRights) {
    console_settings.programming_disabled = 1;
    chooser_calls.clear();
    press_button(pw, 204);
    EXPECT_TRUE(chooser_calls.empty());
    EXPECT_EQ(message(), "Change of patch data not allowed - recording disabled");
    console_settings.programming_disabled = 0;
}

// The previous and next filter keys walk the bar; a filter whose last head went is dropped.
TEST_F(PatchWindow, FilterKeysStepThroughTheHeadTypesInUse) {
    Personality* dimmer = make_type("dim", {1});
    Personality* mover = make_type("mover", {1, 4, 5});
    patch(1, 1, dimmer);
    patch(10, 2, mover);
    title(pw);
    post_window_message(pw, message_command, command_column_left_key, 0);
    deliver();
    EXPECT_EQ(patch_state.personality_filter, 0) << "nothing before All";
    post_window_message(pw, message_command, command_column_right_key, 0);
    deliver();
    EXPECT_EQ(patch_state.personality_filter, dimmer->id);
    post_window_message(pw, message_command, command_column_right_key, 0);
    post_window_message(pw, message_command, command_column_right_key, 0);
    deliver();
    EXPECT_EQ(patch_state.personality_filter, mover->id) << "the bar ends at the last type";
    title(pw);
    EXPECT_EQ(console_window(pw)->rows, 1u);
    EXPECT_EQ(cell(pw, 0, 1), "1-010");
    ASSERT_EQ(unpatch_head(10, true), 1);
    title(pw);
    EXPECT_EQ(patch_state.personality_filter, 0);
    EXPECT_EQ(console_window(pw)->rows, 1u);
    EXPECT_EQ(cell(pw, 0, 1), "1-001");
}

// From the Heads view the Channels view opens on the cursor head's channel and universe.
TEST_F(PatchWindow, TheChannelsViewOpensOnTheCursorHead) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(700, 2, dimmer);
    press_button(pw, 200);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->cursor = 1 * w->columns;   // head 2 at 2-188
    post_window_message(pw, message_command, command_layout_value, patch_view_channels);
    deliver();
    title(pw);
    EXPECT_EQ(w->view & 0xff, patch_view_channels);
    EXPECT_EQ(w->cursor, 13u * 699);
    EXPECT_EQ(patch_shared.filter_universe, 1);
}

// A running head test follows the cursor from head to head; cancel ends it.
TEST_F(PatchWindow, TheHeadTestFollowsTheCursorAndCancelStopsIt) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(5, 2, dimmer);
    ASSERT_TRUE(allocate_programmer());
    press_button(pw, 200);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->cursor = 0;
    press_button(pw, 402);
    ASSERT_TRUE(patch_test_state.head_test);
    EXPECT_EQ(patch_test_state.current, 1u);
    w->cursor = w->columns;
    post_window_message(pw, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(patch_test_state.current, 5u);
    post_window_message(pw, message_command, command_cancel, 0);
    deliver();
    EXPECT_FALSE(patch_test_running());
}

// REM on the DMX view's address column keeps the head with its number but without an address.
TEST_F(PatchWindow, RemoveOnTheDmxColumnLeavesTheHeadUnpatched) {
    Personality* dimmer = make_type("dim", {1});
    patch(5, 4, dimmer);
    press_button(pw, 202);
    EXPECT_EQ(cell(pw, 0, 4), "1-005");
    apply_mode(pw, mode_remove, 4);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    ASSERT_NE(slot_of(5)->personality, nullptr);
    EXPECT_EQ(slot_of(5)->head_number, 4u);
    EXPECT_EQ(cell(pw, 0, 4), "unpatched");
    EXPECT_EQ(cell(pw, 0, 1), "4");
}

}  // namespace

namespace {

// Files of the show folder: the patch exported as CSV, imported from a USITT ASCII file, and
// heads morphed into the chosen type.
class PatchFiles : public PatchWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_data_folder(dir.path());
        QDir(dir.path()).mkpath("show");
        // The USITT import writes its trace into the working folder.
        working_before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        PatchWindow::SetUp();
    }
    void TearDown() override {
        PatchWindow::TearDown();
        QDir::setCurrent(working_before);
        set_data_folder(QString());
    }
    QString working_before;
    static std::string show_folder() { return show_dir_path(); }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    QTemporaryDir dir;
};

TEST_F(PatchFiles, ExportWritesTheNamedCsvIntoTheShowFolderOnly) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 7, dimmer);
    press_button(pw, 201);
    struct Case {
        const char* typed;
        const char* file;   // null: refused
    };
    for (const Case& c : {Case{"rig", "rig.csv"}, Case{"desk.CSV", "desk.CSV"}, Case{"../rig", nullptr},
                          Case{"sub/rig", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.typed);
        press_button(pw, 211);
        ASSERT_EQ(keyboard_dialog_state.open, 1);
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter export file name");
        answer(pw, c.typed);
        EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
        if (!c.file) {
            EXPECT_EQ(message(), "Export file must be in the show folder");
            continue;
        }
        const std::string text = read_file(show_folder() + "/" + c.file);
        EXPECT_EQ(text.rfind("Headno,Headname,Dmxno,Headtype", 0), 0u) << text;
        EXPECT_NE(text.find("\n0007,dim,1-001,"), std::string::npos) << text;
    }
    EXPECT_FALSE(QDir(dir.path()).exists("rig.csv"));
}

TEST_F(PatchFiles, UsittImportAsksThenPatchesFromAFileOfTheShowFolder) {
    const std::string asc = show_folder() + "/old.asc";
    std::ofstream(asc) << "IDENT 3:0\nPATCH 1 1 1 100 2 3 100\nENDDATA\n";
    press_button(pw, 201);
    press_button(pw, 209);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Import may overwrite existing patched chans. Is this ok?");
    answer(pw, "N");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_TRUE(chooser_calls.empty());

    press_button(pw, 209);
    answer(pw, "Y");
    ASSERT_EQ(chooser_calls.size(), 1u);
    EXPECT_EQ(chooser_calls[0].folder, show_folder());
    EXPECT_EQ(chooser_calls[0].filter, ".asc");
    answer(pw, asc.c_str());
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_import_type));
    patch_window_cancel();   // a cancel here keeps the choice open
    EXPECT_EQ(patch_state.pending, uint32_t(pending_import_type));
    answer(pw, "1");
    EXPECT_EQ(patched_head_count, 2u);
    ASSERT_NE(slot_of(3)->personality, nullptr);
    EXPECT_EQ(slot_of(3)->head_number, 2u);
}

// An imported list's inverts and swaps reach the engine with the head, so the output of an
// inverted pan is inverted from the first frame.
TEST_F(PatchFiles, CsvImportTellsTheEngineTheHeadsInvertsAndSwaps) {
    std::ofstream(show_folder() + "/rig.csv") << "Headno,Headname,Dmxno,Headtype,Gel,Pinv,Tinv,Swap\n"
                                                 "0005,Left,1-010,test spot16.hed,0,1,0,1\n";
    take_queued_commands();
    press_button(pw, 201);
    press_button(pw, 210);
    answer(pw, "Y");
    ASSERT_EQ(chooser_calls.size(), 1u);
    answer(pw, (show_folder() + "/rig.csv").c_str());
    ASSERT_EQ(slot_of(10)->personality, sixteen_channel_type);
    EXPECT_EQ(slot_of(11)->patch_flags & (patch_inverted | patch_pan_tilt_swap), patch_inverted | patch_pan_tilt_swap);
    // What the engine was last told of the pan and tilt channels.
    uint32_t pan_flags = 0, tilt_flags = 0;
    bool told = false;
    for (engine::EngineCommand& c : take_queued_commands()) {
        if (c.type != engine::cmd_channel_patch) continue;
        auto* records = engine::get_pointer<engine::ChannelPatchRecord>(c, 1);
        for (uint32_t i = 0; i < c.args[0]; ++i) {
            if (records[i].channel == 11) pan_flags = records[i].flags, told = true;
            if (records[i].channel == 12) tilt_flags = records[i].flags;
        }
        std::free(records);
    }
    ASSERT_TRUE(told);
    EXPECT_EQ(pan_flags & (patch_inverted | patch_pan_tilt_swap), patch_inverted | patch_pan_tilt_swap);
    EXPECT_EQ(tilt_flags & (patch_inverted | patch_pan_tilt_swap | patch_tilt_pan_swap),
              patch_pan_tilt_swap | patch_tilt_pan_swap);
    EXPECT_STREQ(slot_of(10)->text, "Left");
}

TEST_F(PatchFiles, AnImportFileOutsideTheShowFolderIsRefusedAndNeverConfirmSkipsTheQuestion) {
    set_setup_value(45, 1);   // "Confirmation requests": "Never confirm"
    press_button(pw, 201);
    press_button(pw, 210);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    ASSERT_EQ(chooser_calls.size(), 1u);
    EXPECT_EQ(chooser_calls[0].filter, ".csv");
    answer(pw, (show_folder() + "/../heads.csv").c_str());
    EXPECT_EQ(message(), "Import file must be in the show folder");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
    set_setup_value(45, 0);
}

TEST_F(PatchFiles, MorphAsksWithTheChosenTypeAndMorphsTheCursorHead) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    press_button(pw, 200);
    press_button(pw, 210);
    EXPECT_EQ(message(), "No head chosen.  Choose head to morph to");
    choose_head_file("test spot16.hed");
    console_window(pw)->cursor = 0;
    press_button(pw, 210);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Morph head(s) into Test_spot16_16ch.hed");
    answer(pw, "N");
    EXPECT_EQ(slot_of(1)->personality, dimmer);
    press_button(pw, 210);
    answer(pw, "Y");
    EXPECT_EQ(slot_of(1)->personality, sixteen_channel_type);
    EXPECT_EQ(message(), "Done Morph");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
}

}  // namespace

namespace {

// Renumbering, sorting and automatic groups answer a choice; the tracking patch goes to a file.
TEST_F(PatchFiles, RenumberSortAndAutoGroupsActOnTheChosenMethod) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 7, dimmer);
    patch(2, 3, dimmer);
    patch(3, 9, dimmer);
    press_button(pw, 200);
    struct Case {
        int button;
        bool shift;
        const char* prompt;
        const char* answer;
    };
    const Case cases[] = {
        {208, true, "Select method for renumbering head numbers", "0"},
        {211, false, "Select method for sorting", "2"},
        {208, false, "Select method for generating auto groups", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        key_down[key_shift] = c.shift;
        press_button(pw, c.button);
        key_down[key_shift] = 0;
        ASSERT_EQ(select_dialog_state.open, 1);
        EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
        answer(pw, c.answer);
        EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
        if (c.button == 208 && c.shift) {
            EXPECT_EQ(message(), "Renumbered head numbers to dmx chans");
            for (uint32_t ch = 1; ch <= 3; ++ch) EXPECT_EQ(slot_of(ch)->head_number, ch);
        } else if (c.button == 211) {
            EXPECT_EQ(patch_sort_mode, 2);
        } else {
            bool made = false;
            for (const Group* g : group_table) made = made || (g && group_has_member(g, 1) && group_has_member(g, 3));
            EXPECT_TRUE(made);
        }
    }
    clear_group_table();
    set_patch_sort_mode(0);
}

TEST_F(PatchFiles, TheTrackingPatchIsExportedIntoTheShowFolder) {
    press_button(pw, 201);
    key_down[key_shift] = 1;
    press_button(pw, 211);
    key_down[key_shift] = 0;
    EXPECT_EQ(message(), "Exported cvtrack.csv");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(show_folder() + "/cvtrack.csv")));
}

}  // namespace

namespace {

// COPY: a head copied to a channel in the Channels view, and CLONE HEAD into free room.
TEST_F(PatchWindow, CopyInTheChannelsViewPutsTheHeadAtTheDestinationChannel) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 4, dimmer);
    press_button(pw, 201);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(pw);
    w->cursor = 9 * w->columns;   // channel 10
    press_enter(pw);
    command_mode = 0;
    ASSERT_NE(slot_of(10)->personality, nullptr);
    EXPECT_EQ(slot_of(10)->personality, dimmer);
    EXPECT_NE(slot_of(10)->head_number, 4u);
    EXPECT_NE(slot_of(10)->selection_flags & SEL_GROUP_MARK, 0u);   // marked as a new copy
    EXPECT_EQ(slot_of(1)->personality, dimmer);
}

// A head copied onto channels 1 to 48 names the panel's programmer buttons of its new channels.
TEST_F(PatchWindow, ACopiedHeadNamesItsPanelButtons) {
    static std::vector<std::pair<int, std::string>> legends;
    legends.clear();
    Personality* dimmer = make_type("dim", {1});
    std::snprintf(dimmer->channels[0].name, sizeof dimmer->channels[0].name, "Lamp");
    patch(1, 4, dimmer);
    press_button(pw, 201);
    title(pw);
    forget_panel_channel_values();
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, [](const HookArgs& a) {
        legends.emplace_back(int(a.a), a.text ? a.text : "");
        return 1;
    });
    ConsoleWindow* w = console_window(pw);
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(pw);
    w->cursor = 9 * w->columns;   // channel 10: button 22
    press_enter(pw);
    command_mode = 0;
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, nullptr);
    ASSERT_EQ(slot_of(10)->personality, dimmer);
    EXPECT_NE(std::find(legends.begin(), legends.end(), std::pair<int, std::string>{22, "Lamp"}), legends.end());
}

// A copied head is a patch change like any other: the show is marked changed and the change is
// counted for the consoles that follow this one.
TEST_F(PatchWindow, ACopiedHeadIsCountedAsAPatchChange) {
    patch(1, 4, make_type("dim", {1}));
    press_button(pw, 201);
    title(pw);
    show_changed_mark = false;
    const uint32_t changes = patch_change_count;
    ConsoleWindow* w = console_window(pw);
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(pw);
    w->cursor = 9 * w->columns;
    press_enter(pw);
    command_mode = 0;
    ASSERT_NE(slot_of(10)->personality, nullptr);
    EXPECT_TRUE(show_changed_mark);
    EXPECT_GT(patch_change_count, changes);
}

// COPY HEAD PRG lasts one COPY: once the programming is copied, the next COPY copies heads.
TEST_F(PatchWindow, CopyHeadProgrammingEndsWithItsCopy) {
    window_hooks().patch_copy_check = &patch_copy_in_place;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    ASSERT_TRUE(allocate_programmer());
    press_button(pw, 200);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->cursor = 0;
    key_down[key_shift] = 1;
    press_button(pw, 209);
    key_down[key_shift] = 0;
    ASSERT_EQ(patch_state.clone_mode, 1);
    press_enter(pw);
    w->cursor = w->columns;   // head 2
    press_enter(pw);
    if (confirm_dialog_state.open) answer(pw, "Y");
    EXPECT_EQ(message(), "Done Copy programming");
    EXPECT_EQ(patch_state.clone_mode, 0);
}

TEST_F(PatchWindow, CloneHeadAsksThenCopiesTheCursorHeadIntoTheFirstFreeRoom) {
    window_hooks().patch_copy_check = &patch_copy_in_place;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    press_button(pw, 200);
    title(pw);
    console_window(pw)->cursor = 0;
    press_button(pw, 209);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Clone heads (make a copy of the heads)");
    answer(pw, "N");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_EQ(slot_of(3)->personality, nullptr);

    press_button(pw, 209);
    answer(pw, "Y");
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Select clone type");
    EXPECT_EQ(patch_state.clone_parts, 3u);   // palettes and cues at first
    answer(pw, "Y");
    ASSERT_EQ(slot_of(3)->personality, dimmer);
    EXPECT_EQ(message(), "Done Clone");
    EXPECT_EQ(patched_head_count, 3u);
    EXPECT_EQ(patch_state.clone_mode, 0);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
}

}  // namespace

namespace {

// CREATE TEST SHOW asks before erasing a show with heads, chooses a head type first when none
// is chosen, and keeps the show when the head file cannot be read.
TEST_F(PatchWindow, TestShowAsksBeforeErasingAndKeepsTheShowWhenTheHeadFileIsMissing) {
    key_down[key_shift] = 1;
    press_button(pw, 206);   // nothing patched, no head type: the chooser opens at once
    key_down[key_shift] = 0;
    EXPECT_EQ(confirm_dialog_state.open, 0);
    ASSERT_EQ(chooser_calls.size(), 1u);
    answer(pw, "test spot16.hed");
    EXPECT_EQ(current_personality, sixteen_channel_type);
    EXPECT_EQ(message(), "Could not create test show");   // no such file on disk

    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    key_down[key_shift] = 1;
    press_button(pw, 206);
    key_down[key_shift] = 0;
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Erase current show from memory?");
    answer(pw, "N");
    EXPECT_EQ(message(), "Not confirmed");
    key_down[key_shift] = 1;
    press_button(pw, 206);
    key_down[key_shift] = 0;
    answer(pw, "Y");
    EXPECT_EQ(message(), "Could not create test show");
    EXPECT_EQ(slot_of(1)->personality, dimmer);
    EXPECT_FALSE(patch_state.test_show_pending);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
}

}  // namespace

namespace {

// SHIFT on the DMX view button first gives palettes without an icon the icon their name finds.
TEST_F(PatchWindow, ShiftedDmxViewButtonMakesAutomaticIcons) {
    clear_icon_cache();
    touch_icon_cache_entry(0x01000001)->name = "Red";
    touch_icon_cache_entry(0x06000002)->name = "Red";
    Palette colour{};
    std::snprintf(colour.name, sizeof colour.name, "%s", "Red");
    palette_tables[2][0] = &colour;
    press_button(pw, 202);
    EXPECT_EQ(colour.icon_id, 0u);
    key_down[key_shift] = 1;
    press_button(pw, 202);
    key_down[key_shift] = 0;
    palette_tables[2][0] = nullptr;
    clear_icon_cache();
    EXPECT_EQ(colour.icon_id, 0x06000002u);
    EXPECT_EQ(message(), "Auto generated icons");
}

}  // namespace

namespace {

// The Vis view over three dimmers with head items and one truss; head 2 is selected.
class PatchVisView : public PatchFieldEdits {
protected:
    void SetUp() override {
        PatchFieldEdits::SetUp();
        clear_layout_items();
        vis_settings = VisSettings{};
        programmer_fan = ProgrammerFan{};
        dimmer = make_type("dim", {1});
        for (uint32_t h = 1; h <= 3; ++h) patch(h, h, dimmer), heads[h - 1] = find_layout_item(create_head_layout_item(h));
        truss = find_layout_item(create_layout_object(kind_truss, 0x10001, "Front truss"));
        select_head(2);
        press_button(pw, 203);
    }
    void TearDown() override {
        programmer_fan = ProgrammerFan{};
        clear_layout_items();
        PatchFieldEdits::TearDown();
    }
    void filter(uint16_t f) {
        // A press on the filter bar's entry.
        post_window_message(pw, message_command, command_column_header, f);
        deliver();
        title(pw);
    }
    void shifted(bool on) { key_down[key_shift] = on ? 1 : 0; }
    Personality* dimmer = nullptr;
    LayoutItem* heads[3] = {};
    LayoutItem* truss = nullptr;
};

// Each filter lists its items under its own titles and widths; the bar lights the filter.
TEST_F(PatchVisView, EachFilterListsItsItemsUnderItsTitles) {
    const struct {
        uint16_t filter;
        uint32_t rows;
        const char* titles[3];   // columns 0, 1 and 5
        uint16_t width0;
        const char* cells[3];    // row 0, columns 0, 1 and 2
    } cases[] = {
        {0, 1, {"Hd name", "Hd type", "Attach"}, 80, {"dim", "dim", "002"}},
        {1, 3, {"Hd Type", "DMX", "Attach"}, 160, {"Test dim", "1-001", "001"}},
        {2, 1, {"Type", "Model", "Height"}, 100, {"Truss", "Basic Truss", "Front truss"}},
        {5, 0, {"", "", ""}, 100, {"", "", ""}},   // the objects' widths, no titles, no rows
    };
    for (const auto& c : cases) {
        filter(c.filter);
        ConsoleWindow* w = console_window(pw);
        EXPECT_EQ(w->rows, c.rows) << c.filter;
        EXPECT_STREQ(w->column_titles[0], c.titles[0]) << c.filter;
        EXPECT_STREQ(w->column_titles[1], c.titles[1]) << c.filter;
        EXPECT_STREQ(w->column_titles[5], c.titles[2]) << c.filter;
        EXPECT_EQ(w->column_min_widths[0], c.width0) << c.filter;
        EXPECT_EQ(w->tab_active[c.filter], 1) << c.filter;
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(cell(pw, 0, k), c.cells[k]) << c.filter << " column " << k;
    }
    filter(1);
    EXPECT_EQ(cell(pw, 0, 5), "");   // made before the truss: it hangs on nothing
    EXPECT_EQ(cell(pw, 0, 13), "No");
    heads[0]->parent_id = truss->id;
    EXPECT_EQ(cell(pw, 0, 5), "Front truss");
    EXPECT_EQ(title(pw), "PATCH");
}

TEST_F(PatchVisView, WithNoHeadSelectedTheFirstFilterSaysSo) {
    deselect_all_heads();
    filter(0);
    EXPECT_EQ(title(pw), "PATCH (No heads selected)");
    ConsoleWindow* w = console_window(pw);
    EXPECT_EQ(w->rows, 0u);
    EXPECT_STREQ(w->message, "No heads selected");
    EXPECT_NE(w->flags & window_flag_message_band, 0);
    filter(1);
    EXPECT_EQ(title(pw), "PATCH");
    EXPECT_EQ(w->flags & window_flag_message_band, 0);
}

// SET on the cursor's cell: positions in metres or feet, relative or absolute, rotations, weight,
// the object's own fields, Col Obj and the head a head item shows.
TEST_F(PatchVisView, SetChangesTheCellsItem) {
    const struct {
        uint16_t filter;
        uint32_t row, column;
        const char* text;
        const char* shown;
    } cases[] = {
        {1, 0, 6, "2'", "0.61"},      {1, 0, 6, "+1", "1.61"},   {1, 0, 9, "90", "90.0"},
        {1, 0, 11, "+200", "-160.0"}, {1, 0, 12, "5", "5.0"},    {1, 0, 12, "+2.5", "7.5"},
        {1, 0, 13, "", "Yes"},        {1, 0, 13, "7", "No"},     {2, 0, 2, "Back truss", "Back truss"},
        {2, 0, 0, "", "Pipe"},        {2, 0, 0, "7", "Room"},    {2, 0, 0, "9", "Room"},    {2, 0, 0, "", "None"},
        {2, 0, 3, "3'", "0.91"},      {2, 0, 18, "255", "Blue"}, {2, 0, 13, "wood", "wood"},
        {1, 2, 2, "1", "001"},        {1, 1, 1, "1-3", "1-003"},
    };
    for (const auto& c : cases) {
        filter(c.filter);
        set_cell(c.row, c.column, c.text);
        EXPECT_EQ(cell(pw, c.row, c.column), c.shown) << c.column << " " << c.text;
    }
    EXPECT_FLOAT_EQ(heads[0]->x, 2 * 0.3048f + 1);
    EXPECT_EQ(heads[2]->channel, 1u);   // took head 1
    EXPECT_EQ(heads[1]->channel, 3u);
    filter(1);
    set_cell(0, 2, "77");
    EXPECT_EQ(message(), "No head with this head no");
    EXPECT_EQ(heads[0]->channel, 1u);
    console_settings.programming_disabled = 1;
    set_cell(0, 6, "4");
    EXPECT_EQ(message(), "Change of patch data not allowed - recording disabled");
    EXPECT_FLOAT_EQ(heads[0]->x, 2 * 0.3048f + 1);
}

// An empty SET opens the cell's prompt: a value, a text with the field, a choice, or none.
TEST_F(PatchVisView, CellsOpenTheirPrompts) {
    const struct {
        uint16_t filter;
        uint32_t column;
        const char* keyboard;   // a keyboard prompt, or null for the select dialog
        const char* select;
    } cases[] = {
        {1, 7, "Set object pos y", nullptr},      {1, 12, "Set object weight", nullptr},
        {1, 5, nullptr, "Select object to attach to"}, {2, 0, nullptr, "Select object type"},
        {2, 1, nullptr, "Select object"},         {2, 2, "Set object name", nullptr},
        {2, 16, "Set object parameter 1", nullptr}, {2, 18, nullptr, "Select col tag"},
    };
    for (const auto& c : cases) {
        filter(c.filter);
        ConsoleWindow* w = console_window(pw);
        w->cursor = c.column;
        close_keyboard_dialog();
        close_select_dialog();
        window_edit_prompt(pw);
        if (c.keyboard) {
            EXPECT_EQ(keyboard_dialog_state.open, 1) << c.column;
            EXPECT_STREQ(keyboard_dialog_state.prompt, c.keyboard) << c.column;
        } else {
            EXPECT_EQ(select_dialog_state.open, 1) << c.column;
            EXPECT_STREQ(select_dialog_state.prompt, c.select) << c.column;
        }
    }
    // The attachable objects: the truss, by name and id.
    filter(1);
    console_window(pw)->cursor = 5;
    window_edit_prompt(pw);
    ASSERT_EQ(select_choice_count(), 1);
    EXPECT_STREQ(select_choices()[0].text, "Front truss");
    EXPECT_EQ(uint32_t(select_choices()[0].value), truss->id);
    // A wall has no models to choose from.
    filter(2);
    truss->kind = kind_wall;
    console_window(pw)->cursor = 1;
    close_select_dialog();
    window_edit_prompt(pw);
    EXPECT_STREQ(select_dialog_state.prompt, "This field can not be changed");
}

// INSERT on the objects makes one of the chosen type, straight trusses and basic pipes with their
// model, others without one, and brings it into view.
TEST_F(PatchVisView, InsertMakesAnObjectOfTheChosenType) {
    filter(0);
    press_button(pw, 206);
    EXPECT_EQ(message(), "Can't insert in this tab");
    const struct {
        const char* answer;
        uint16_t kind;
        uint32_t model;
    } cases[] = {{"1", kind_truss, 0x10002}, {"2", kind_pipe, 0x20001}, {"3", kind_wall, 0}, {"4", kind_form, 0}};
    for (const auto& c : cases) {
        filter(2);
        press_button(pw, 206);
        ASSERT_EQ(select_dialog_state.open, 1) << c.answer;
        EXPECT_STREQ(select_dialog_state.prompt, "Select object type");
        answer(pw, c.answer);
        EXPECT_EQ(message(), "Inserted object") << c.answer;
        const LayoutItem* made = last_layout_item();
        EXPECT_EQ(made->kind, c.kind) << c.answer;
        EXPECT_EQ(made->model_code, c.model) << c.answer;
        title(pw);
        EXPECT_EQ(patch_state.scroll_to_item, 0u) << c.answer;
    }
    EXPECT_EQ(console_window(pw)->rows, 5u);
    EXPECT_EQ(cell(pw, 1, 1), "Straight Truss");
    // On the head items INSERT chooses a head type first; its item has no head yet.
    filter(1);
    press_button(pw, 206);
    ASSERT_EQ(patch_state.pending, uint32_t(pending_head_file));
    answer(pw, "test spot16.hed");
    const LayoutItem* made = last_layout_item();
    EXPECT_EQ(made->type, layout_head);
    EXPECT_EQ(made->head_type_id, sixteen_channel_type->id);
    title(pw);
    EXPECT_EQ(cell(pw, 3, 0), "Test spot16");
    EXPECT_EQ(cell(pw, 3, 1), "unpatched");
    EXPECT_EQ(cell(pw, 3, 2), "000");
}

// INSERT on the head items over unsaved head-type edits asks first; NO keeps the edits and inserts nothing.
TEST_F(PatchVisView, InsertingAHeadItemOverUnsavedEditsAsksFirst) {
    filter(1);
    const LayoutItem* before = last_layout_item();
    head_type_edited = true;
    press_button(pw, 206);
    ASSERT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Selected head has been edited.  Lose changes?");
    answer(pw, "N");
    EXPECT_NE(patch_state.pending, uint32_t(pending_head_file));
    EXPECT_TRUE(head_type_edited);
    EXPECT_EQ(last_layout_item(), before);
    press_button(pw, 206);
    answer(pw, "Y");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_head_file)) << "the head chooser once the edits may go";
    head_type_edited = false;
}

// Encoder buttons turn by 90 degrees and move by a metre, the other way with SHIFT; the legends
// show the first item's values.
TEST_F(PatchVisView, EncoderButtonsTurnAndMoveTheChosenItems) {
    const struct {
        int button;
        bool shift;
        float LayoutItem::*field;
        float change;
        const char* legend;
    } cases[] = {
        {403, true, &LayoutItem::rx, -90, "Sel Heads|Rot X|-90.00"}, {401, false, &LayoutItem::rz, 90, "Sel Heads|Rot Z|90.00"},
        {402, false, &LayoutItem::ry, 90, "Sel Heads|Rot Y|90.00"},  {405, false, &LayoutItem::z, 1, nullptr},
        {407, true, &LayoutItem::x, -1, nullptr},                    {406, false, &LayoutItem::y, 1, nullptr},
    };
    filter(0);
    for (const auto& c : cases) {
        const float before = heads[1]->*c.field, other = heads[0]->*c.field;
        shifted(c.shift);
        press_button(pw, c.button);
        shifted(false);
        EXPECT_FLOAT_EQ(heads[1]->*c.field, before + c.change) << c.button;
        EXPECT_FLOAT_EQ(heads[0]->*c.field, other) << c.button;   // not selected
        if (c.legend) {
            EXPECT_EQ(encoder_legend(c.button), c.legend);
        }
    }
    // The cursor's item with the other filters.
    filter(2);
    const float z = truss->z;
    console_window(pw)->cursor = 0;
    press_button(pw, 405);
    EXPECT_FLOAT_EQ(truss->z, z + 1);
    EXPECT_EQ(encoder_legend(401), "Cur Heads|Rot Z|0.00");
}

// One encoder step turns a tenth of a degree; with the fan on the shape spreads it over the items.
TEST_F(PatchVisView, TheFanSpreadsAnEncoderStepOverTheItems) {
    patch(4, 4, dimmer);
    LayoutItem* fourth = find_layout_item(create_head_layout_item(4));
    for (uint32_t ch : {1u, 3u, 4u}) select_head(ch);
    filter(0);
    const LayoutItem* items[4] = {heads[1], heads[0], heads[2], fourth};   // in the selection's order
    const struct {
        bool on;
        uint16_t shape;
        float tenths[4];
    } cases[] = {{false, 0, {1, 1, 1, 1}}, {true, 1, {1, 0, 0, 1}}, {true, 2, {0, 1, 2, 3}}, {true, 0, {-3, -1, 1, 3}}};
    for (const auto& c : cases) {
        programmer_fan.fan_mode_on = c.on;
        programmer_fan.fan_centre_mode = c.shape;
        float before[4];
        for (int k = 0; k < 4; ++k) before[k] = items[k]->rz;
        turn_encoder(pw, 401, 1);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(items[k]->rz - before[k], c.tenths[k] / 10, 1e-4) << c.shape << " item " << k;
    }
    shifted(true);
    const float before = fourth->x;
    turn_encoder(pw, 407, 5);
    shifted(false);
    EXPECT_NEAR(fourth->x - before, 0.05f * 3, 1e-4);   // the asymmetric fan: 3 x 5 hundredths
}

// The dialogs of HANG TYPE, FIT TO OBJECT, AUTO ARRANGE and VIS SOURCE, and what their answers do.
TEST_F(PatchVisView, TheButtonsChoicesActOnTheAnswer) {
    static int sync_sent = 0;
    sync_sent = 0;
    show_hooks().send_sync_status_to_links = [] { ++sync_sent; };
    filter(0);
    const struct {
        int button;
        const char* prompt;
        std::string answer;
        const char* message;
    } cases[] = {
        {207, "Select hang type", "515", "Set hang type"},
        {208, "Choose object to attach to", std::to_string(truss->id), "Fitted fixtures to object"},
        {209, "Select arrange type", "1", nullptr},
        {211, "Select Vis source", "2", nullptr},
    };
    for (const auto& c : cases) {
        clear_command_line_message();
        take_queued_commands();
        press_button(pw, c.button);
        ASSERT_EQ(select_dialog_state.open, 1) << c.button;
        EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
        answer(pw, c.answer.c_str());
        EXPECT_EQ(patch_state.pending, uint32_t(pending_none)) << c.button;
        if (c.message) {
            EXPECT_EQ(message(), c.message) << c.button;
        }
        if (c.button == 208) {
            EXPECT_EQ(heads[1]->parent_id, truss->id);
            EXPECT_EQ(head_mount_code(2), 515u);
            EXPECT_EQ(heads[0]->parent_id, 0u);
        }
        if (c.button == 209) {
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(heads[k]->x, -4.5f + k) << k;   // by DMX
        }
        if (c.button == 211) {
            EXPECT_EQ(vis_settings.source_state, 2);
            const std::vector<engine::EngineCommand> queued = take_queued_commands();
            ASSERT_FALSE(queued.empty());
            EXPECT_EQ(queued.back().type, engine::cmd_vis_source);
            EXPECT_EQ(queued.back().args[0] & 0xffff, 2u);
            EXPECT_EQ(sync_sent, 1);
        }
    }
    EXPECT_EQ(patch_state.hang_type, 515u);
    // SHIFT with HANG TYPE swaps Y and Z.
    heads[1]->y = 3, heads[1]->z = 4;
    shifted(true);
    press_button(pw, 207);
    shifted(false);
    EXPECT_FLOAT_EQ(heads[1]->y, 4);
    EXPECT_FLOAT_EQ(heads[1]->z, 3);
    EXPECT_EQ(message(), "Swapped Y/Z for Vis heads");
    // The camera view steps from Per through Top, Front, Side, Free and Per; back with SHIFT; each
    // step is sent.
    const char* const views[] = {"Top", "Front", "Side", "Free", "Per"};
    for (const char* v : views) {
        press_button(pw, 404);
        EXPECT_EQ(encoder_legend(404), std::string("Sel Heads|View|") + v);
    }
    shifted(true);
    press_button(pw, 404);
    shifted(false);
    EXPECT_EQ(vis_settings.camera_view, vis_view_free);
    EXPECT_EQ(sync_sent, 7);
}

// The labels follow the filter and the selection; INSERT SELECTED / PATCHED make head items.
TEST_F(PatchVisView, ButtonLabelsFollowTheFilterAndInsertMakesHeadItems) {
    const struct {
        uint16_t filter;
        const char* insert;
        const char* last;
    } cases[] = {{0, " ", "VIS SOURCE"}, {1, "INSERT ", "VIS SOURCE"}, {2, "INSERT ", "MOVE ATTACHED"}};
    for (const auto& c : cases) {
        filter(c.filter);
        EXPECT_EQ(button_label(206), c.insert) << c.filter;
        EXPECT_EQ(button_label(211), c.last) << c.filter;
        EXPECT_EQ(button_label(210), "INSERT SELECTED") << c.filter;
        EXPECT_EQ(button_label(207, true), "SWAP Y/Z") << c.filter;
    }
    EXPECT_TRUE(patch_state.move_attached) << "objects carry what hangs on them from the start";
    press_button(pw, 211);
    EXPECT_FALSE(patch_state.move_attached);
    patch(10, 10, dimmer);
    select_head(10);
    press_button(pw, 210);
    EXPECT_EQ(message(), "Created items for selected fixtures");
    ASSERT_NE(find_head_layout_item(10), nullptr);
    deselect_all_heads();
    delete_layout_item(find_head_layout_item(10));
    press_button(pw, 210);
    EXPECT_EQ(message(), "Recreated items for patched fixtures");
    EXPECT_NE(find_head_layout_item(10), nullptr);
}

// The grabbed Vis view: its title in the caption and the first head item's name in row 0.
// The Vis Heads filter's DMX column: the address, a virtual head type's pointer to the DMX view,
// or "unpatched" for a head without an address of its own.
TEST_F(PatchVisView, HeadItemsWithoutTheirOwnAddressSaySo) {
    Personality* virt = make_type("vl", {16, 17, 18}, person_virtual_channels);
    patch(20, 4, virt);
    create_head_layout_item(20);
    for (uint32_t ch : {20u, 21u, 22u}) slot_of(ch)->patch_flags |= patch_no_output;
    slot_of(3)->patch_flags |= patch_no_output;
    filter(1);
    const char* const shown[4] = {"1-001", "1-002", "unpatched", "virtual (view DMX)"};
    for (uint32_t row = 0; row < 4; ++row) EXPECT_EQ(cell(pw, row, 1), shown[row]) << row;
}

// MOVE and COPY on the Vis view's rows: the list order and a copy of the row's item.
TEST_F(PatchVisView, MoveReordersAndCopyDuplicatesTheRowsItem) {
    filter(1);
    ConsoleWindow* w = console_window(pw);
    const uint32_t c = w->columns;
    EXPECT_EQ(cell(pw, 0, 1), "1-001");
    command_mode = mode_move;
    w->cursor = 2 * c;   // head 3's item
    press_enter(pw);
    w->cursor = 0;
    press_enter(pw);
    command_mode = 0;
    title(pw);
    EXPECT_EQ(cell(pw, 0, 1), "1-003");
    EXPECT_EQ(cell(pw, 1, 1), "1-001");
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(pw);
    w->cursor = 1 * c;
    press_enter(pw);
    command_mode = 0;
    title(pw);
    ASSERT_EQ(w->rows, 4u);
    EXPECT_EQ(cell(pw, 3, 1), "1-003");
}

TEST_F(PatchVisView, AnOffscreenGrabShowsTheTitleAndTheFirstRow) {
    set_colour_scheme(5);
    filter(1);
    const QImage image = grab(pw);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(count_whitish(image, QRect(4, 3, 60, 16)), 20);
    EXPECT_EQ(count_whitish(image, QRect(image.width() - 60, 3, 30, 16)), 0);
    const QRgb text = scheme_colour(SchemeRole::cell_text).rgb() & 0xFFFFFFu;
    const QRect type = cell_rect(pw, 0, 0), address = cell_rect(pw, 0, 1), number = cell_rect(pw, 0, 2);
    EXPECT_EQ(type.top(), 22 + 80);
    EXPECT_GT(count_whitish(image, type.adjusted(4, 4, -4, -4)), 10);
    EXPECT_GT(count_near(image, address.adjusted(3, 3, -3, -3), text), 5);
    EXPECT_GT(count_near(image, number.adjusted(3, 3, -3, -3), text), 5);
    // The objects: the truss's name, no texture.
    filter(2);
    const QImage objects = grab(pw);
    EXPECT_GT(count_near(objects, cell_rect(pw, 0, 2).adjusted(3, 3, -3, -3), text), 5);
    EXPECT_EQ(count_near(objects, cell_rect(pw, 1, 2).adjusted(3, 3, -3, -3), text), 0);   // one object only

}

}  // namespace

namespace {

// SET on the Heads, Channels and DMX views' further fields, read back in their cells.
TEST_F(PatchFieldEdits, FurtherHeadAndChannelFieldsTakeTheTypedValue) {
    Personality* mover = make_type("mover", {0, 4, 5});
    mover->pan_range = 540;   // degrees; the tilt range stays 0
    patch(1, 1, mover);
    slot_of(2)->element = slot_of(3)->element = 2;
    const struct {
        int view_button;
        uint32_t row, column;
        const char* text;
        const char* shown;
    } cases[] = {
        {200, 0, 11, "10", "10\u00ba"}, {200, 0, 11, "0", ""},     {200, 0, 12, "4", "4"},
        {200, 0, 17, "", "Ind"},         {200, 0, 17, "0", "Dup"},
        {200, 0, 6, "1", "yes"},     {200, 0, 7, "", "yes"},      {200, 0, 8, "", "yes"},     {200, 0, 8, "0", "no"},
        {200, 0, 9, "o", "Over"},    {200, 0, 9, "", "Merge"},    {200, 0, 9, "+", "Norm"},   {200, 0, 14, "17", "Scanner"},
        // A shape or hang type that no table entry names shows its number.
        {200, 0, 14, "9", "9"},      {200, 0, 16, "3", "3"},
        {200, 0, 15, "180", "Default"}, {200, 0, 15, "30", "30 deg"}, {200, 0, 16, "515", "Top rear"},
        {200, 0, 3, "255", ""},      {201, 1, 5, "128", "128"},   {201, 1, 6, "200", "200"},  {201, 1, 9, "c", "Copy"},
        {201, 0, 9, "", "Copy"},
    };
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        set_cell(c.row, c.column, c.text);
        EXPECT_EQ(cell(pw, c.row, c.column), c.shown) << c.view_button << " column " << c.column << " " << c.text;
    }
    EXPECT_EQ(slot_of(3)->curve, 16);   // the tilt offset rides on the "Off Nowrap" curve
    EXPECT_EQ(slot_of(3)->low_level, 4 * 128 + 1);
    EXPECT_EQ(slot_of(2)->curve, 0);
    // A pan channel with a curve of its own keeps it: the offset would take the curve's fields.
    slot_of(2)->curve = 3;
    slot_of(2)->low_level = 77;
    press_button(pw, 200);
    set_cell(0, 11, "10");
    EXPECT_EQ(slot_of(2)->curve, 3);
    EXPECT_EQ(slot_of(2)->low_level, 77);
    EXPECT_EQ(last_message(), "Offset refused: channel 2 has a dimmer curve");
    slot_of(2)->curve = 0;
    slot_of(2)->low_level = 0;
    // The hang type reaches the visualiser's mount code and leaves the beam angle as it was.
    EXPECT_EQ(head_mount_code(1), 515u);
    press_button(pw, 200);
    EXPECT_EQ(cell(pw, 0, 15), "30 deg");
    // Swap: pan 0x200, tilt 0x4200; tag on every channel; intensity limits as percentages.
    set_cell(0, 8, "1");
    EXPECT_EQ(slot_of(2)->patch_flags & (patch_pan_tilt_swap | patch_tilt_pan_swap), patch_pan_tilt_swap);
    EXPECT_EQ(slot_of(3)->patch_flags & (patch_pan_tilt_swap | patch_tilt_pan_swap), patch_pan_tilt_swap | patch_tilt_pan_swap);
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_EQ(slot_of(ch)->window_word[0], 255u) << ch;
    press_button(pw, 201);
    set_cell(0, 5, "50");
    EXPECT_EQ(slot_of(1)->low_level, 50 * 255 * 256 / 100);
    EXPECT_EQ(slot_of(1)->extra_source, 1u);   // Copy makes the channel its own source
    // Gels on the Heads and DMX views: every channel, by series and number.
    press_button(pw, 200);
    set_cell(0, 5, "R80");
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_EQ(slot_of(ch)->gel, 2080u) << ch;
    press_button(pw, 202);
    set_cell(0, 3, "L106");
    EXPECT_EQ(slot_of(2)->gel, 1106u);
    EXPECT_EQ(cell(pw, 0, 3), gel_display_name(1106));
}

// The further fields' prompts: choices with the current entry, values and texts.
TEST_F(PatchFieldEdits, FurtherFieldsOpenTheirPrompts) {
    Personality* mover = make_type("mover", {0, 4, 5});
    patch(1, 1, mover);
    const struct {
        int view_button;
        uint32_t column;
        const char* keyboard;
        const char* select;
    } cases[] = {
        {200, 3, nullptr, "Set col tag"},  {200, 5, "Set gel", nullptr},     {200, 8, nullptr, "Set swap"},
        {200, 9, nullptr, "Set merge"},    {200, 14, nullptr, "Set shape (Enter for default)"},
        {200, 15, "Set beam angle in degrees", nullptr}, {200, 16, nullptr, "Set hang type"},
        {201, 5, "Set min", nullptr},      {201, 6, "Set max", nullptr},     {201, 9, nullptr, "Set merge"},
        {202, 3, "Set gel", nullptr},      {202, 6, "Set DMX address (universe-channel)", nullptr},
        {200, 11, "Set pan offset", nullptr}, {200, 17, nullptr, "Set independent elements"},
    };
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        title(pw);
        console_window(pw)->cursor = c.column;
        close_keyboard_dialog();
        close_select_dialog();
        window_edit_prompt(pw);
        if (c.keyboard) {
            EXPECT_EQ(keyboard_dialog_state.open, 1) << c.view_button << " " << c.column;
            EXPECT_STREQ(keyboard_dialog_state.prompt, c.keyboard) << c.view_button << " " << c.column;
        } else {
            EXPECT_EQ(select_dialog_state.open, 1) << c.view_button << " " << c.column;
            EXPECT_STREQ(select_dialog_state.prompt, c.select) << c.view_button << " " << c.column;
        }
    }
    // The hang type's choice opens on the head's current one.
    set_head_mount(1, 260);
    press_button(pw, 200);
    title(pw);
    console_window(pw)->cursor = 16;
    close_select_dialog();
    window_edit_prompt(pw);
    EXPECT_EQ(select_dialog_state.cursor, 5);
}

}  // namespace

namespace {

// SHIFT with MORPH HEAD / SORT: after the question each chosen head gains or loses its virtual
// dimmer; a range counts its anchor column's cells only.
TEST_F(PatchWindow, AddVdimAndRemoveVdimChangeEachChosenHeadOnce) {
    static Personality* dimmer_type = nullptr;
    dimmer_type = generic_dimmer();
    set_head_type_loader([](const char* name) { return std::strcmp(name, "generic_dimmer") == 0 ? dimmer_type : nullptr; });
    Personality* led = make_type("led", {16, 17, 18});
    patch(1, 1, led);
    patch(10, 2, led);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    const struct {
        int button;
        const char* question;
        const char* done;
        uint32_t last_row;   // the range's rows from 0, over columns 0 to 2
        uint32_t vdims;      // heads patched afterwards besides the two
    } cases[] = {{210, "Add vdim for head(s)", "Done vdim", 1, 2},
                 {211, "Remove vdim for head(s)", "Removed vdims", 3, 0}};   // each dimmer listed after its head
    for (const auto& c : cases) {
        key_down[key_shift] = 1;
        press_button(pw, c.button);
        key_down[key_shift] = 0;
        ASSERT_EQ(confirm_dialog_state.open, 1) << c.button;
        EXPECT_STREQ(confirm_dialog_state.question, c.question);
        w->range_anchor = 0;
        w->range_end = w->cursor = c.last_row * w->columns + 2;
        w->state |= window_selection;
        answer(pw, "Y");
        EXPECT_EQ(message(), c.done) << c.button;
        EXPECT_EQ(patched_head_count, 2 + c.vdims) << c.button;
        EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
        EXPECT_EQ(button_label(c.button, true), c.button == 210 ? "ADD VDIM" : "REMOVE VDIM");
    }
}

}  // namespace

namespace {

// SET on the address cells: a typed address moves the head, "u" takes its output away, an empty
// entry on a head without output takes the first free address; the DMX view's extra addresses.
TEST_F(PatchFieldEdits, AddressCellsMoveTheHeadAndSetItsExtraAddresses) {
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    const struct {
        int view_button;
        uint32_t column;
        const char* text;
        const char* shown;
    } cases[] = {
        {200, 1, "2-1", "2-001"}, {200, 1, "u", "unpatched"}, {200, 1, "", "1-001"},
        {202, 4, "1-7", "1-007"}, {202, 5, "1-100", "1-100"}, {202, 6, "3-2", "3-002"}, {202, 5, "u", ""},
    };
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        set_cell(0, c.column, c.text);
        if (keyboard_dialog_state.open) press_enter(pw);   // the empty entry's prompt, answered empty
        command_mode = 0;
        EXPECT_EQ(cell(pw, 0, c.column), c.shown) << c.view_button << " column " << c.column << " " << c.text;
    }
    EXPECT_NE(slot_of(7)->personality, nullptr);
    EXPECT_EQ(slot_of(7)->extra_addresses[0], 0u);
    EXPECT_EQ(slot_of(7)->extra_addresses[1], 2u * 512 + 2);
    // Empty on a head with output: how to take it away.
    set_cell(0, 4, "");
    press_enter(pw);
    command_mode = 0;
    EXPECT_EQ(message(), "Enter 0 or 'u' to unpatch from DMX address");
}

}  // namespace

namespace {

// An extra address typed over the head's own channels asks first, moves the head aside and then
// drives the channels it left; the head keeps the address as its first extra one.
TEST_F(PatchFieldEdits, AnExtraAddressOverTheHeadsOwnChannelsMovesTheHeadAside) {
    Personality* four = make_type("four", {1, 1, 1, 1});
    patch(1, 1, four);
    press_button(pw, 202);   // the DMX view: column 5 is the first extra address
    set_cell(0, 5, "1-3");
    EXPECT_STREQ(last_confirm_question(), "Move aside head(s) four no 1 at this address?  Are you sure?");
    uint32_t head = 0;
    for (uint32_t ch = 1; ch <= 64 && !head; ++ch)
        if (slot_of(ch)->personality == four && slot_of(ch)->head_offset == 0) head = ch;
    ASSERT_GT(head, 6u);   // out of 3-6
    EXPECT_EQ(slot_of(head)->extra_addresses[0], 3u);
    for (uint32_t k = 0; k < 4; ++k) {
        const ChannelSlot* driven = slot_of(3 + k);
        EXPECT_EQ(driven->personality, nullptr) << k;
        EXPECT_NE(driven->patch_flags & patch_extra_address, 0u) << k;
        EXPECT_EQ(driven->extra_source, head + k) << k;
    }
}

// "From" over a range of cells: an absolute address runs on by the step, a trailing "/" moves each
// source by the difference to the first cell; a head's channels take consecutive sources.
TEST_F(PatchFieldEdits, FromSetsTheSourcesOfAllChosenCells) {
    Personality* dimmer = make_type("dim", {1});
    for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch, dimmer);
    press_button(pw, 201);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    const struct {
        const char* text;
        uint32_t sources[3];
    } cases[] = {{"1-100", {100, 101, 102}}, {"1-10/2", {10, 12, 14}}, {"20/", {29, 31, 33}}, {"9-1", {29, 31, 33}}};   // beyond the patch: kept
    for (const auto& c : cases) {
        w->range_anchor = 10;
        w->range_end = w->cursor = 2 * w->columns + 10;
        w->state |= window_selection;
        type_text(c.text);
        command_mode = mode_set;
        press_enter(pw);
        command_mode = 0;
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(slot_of(k + 1)->extra_source, c.sources[k]) << c.text << " " << k;
    }
    EXPECT_EQ(cell(pw, 0, 10), "1-029");
    EXPECT_EQ(cell(pw, 0, 9), "Copy");
    Personality* mover = make_type("mover", {0, 4, 5});
    patch(10, 10, mover);
    press_button(pw, 200);
    set_cell(3, 10, "2-1");
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(slot_of(10 + k)->extra_source, 513 + k) << k;
    EXPECT_EQ(cell(pw, 3, 10), "2-001");
}

}  // namespace

namespace {

// A head number typed over a range of rows counts on from the first row.
TEST_F(PatchFieldEdits, AHeadNumberOverARangeCountsOnFromTheFirstRow) {
    Personality* dimmer = make_type("dim", {1});
    for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch, dimmer);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->range_anchor = 2;
    w->range_end = w->cursor = 2 * w->columns + 2;
    w->state |= window_selection;
    type_text("10");
    command_mode = mode_set;
    press_enter(pw);
    command_mode = 0;
    for (uint32_t ch = 1; ch <= 3; ++ch) EXPECT_EQ(slot_of(ch)->head_number, 9 + ch) << ch;
}

// The Channels view's head number leaves the next number on the line: SET on the next head's
// cell goes on counting without typing it again.
TEST_F(PatchFieldEdits, AChannelsViewHeadNumberLeavesTheNextNumberForTheNextHead) {
    Personality* dimmer = make_type("dim", {1});
    for (uint32_t ch = 1; ch <= 2; ++ch) patch(ch, ch, dimmer);
    press_button(pw, 201);
    set_cell_text(pw, 0, 4, "5");
    EXPECT_EQ(slot_of(1)->head_number, 5u);
    EXPECT_STREQ(command_line_text, "6");
    title(pw);
    console_window(pw)->cursor = console_window(pw)->columns + 4;
    command_mode = mode_set;
    press_enter(pw);
    command_mode = 0;
    EXPECT_EQ(slot_of(2)->head_number, 6u);
    EXPECT_STREQ(command_line_text, "7");
}

}  // namespace

namespace {

// Column 0: a patched channel goes into the programmer at the test level and out again, an
// unpatched one takes a direct test level; in the Heads view the head is tested and selected alone.
TEST_F(PatchFieldEdits, TheFirstColumnTestsChannelsAndSelectsHeads) {
    ASSERT_TRUE(allocate_programmer());
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    press_button(pw, 201);
    const struct {
        uint32_t row;
        bool in_programmer, tested;
    } cases[] = {{0, true, false}, {0, false, false}, {4, false, true}, {4, false, false}};
    for (const auto& c : cases) {
        set_cell(c.row, 0, "1");   // the text plays no part
        const ChannelSlot* s = slot_of(c.row + 1);
        EXPECT_EQ((s->selection_flags & SEL_IN_PROGRAMMER) != 0, c.in_programmer) << c.row;
        EXPECT_EQ((s->selection_flags & prog_direct_test) != 0, c.tested) << c.row;
        EXPECT_EQ(cell_state(pw, c.row, 0) == 1, c.in_programmer || c.tested) << c.row;
    }
    press_button(pw, 200);
    select_head(1);
    set_cell(1, 0, "1");
    EXPECT_EQ(slot_of(1)->selection_flags & SEL_SELECTED, 0u);
    EXPECT_NE(slot_of(2)->selection_flags & SEL_SELECTED, 0u);
    EXPECT_NE(slot_of(2)->selection_flags & SEL_IN_PROGRAMMER, 0u);   // tested
}

}  // namespace

namespace {

// The Hd no cell of an unpatched channel takes the head with the typed number there.
TEST_F(PatchFieldEdits, AnUnpatchedChannelTakesTheHeadWhoseNumberIsTyped) {
    Personality* pair = make_type("pair", {1, 4});
    patch(1, 5, pair);
    press_button(pw, 201);
    set_cell(9, 4, "5");   // channel 10
    EXPECT_EQ(slot_of(1)->personality, nullptr);
    ASSERT_NE(slot_of(10)->personality, nullptr);
    EXPECT_EQ(slot_of(10)->head_number, 5u);
    EXPECT_EQ(cell(pw, 9, 4), "5");
    set_cell(19, 4, "8");   // no head 8: nothing moves
    EXPECT_NE(slot_of(10)->personality, nullptr);
    EXPECT_EQ(slot_of(20)->personality, nullptr);
}

}  // namespace

namespace {

// Heads without an address of their own: a virtual head type points to the DMX view, which names
// the channel each extra address drives; a head with extra addresses says "View DMX".
TEST_F(PatchWindow, HeadsWithoutTheirOwnAddressPointToTheDmxView) {
    Personality* virt = make_type("vl", {16, 17, 18}, person_virtual_channels);
    const char* const names[] = {"Red", "Green", "Blue"};
    for (int k = 0; k < 3; ++k) std::snprintf(virt->channels[k].name, sizeof virt->channels[k].name, "%s", names[k]);
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, virt);
    patch(10, 2, dimmer);
    for (uint32_t ch : {1u, 2u, 3u, 10u}) slot_of(ch)->patch_flags |= patch_no_output;
    slot_of(1)->extra_addresses[1] = 100;
    slot_of(10)->extra_addresses[0] = 200;
    const struct {
        int view_button;
        uint32_t row, column;
        const char* shown;
    } cases[] = {
        {200, 0, 1, "virtual (view DMX)"}, {200, 1, 1, "View DMX"}, {202, 0, 4, "virtual"},   {202, 1, 4, "unpatched"},
        {202, 0, 5, "<Red>"},              {202, 0, 6, "1-100 Green"}, {202, 0, 7, "<Blue>"}, {202, 0, 8, ""},
        {202, 0, 9, ""},                   {202, 1, 5, "1-200"},
    };
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        EXPECT_EQ(cell(pw, c.row, c.column), c.shown) << c.view_button << " " << c.row << " " << c.column;
    }
}

// A part of a multi-part head: the Heads view marks its address with "*", the DMX view gives the
// address alone.
TEST_F(PatchWindow, AMultiPartHeadsAddressIsMarkedInTheHeadsViewOnly) {
    Personality* part = make_type("part", {0, 4});
    patch(5, 1, part);
    slot_of(5)->patch_flags |= patch_multipart | patch_first_part | patch_main_part;
    const struct {
        int view_button;
        uint32_t column;
        const char* shown;
    } cases[] = {{200, 1, "1-005*"}, {202, 4, "1-005"}};
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        EXPECT_EQ(cell(pw, 0, c.column), c.shown) << c.view_button;
    }
}

// The Channels view gives the head number with its element; the Heads and DMX views the number alone.
TEST_F(PatchWindow, OnlyTheChannelsViewGivesTheHeadNumberWithItsElement) {
    Personality* dup = make_type("dup", {0, 4});
    patch(5, 7, dup);
    slot_of(5)->element = 2;
    const struct {
        int view_button;
        uint32_t row, column;
        const char* shown;
    } cases[] = {{201, 4, 4, "7.2"}, {200, 0, 2, "7"}, {202, 0, 1, "7"}};
    for (const auto& c : cases) {
        press_button(pw, c.view_button);
        EXPECT_EQ(cell(pw, c.row, c.column), c.shown) << c.view_button;
    }
}

}  // namespace

namespace {

// The Channels view's Attrib: a Generic Dimmer's gel, else the channel's name with its element and
// the multi-part marks; an unpatched channel an extra address drives shows Copy from its source.
TEST_F(PatchWindow, ChannelCellsShowGelsElementsPartsAndDrivenChannels) {
    Personality* led = make_type("led", {16, 17});
    std::snprintf(led->channels[0].name, sizeof led->channels[0].name, "%s", "Red");
    patch(5, 2, led);
    slot_of(5)->element = 2;
    slot_of(6)->patch_flags |= patch_multipart | patch_first_part | patch_main_part;
    slot_of(20)->patch_flags |= patch_extra_address;
    slot_of(20)->extra_source = 5;
    Personality* dimmer = generic_dimmer();
    ASSERT_EQ(dimmer->id, 1);
    patch(1, 1, dimmer);
    define_gel(2080, "Primary Red", 0xFF0030);
    slot_of(1)->gel = 2080;
    press_button(pw, 201);
    const struct {
        uint32_t row, column;
        std::string shown;
    } cases[] = {
        {0, 2, gel_display_name(2080)}, {4, 2, "Red 2 "}, {5, 2, "(MFM)"}, {19, 9, "Copy"}, {19, 10, "1-005"}, {19, 0, "1-020"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell(pw, c.row, c.column), c.shown) << c.row << " " << c.column;
    EXPECT_EQ(cell_record(pw, 0, 2)->media, 0xFF0030u);   // the gel's own colour as swatch
    EXPECT_EQ(cell_state(pw, 19, 9), 2);
    reset_gel_table();
}

}  // namespace

namespace {

// With "Hide Vdims" on, a head's virtual dimmer leaves the list and its head number says "+v".
TEST_F(PatchWindow, HiddenVirtualDimmersShowOnTheirHeadsNumber) {
    static Personality* dimmer_type = nullptr;
    dimmer_type = generic_dimmer();
    set_head_type_loader([](const char* name) { return std::strcmp(name, "generic_dimmer") == 0 ? dimmer_type : nullptr; });
    Personality* led = make_type("led", {16, 17, 18});
    patch(1, 1, led);
    ASSERT_GT(create_virtual_dimmer(1), 0);
    rebuild_patch_indexes();
    const uint32_t hide = setup_option_id("Hide Vdims");
    ASSERT_NE(hide, 0u);
    const struct {
        uint32_t hidden, rows;
        const char* number;
    } cases[] = {{0, 2, "1"}, {1, 1, "1+v"}};
    for (const auto& c : cases) {
        set_setup_value(hide, c.hidden);
        title(pw);
        EXPECT_EQ(console_window(pw)->rows, c.rows) << c.hidden;
        EXPECT_EQ(cell(pw, 0, 2), c.number) << c.hidden;
    }
    set_setup_value(hide, 0);
}

}  // namespace

namespace {

// REM over a range of the Vis view removes one item per row, whatever the columns.
TEST_F(PatchVisView, RemoveOverARangeTakesOneItemPerRow) {
    const uint32_t first = truss->id;
    const uint32_t second = create_layout_object(kind_pipe, 0x20001, "Pipe A");
    const uint32_t third = create_layout_object(kind_pipe, 0x20001, "Pipe B");
    filter(2);
    ConsoleWindow* w = console_window(pw);
    ASSERT_EQ(w->rows, 3u);
    w->range_anchor = 1;
    w->range_end = w->cursor = w->columns + 3;   // rows 0 and 1, columns 1 to 3
    w->state |= window_selection;
    command_mode = mode_remove;
    press_enter(pw);
    command_mode = 0;
    EXPECT_EQ(find_layout_item(first), nullptr);
    EXPECT_EQ(find_layout_item(second), nullptr);
    EXPECT_NE(find_layout_item(third), nullptr);
    EXPECT_EQ(cell(pw, 0, 2), "Pipe B");
}

}  // namespace

namespace {

// Simple console mode: the Heads view only, its columns 8-13 the head items' places.
class PatchSimpleMode : public PatchFieldEdits {
protected:
    void SetUp() override {
        PatchFieldEdits::SetUp();
        clear_layout_items();
        set_setup_value(setup_option_id("Console mode (advanced settings)"), 1);
        Personality* dimmer = make_type("dim", {1});
        patch(1, 1, dimmer);
        item = find_layout_item(create_head_layout_item(1));
        item->x = 1.5f;
        item->rz = 45;
        // Any view asked for shows the Heads view; VIEW CHANS is not offered at all.
        post_window_message(pw, message_command, command_layout_value, patch_view_channels);
        press_button(pw, 201);
        EXPECT_EQ(message(), "Button disabled.  Check Setup, View Settings, Advanced Settings");
        title(pw);
    }
    void TearDown() override {
        set_setup_value(setup_option_id("Console mode (advanced settings)"), 0);
        clear_layout_items();
        PatchFieldEdits::TearDown();
    }
    LayoutItem* item = nullptr;
};

}  // namespace

TEST_F(PatchSimpleMode, TheHeadsViewShowsAndMovesTheHeadsVisualiserItem) {
    const ConsoleWindow* w = console_window(pw);
    EXPECT_EQ(w->view & 0xff, patch_view_heads);
    EXPECT_STREQ(w->column_titles[8], "X Pos");
    EXPECT_STREQ(w->column_titles[13], "Z Rot");
    EXPECT_STREQ(w->column_titles[14], "");
    EXPECT_EQ(w->column_min_widths[14], 0) << "the plot columns are not shown";
    EXPECT_EQ(cell(pw, 0, 8), "1.50");
    EXPECT_EQ(cell(pw, 0, 13), "45.0");
    struct Case {
        uint32_t column;
        const char* typed;
        float x, rz;
    } cases[] = {{8, "3", 3.0f, 45.0f}, {8, "+1", 4.0f, 45.0f}, {13, "90", 4.0f, 90.0f}};
    for (const Case& k : cases) {
        set_cell(0, k.column, k.typed);
        EXPECT_FLOAT_EQ(item->x, k.x) << k.typed;
        EXPECT_FLOAT_EQ(item->rz, k.rz) << k.typed;
    }
    ConsoleWindow* win = console_window(pw);
    win->cursor = 10;
    int kind = 0, count = 0, choice = 0;
    char prompt[200] = "", text[200] = "";
    const SelectChoice* list = nullptr;
    ASSERT_EQ(patch_edit_prompt(&kind, prompt, &list, &count, &choice, text), 1);
    EXPECT_STREQ(prompt, "Set object pos z");
}

TEST_F(PatchSimpleMode, OnlyFourSoftButtonsAreLabelled) {
    struct Case {
        int button;
        bool shifted;
        const char* label;
    } cases[] = {{200, false, " "},       {204, false, " "},          {205, false, "CHOOSE HEAD"},
                 {206, false, "PATCH IT"}, {207, false, "EDIT HEAD"},  {207, true, "EDIT CUR HEAD"},
                 {211, false, "SORT "},    {211, true, "REMOVE VDIM"}, {210, false, " "}};
    for (const Case& k : cases) EXPECT_EQ(button_label(k.button, k.shifted), k.label) << k.button;
}

TEST_F(PatchSimpleMode, EncodersFourOFiveToFourOSevenMoveTheCursorHeadsItem) {
    ConsoleWindow* w = console_window(pw);
    w->cursor = 0;   // the head's row
    title(pw);
    EXPECT_EQ(encoder_legend(407), "Cur Heads|Pos X|1.50");
    turn_encoder(pw, 407, 10);   // a tenth of a metre a step
    EXPECT_FLOAT_EQ(item->x, 2.5f);
    const float z = item->z;
    turn_encoder(pw, 405, -5);
    EXPECT_FLOAT_EQ(item->z, z - 0.5f);
    EXPECT_EQ(encoder_legend(407), "Cur Heads|Pos X|2.50");
    EXPECT_EQ(encoder_legend(402).rfind("Head Test", 0), 0u) << "400-403 keep the Heads view's legends";
}

TEST_F(PatchFieldEdits, TheAutoPaletteButtonSetsWhichPalettesNewHeadsGet) {
    patch_window_options.auto_palettes = 0;
    press_button(pw, 407);
    ASSERT_EQ(patch_state.pending, pending_auto_palettes);
    ASSERT_NE(select_dialog_state.bitmap, nullptr);
    *select_dialog_state.bitmap = 4 | 8;   // Int and Pos ticked
    answer(pw, "Y");
    EXPECT_EQ(patch_window_options.auto_palettes, 12);
    EXPECT_EQ(message(), "Auto palette set");
    EXPECT_EQ(patch_state.pending, pending_none);
    patch_window_options.auto_palettes = 0;
}

TEST_F(PatchFieldEdits, TheatreNumberingRepatchesAnExistingHeadOrPatchesANewOne) {
    console_settings.theatre_patch_syntax = true;
    Personality* dimmer = make_type("dim", {1});
    current_personality = dimmer;
    patch(1, 10, dimmer);
    title(pw);
    type_text("10@1-20");
    press_enter(pw);
    ASSERT_EQ(patch_state.pending, pending_theatre_repatch) << "head 10 has an address: the question first";
    answer(pw, "1");
    EXPECT_EQ(message(), "Repatched channels");
    ASSERT_NE(slot_of(20)->personality, nullptr);
    EXPECT_EQ(slot_of(20)->head_number, 10u);
    EXPECT_EQ(slot_of(1)->personality, nullptr);
    console_settings.visualiser |= 1;   // no visualiser question for new heads
    type_text("11@1-30");
    press_enter(pw);
    EXPECT_EQ(patch_state.pending, pending_none) << "no head 11: it is patched at once";
    ASSERT_NE(slot_of(30)->personality, nullptr);
    console_settings.visualiser &= ~1u;
    console_settings.theatre_patch_syntax = false;
}

// With theatre numbering a new head number is patched at once as REC, and "Patch" to the repatch
// question patches the typed text as it stands: neither asks the visualiser or per-element question.
TEST_F(PatchFieldEdits, TheatreNumberingPatchesNewHeadsWithoutFurtherQuestions) {
    console_settings.theatre_patch_syntax = true;
    ASSERT_EQ(patched_head_count, 0u);
    current_personality = make_type("dim", {1});
    title(pw);
    type_text("12@1-1");
    press_enter(pw);
    EXPECT_EQ(patch_state.pending, pending_none) << "no head 12: patched without the visualiser question";
    ASSERT_NE(slot_of(1)->personality, nullptr) << message();
    EXPECT_EQ(slot_of(1)->head_number, 12u);
    Personality* cells = sixteen_channel_type;
    cells->options |= person_elements_before;
    current_personality = cells;
    type_text("12@1-100");
    press_enter(pw);
    ASSERT_EQ(patch_state.pending, pending_theatre_repatch);
    answer(pw, "2");
    EXPECT_EQ(patch_state.pending, pending_none) << "no one-number-per-head question";
    EXPECT_EQ(confirm_dialog_state.open, 0);
    cells->options &= ~person_elements_before;
    console_settings.theatre_patch_syntax = false;
}

// "@" in the typed text asks whether to patch or set intensities also while a command mode waits.
TEST_F(PatchFieldEdits, AnAtAsksPatchOrIntensityWhileACommandModeWaits) {
    current_personality = sixteen_channel_type;
    title(pw);
    command_mode = mode_set;
    type_text("2@1-1");
    press_enter(pw);
    EXPECT_EQ(patch_state.pending, pending_patch_or_level);
    EXPECT_STREQ(select_dialog_state.prompt, "Patch heads or set intensities?");
    answer(pw, "3");
    command_mode = 0;
}

TEST_F(PatchFieldEdits, AHeadTypeWithElementsAsksForOneNumberPerHeadBeforePatching) {
    Personality* cells = sixteen_channel_type;
    cells->options |= person_elements_before;
    current_personality = cells;
    console_settings.visualiser |= 1;
    press_button(pw, 201);   // the Channels view: its cursor channel takes the REC
    title(pw);
    type_text("2@1-1");
    press_enter(pw);
    ASSERT_EQ(patch_state.pending, pending_patch_or_level);
    answer(pw, "1");
    ASSERT_EQ(patch_state.pending, pending_one_number);
    EXPECT_EQ(confirm_dialog_state.open, 1);
    answer(pw, "Y");
    EXPECT_EQ(patch_state.pending, pending_none);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    cells->options &= ~person_elements_before;
    console_settings.visualiser &= ~1u;
}


TEST_F(PatchFieldEdits, EncoderButtonFourOThreeSetsTheTypedTextOnTheCursorCell) {
    Personality* mover = make_type("mover", {1, 4, 5});
    patch(1, 1, mover);
    title(pw);
    ConsoleWindow* w = console_window(pw);
    w->cursor = 4;   // the head's name
    type_text("Centre");
    press_button(pw, 403);
    EXPECT_STREQ(slot_of(1)->text, "Centre");
    EXPECT_EQ(command_mode & mode_set, 0) << "the SET ends with the button";
}

TEST_F(PatchFieldEdits, VisPatchIsChosenWithItsButtonAndSteppedWithItsEncoderInTheChannelsView) {
    vis_patch_mode = 0;
    press_button(pw, 406);
    ASSERT_EQ(patch_state.pending, pending_vis_patch);
    answer(pw, "4");
    EXPECT_EQ(vis_patch_mode, 4);
    EXPECT_EQ(message(), "Set Vis Patch");
    EXPECT_EQ(encoder_legend(406), "Vis|Patch|Cap Patch");
    press_button(pw, 201);   // the Channels view
    struct Turn {
        int steps;
        uint16_t mode;
    } turns[] = {{1, 0}, {1, 1}, {1, 2}, {1, 0}, {-1, 4}, {-1, 3}};
    for (const Turn& t : turns) {
        turn_encoder(pw, 406, t.steps);
        EXPECT_EQ(vis_patch_mode, t.mode) << t.steps;
    }
    vis_patch_mode = 0;
}

namespace {

// With colour tags on, each view's head-type or address cell carries the head's colour as its
// corner marker; unpatched channels and tags off carry none.
TEST_F(PatchWindow, TheFirstColumnCarriesTheHeadsTagColour) {
    constexpr uint32_t col_tags = 158, universes = 9;
    constexpr uint16_t corner_marker = 0x8000;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    const struct {
        uint16_t view;
        uint32_t setting, row;
        bool marked;
    } cases[] = {
        {patch_view_channels, universes, 0, true}, {patch_view_channels, universes, 1, false},
        {patch_view_heads, universes, 0, true},    {patch_view_dmx, universes, 0, true},
        {patch_view_heads, 0, 0, false},           {patch_view_channels, 0, 0, false},
    };
    for (const auto& c : cases) {
        set_setup_value(col_tags, c.setting);
        set_patch_view(c.view, false);
        title(pw);
        const WindowCell* first = cell_record(pw, c.row, 0);
        ASSERT_NE(first, nullptr) << c.view << " " << c.row;
        EXPECT_EQ((first->paint_flags & corner_marker) != 0, c.marked) << c.view << " " << c.setting << " " << c.row;
        if (c.marked) {
            EXPECT_EQ(first->media, 0x804000u) << c.view;
        }
    }
    set_setup_value(col_tags, 0);
}

// "Patch", "Zone" and "Attach objects" colour the marker with the channel's own tag, its
// universe's zone and the tag of the object its layout item hangs on.
TEST_F(PatchWindow, TagColoursComeFromThePatchTheZoneAndTheObjectHungOn) {
    constexpr uint32_t col_tags = 158, attach_objects = 2, patch_tag = 6, zone = 7;
    constexpr uint16_t corner_marker = 0x8000;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    channel_slot_table[1].window_word[0] = 0x00FF80;
    const uint32_t zone_word = engine_universe_table.third[0];
    engine_universe_table.third[0] = (zone_word & ~0xFu) | 11;   // zone 11 takes zone colour 3
    const uint32_t truss = create_layout_object(1, 0, "Truss");
    ASSERT_NE(find_layout_item(truss), nullptr);
    find_layout_item(truss)->words[0] = 0xFFA500;   // an orange tag
    const uint32_t head = create_head_layout_item(1);
    ASSERT_NE(find_layout_item(head), nullptr);
    ASSERT_EQ(set_layout_item_parent(find_layout_item(head), truss), 1);
    const struct {
        uint32_t setting, colour;
    } cases[] = {{patch_tag, 0x00FF80}, {zone, 0xFFFF00}, {attach_objects, 0xFFA500}};
    for (const auto& c : cases) {
        set_setup_value(col_tags, c.setting);
        set_patch_view(patch_view_channels, false);
        title(pw);
        const WindowCell* first = cell_record(pw, 0, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->paint_flags & corner_marker) << c.setting;
        EXPECT_EQ(first->media, c.colour) << c.setting;
    }
    // Unhung, the head has no object to take a colour from.
    ASSERT_EQ(set_layout_item_parent(find_layout_item(head), 0), 1);
    title(pw);
    EXPECT_FALSE(cell_record(pw, 0, 0)->paint_flags & corner_marker);
    delete_layout_item(find_layout_item(head));
    delete_layout_item(find_layout_item(truss));
    engine_universe_table.third[0] = zone_word;
    set_setup_value(col_tags, 0);
}

}  // namespace

namespace {

// "Split FX" in the clone choice gives the clones FX instances of their own in the cues: the
// original heads keep theirs, and no head stays selected or marked as a new copy.
TEST_F(PatchWindow, CloneWithSplitFxGivesTheClonesTheirOwnFx) {
    window_hooks().patch_copy_check = &patch_copy_in_place;
    Personality* dimmer = make_type("dim", {1});
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    Cue* cue = new_cue(1, 0, 0);
    ASSERT_NE(cue, nullptr);
    FxInstance* fx = new_fx_instance(2, 0, 0, 0);
    ASSERT_NE(fx, nullptr);
    fx->channels[0].channel = 1;
    fx->channels[1].channel = 2;
    cue->fx_list = fx;
    cue->fx_count = 1;
    cue_table[1] = cue;
    press_button(pw, 200);
    title(pw);
    console_window(pw)->cursor = 0;
    press_button(pw, 209);
    answer(pw, "Y");
    ASSERT_EQ(select_dialog_state.open, 1);
    ASSERT_EQ(select_dialog_state.count, 3);
    EXPECT_STREQ(select_dialog_state.choices[2].text, "Split FX");
    patch_state.clone_parts = 7;
    answer(pw, "Y");
    ASSERT_EQ(slot_of(3)->personality, dimmer);
    std::vector<std::vector<uint32_t>> lists;
    for (const FxInstance* f = cue_table[1]->fx_list; f; f = f->next) {
        lists.emplace_back();
        for (uint32_t k = 0; k < f->channel_count; ++k) lists.back().push_back(f->channels[k].channel);
    }
    EXPECT_EQ(lists, (std::vector<std::vector<uint32_t>>{{1, 2}, {3}}));
    EXPECT_EQ(cue_table[1]->fx_count, 2);
    for (uint32_t ch = 1; ch <= 3; ++ch)
        EXPECT_EQ(slot_of(ch)->selection_flags & (SEL_SELECTED | SEL_GROUP_MARK), 0u) << ch;
    free_cue(cue_table[1]);
    cue_table[1] = nullptr;
}

}  // namespace

namespace {

// Typed patch text with PATCH IT, heads already patched: a head type with elements first asks
// whether each head keeps one head number, and patches after the answer.
TEST_F(PatchWindow, PatchItAsksAboutHeadNumbersForAHeadTypeWithElements) {
    patch(400, 1, make_type("dim", {1}));
    choose_head_file("test spot16.hed");
    sixteen_channel_type->options |= person_elements_before;
    type_text("1@2-1");
    press_button(pw, 206);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Multi element head.  Patch using one head number per head?");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_one_number));
    EXPECT_EQ(slot_of(513)->personality, nullptr);
    // The element data of the type is not what is under test: the typed text patches after the answer.
    sixteen_channel_type->options &= ~person_elements_before;
    answer(pw, "N");
    EXPECT_EQ(slot_of(513)->personality, sixteen_channel_type);
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
}

}  // namespace

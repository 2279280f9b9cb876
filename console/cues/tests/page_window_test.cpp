// The PAGE window through its messages: page cells, naming, MOVE and COPY onto empty pages only,
// clearing, preloading from the command line, and set lists saved and loaded in the show folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/cues/tests/store_window_harness.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/page_table.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/page_set_list.h"
#include "console/cues/page_window.h"
#include "console/patch/record_options_window.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"

namespace {

constexpr int pw = page_window_id;

class PageWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        clear_page_table();
        register_window_type(pw, &page_window_init);
        open_window(pw);
    }
    void TearDown() override {
        clear_page_table();
        StoreWindowTest::TearDown();
    }
    // Page p with a stack of its own (number s) on playback slot, and a name.
    static void program_page(uint16_t p, uint16_t s, const char* name, int slot = 0) {
        if (!cue_stack_table[s]) cue_stack_table[s] = new_cue_stack(s);
        page_table[p].stacks[slot] = cue_stack_table[s];
        std::snprintf(page_table[p].name, sizeof page_table[p].name, "%s", name);
    }
    std::string page_names(uint16_t last) {
        std::string names;
        for (uint16_t p = 1; p <= last; ++p) names += std::string(page_table[p].name) + (p < last ? "," : "");
        return names;
    }
    // The set list file name typed for SAVE SET LIST (button 206).
    void save_as(const char* name) {
        press_button(pw, 206);
        answer(pw, name);
    }
    // LOAD SET LIST (button 207): the file chooser opens on the show folder for ".txt" files and
    // answers with the chosen file's path.
    void load_from(const std::string& typed) {
        static std::string opened;
        opened.clear();
        const auto kept = window_hooks().open_file_chooser;
        window_hooks().open_file_chooser = [](int caller, const char* folder, const char* filter, int flags) {
            opened = std::to_string(caller) + " " + folder + " " + filter + " " + std::to_string(flags);
            return 1;
        };
        press_button(pw, 207);
        window_hooks().open_file_chooser = kept;
        EXPECT_EQ(opened, std::to_string(pw) + " " + show_dir_path() + " .txt 17");
        EXPECT_EQ(keyboard_dialog_state.open, 0) << "no name is typed";
        answer(pw, typed.c_str());
    }
};

TEST_F(PageWindow, CellsShowNameStacksAndTheCurrentPage) {
    program_page(3, 7, "Finale");
    page_table[4].name[0] = 'X';   // named but without stacks: not programmed
    EXPECT_EQ(item(pw, 2), "P3|Finale|*");
    EXPECT_EQ(item_state(pw, 2), 2);
    EXPECT_EQ(item(pw, 3), "P4|X");
    EXPECT_EQ(item_state(pw, 3), 0);
    EXPECT_EQ(item(pw, 0), "P1");
    EXPECT_EQ(item_state(pw, 0), 1);   // page 1 is the main playbacks' page
    EXPECT_EQ(console_window(pw)->item_count, 500u);
    EXPECT_STREQ(console_window(pw)->column_titles[2], "Pbs programmed");
}

// SHIFT + SET gives the page an icon; it stays with the page number when MOVE takes the page's
// contents elsewhere, and when REM clears it.
TEST_F(PageWindow, AnIconSetOnAPageShowsAndStaysWithItsNumber) {
    program_page(2, 7, "Act 1");
    set_icon(pw, 1, "icon2A000009.mc2");
    EXPECT_EQ(page_table[2].icon_id, 0x2A000009u);
    EXPECT_EQ(item_icon(pw, 1), 0x2A000009u);
    EXPECT_STREQ(page_table[2].name, "Act 1");   // the icon leaves the name alone
    copy_or_move(pw, mode_move, 1, 5);
    EXPECT_STREQ(page_table[6].name, "Act 1");
    EXPECT_EQ(page_table[6].icon_id, 0u);
    EXPECT_EQ(item_icon(pw, 1), 0x2A000009u);
    set_icon(pw, 5, "icon2A00000A.mc2");
    remove_item(pw, 5);
    EXPECT_EQ(page_table[6].stacks[0], nullptr);
    EXPECT_EQ(page_table[6].icon_id, 0x2A00000Au);
}

TEST_F(PageWindow, SetCutsTheTypedNameToFifteenCharacters) {
    type_text("A very long page name");
    apply_mode(pw, mode_set, 5);
    EXPECT_STREQ(page_table[6].name, "A very long pag");
}

TEST_F(PageWindow, MoveAndCopyGoOnlyOntoPagesWithoutStacks) {
    program_page(1, 1, "Opening");
    program_page(2, 2, "Busy");
    copy_or_move(pw, mode_move, 0, 1);
    EXPECT_EQ(message(), "Destination page not empty");
    EXPECT_EQ(page_table[1].stacks[0], cue_stack_table[1]);
    EXPECT_EQ(page_table[2].stacks[0], cue_stack_table[2]);

    std::strcpy(page_table[5].name, "Old");   // a name alone does not block
    copy_or_move(pw, mode_move, 0, 4);
    EXPECT_EQ(page_table[5].stacks[0], cue_stack_table[1]);
    EXPECT_STREQ(page_table[5].name, "Opening");
    EXPECT_EQ(page_table[1].stacks[0], nullptr);
    EXPECT_STREQ(page_table[1].name, "");

    copy_or_move(pw, mode_copy, 4, 6);   // linked: both pages share the stack
    EXPECT_EQ(page_table[7].stacks[0], cue_stack_table[1]);
    command_state.copy_unlinked = 1;
    copy_or_move(pw, mode_copy, 4, 7);   // unlinked: a stack of its own
    ASSERT_NE(page_table[8].stacks[0], nullptr);
    EXPECT_NE(page_table[8].stacks[0], cue_stack_table[1]);
    EXPECT_STREQ(page_table[8].name, "Opening");
}

// COPY's UNLINKED button in the record options, pressed while COPY waits for its source, makes
// the page copy give each playback a stack of its own, as the setup option would have.
TEST_F(PageWindow, TheRecordOptionsUnlinkedButtonMakesThePageCopyUnlinked) {
    program_page(1, 1, "Opening");
    command_state.copy_unlinked = 0;
    command_mode = mode_copy;
    record_options_button(record_options_window_id, 205);
    copy_or_move(pw, mode_copy, 0, 3);
    ASSERT_NE(page_table[4].stacks[0], nullptr);
    EXPECT_NE(page_table[4].stacks[0], cue_stack_table[1]);
    command_state.copy_unlinked = 0;
}

TEST_F(PageWindow, APlaybackRunningAMovedStackFollowsItToTheNewPage) {
    program_page(3, 4, "Live", 2);
    playback_state.stack[2] = cue_stack_table[4];
    playback_state.loaded_page[2] = 3;
    playback_state.active[2] = 1;
    copy_or_move(pw, mode_move, 2, 7);
    EXPECT_EQ(page_table[8].stacks[2], cue_stack_table[4]);
    EXPECT_EQ(playback_state.loaded_page[2], 8);
    EXPECT_EQ(playback_state.stack[2], cue_stack_table[4]);   // still running
    playback_state.stack[2] = nullptr;
    playback_state.active[2] = 0;
}

TEST_F(PageWindow, RemoveClearsThePageOnceConfirmed) {
    program_page(2, 3, "Gone");
    title(pw);
    console_window(pw)->cursor = 1;
    command_mode = mode_remove;
    press_enter(pw);
    EXPECT_NE(page_table[2].stacks[0], nullptr);   // the question is open
    answer(pw, "Y");
    command_mode = 0;
    EXPECT_EQ(page_table[2].stacks[0], nullptr);
    EXPECT_STREQ(page_table[2].name, "");
    EXPECT_NE(cue_stack_table[3], nullptr);   // the stack itself stays in the show
}

TEST_F(PageWindow, RemovingTheShownPageEmptiesItsIdlePlaybacksAndLeavesRunningOnes) {
    program_page(1, 5, "Shown", 0);
    program_page(1, 6, "Shown", 1);
    load_page_stack_into_playback(0, 1);
    load_page_stack_into_playback(1, 1);
    playback_state.active[1] = 1;   // PB2 runs its stack
    title(pw);
    console_window(pw)->cursor = 0;
    command_mode = mode_remove;
    press_enter(pw);
    answer(pw, "Y");
    command_mode = 0;
    EXPECT_EQ(playback_state.stack[0], nullptr) << "the idle playback follows its emptied page";
    EXPECT_EQ(playback_state.stack[1], cue_stack_table[6]) << "the running one keeps its stack until released";
    playback_state.active[1] = 0;
    unload_playback_stack(1);
}

TEST_F(PageWindow, TypedStarPreloadsAndBadNumbersClearThePreload) {
    struct Case {
        const char* typed;
        uint16_t preload;
        const char* message;
    };
    for (const Case& c : {Case{"12*", 12, "Preloaded Page 12"}, Case{"600*", 0, "Invalid page"},
                          Case{"x*", 0, "Invalid page"}}) {
        next_page_preset = 99;
        answer(pw, c.typed);
        EXPECT_EQ(next_page_preset, c.preload) << c.typed;
        EXPECT_EQ(message(), c.message) << c.typed;
        EXPECT_EQ(current_pages[0], 1) << c.typed;
    }
}

TEST_F(PageWindow, SelectChangesThePageOfTheMainPlaybacks) {
    static int bank = -1, page = -1;
    set_subsystem_hook(SubsystemHook::change_page, [](const HookArgs& a) {
        bank = a.a, page = a.b;
        return 1;
    });
    apply_mode(pw, 0, 6);
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(message(), "Selected PAGE 7");
    set_subsystem_hook(SubsystemHook::change_page, nullptr);
}

TEST_F(PageWindow, ASavedSetListIsPlainTextAndLoadingItReordersThePagesByName) {
    program_page(1, 1, "Act one");
    program_page(2, 2, "");
    program_page(4, 3, "Encore");
    save_as("tour");
    const auto file = folder_ / "tour.txt";
    EXPECT_EQ(message(), "Set list saved " + file.string());
    EXPECT_EQ(file_text(file), "Act one\nPage 2\nEncore\n");

    // The operator lists the encore first and the opening act second.
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    std::fputs("Encore\n\nAct one\n", f);
    std::fclose(f);
    load_from(file.string());
    EXPECT_EQ(message(), "Loaded set list");
    EXPECT_STREQ(page_table[1].name, "Encore");
    EXPECT_STREQ(page_table[2].name, "Act one");
    EXPECT_EQ(page_table[1].stacks[0], cue_stack_table[3]);
    EXPECT_EQ(page_table[2].stacks[0], cue_stack_table[1]);

    // Saved as it is now and loaded after a shuffle, the list puts the pages back.
    save_as("now");
    copy_or_move(pw, mode_move, 0, 9);
    copy_or_move(pw, mode_move, 1, 0);
    copy_or_move(pw, mode_move, 9, 1);
    ASSERT_STREQ(page_table[1].name, "Act one");
    EXPECT_EQ(file_text(folder_ / "now.txt"), "Encore\nAct one\nPage 4\n");
    load_from((folder_ / "now.txt").string());
    EXPECT_STREQ(page_table[1].name, "Encore");
    EXPECT_STREQ(page_table[2].name, "Act one");
}

// A line finds a page by its name only: "Page 2", as a save writes a page without a name, finds
// no page; the page at its place still steps aside to the next empty page.
TEST_F(PageWindow, ASetListLineFindsPagesByNameOnly) {
    program_page(1, 1, "Act one");
    program_page(2, 2, "");
    const auto file = folder_ / "unnamed.txt";
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    std::fputs("Page 2\nAct one\n", f);
    std::fclose(f);
    load_from(file.string());
    EXPECT_EQ(message(), "Loaded set list");
    EXPECT_EQ(page_table[1].stacks[0], nullptr) << "the unnamed page was found by \"Page 2\"";
    EXPECT_EQ(page_table[2].stacks[0], cue_stack_table[1]);   // Act one, second in the list
    EXPECT_EQ(page_table[4].stacks[0], cue_stack_table[2]);   // stepped aside twice
}

TEST_F(PageWindow, SetListNamesOutsideTheShowFolderAreRefused) {
    program_page(1, 1, "Act one");
    const std::string outside = (folder_.parent_path() / "escaped.txt").string();
    for (const char* typed : {"../escaped", "sub/list", "..", "/tmp/escaped"}) {
        save_as(typed);
        EXPECT_EQ(message(), "File must be in the show folder") << typed;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_empty(folder_));

}

// A set list that cannot be opened loads nothing and says nothing more.
TEST_F(PageWindow, ASetListThatCannotBeOpenedChangesNothing) {
    program_page(1, 1, "Act one");
    load_from((folder_ / "missing.txt").string());
    EXPECT_EQ(message(), "");
    EXPECT_STREQ(page_table[1].name, "Act one");
    load_from("");
    EXPECT_EQ(message(), "");
}

}  // namespace

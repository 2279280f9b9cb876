// The HEAD EDITOR through its messages: the chosen head type's views and cells, SET on general
// data, channels, ranges and macros, the item operations, save as and reload of head files, the
// CSV exchange files, and the file names that must stay inside the heads folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/cues/tests/store_window_harness.h"
#include "core/show/layout_items.h"
#include "core/show/mapped_heads.h"
#include "core/files/head_library_compare.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/patching.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/head_editor_parts.h"
#include "console/cues/head_editor_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/encoder_order.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int he = head_editor_window_id;
constexpr uint16_t section_all = 11;

class HeadEditor : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        std::filesystem::create_directories(heads());
        set_setup_value(45, 1);   // "Confirmation requests": never ask
        register_window_type(he, &init_head_editor_window);
        open_window(he);
        head_type_edited = head_index_stale = false;
        current_head_file_path[0] = 0;
    }
    void TearDown() override {
        set_key_down(key_shift, 0);
        current_personality = nullptr;
        current_head_file_path[0] = 0;
        set_setup_value(45, 0);
        StoreWindowTest::TearDown();
    }
    std::filesystem::path heads() const { return folder_ / "heads"; }

    // A spot of intensity, pan, tilt and gobo, with two gobo ranges, a palette and a macro.
    Personality* choose_spot() {
        Personality* p = make_test_head_type("Acme_Spot_Mode 0", {0, 4, 5, 8});
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "Spot");
        std::snprintf(p->mode, sizeof p->mode, "%s", "Mode 0");
        p->dmx_min = 1, p->dmx_max = 509;   // starts 1 to 509: the head type analyses without a fault
        const char* names[4] = {"Dim", "Pan", "Tilt", "Gobo"};
        for (int k = 0; k < 4; ++k) std::snprintf(p->channels[k].name, 16, "%s", names[k]);
        // Gobo ranges with their pictures: the head type analyses without a fault.
        give_test_ranges(p, 3, {{0, 10, 0x1000, 0x2000001, "Open"}, {11, 20, 0x2000, 0x2000002, "Dots"}});
        PersonalityPreset* pr = add_personality_preset(p, 0);
        resize_personality_preset(p, pr, 2);
        pr = personality_preset_at(p, 0);
        std::snprintf(pr->name, sizeof pr->name, "%s", "Red");
        pr->entries[0] = {1, 128};
        pr->entries[1] = {3, 15};
        PersonalityMacro* m = insert_personality_macro(p, nullptr, 2, 1);
        std::snprintf(m->name, sizeof m->name, "%s", "Lamp on");
        m->data[0] = 0;
        m->data[1] = 30, m->data[2] = 255, m->data[3] = 5, m->data[4] = 0;
        current_personality = p;
        title(he);
        return p;
    }
    void view(uint16_t v) {
        post_window_message(he, message_command, 307, v);
        deliver();
        title(he);
    }
    void section(uint16_t s) {
        post_window_message(he, message_command, 314, s);
        deliver();
        title(he);
    }
    // SET with the typed text on row and column of the current view.
    void set(uint32_t row, uint32_t column, const char* typed) {
        title(he);
        const ConsoleWindow* w = console_window(he);
        type_text(typed);
        // With nothing typed SET first offers the edit prompt: here it has been seen.
        if (!typed[0]) mark_set_prompted();
        apply_mode(he, mode_set, row * w->columns + column);
    }
    void shifted_button(int button) {
        set_key_down(key_shift, 1);
        press_button(he, button);
        set_key_down(key_shift, 0);
    }
    std::vector<std::string> row_texts(uint32_t rows, uint32_t columns, uint32_t first = 0) {
        std::vector<std::string> out;
        for (uint32_t r = first; r < first + rows; ++r) {
            std::string line;
            for (uint32_t c = 0; c < columns; ++c) line += cell(he, r, c) + ";";
            out.push_back(line);
        }
        return out;
    }
    // A general item's value cell in the "All" section (row = item - 1).
    std::string general(int item) { return cell(he, uint32_t(item - 1), 1); }
};

TEST_F(HeadEditor, WithoutAHeadTypeTheWindowAsksForOne) {
    EXPECT_EQ(title(he), "HEAD EDITOR");
    EXPECT_STREQ(console_window(he)->message, "No head chosen.  Chose a head.");
    view(head_view_chans);
    EXPECT_EQ(console_window(he)->view & 0xff, head_view_general);
    EXPECT_EQ(console_window(he)->item_count, 0u);
}

// CHOOSE MODE with no head type chosen has no modes to offer: the press says so.
TEST_F(HeadEditor, ChooseModeWithoutAHeadTypeIsNotConfirmed) {
    title(he);
    shifted_button(208);
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_FALSE(select_dialog_state.open);
}

// A window that lays out its encoders in its own order (a palette window) leaves that order on a
// wing's encoders: the HEAD EDITOR, taking the focus, drives them in the plain order again.
TEST_F(HeadEditor, TakingTheFocusResetsTheWingsEncoderOrder) {
    choose_spot();
    set_encoder_order({7, 6, 5, 4, 3, 2, 1, 0});
    ASSERT_NE(renumber_wing_encoder(0), 0);
    focus_window(he);
    deliver();
    for (int32_t control = 0; control < encoder_order_count; ++control)
        EXPECT_EQ(renumber_wing_encoder(control), control) << control;
}

TEST_F(HeadEditor, TitleSectionsAndGeneralCells) {
    Personality* p = choose_spot();
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ");
    EXPECT_EQ(cell(he, 0, 0), "Manufacturer Name");
    EXPECT_EQ(cell(he, 0, 1), "Acme");
    EXPECT_EQ(cell_state(he, 0, 0), 3);
    section(section_all);
    EXPECT_EQ(console_window(he)->rows, 91u);
    EXPECT_EQ(cell(he, 13, 0), "DMX");   // a heading row
    EXPECT_EQ(general(15), "4");
    p->esta_manufacturer_id = 0;
    EXPECT_EQ(general(7), "0000 [ESTA Reserved]");
    p->esta_manufacturer_id = 0x1234;
    EXPECT_EQ(general(7), "1234 [Unknown]");
    section(10);
    EXPECT_EQ(console_window(he)->rows, 0u);
    post_window_message(he, message_command, 316, 0);
    post_window_message(he, message_command, 316, 0);
    deliver();
    EXPECT_EQ(head_editor_state().section, section_all);   // stays on the last tab
}

TEST_F(HeadEditor, GeneralSetRules) {
    Personality* p = choose_spot();
    section(section_all);
    struct Case {
        int item;
        const char* typed;
        std::function<bool()> holds;
        const char* what;
    };
    const std::vector<Case> cases = {
        {1, "Acme/Lights_2", [&] { return std::string(p->manufacturer) == "Acme-Lights-2"; }, "path characters"},
        {2, "Wash*Pro\\X", [&] { return std::string(p->short_name) == "Wash-Pro-X"; }, "short name"},
        {64, "12'", [&] { return p->head_width == 304; }, "inches"},
        {64, "12", [&] { return p->head_width == 12; }, "millimetres"},
        {68, "10'", [&] { return std::abs(p->weight - 4.53592f) < 1e-4f; }, "pounds"},
        {18, "0", [&] { return p->dmx_min == 1; }, "DMX min floor"},
        {19, "600", [&] { return p->dmx_max == 513 - 4; }, "DMX max fallback"},
        {36, "16", [&] { return p->dimmer_curve == 16; }, "Off Nowrap"},
        {36, "", [&] { return p->dimmer_curve == 0; }, "wraps to Linear"},
        {35, "5", [&] { return general(35) == "RGBAWV"; }, "RGBAWV"},
        {35, "", [&] { return general(35) == "RGBW"; }, "then RGBW"},
        {35, "", [&] { return general(35) == "CMY"; }, "then CMY"},
        {89, "y", [&] { return (p->filters & 1) && head_index_stale; }, "filter"},
        {12, "", [&] { return std::string(p->wysiwyg_name) == "Unmatched Spot 12"; }, "the unmatched Wyg name"},
        {12, "Own name", [&] { return std::string(p->wysiwyg_name) == "Own name"; }, "a typed Wyg name"},
        {12, "", [&] { return p->wysiwyg_name[0] == 0; }, "cleared"},
    };
    std::snprintf(last_unmatched_vis_personality, sizeof last_unmatched_vis_personality, "%s", "Unmatched Spot 12");
    p->wysiwyg_name[0] = 0;
    for (const Case& c : cases) {
        set(uint32_t(c.item - 1), 1, c.typed);
        EXPECT_TRUE(c.holds()) << c.what;
    }
    last_unmatched_vis_personality[0] = 0;
    EXPECT_TRUE(head_type_edited);
    // An empty SET on the multiple heads type steps through all six and back to None.
    std::vector<std::string> kinds;
    for (int k = 0; k < 6; ++k) {
        set(41, 1, "");
        kinds.push_back(general(42));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Before (old)", "After (old)", "Repeat (old)", "Master", "Duplicate", "None"}));
}

TEST_F(HeadEditor, ChannelCountRefusedWhilePatchedAndLowersDmxMax) {
    Personality* p = choose_spot();
    p->dmx_max = 500;
    section(1);
    p->usage_count = 1;   // a patched head of the type
    set(0, 1, "20");
    EXPECT_EQ(message(), "Can't change num of chans when patched.");
    EXPECT_EQ(p->channel_count, 4);
    p->usage_count = 0;
    set(0, 1, "20");
    EXPECT_EQ(p->channel_count, 20);
    EXPECT_EQ(p->dmx_max, 493);
}

TEST_F(HeadEditor, ChannelCellsAndEdits) {
    Personality* p = choose_spot();
    view(head_view_chans);
    EXPECT_EQ(cell(he, 1, 0), "002");
    EXPECT_EQ(cell(he, 1, 3), "Pan (4)");
    EXPECT_EQ(cell(he, 0, 2), "HTP");
    p->channels[2].attribute = 4;   // a second pan channel clashes
    EXPECT_EQ(cell(he, 2, 3), "Pan (4) !");
    p->channels[1].attribute = p->channels[2].attribute = 63;
    EXPECT_EQ(cell(he, 2, 3), "Reserved (63)");
    p->channels[2].name[0] = 0;
    set(2, 3, "p1x");
    EXPECT_EQ(p->channels[2].attribute, 4);
    EXPECT_EQ(p->channels[2].type2 & 0xff, 0x47u);
    EXPECT_STREQ(p->channels[2].name, "Pan");
    EXPECT_EQ(cell(he, 2, 4), "P1X");
    set(2, 4, "B5Y");
    EXPECT_EQ(p->channels[2].type2 & 0xff, 0xe6u);
    p->channels[0].type |= channel_24bit_high;
    set(0, 5, "");
    EXPECT_EQ(cell(he, 0, 5), "8 bit");
    set(0, 9, "200");   // intensity: default 0, highlight the locate level
    EXPECT_EQ(cell(he, 0, 10), "000");
    EXPECT_EQ(cell(he, 0, 11), "200");
    set(2, 9, "200");   // pan: default follows, highlight stays undefined
    EXPECT_EQ(cell(he, 2, 10), "200");
    EXPECT_EQ(cell(he, 2, 11), "no level");
    // Moving channel 4 (gobo) to row 1 takes its ranges with it.
    title(he);
    copy_or_move(he, mode_move, 3 * 16, 1 * 16);
    EXPECT_STREQ(p->channels[1].name, "Gobo");
    EXPECT_EQ(p->ranges[0].channel, 1);
}

// REM of a channel takes its own palette entries with it: the channel that moves into its place
// is not given the removed channel's levels; later references move down with their channels.
TEST_F(HeadEditor, RemovingAChannelTakesItsPaletteEntriesAndLeavesTheNextChannelsOwn) {
    Personality* p = choose_spot();
    view(head_view_chans);
    remove_item(he, 1 * console_window(he)->columns);   // Pan
    ASSERT_EQ(p->channel_count, 3);
    EXPECT_EQ(cell(he, 1, 1), "Tilt");
    const PersonalityPreset* red = personality_preset_at(p, 0);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(red->entry_count, 1);   // Pan's 128 is gone, not handed to Tilt
    EXPECT_EQ(red->entries[0].channel, 2u);
    EXPECT_EQ(red->entries[0].value, 15u);
    EXPECT_EQ(p->ranges[0].channel, 2);
    EXPECT_EQ(p->channels[2].range_count, 2);
    EXPECT_EQ(p->macros->data[0], 0);
}

// The value an attribute cell gives: its name, the encoder position the attribute takes by
// default and its number.
TEST_F(HeadEditor, TheAttributeCellsValueNamesTheDefaultEncoderPosition) {
    Personality* p = choose_spot();
    view(head_view_chans);
    struct Case { int attribute; const char* lines[3]; };
    for (const Case& c : {Case{4, {"Pan", "P1X", "4"}}, Case{0, {"Int", "I1X", "0"}}, Case{8, {"Gobo1", "B1X", "8"}},
                          Case{63, {"Reserved", "I1A", "63"}}}) {
        p->channels[1].attribute = c.attribute;
        title(he);
        CellValue v{};
        ASSERT_EQ(head_editor_cell_value(he, 1 * 16 + 3, v), 1) << c.attribute;
        for (int k = 0; k < 3; ++k) EXPECT_STREQ(v.lines[k], c.lines[k]) << c.attribute << " line " << k;
        EXPECT_EQ(v.number, float(c.attribute));
    }
}

// A range's channel is chosen from the head type's channels, numbered and named, with the range's
// channel marked; the prompt hands the shared select choices.
TEST_F(HeadEditor, ARangesChannelIsChosenFromTheNumberedChannels) {
    choose_spot();
    view(head_view_ranges);
    title(he);
    int kind = 0, count = 0, choice = -1, values = 0;
    char prompt[200] = "", text[200] = "";
    const SelectChoice* list = nullptr;
    ASSERT_EQ(console_window(he)->callbacks.editPrompt(he, &kind, prompt, &list, &count, &choice, &values, text), 1);
    EXPECT_STREQ(prompt, "Set channel");
    ASSERT_EQ(count, 4);
    EXPECT_EQ(list, select_choices());
    EXPECT_EQ(select_choice_count(), 4);
    const char* const texts[4] = {"001 Dim", "002 Pan", "003 Tilt", "004 Gobo"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_STREQ(list[k].text, texts[k]);
        EXPECT_EQ(list[k].value, k + 1);
    }
    EXPECT_EQ(choice, 3) << "the gobo channel of the first range";
}

TEST_F(HeadEditor, RangeEditsAndInsert) {
    Personality* p = choose_spot();
    view(head_view_ranges);
    EXPECT_EQ(cell(he, 0, 0), "004 (Gobo)");
    EXPECT_EQ(cell(he, 2, 0), "End");
    set(1, 4, "");
    EXPECT_EQ(p->ranges[1].high, 255);
    set(0, 0, "9");
    EXPECT_EQ(message(), "Chan out of range");
    EXPECT_EQ(p->ranges[0].channel, 3);
    // INSERT at row 1 after the range 0-10: a new nameless range 11-11 on the same channel.
    title(he);
    console_window(he)->cursor = 1 * 9;
    press_button(he, 205);
    ASSERT_EQ(p->range_count, 3);
    EXPECT_EQ(p->ranges[1].low, 11);
    EXPECT_EQ(p->ranges[1].high, 11);
    EXPECT_EQ(p->ranges[1].channel, 3);
    EXPECT_STREQ(p->ranges[1].name, "");
    EXPECT_EQ(cell(he, 2, 3), "011 !");   // overlaps the range before it
}

TEST_F(HeadEditor, MacroSizesAndTimes) {
    Personality* p = choose_spot();
    view(head_view_macros);
    EXPECT_EQ(cell(he, 0, 0), "Lamp on");
    EXPECT_EQ(cell(he, 0, 13), "3.0s");
    EXPECT_EQ(cell(he, 0, 14), "255");
    set(0, 15, "2.5");
    EXPECT_EQ(p->macros->data[3], 25);
    EXPECT_EQ(cell(he, 0, 15), "2.5s");
    set(0, 1, "4");
    set(0, 12, "11");   // 4 x 11 > 40
    EXPECT_EQ(p->macros->step_count, 2);
    set(0, 1, "11");
    EXPECT_EQ(p->macros->channel_count, 4);
    set(0, 12, "4");
    set(0, 1, "10");
    EXPECT_EQ(p->macros->channel_count, 10);
    EXPECT_EQ(p->macros->step_count, 4);
}

TEST_F(HeadEditor, EncoderTurnStepsTheCursorLevel) {
    Personality* p = choose_spot();
    view(head_view_palettes);
    title(he);
    console_window(he)->cursor = 5;   // the first entry's level (128)
    turn_encoder(he, 404, 3);
    EXPECT_EQ(p->presets->entries[0].value, 131u);
    EXPECT_EQ(cell(he, 0, 5), "131");
}

TEST_F(HeadEditor, SaveAsWritesTheHeadFileThatReloadsTheSame) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    const std::filesystem::path file = heads() / "Acme_Spot_Mode 1.hed";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::string(current_head_file_path), file.string());
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 1.hed) ");
    EXPECT_FALSE(head_type_edited);
    // The edited head type was released; the chosen one is the file's.
    Personality* saved = current_personality;
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->mode, "Mode 1");
    ASSERT_EQ(saved->channel_count, 4);
    ASSERT_EQ(saved->range_count, 2);
    const char* names[4] = {"Dim", "Pan", "Tilt", "Gobo"};
    for (int k = 0; k < 4; ++k) EXPECT_STREQ(saved->channels[k].name, names[k]);
    EXPECT_EQ(saved->channels[3].range_count, 2);
    EXPECT_STREQ(saved->ranges[1].name, "Dots");
    EXPECT_EQ(saved->ranges[1].high, 20);
    // Field by field against the file, nothing differs.
    FILE* report = std::tmpfile();
    EXPECT_EQ(compare_personality_with_file(saved, file.c_str(), report), 1);
    std::fclose(report);
}

// A point in a typed name belongs to the name: the file gets ".hed" unless the name ends with it,
// and the head type's names (which later saves are named by) come from the whole name.
TEST_F(HeadEditor, SaveAsKeepsPointsInTheNameAndAddsTheExtensionUnlessItEndsTheName) {
    struct Case { const char* typed; const char* file; const char* mode; };
    for (const Case& c : {Case{"Acme_Spot_Mode 2.5", "Acme_Spot_Mode 2.5.hed", "Mode 2.5"},
                          Case{"Acme_Spot_Mode.hed 3", "Acme_Spot_Mode.hed 3.hed", "Mode.hed 3"},
                          Case{"Acme_Spot_Mode 4.hed", "Acme_Spot_Mode 4.hed", "Mode 4"}}) {
        choose_spot();
        vis_update_flags = 0;
        press_button(he, 211);
        answer(he, c.typed);
        EXPECT_TRUE(std::filesystem::exists(heads() / c.file)) << c.typed;
        // The visualiser rebuilds its room from the saved head type.
        EXPECT_EQ(vis_update_flags & layout_items_changed, layout_items_changed) << c.typed;
        vis_update_flags = 0;
        ASSERT_NE(current_personality, nullptr) << c.typed;
        EXPECT_STREQ(current_personality->mode, c.mode) << c.typed;
        EXPECT_EQ(title(he), std::string("HEAD EDITOR (") + c.file + ") ") << c.typed;
        // SAVE HEAD afterwards writes the same file, not one of another mode.
        const auto files = std::distance(std::filesystem::directory_iterator(heads()), {});
        press_button(he, 210);
        EXPECT_EQ(message(), "Saved head") << c.typed;
        EXPECT_EQ(vis_update_flags & layout_items_changed, layout_items_changed) << c.typed;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(heads()), {}), files) << c.typed;
    }
}

// A SAVE HEAD that cannot write its file keeps the chosen file: RELOAD reads the last good one.
TEST_F(HeadEditor, AFailedSaveKeepsThePreviousHeadFile) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    const std::string saved = current_head_file_path;
    ASSERT_EQ(saved, (heads() / "Acme_Spot_Mode 1.hed").string());
    // The head type now names a file that cannot be written: a folder of that name is in the way.
    std::snprintf(current_personality->mode, sizeof current_personality->mode, "%s", "Mode 7");
    std::filesystem::create_directory(heads() / "Acme_Spot_Mode 7.hed");
    vis_update_flags = 0;
    press_button(he, 210);
    EXPECT_EQ(message(), "Save head failed");
    EXPECT_EQ(vis_update_flags, 0);
    EXPECT_EQ(std::string(current_head_file_path), saved);
}

// NEW releases the unused edited type, saves the new one and leaves the head index flag set for
// the next save; only the edited flag is cleared.
TEST_F(HeadEditor, NewHeadFileLeavesTheIndexFlagSetAndReleasesTheEditedType) {
    choose_spot();
    head_type_edited = true;
    press_button(he, 209);
    answer(he, "Acme_Fresh_Mode 1");
    EXPECT_TRUE(std::filesystem::exists(heads() / "Acme_Fresh_Mode 1.hed"));
    EXPECT_EQ(message(), "New file saved.");
    ASSERT_NE(current_personality, nullptr);
    EXPECT_STREQ(current_personality->short_name, "Fresh");
    EXPECT_EQ(find_personality_by_file("Acme_Spot_Mode 0"), nullptr);
    EXPECT_FALSE(head_type_edited);
    EXPECT_TRUE(head_index_stale);
}

TEST_F(HeadEditor, HeadFileNamesStayInsideTheHeadsFolder) {
    Personality* p = choose_spot();
    press_button(he, 211);
    answer(he, "../Escaped");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Escaped.hed"));
    EXPECT_EQ(message(), "Head file names must be plain file names");
    EXPECT_EQ(current_personality, p);
    // Names a show brought in make the file name: they cannot lead a save out of the folder.
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "../../Outside");
    press_button(he, 210);
    EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "Outside_Spot_Mode 0.hed"));
    EXPECT_EQ(message(), "Head file names must be plain file names");
    // A file chosen elsewhere is not opened.
    press_button(he, 208);
    answer(he, (folder_ / "other.hed").c_str());
    EXPECT_EQ(message(), "File must be in the heads folder");
    EXPECT_EQ(current_personality, p);
}

TEST_F(HeadEditor, CsvExportAndImportGiveIdenticalRows) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    struct Case {
        uint16_t view;
        uint32_t columns;
        const char* suffix;
    };
    for (const Case& c : {Case{head_view_ranges, 9, "_rge"}, Case{head_view_palettes, 8, "_pal"},
                          Case{head_view_macros, 18, "_mac"}}) {
        view(c.view);
        const uint32_t rows = console_window(he)->rows - 1;
        const std::vector<std::string> before = row_texts(rows, c.columns);
        shifted_button(206);
        const std::filesystem::path csv = heads() / (std::string("Acme_Spot_Mode 1") + c.suffix + ".csv");
        ASSERT_TRUE(std::filesystem::exists(csv)) << c.suffix;
        // Import in front of the existing rows: the new rows read as the old.
        title(he);
        console_window(he)->cursor = 0;
        press_button(he, 206);
        answer(he, csv.c_str());
        title(he);
        EXPECT_EQ(console_window(he)->rows - 1, 2 * rows) << c.suffix;
        EXPECT_EQ(row_texts(rows, c.columns), before) << c.suffix;
    }
    EXPECT_TRUE(head_type_edited);
}

// An import with no file chosen reads the CSV file named like the head file, beside it.
TEST_F(HeadEditor, AnImportWithNoFileChosenReadsTheCsvBesideTheHeadFile) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");   // the saved file becomes the edited head type
    Personality* p = current_personality;
    ASSERT_NE(p, nullptr);
    {
        std::FILE* f = std::fopen((heads() / "Acme_Spot_Mode 1.csv").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("4,Stars,21,30,8192,0,0,0\n", f);
        std::fclose(f);
    }
    view(head_view_ranges);
    const uint16_t before = p->range_count;
    console_window(he)->cursor = 2 * 9;   // after the two gobo ranges
    press_button(he, 206);
    answer(he, "");
    ASSERT_EQ(p->range_count, before + 1);
    EXPECT_STREQ(p->ranges[2].name, "Stars");
    EXPECT_EQ(p->ranges[2].low, 21);
    EXPECT_EQ(p->ranges[2].channel, 3);
}

// The GTDF import offers the heads folder without a filter and makes an empty head type from
// the chosen file; the export writes nothing and says so all the same.
TEST_F(HeadEditor, GtdfImportMakesAnEmptyHeadTypeAndExportWritesNothing) {
    static std::vector<std::string> chooser;
    chooser.clear();
    window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int flags) {
        chooser.push_back(std::string(folder) + "|" + filter + "|" + std::to_string(flags));
        return 1;
    };
    choose_spot();
    view(head_view_chans);
    shifted_button(405);
    EXPECT_EQ(message(), "Exported GTDF");
    EXPECT_FALSE(current_command_line_message().error);
    EXPECT_TRUE(std::filesystem::is_empty(heads()));
    press_button(he, 404);
    ASSERT_EQ(chooser, std::vector<std::string>{heads().string() + "||1040"});
    answer(he, "");
    EXPECT_EQ(message(), "Failed to import GTDF file");
    EXPECT_TRUE(current_command_line_message().error);
    press_button(he, 404);
    answer(he, (folder_ / "spot.gdtf").c_str());   // the file is not read: it need not exist
    EXPECT_EQ(message(), "Imported GTDF file");
    EXPECT_FALSE(current_command_line_message().error);
    EXPECT_TRUE(std::filesystem::exists(heads() / "__.hed"));
    window_hooks().open_file_chooser = nullptr;
}

// SHIFT + 405 in GENERAL converts every multi element head file of the library into a duplicated
// head, saved over its file, and logs each file in heads/multiconv.csv.
TEST_F(HeadEditor, ShiftedConvertTurnsTheLibrarysMultiHeadsIntoDuplicates) {
    Personality* cells = make_test_head_type("Acme_Bar_4 cell", {16, 17, 18});
    cells->options |= person_repeat;
    cells->element_count = 4;
    cells->grid_width = 4, cells->grid_height = 1;
    const std::string file = (heads() / "Acme_Bar_4 cell.hed").string();
    ASSERT_EQ(save_personality_file(file.c_str(), cells), 1);
    remove_personality(cells, false);
    choose_spot();
    view(head_view_general);
    shifted_button(405);
    EXPECT_EQ(message(), "Completed multi head conversion 1 heads");
    std::FILE* f = std::fopen((heads() / "multiconv.csv").string().c_str(), "r");
    ASSERT_TRUE(f);
    char line[400] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    std::fclose(f);
    EXPECT_EQ(std::string(line), "Converted to Dup personality " + file + "\n");
    Personality* saved = read_personality_file_detached(file.c_str());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->options & person_duplicate);
    EXPECT_EQ(saved->channel_count, 12);
    free_personality(saved);
}

// A head type with faults names the lowest of them in the title; the head type is analysed on
// every redraw, so a fault made or mended by an edit shows at once.
TEST_F(HeadEditor, TheTitleNamesTheHeadTypesLowestFault) {
    Personality* p = choose_spot();
    p->analysis_flags = 0x801;   // left from before: the redraw analyses again
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ");
    view(head_view_chans);
    set(2, 3, "4");   // tilt becomes a second pan
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ERRORS Attrib Clash  ");
    set(2, 3, "5");
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ");
}

// SHIFT + INSERT gives the head type's ranges the icons of autoiconmap.csv, and says when the map
// is missing.
TEST_F(HeadEditor, ShiftedInsertAssignsTheAutomaticIcons) {
    choose_spot();
    shifted_button(205);
    EXPECT_EQ(message(), "Could not find autoiconmap.csv");
    std::filesystem::create_directories(folder_ / "icons");
    std::FILE* map = std::fopen((folder_ / "icons" / "autoiconmap.csv").string().c_str(), "w");
    ASSERT_TRUE(map);
    std::fclose(map);
    shifted_button(205);
    EXPECT_EQ(message(), "Auto generated icons for head");
}

// In GENERAL the catalogue button makes wygheads.csv from the Wyg fixture type list; with SHIFT it
// checks the catalogues.
TEST_F(HeadEditor, TheCatalogueButtonMakesAndChecksTheVisualiserLists) {
    choose_spot();
    view(head_view_general);
    std::FILE* list = std::fopen((heads() / "FixtureTypeNamesFull.txt").string().c_str(), "w");
    ASSERT_TRUE(list);
    std::fputs("Manufacturer,Model,Type\nAcme,Spot,Spot#1\n", list);
    std::fclose(list);
    press_button(he, 404);
    EXPECT_EQ(message(), "Created wygheads.csv");
    EXPECT_TRUE(std::filesystem::exists(heads() / "wygheads.csv"));
    shifted_button(404);
    EXPECT_EQ(message(), "Mapped Wyg personalities");
    EXPECT_TRUE(std::filesystem::exists(heads() / "wygreport.csv"));
}

TEST_F(HeadEditor, ReloadRestoresTheSavedHeadType) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    Personality* p = current_personality;
    std::snprintf(p->channels[0].name, 16, "%s", "Changed");
    head_type_edited = true;
    press_button(he, 207);
    EXPECT_STREQ(p->channels[0].name, "Dim");
    EXPECT_FALSE(head_type_edited);
    EXPECT_EQ(message(), "Reloaded head");
    // A file of another channel count does not replace the head type patched heads may use.
    section(1);
    set(0, 1, "5");
    ASSERT_EQ(p->channel_count, 5);
    press_button(he, 207);
    EXPECT_EQ(message(), "Personality has different number of channels");
    EXPECT_EQ(p->channel_count, 5);
}

// A head file renamed in the library since it was loaded is found by the old file name it keeps.
TEST_F(HeadEditor, ReloadFindsARenamedHeadFileByItsOldName) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    Personality* p = current_personality;
    std::snprintf(p->old_file_name, sizeof p->old_file_name, "%s", "Acme_Spot_Mode 1");
    std::filesystem::rename(heads() / "Acme_Spot_Mode 1.hed", heads() / "Acme_Spot_New.hed");
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "Acme");
    std::snprintf(e.name, sizeof e.name, "Spot");
    std::snprintf(e.file, sizeof e.file, "Acme_Spot_New");
    std::snprintf(e.old_file, sizeof e.old_file, "Acme_Spot_Mode 1");
    e.channel_count = 4;
    install_head_index({e});
    std::snprintf(p->channels[0].name, 16, "%s", "Changed");
    press_button(he, 207);
    EXPECT_STREQ(p->channels[0].name, "Dim");
    EXPECT_EQ(message(), "Reloaded head");
    install_head_index({});
}

TEST_F(HeadEditor, SoftButtonsFollowTheViewAndTheHeadType) {
    choose_spot();
    EXPECT_EQ(button_label(200), "VIEW GENERAL");
    EXPECT_EQ(button_label(202), "VIEW RANGES");
    EXPECT_EQ(button_label(206), "REGEN PALETTES");
    EXPECT_EQ(button_label(207, true), "RESTORE LIB HEAD");
    view(head_view_chans);
    EXPECT_EQ(button_label(205), "INSERT ");
    EXPECT_EQ(button_label(206), " ");
    EXPECT_EQ(encoder_legend(404), "Import|GTDF|");
    view(head_view_palettes);
    EXPECT_EQ(button_label(206), "IMPORT PALETTES");
    EXPECT_EQ(encoder_legend(406), "Copy|Palettes|All Modes");
    // A master head type without channels offers MULTI in place of RANGES.
    Personality* master = make_test_head_type("Acme_Rig_Master", {}, person_master);
    current_personality = master;
    title(he);
    press_button(he, 200);
    EXPECT_EQ(button_label(202), "VIEW MULTI");
}

TEST_F(HeadEditor, AHeadTypeWithoutChannelsLeavesThePaletteView) {
    choose_spot();
    view(head_view_palettes);
    current_personality = make_test_head_type("Acme_Empty_None", {});
    title(he);
    EXPECT_EQ(console_window(he)->view & 0xff, head_view_general);
}

TEST_F(HeadEditor, PaletteTypesStepAndElementsTakeFloats) {
    Personality* p = choose_spot();
    view(head_view_palettes);
    EXPECT_EQ(cell(he, 0, 0), "Colour");
    std::vector<std::string> types;
    for (int k = 0; k < 4; ++k) {
        set(0, 0, "");
        types.push_back(cell(he, 0, 0));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Beam", "Position", "Intensity", "Colour"}));
    set(0, 9, "5");   // past the two entries
    EXPECT_EQ(message(), "Expand num of chans first");
    set(0, 2, "41");
    EXPECT_EQ(p->presets->entry_count, 2);
    view(head_view_elements);
    EXPECT_EQ(console_window(he)->rows, 0u);
    view(head_view_general);
    section(4);
    p->options |= person_repeat;
    set(5, 1, "2");   // Custom elements
    view(head_view_elements);
    set(0, 1, "1.5");
    EXPECT_EQ(cell(he, 0, 1), "1.50");
    EXPECT_FLOAT_EQ(p->element_entries[0].x, 1.5f);
}

TEST_F(HeadEditor, AttributeTestAndSavePushTheHeadTypeToPatchedHeads) {
    Personality* p = choose_spot();
    ASSERT_TRUE(patch_personality_at(1, 1, p, ""));
    press_button(he, 402);
    EXPECT_EQ(encoder_legend(402), "Attr Test|On|");
    view(head_view_chans);
    set(1, 9, "200");   // pan's locate level goes out on the patched pan channel
    EXPECT_EQ(slot_of(2)->value, 200);
    set(2, 8, "y");     // tilt invert
    ASSERT_FALSE(slot_of(3)->patch_flags & patch_inverted);
    press_button(he, 210);
    EXPECT_EQ(message(), "Saved head");
    EXPECT_TRUE(slot_of(3)->patch_flags & patch_inverted);
    EXPECT_TRUE(std::filesystem::exists(heads() / "Acme_Spot_Mode 0.hed"));
    EXPECT_EQ(p->file_version, 1);
    EXPECT_FALSE(head_type_edited);
    // Structure changes wait until no head of the type is patched.
    set(0, 1, "");
    title(he);
    console_window(he)->cursor = 0;
    press_button(he, 205);
    EXPECT_EQ(message(), "Can't insert chans when chans patched");
    EXPECT_EQ(p->channel_count, 4);
}

TEST_F(HeadEditor, ChooseHeadAndModeLoadHeadFiles) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 1");
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 2");
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 2.hed) ");
    press_button(he, 208);
    answer(he, (heads() / "Acme_Spot_Mode 1.hed").c_str());
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 1.hed) ");
    EXPECT_EQ(message(), "Chose " + (heads() / "Acme_Spot_Mode 1.hed").string());
    // The saves entered both modes in the head index: CHOOSE MODE offers them.
    shifted_button(208);
    ASSERT_EQ(select_choice_count(), 2);
    EXPECT_STREQ(select_choices()[0].text, "Mode 1 (4)");
    EXPECT_STREQ(select_choices()[1].text, "Mode 2 (4)");
    answer(he, "1");
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 2.hed) ");
    shifted_button(208);
    answer(he, "7");
    EXPECT_EQ(message(), "Invalid mode");
}

TEST_F(HeadEditor, RegeneratingPalettesNeedsTheAutoPaletteSetting) {
    choose_spot();
    patch_window_options.auto_palettes = 0;
    press_button(he, 206);
    EXPECT_EQ(message(), "Auto Palette options are turned off in Patch");
}

TEST_F(HeadEditor, DuplicateHeadTypesMarkRepeatedChannels) {
    Personality* p = make_test_head_type("Acme_Dup_Mode", {0, 0, 4, 4, 4}, person_duplicate);
    const char* names[5] = {"Dim", "Dim", "Pan", "Pan", "Pan"};
    const uint16_t elements[5] = {1, 1, 1, 2, 0};
    for (int k = 0; k < 5; ++k) {
        std::snprintf(p->channels[k].name, 16, "%s", names[k]);
        p->channels[k].element = elements[k];
    }
    current_personality = p;
    view(head_view_chans);
    EXPECT_EQ(cell(he, 0, 3), "Int (0)");
    EXPECT_EQ(cell(he, 1, 3), "Int (0) DUP");
    std::snprintf(p->channels[1].name, 16, "%s", "Other");
    EXPECT_EQ(cell(he, 1, 3), "Int (0) !");
    // An empty SET numbers the third pan after the two before it.
    set(4, 13, "");
    EXPECT_EQ(p->channels[4].element, 3);
    EXPECT_EQ(cell(he, 4, 13), "Dup 3");
}

}  // namespace

TEST_F(HeadEditor, AutoIconsAsksTheIconPatternFileForTheHeadType) {
    choose_spot();
    EXPECT_EQ(button_label(205, true), "AUTO ICONS");
    set_key_down(key_shift, 1);
    press_button(he, 205);
    set_key_down(key_shift, 0);
    // No pattern file in this data folder: said so, and the head type is left as it was.
    EXPECT_EQ(message(), "Could not find autoiconmap.csv");
    EXPECT_FALSE(head_type_edited);
}

TEST_F(HeadEditor, ErrorReportWritesTheLibraryReportsFromTheGeneralView) {
    choose_spot();
    view(head_view_chans);
    press_button(he, 403);   // only the GENERAL view writes them
    EXPECT_FALSE(std::filesystem::exists(heads() / "person_errors.csv"));
    view(head_view_general);
    press_button(he, 403);
    EXPECT_TRUE(std::filesystem::exists(heads() / "person_errors.csv"));
    EXPECT_TRUE(std::filesystem::exists(heads() / "summary.csv"));
    EXPECT_EQ(message().rfind("Completed report", 0), 0u) << message();
}

namespace {

// The head index reads the modes' names from their files.
class HeadEditorModes : public HeadEditor {
protected:
    void SetUp() override {
        HeadEditor::SetUp();
        heads_hooks().read_head_summary = &fill_index_entry_from_summary;
    }
    void TearDown() override {
        heads_hooks().read_head_summary = nullptr;
        HeadEditor::TearDown();
    }
};

// COPY ... ALL MODES: the view's data goes into the head type's other mode, whose channels stand
// in another order, and that mode is chosen afterwards.
TEST_F(HeadEditorModes, CopyToAllModesWritesTheViewsDataIntoTheOtherModeByMatchingChannels) {
    Personality* other = make_test_head_type("Acme_Spot_Mode 1", {8, 0, 4, 5});   // Gobo, Dim, Pan, Tilt
    std::snprintf(other->manufacturer, sizeof other->manufacturer, "%s", "Acme");
    std::snprintf(other->short_name, sizeof other->short_name, "%s", "Spot");
    std::snprintf(other->mode, sizeof other->mode, "%s", "Mode 1");
    other->dmx_min = 1, other->dmx_max = 509;
    const std::string mode1 = (heads() / "Acme_Spot_Mode 1.hed").string();
    ASSERT_EQ(save_personality_file(mode1.c_str(), other), 1);
    ASSERT_EQ(refresh_head_index_for_file(mode1.c_str()), 1);
    release_unused_personality(other, false);
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 0");   // saved, in the index and chosen
    const std::string mode0 = (heads() / "Acme_Spot_Mode 0.hed").string();
    auto choose_mode0 = [&] {
        press_button(he, 208);
        answer(he, mode0.c_str());
        ASSERT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ");
    };
    auto copied = [&] {
        Personality* r = read_personality_file_detached(mode1.c_str());
        EXPECT_NE(r, nullptr);
        return r;
    };

    current_personality->weight = 12.5f;
    current_personality->pan_range = 540;
    press_button(he, 406);   // GENERAL: the physical data
    EXPECT_EQ(message(), "Copied data to 1 other modes");
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 1.hed) ");
    Personality* r = copied();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->weight, 12.5f);
    EXPECT_EQ(r->pan_range, 540);
    free_personality(r);

    struct Case {
        uint16_t view;
        std::function<void(const Personality&)> check;
    };
    const Case cases[] = {
        {head_view_ranges,
         [](const Personality& t) {
             ASSERT_EQ(t.range_count, 2);
             for (uint16_t i = 0; i < 2; ++i) EXPECT_EQ(t.ranges[i].channel, 0) << "the gobo is channel 1 there";
             EXPECT_STREQ(t.ranges[0].name, "Open");
             EXPECT_STREQ(t.ranges[1].name, "Dots");
         }},
        {head_view_palettes,
         [](const Personality& t) {
             ASSERT_EQ(t.preset_count, 1);
             EXPECT_STREQ(t.presets->name, "Red");
             ASSERT_EQ(t.presets->entry_count, 2);
             EXPECT_EQ(t.presets->entries[0].channel, 2u);   // pan
             EXPECT_EQ(t.presets->entries[0].value, 128u);
             EXPECT_EQ(t.presets->entries[1].channel, 0u);   // gobo
         }},
        {head_view_macros,
         [](const Personality& t) {
             ASSERT_EQ(t.macro_count, 1);
             EXPECT_STREQ(t.macros->name, "Lamp on");
             EXPECT_EQ(t.macros->data[0], 1) << "the dimmer";
             EXPECT_EQ(t.macros->data[2], 255);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        choose_mode0();
        view(c.view);
        press_button(he, 406);
        EXPECT_EQ(message(), "Copied data to 1 other modes");
        r = copied();
        ASSERT_NE(r, nullptr);
        c.check(*r);
        free_personality(r);
    }
    // Copying again replaces the ranges of those channels rather than adding to them.
    choose_mode0();
    view(head_view_ranges);
    press_button(he, 406);
    r = copied();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->range_count, 2);
    free_personality(r);
}

TEST_F(HeadEditorModes, CopyToAllModesWithoutAnotherModeSaysSo) {
    choose_spot();
    press_button(he, 211);
    answer(he, "Acme_Spot_Mode 0");
    press_button(he, 406);
    EXPECT_EQ(message(), "Could not find any other modes");
    EXPECT_EQ(title(he), "HEAD EDITOR (Acme_Spot_Mode 0.hed) ");
}

}  // namespace

// Only Enter with the keyboard flag answers the pending question; only encoder 404 edits; the
// section buttons stop at the first and the last tab.
TEST_F(HeadEditor, OnlyFlaggedEnterAnswersAndOnlyEncoder404Edits) {
    Personality* p = choose_spot();
    HeadEditorState& st = head_editor_state();
    struct Key {
        int parameter;
        bool answers;
    };
    for (const Key& k : {Key{13, false}, Key{0x800000 | 'a', false}, Key{0x800000 | 13, true}}) {
        SCOPED_TRACE(k.parameter);
        st.pending = head_pending_new;
        type_text("N");
        post_window_message(he, message_command, 300, k.parameter);
        deliver();
        EXPECT_EQ(st.pending, k.answers ? uint32_t(head_pending_none) : uint32_t(head_pending_new));
        if (k.answers) {
            EXPECT_EQ(message(), "Not confirmed");
        }
    }
    st.pending = head_pending_none;
    type_text("");

    section(0);
    post_window_message(he, message_command, 315, 0);
    deliver();
    EXPECT_EQ(st.section, 0);

    view(head_view_palettes);
    console_window(he)->cursor = 5;   // the first entry's level (128)
    turn_encoder(he, 403, 3);
    EXPECT_EQ(p->presets->entries[0].value, 128u);
    EXPECT_FALSE(head_type_edited);
}

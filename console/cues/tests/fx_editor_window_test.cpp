// The FX EDITOR window through its messages: the GENERAL and CHANS cells and their edits, the
// cap on wave data, and the wave files it saves, loads and removes inside the show's "fx" folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/cues/tests/store_window_harness.h"
#include "core/files/fx_records.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/fx_editor_window.h"
#include "console/windows/tests/pixel_checks.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"

namespace {

constexpr int fe = fx_editor_window_id;
// The tests below that set this option to 1, which turns confirmations off, call
// reset_setup_values at their end to undo it.
constexpr uint32_t option_confirmation_requests = 45;

std::string chooser_folder;

// Fixture with an "fx" folder inside the test's show folder and no real file dialog: the hook
// notes the folder, and the test then supplies the picked path through answer().
class FxEditorWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        clear_fx_tables();
        std::filesystem::create_directories(folder_ / "fx");
        chooser_folder.clear();
        window_hooks().open_file_chooser = [](int, const char* folder, const char*, int) {
            chooser_folder = folder;
            return 1;
        };
        register_window_type(fe, &fx_editor_init);
        open_window(fe);
        focus_window(fe);
    }
    void TearDown() override {
        // The hook and the chosen wave are dropped before the tables are cleared, so the editor
        // does not go on pointing at a wave of a finished test.
        window_hooks().open_file_chooser = nullptr;
        choose_fx_wave(nullptr);
        clear_fx_tables();
        StoreWindowTest::TearDown();
    }
    // A user wave chosen for editing and shown.
    FxWave* edit_wave(const char* name, uint16_t heads, uint16_t attribs, uint16_t steps) {
        FxWave* w = create_fx_wave(name, heads, attribs, steps);
        choose_fx_wave(w);
        fx_editor_detach_fx(1);
        // Called for its effect on the window, not for its text: the tests read cells and columns
        // after it.
        title(fe);
        // The caller gets the wave the editor is working on, so a test can change samples and
        // flags behind the window's back and see what the cells make of them.
        return w;
    }
    std::filesystem::path wave_file(const char* name) { return folder_ / "fx" / (std::string(name) + ".wve"); }
};

}  // namespace

TEST_F(FxEditorWindow, WithoutAWaveItAsksForOneAndWithOneNamesIt) {
    EXPECT_EQ(title(fe), "FX EDITOR");
    EXPECT_STREQ(console_window(fe)->message, "No FX chosen.  Chose a FX.");
    // Heads, attribs and steps differ so that a mix-up shows: the arguments put heads first, but
    // row 0 holds the 3 attribs and row 1 the 2 heads.
    edit_wave("circle", 2, 3, 4);
    EXPECT_EQ(title(fe), "FX EDITOR (User FX: circle)");
    EXPECT_EQ(cell(fe, 0, 0), "Number of attribs");
    EXPECT_EQ(cell(fe, 0, 1), "3");
    EXPECT_EQ(cell(fe, 1, 1), "2");
    EXPECT_EQ(cell(fe, 3, 1), "Normal");
    EXPECT_EQ(cell(fe, 6, 1), "100%");
}

TEST_F(FxEditorWindow, HeadsThatWouldNeedGigabytesAreRefusedAndTheWaveKept) {
    // One head takes 64 * 509 = 32,576 samples, so 65535 heads would take 2,134,868,160. That
    // count is still below 2^31, so a refusal does not depend on the sample count wrapping round.
    FxWave* w = edit_wave("big", 1, 64, 509);
    // A marker that must survive both the refused resize and the accepted one.
    w->samples[5] = 0x0107;
    set_cell_text(fe, 1, 1, "65535");
    EXPECT_EQ(message(), "Out of space for wave data");
    EXPECT_EQ(w->heads, 1);
    EXPECT_EQ(w->samples[5], 0x0107);
    EXPECT_EQ(cell(fe, 1, 1), "1");
    // The refused resize still ends the edit as every other one does.
    EXPECT_TRUE(fx_editor_state().edited);
    // Cleared by hand so that the next check proves the accepted resize sets the flag itself.
    fx_editor_state().edited = false;
    set_cell_text(fe, 1, 1, "200");   // 6.5 million samples fit
    EXPECT_TRUE(fx_editor_state().edited);
    EXPECT_EQ(w->heads, 200);
    EXPECT_EQ(w->samples[5], 0x0107);
}

TEST_F(FxEditorWindow, ChansCellsShowAndTakeValuesCurvesAndPalettes) {
    FxWave* w = edit_wave("steps", 1, 1, 2);
    // Button 201 switches to the CHANS cells. Two leading columns are followed by a value and a
    // curve column per step, so two steps give 2 + 2 * 2 = 6 columns, and step n has its value in
    // column 2n and its curve in 2n + 1.
    press_button(fe, 201);
    title(fe);
    EXPECT_EQ(console_window(fe)->columns, 6u);
    EXPECT_EQ(cell(fe, 0, 0), "001");
    set_cell_text(fe, 0, 2, "200");
    set_cell_text(fe, 0, 3, "1");
    EXPECT_EQ(cell(fe, 0, 2), "200");
    EXPECT_EQ(cell(fe, 0, 3), "1 Sin");
    // A number outside the curve table is named by its number, as values outside any table are.
    for (auto [typed, shown] : {std::pair{"21", "21 User 2"}, std::pair{"12", "12 12"}, std::pair{"8", "8 Inv Damp"}}) {
        set_cell_text(fe, 0, 3, typed);
        EXPECT_EQ(cell(fe, 0, 3), shown) << typed;
    }
    set_cell_text(fe, 0, 3, "1");
    set_cell_text(fe, 0, 2, "256");   // out of range: kept
    EXPECT_EQ(cell(fe, 0, 2), "200");
    w->flags |= 0x20;        // colour palettes
    // Column 4 is step 2, whose sample is still 0. Palettes are shown counting from 1 but stored
    // counting from 0, so 0 reads "C1", a typed 0 is refused and a typed 5 is stored as 4.
    EXPECT_EQ(cell(fe, 0, 4), "C1");
    set_cell_text(fe, 0, 4, "0");
    EXPECT_EQ(cell(fe, 0, 4), "C1");
    set_cell_text(fe, 0, 4, "5");
    EXPECT_EQ(w->samples[1] & 0xff, 4);
    EXPECT_TRUE(fx_editor_state().edited);
}

TEST_F(FxEditorWindow, PalettesSetTheAddModeAndAnInbuiltWaveIsLocked) {
    FxWave* w = edit_wave("mode", 1, 1, 1);
    // Row 12 picks the palette kind and changes row 3, the add mode, along with it: a palette
    // turns it to "Abs", and going back to 0 restores "Normal".
    set_cell_text(fe, 12, 1, "2");
    EXPECT_EQ(cell(fe, 12, 1), "Col");
    EXPECT_EQ(cell(fe, 3, 1), "Abs");
    set_cell_text(fe, 12, 1, "0");
    EXPECT_EQ(cell(fe, 3, 1), "Normal");
    w->flags |= wave_inbuilt;
    set_cell_text(fe, 12, 1, "1");
    EXPECT_EQ(message(), "In built FX - Save As new name before editing");
    EXPECT_EQ(cell(fe, 12, 1), "None");
}

TEST_F(FxEditorWindow, SaveAsWritesTheFileThatChooseLoadsBack) {
    FxWave* w = edit_wave("circle", 1, 2, 3);
    // Curve 2 in the high byte and value 0x33 in the low one, so the round trip through the file
    // has to keep both halves.
    w->samples[4] = 0x0233;
    press_button(fe, 211);
    answer(fe, "circle2");
    EXPECT_EQ(message(), "Saved FX as new name");
    ASSERT_TRUE(std::filesystem::exists(wave_file("circle2")));
    EXPECT_EQ(title(fe), "FX EDITOR (User FX: circle2)");

    // The saved wave is taken out of the list and then freed, in that order so the list keeps no
    // pointer to it. What is found after loading must therefore have come from the file.
    FxWave* copy = chosen_fx_wave();
    unlink_wave(copy);
    free_fx_wave(copy);
    press_button(fe, 208);
    EXPECT_EQ(chooser_folder, (folder_ / "fx").string());
    answer(fe, (folder_ / "fx" / "circle2.wve").string().c_str());
    EXPECT_EQ(message(), "Loaded FX");
    ASSERT_NE(chosen_fx_wave(), nullptr);
    EXPECT_STREQ(chosen_fx_wave()->name, "circle2");
    EXPECT_EQ(chosen_fx_wave()->samples[4], 0x0233);
}

TEST_F(FxEditorWindow, TypedChosenAndShowWaveNamesStayInsideTheFxFolder) {
    FxWave* w = edit_wave("inside", 1, 1, 1);
    const std::filesystem::path outside = folder_ / "outside.wve";
    press_button(fe, 211);
    answer(fe, "../outside");
    EXPECT_EQ(message(), "FX name must be a plain file name");
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(chosen_fx_wave(), w);

    press_button(fe, 209);   // NEW FX
    // From inside "fx" this path also ends at the outside file, but it does not begin with "..",
    // so a check of the first characters alone would let it through.
    answer(fe, "a/../../outside");
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The list still holds just the first wave: a refused name creates no new one.
    EXPECT_EQ(wave_list->next, nullptr);

    // A wave named by a show file as a path is not saved anywhere.
    std::snprintf(w->name, sizeof w->name, "%s", "../outside");
    press_button(fe, 210);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(message(), "FX name must be a plain file name");

    std::snprintf(w->name, sizeof w->name, "%s", "outside");
    // A loadable file is put outside on purpose, so the first two loads below fail because of
    // where it lies and not because it is missing.
    ASSERT_EQ(save_wave_file(outside.string().c_str(), w), 1);
    for (std::string chosen : {outside.string(), (folder_ / "fx" / ".." / "outside.wve").string(), std::string("..")}) {
        press_button(fe, 208);
        answer(fe, chosen.c_str());
        EXPECT_EQ(message(), "Could not load FX") << chosen;
    }
}

TEST_F(FxEditorWindow, RemoveDeletesTheFileButKeepsTheWave) {
    FxWave* w = edit_wave("gone", 1, 1, 1);
    press_button(fe, 210);
    ASSERT_TRUE(std::filesystem::exists(wave_file("gone")));
    set_setup_value(option_confirmation_requests, 1);   // never confirm: removing still asks
    press_button(fe, 205);
    EXPECT_EQ(fx_editor_state().pending, fx_pending_remove);
    EXPECT_TRUE(std::filesystem::exists(wave_file("gone")));
    answer(fe, "Y");
    EXPECT_EQ(message(), "FX removed");
    EXPECT_FALSE(std::filesystem::exists(wave_file("gone")));
    // The wave stays findable under its id, while the plain title below shows that it is no longer
    // the chosen one.
    EXPECT_EQ(find_wave(w->id), w);
    EXPECT_EQ(title(fe), "FX EDITOR");
    reset_setup_values();
}

// Removing and extracting user FX ask even when confirmations are off; "N" leaves the files.
TEST_F(FxEditorWindow, RemoveAndExtractAlwaysAsk) {
    edit_wave("kept", 1, 1, 1);
    press_button(fe, 210);
    ASSERT_TRUE(std::filesystem::exists(wave_file("kept")));
    set_setup_value(option_confirmation_requests, 1);   // never confirm
    const struct {
        int button;
        bool shift;
        uint16_t pending;
    } cases[] = {{205, false, fx_pending_remove}, {205, true, fx_pending_remove_all}, {206, false, fx_pending_extract}};
    for (const auto& c : cases) {
        // Names the case in a failure: 2051 is button 205 with SHIFT, 2050 the same button without
        // it.
        SCOPED_TRACE(c.button * 10 + c.shift);
        key_down[key_shift] = c.shift;
        press_button(fe, c.button);
        // Released before the answer is given, so SHIFT affects the button press alone.
        key_down[key_shift] = 0;
        EXPECT_EQ(fx_editor_state().pending, c.pending);
        answer(fe, "N");
        EXPECT_EQ(message(), "Not confirmed");
        EXPECT_TRUE(std::filesystem::exists(wave_file("kept")));
    }
    reset_setup_values();
}

TEST_F(FxEditorWindow, TheGraphOfAUserCurveIsFlatOnTheBaselineAndAFullRampAtTheTop) {
    FxWave* w = edit_wave("graph", 1, 1, 2);
    press_button(fe, 201);
    struct Case {
        uint16_t curve;
        int line_y;    // where the step's stroke runs, from the top of the header
        int clear_y;   // where it does not
    };
    for (const Case& c : {Case{20, 32, 3}, Case{0, 3, 32}}) {
        // Both steps get the same curve at full value. The samples are written directly, so the
        // window has to be marked dirty before it is grabbed.
        w->samples[0] = w->samples[1] = uint16_t(c.curve << 8 | 255);
        mark_window_dirty(fe);
        const QImage image = grab(fe);
        const ConsoleWindow* win = console_window(fe);
        // A point 20 pixels into the first step's column. The background is sampled at height 20,
        // between the two places a stroke can run, 3 and 32, so it matches neither.
        const int x = win->column_widths[0] + win->column_widths[1] + 20;
        const QColor background = image.pixelColor(x, 22 + 20);
        EXPECT_NE(image.pixelColor(x, 22 + c.line_y), background) << c.curve;
        EXPECT_EQ(image.pixelColor(x, 22 + c.clear_y), background) << c.curve;
    }
}

TEST_F(FxEditorWindow, SixHundredStepsShow1024ColumnsAndTheEncoderMovesChosenValues) {
    FxWave* w = edit_wave("long", 1, 1, 600);
    press_button(fe, 201);
    title(fe);
    const ConsoleWindow* win = console_window(fe);
    // 600 steps would need 2 + 2 * 600 = 1202 columns; the window stops at 1024.
    EXPECT_EQ(win->columns, 1024u);
    EXPECT_STREQ(win->column_titles[126], "Step 63");
    EXPECT_STREQ(win->column_titles[127], "Curve");

    w->samples[0] = 250;
    w->samples[1] = 3;
    ConsoleWindow* cw = console_window(fe);
    // Columns 2 to 4 are chosen: the value and curve of step 1 and the value of step 2.
    cw->cursor = cw->range_anchor = 2;
    cw->range_end = 4;
    cw->selection_bits = nullptr;
    cw->state |= window_selection;
    // The two ends differ: 3 - 5 stops at 0, whereas a turn that would pass 255 leaves that value
    // as it was and still moves the others.
    turn_encoder(fe, 404, -5);
    EXPECT_EQ(w->samples[0] & 0xff, 245);
    EXPECT_EQ(w->samples[1] & 0xff, 0);
    turn_encoder(fe, 404, 20);   // 265 is no value: kept
    EXPECT_EQ(w->samples[0] & 0xff, 245);
    EXPECT_EQ(w->samples[1] & 0xff, 20);
}

TEST_F(FxEditorWindow, ChooseOnAnEditedWaveAsksUnlessConfirmationsAreOff) {
    edit_wave("edited", 1, 1, 1);
    // Any accepted edit will do here; it sets the edited flag that makes CHOOSE ask first.
    set_cell_text(fe, 5, 1, "1");
    ASSERT_TRUE(fx_editor_state().edited);
    press_button(fe, 208);
    // Still empty, because the question comes before the chooser opens.
    EXPECT_EQ(chooser_folder, "");
    EXPECT_EQ(fx_editor_state().pending, fx_pending_choose_check);
    answer(fe, "N");
    EXPECT_EQ(message(), "Not confirmed");
    set_setup_value(option_confirmation_requests, 1);   // never confirm
    press_button(fe, 208);
    EXPECT_EQ(chooser_folder, (folder_ / "fx").string());
    EXPECT_EQ(fx_editor_state().pending, fx_pending_choose_file);
    reset_setup_values();
}

TEST_F(FxEditorWindow, TheDefaultPeriodTakesSecondsAsTicksKeptBetweenOneAndTheMost) {
    FxWave* w = edit_wave("period", 1, 1, 4);
    const struct {
        const char* typed;
        // One second is 33 ticks and fractions are cut off: 0.5 gives 16.5, kept as 16. Zero and
        // negative times become 1, and 9999 * 33 = 329,967 is held at 65535, the most a 16-bit
        // field can carry.
        uint16_t ticks;
    } cases[] = {{"3", 99}, {"0.5", 16}, {"0", 1}, {"-2", 1}, {"9999", 65535}};
    for (const auto& c : cases) {
        set_cell_text(fe, 7, 1, c.typed);
        EXPECT_EQ(w->default_period, c.ticks) << c.typed;
    }
}

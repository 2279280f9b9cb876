/*
 * Feeds hand-written show text through the show loader and checks what it returns, which messages
 * it leaves and what ends up in the cue, stack, palette, wave and page tables. A table of damaged
 * texts drives one parameterised test, a file on disk checks the log, and a third fixture holds
 * one small text per loading rule. The texts are joined from shared record fragments. Tables,
 * patch, messages and load state are global, so each test starts from a reset patch and ends by
 * clearing the tables and then draining the engine queue.
 */
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/show_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/input/command_line_messages.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/record_cues.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <string>

namespace {

const std::string version = "V,0055,\"Corvane 1\",01080005,0000,0000,;\n";
// Ends in a comma so that more fields can follow directly; cue and stack records both use it.
const std::string times = "0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,";
// Holds the closing semicolon, so a text that leaves this out is a record cut short.
const std::string cue_tail = "00000000,00000000,00000001,0000,0000,0000,0000,;\n";
// Cue 1 with one entry: channel 1 at level ff. The three numbers after the name start with the
// entry count and the FX count.
const std::string good_cue = "S,0001,\"a\",1,0,0," + times + "1,ff," + cue_tail;
// Must come before a cue whose FX names wave 3, or the load fails with "Wave not found".
const std::string wave = "W,0003,\"w\",0001,0001,0001,0000,00000000,00000000,00000000,"
                         "0014,00ff,0001,0000,0000,0000,00,00,00000000,00000001,0,0,0,0,;\n";

struct Damage {
    // Only printed when a check fails, to tell which row it was.
    const char* what;
    std::string text;
    std::string message;   // expected after "Line N : "
};

// The out-of-range rows sit just past the limit: 1389 is 5001, 07d1 is 2001 and 01f5 is 501. The
// last row brings its own version record, where 0040 is 64 and the message counts from one, giving
// 65. The rows with huge counts check that a count is held against the length of its record.
std::vector<Damage> damages() {
    return {
        {"cue number above 5000", version + "S,1389,\"x\",0,0,0," + times + cue_tail, "Scene id out of range"},
        {"cue twice", version + good_cue + good_cue, "Scene already allocated"},
        {"FX on a missing wave", version + "S,0002,\"x\",0,1,0," + times + "0009,1,0,0,0,1,0,0,0,0,0,0,1,1,0,0,0,0,0," +
                                     cue_tail,
         "Wave not found"},
        {"stack number above 2000", version + "C,07d1,\"x\",0000,0000,;\n", "Stack id out of range"},
        {"stack twice", version + "C,0001,\"x\",;\nC,0001,\"y\",;\n", "Stack already allocated"},
        {"page above 500", version + "B,01f5,\"x\",00ca,;\n", "Bank out of range"},
        {"palette twice", version + "F,1001,\"p\",0,;\nF,1001,\"q\",0,;\n", "PF data already loaded"},
        {"wave id 200", version + "W,00c8,\"w\",0001,0001,0001,;\n", "Wave ID oor"},
        {"FX twice", version + "X,0001,\"f\",0000,0000,00000000,0,0,0000,00000001,;\nX,0001,\"g\",;\n",
         "FX already allocated"},
        {"record cut mid-way", version + "S,0001,\"a\",2,0,0," + times + "1,ff,", "Show file ends inside a record"},
        {"missing semicolon at the end", version + "Q,0011,0001", "Show file ends inside a record"},
        {"cut inside the letters", version + "S", "Show file ends inside a record"},
        {"text but no record", "\\ a comment line and nothing else\n", "Show file holds no records"},
        {"entry count beyond the file", version + "S,0001,\"a\",ffffffff,0,0," + times + "1,ff;\n",
         "Count beyond end of record"},
        {"FX channel count beyond the file",
         version + wave + "S,0002,\"x\",0,1,0," + times + "0003,fffffff0,0,0,0,1,0,0,0,0,0,0,;\n",
         "Count beyond end of record"},
        {"override count beyond the file", version + "C,0001,\"x\",0001,0000,00000000,00000000,0000," + times +
                                               "0000,0000,0000,0000,00000000,7fffffff,1,2,;\n",
         "Count beyond end of record"},
        {"wave size beyond the file", version + "W,0003,\"w\",ffff,ffff,ffff,;\n", "Count beyond end of record"},
        {"palette entries beyond the file", version + "F,1001,\"p\",80000000,1,2,3,;\n", "Count beyond end of record"},
        {"not a number", version + "S,zz,\"x\",;\n", "Bad number"},
        {"number too wide", version + "C,00010000,\"x\",;\n", "Number out of range"},
        {"more universes than the console", "V,0055,\"Corvane 1\",01080005,0040,0000,;\n",
         "Show file has 65 universes.  Console set to 64."},
    };
}

class DamagedShow : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override {
        reset_fixture_patch();
        // A message left by an earlier case could otherwise satisfy the search in this one.
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        clear_show_file_tables();
        // Loads post to the engine queue and no engine runs here to empty it.
        drain_engine_queue();
    }
};

TEST_P(DamagedShow, ReportsTheLineAndFailsTheLoad) {
    const Damage& d = GetParam();
    EXPECT_EQ(load_show_text(d.text.data(), d.text.size(), 0), 0) << d.what;
    bool found = false;
    // A match needs the error flag, "Line " at the very start and the expected text after " : ".
    // The line number itself is not compared; the log test below does that for one file.
    for (const auto& m : recent_command_line_messages())
        if (m.error && m.text.rfind("Line ", 0) == 0 && m.text.find(" : " + d.message) != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << d.what;
    EXPECT_TRUE(show_load_state.loaded_with_errors);
}

// Each row becomes a test of its own, so a new kind of damage needs only a new row.
INSTANTIATE_TEST_SUITE_P(Table, DamagedShow, ::testing::ValuesIn(damages()));

// A show file that fails to load is named in the log with the line and the fault of its first
// bad record, whatever becomes of the message line.
class DamagedShowFile : public ShowFolderLog {
protected:
    // This override replaces the base TearDown, so the base one is called by hand, after the
    // tables and the queue are emptied.
    void TearDown() override {
        clear_show_file_tables();
        drain_engine_queue();
        ShowFolderLog::TearDown();
    }
};

TEST_F(DamagedShowFile, TheLogNamesTheFileAndTheFirstBadLine) {
    reset_fixture_patch();
    const std::string path = dir.path().toStdString() + "/show/damaged.shw";
    // Opening a QFile for writing does not create missing folders.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/show"));
    {
        // The inner scope closes the file, which flushes it before the load reads it.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((version + good_cue + "S,zz,\"x\",;\n" + "C,07d1,\"x\",0000,0000,;\n").c_str());
    }
    EXPECT_EQ(load_show_file(path.c_str(), 0), 0);
    const std::string log = log_text();
    EXPECT_NE(log.find("Could not load show file " + path + ": Line 3 : Bad number"), std::string::npos) << log;
}

class ShowLoadRules : public ::testing::Test {
protected:
    void SetUp() override {
        reset_fixture_patch();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        clear_show_file_tables();
        drain_engine_queue();
    }
    // The last argument 0 leaves settings records out, unless settings_load_mask asks for them.
    // The result is 1 for a good load and 0 for a failed one.
    int load(const std::string& text) { return load_show_text(text.data(), text.size(), 0); }
};

// A bad record fails the load but does not stop it: cue 5001 is refused, while cue 1 before it and
// stack 2 after it are in the tables. A result of 0 therefore does not mean empty tables.
TEST_F(ShowLoadRules, GoodRecordsAroundABadOneStillLoad) {
    std::string text = version + good_cue + "S,1389,\"x\",;\n" + "C,0002,\"s\",;\n";
    EXPECT_EQ(load(text), 0);
    EXPECT_TRUE(cue_table[1]);
    EXPECT_TRUE(cue_stack_table[2]);
}

// A record command half set up and an attribute filter of the old show do not carry over.
TEST_F(ShowLoadRules, ClearingTheShowEndsTheRecordCommandAndTheFilter) {
    // Everything is set away from its cleared value first, so the checks below can only pass if
    // the clear really resets it.
    record_mode = 2;
    record_cue_only = record_multi_step = true;
    last_recorded_cue = 40;
    programmer_filter_on = true;
    programmer_attribute_filter.type_flags = 4;
    programmer_attribute_filter.filter.words[0] = 0x10;
    clear_show_file_tables();
    EXPECT_EQ(record_mode, 0);
    EXPECT_FALSE(record_cue_only || record_multi_step);
    // The cleared value is 1, not 0.
    EXPECT_EQ(last_recorded_cue, 1);
    EXPECT_FALSE(programmer_filter_on);
    EXPECT_EQ(programmer_attribute_filter.type_flags, 0);
    EXPECT_EQ(programmer_attribute_filter.filter.words[0], 0u);
}

TEST_F(ShowLoadRules, RecordsOfOtherSubsystemsAndUnknownLettersAreSkipped) {
    // The good cue stands last, so finding it shows that the loader stepped over each skipped
    // record to its end.
    std::string text = version + "E2,1,2;\ngx,1;\nJ,\"a\";\nef,1;\nt1,1;\nT,1,2,3;\nG,0001,\"g\",;\n" + good_cue;
    EXPECT_EQ(load(text), 1);
    EXPECT_TRUE(cue_table[1]);
}

TEST_F(ShowLoadRules, AnEndOfFileMarkAfterTheLastRecordIsNoCutRecord) {
    // A lone 1a byte is the old DOS end-of-file mark. Compare the damage row that ends in a lone
    // "S", which does count as a cut record.
    EXPECT_EQ(load(version + good_cue + "\x1a"), 1);
    EXPECT_TRUE(cue_table[1]);
    EXPECT_FALSE(show_load_state.loaded_with_errors);
}

int settings_records = 0;
// Counts the call, then returns 0. The loads below still return 1, so this result does not reach
// the result of the load.
int count_settings_record(RecordReader&, const char*) { return ++settings_records, 0; }

TEST_F(ShowLoadRules, SettingsRecordOnlyWhenAskedAndNeverFails) {
    set_show_record_loader('T', count_settings_record);
    std::string text = version + "T,1,2;\n";
    EXPECT_EQ(load(text), 1);
    EXPECT_EQ(settings_records, 0);
    EXPECT_EQ(load_show_text(text.data(), text.size(), 1), 1);
    EXPECT_EQ(settings_records, 1);
    EXPECT_EQ(file_hook_calls.settings_changed, "");
    // With the mask set, the settings record is read although the argument is 0, and this time the
    // settings_changed hook is called as well.
    show_load_state.settings_load_mask = 0x10;
    EXPECT_EQ(load(text), 1);
    EXPECT_EQ(settings_records, 2);
    EXPECT_EQ(file_hook_calls.settings_changed, "ab");
    // The mask and the loader are global, so both are put back for the tests that follow.
    show_load_state.settings_load_mask = 0;
    set_show_record_loader('T', nullptr);
}

TEST_F(ShowLoadRules, VersionGates) {
    // Before version 3 an F record fails; before version 2 a C record is skipped silently.
    std::string v2 = "V,0002,\"Corvane 1\",0,0,0,;\nF,1001,\"p\",0,;\n";
    EXPECT_EQ(load(v2), 0);
    // Palette 1001 is type 1, number 1, and both indexes count from zero, hence [0][0].
    EXPECT_EQ(palette_tables[0][0], nullptr);
    std::string v1 = "V,0001,\"Corvane 1\",0,0,0,;\nC,0001,\"x\",;\n";
    EXPECT_EQ(load(v1), 1);
    EXPECT_EQ(cue_stack_table[1], nullptr);
}

TEST_F(ShowLoadRules, PaletteNumbersOutsideTheTablesAreSkipped) {
    // 1400 is type 1 with number 1024, and 0005 has type 0. Both are passed over without failing
    // the load, unlike type 5 below.
    EXPECT_EQ(load(version + "F,1400,\"p\",0,;\nF,0005,\"q\",0,;\n"), 1);
    EXPECT_EQ(load(version + "F,5001,\"p\",0,;\n"), 0);   // type 5
}

TEST_F(ShowLoadRules, UnpatchedEntriesAreDroppedAndPalettesSorted) {
    // After the count of 3 come groups of three starting with channel and level: 9, 1000 and 2.
    // Channel 1000 goes, and the other two end up in the order 2, 9.
    std::string text = version + "F,1001,\"p\",3,9,1,0,1000,2,0,2,3,0,;\n";   // 0x1000 is not patched
    EXPECT_EQ(load(text), 1);
    const Palette* p = palette_tables[0][0];
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entry_count, 2u);
    EXPECT_EQ(p->entries[0].channel, 2u);
    EXPECT_EQ(p->entries[1].channel, 9u);
}

// A channel a palette holds twice keeps the later value only, so a lookup finds one answer.
TEST_F(ShowLoadRules, APaletteChannelHeldTwiceKeepsItsLaterValue) {
    // The four groups give channel 9 the levels 1 then 7, and channel 2 the levels 20 then 30. Two
    // entries remain, with 30 (hexadecimal) and 7.
    EXPECT_EQ(load(version + "F,1001,\"p\",4,9,1,0,2,20,0,9,7,0,2,30,0,;\n"), 1);
    const Palette* p = palette_tables[0][0];
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entry_count, 2u);
    EXPECT_EQ(p->entries[0].channel, 2u);
    EXPECT_EQ(p->entries[0].level, 0x30);
    EXPECT_EQ(p->entries[1].channel, 9u);
    EXPECT_EQ(p->entries[1].level, 7);
    EXPECT_EQ(palette_value_for_channel(2, 0x1001), 0x30);
}

TEST_F(ShowLoadRules, CueChannelZeroFollowsThePreviousChannel) {
    // From version 69 a channel of 0 is the previous one plus one; 45 is beyond the patch.
    std::string text = version + "S,0001,\"a\",4,0,0," + times + "1f,10,0,20,2c,30,0,40," + cue_tail;
    // The channels read 1f, 0, 2c, 0, which become 31, 32, 44 and 45. The last is dropped, so four
    // entries in the text leave three.
    EXPECT_EQ(load(text), 1);
    const Cue* c = cue_table[1];
    ASSERT_TRUE(c);
    ASSERT_EQ(c->entry_count, 3u);
    EXPECT_EQ(c->entries[1].channel, 32u);
    EXPECT_EQ(c->entries[2].channel, 44u);
}

TEST_F(ShowLoadRules, ReferenceWithoutPaletteTypeIsCleared) {
    // The low byte of the second number is the level and the rest the reference. 12345 gives
    // reference 123, which has no palette type and becomes 0; b00280 gives B002, which stays.
    std::string text = version + "S,0001,\"a\",2,0,0," + times + "1,12345,2,b00280," + cue_tail;
    EXPECT_EQ(load(text), 1);
    EXPECT_EQ(cue_table[1]->entries[0].reference, 0);
    EXPECT_EQ(cue_table[1]->entries[1].reference, 0xB002);
}

TEST_F(ShowLoadRules, StepLinksBeyondTheStepsAreMended) {
    std::string text = version + good_cue + "C,0001,\"s\",0000,0002,00000000,00000000,0000," + times +
                       "0000,0000,0000,0000,00000000,0002,0000,0001,0000,00000000,1.0,\"a\",0000,0002,0009,0000,"
                       "00000000,2.0,\"b\",;\n";
    // Bad links are corrected rather than refused, so the load succeeds. With two steps a link may
    // only be 0 or 1, and a step naming a cue that does not exist gets cue number 0.
    EXPECT_EQ(load(text), 1);
    const CueStack* s = cue_stack_table[1];
    ASSERT_TRUE(s);
    EXPECT_EQ(s->steps[0].next_step, 0);   // equal to the step count
    EXPECT_EQ(s->steps[0].cue_number, 1);
    EXPECT_EQ(s->steps[1].next_step, 1);   // second step beyond: the last step
    EXPECT_EQ(s->steps[1].cue_number, 0);  // no cue 9
}

TEST_F(ShowLoadRules, OverrideEntriesBeyondTheChannelsAreDropped) {
    std::string text = version + "C,0001,\"x\",0001,0000,00000000,00000000,0000," + times +
                       "0000,0000,0000,0000,00000000,3,1,000010,801,000020,800,000030,;\n";
    // Channel 800 (2048) is the last one allowed, so 801 is dropped and the entry after it moves
    // up into its place.
    EXPECT_EQ(load(text), 1);
    const CueStack* s = cue_stack_table[1];
    ASSERT_TRUE(s && s->override_list);
    ASSERT_EQ(s->override_list->count, 2u);
    EXPECT_EQ(s->override_list->entries[0].channel, 1u);
    EXPECT_EQ(s->override_list->entries[1].channel, 0x800u);
    EXPECT_EQ(s->override_list->entries[1].level, 0x30);
}

TEST_F(ShowLoadRules, DuplicateWaveMapsToTheLoadedOne) {
    // Wave 5 differs from wave 3 only in its id and the case of its name, so it is not loaded a
    // second time. The cue's FX still says 0005 and must be led to wave 3.
    std::string text = version + wave +
                       "W,0005,\"W\",0001,0001,0001,0000,00000000,00000000,00000000,0014,00ff,0001,0000,0000,0000,"
                       "00,00,00000000,00000001,0,0,0,0,;\n" +
                       "S,0002,\"x\",0,1,0," + times + "0005,0,0,0,0,1,0,0,0,0,0,0," + cue_tail;
    EXPECT_EQ(load(text), 1);
    EXPECT_EQ(find_wave(5), nullptr);
    ASSERT_TRUE(cue_table[2]);
    ASSERT_TRUE(cue_table[2]->fx_list);
    EXPECT_EQ(cue_table[2]->fx_list->wave, find_wave(3));
}

TEST_F(ShowLoadRules, SameNameWithOtherSettingsIsRenamed) {
    // Same name as wave 3, but the fourth number after the name is 1 instead of 0. It is therefore
    // a different wave: it keeps id 5 and gets a new name.
    std::string other = "W,0005,\"w\",0001,0001,0001,0001,00000000,00000000,00000000,0014,00ff,0001,0000,0000,"
                        "0000,00,00,00000000,00000001,0,0,0,0,;\n";
    EXPECT_EQ(load(version + wave + other), 1);
    ASSERT_TRUE(find_wave(5));
    EXPECT_STREQ(find_wave(5)->name, "w-2");
}

TEST_F(ShowLoadRules, PageWordKeepsAllItsBits) {
    // The top bit of fedcba98 is set, so reading the word as a signed 32-bit number would not hold
    // it.
    std::string text = version + "C,0001,\"s\",;\nB,0002,\"p\",0002,0000,0000,0001,fedcba98,0000,00000000,;\n";
    EXPECT_EQ(load(text), 1);
    EXPECT_EQ(page_table[2].playback_words[0], 0xfedcba98u);
    EXPECT_EQ(page_table[2].stacks[0], cue_stack_table[1]);
}

TEST_F(ShowLoadRules, CurrentPagesOutsideTheRangeAreKept) {
    std::string text = version + "Q,0011,0000,01f5,0003,;\n";
    EXPECT_EQ(load(text), 1);
    // Pages 0 and 501 fall outside 1 to 500, so these two stay at 1, while the valid 3 after them
    // is still taken.
    EXPECT_EQ(current_pages[0], 1);
    EXPECT_EQ(current_pages[1], 1);
    EXPECT_EQ(current_pages[2], 3);
}

}  // namespace

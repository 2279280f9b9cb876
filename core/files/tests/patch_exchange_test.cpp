/*
 * Checks the CSV patch export and the USITT ASCII import against the show's global tables. The
 * export is read back by Python's csv module, so its quoting is judged by an independent reader.
 * The USITT tests go from single tokenized lines to whole files that fill the patch, cues, stacks,
 * groups and playbacks. The importer's second argument selects what is taken: 1 stops at the
 * patch, while the tests that expect cues pass 3. Since the import writes a trace into the working
 * folder, the fixture moves the process to a temporary folder and back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/patch_exchange.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/show_load.h"
#include "core/services/data_paths.h"
#include "core/show/page_table.h"
#include "core/show/programmer_seam.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/patch_window.h"
#include "core/show/cue_table.h"

namespace {

// Returns what the command prints. If it cannot be started the result is an empty string, which
// then fails the caller's comparison.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

class PatchExchange : public PatchFileTest {
protected:
    void SetUp() override {
        PatchFileTest::SetUp();
        reset_gel_table();
        set_data_folder(dir.path());
        // The USITT import writes its trace into the working folder.
        ASSERT_TRUE(working_.isValid());
        // The old folder has to be noted before the switch, since TearDown can only return to what
        // was saved here.
        working_before_ = QDir::currentPath();
        QDir::setCurrent(working_.path());
    }
    void TearDown() override {
        // The process leaves the temporary folder before working_ is destroyed and deletes it.
        QDir::setCurrent(working_before_);
        PatchFileTest::TearDown();
        reset_gel_table();
        set_data_folder(QString());
    }
    QTemporaryDir working_;
    QString working_before_;
    // A file that cannot be opened reads as an empty string, so a missing trace shows up as a
    // failed comparison.
    static std::string read_text(const std::string& path) {
        std::string out;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
        return out;
    }
};

TEST_F(PatchExchange, TheExportReadsBackAsTheSameRowsInPython) {
    // Gel 1106 gets a name, so the export writes "Primary Red" for it. Gel 17 gets none and comes
    // out as its number.
    define_gel(1106, "Primary Red", 0xE00010);
    index_gel_names();
    ASSERT_EQ(patch_head(1, 3, generic_dimmer()), 1);
    // The comma and the quotes would break a field written without quoting, or one whose inner
    // quotes are not doubled.
    std::snprintf(slot_of(1)->text, sizeof slot_of(1)->text, "Front, \"left\"");
    slot_of(1)->gel = 1106;
    // Channel 517 is address 5 of universe 2 and is exported as 2-005.
    ASSERT_EQ(patch_head(512 + 5, 7, generic_dimmer()), 1);
    slot_of(512 + 5)->gel = 17;  // a gel the table does not name
    slot_of(40 + 0)->gel = 0;
    Personality* spot = generic_spot_16ch();
    ASSERT_EQ(patch_head(20, 12, spot), 1);
    for (uint16_t c = 0; c < spot->channel_count; ++c) {
        // The flags are set on the slots of attribute 4, yet they have to appear in the head's
        // single row: Pinv and Swap read yes, and Tinv stays no.
        if (spot->channels[c].attribute == 4) slot_of(20 + c)->patch_flags |= patch_inverted | patch_pan_tilt_swap;
    }
    ASSERT_EQ(patch_head(40, 8, generic_dimmer()), 1);
    // A head without output still gets its row, but with "Unpatched" in place of 1-040.
    slot_of(40)->patch_flags |= patch_no_output;
    rebuild_patch_indexes();

    const std::string csv = file("patch.csv");
    ASSERT_EQ(export_patch_csv(csv.c_str()), 1);
    // newline='' hands the line ends to the csv module untouched. The fields are joined with a bar
    // because the text field itself contains a comma.
    const std::string rows = run("python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): "
                                 "print('|'.join(r))\" '" + csv + "'");
    const std::string dimmer = personality_file_name(generic_dimmer());
    const std::string spot_file = personality_file_name(spot);
    // The patched-channel list runs in head-number order.
    const std::string want = "Headno|Headname|Dmxno|Headtype|Gel|Pinv|Tinv|Swap\n"
                             "0003|Front, \"left\"|1-001|" + dimmer + "|Primary Red|no|no|no\n"
                             "0007|" + std::string(slot_of(517)->text) + "|2-005|" + dimmer + "|17|no|no|no\n"
                             "0008|" + std::string(slot_of(40)->text) + "|Unpatched|" + dimmer + "|0|no|no|no\n"
                             "0012|" + std::string(slot_of(20)->text) + "|1-020|" + spot_file + "|" +
                             std::to_string(slot_of(20)->gel) + "|yes|no|yes\n";
    EXPECT_EQ(rows, want);
    // The folder does not exist, so the file cannot be created and the export reports 0.
    EXPECT_EQ(export_patch_csv((file("missing") + "/patch.csv").c_str()), 0);
}

TEST_F(PatchExchange, UsittLinesSplitIntoTokens) {
    UsittToken t[usitt_max_tokens];
    // The keyword is recognised in lower case, and everything from the exclamation mark on is
    // dropped, including the 7. That leaves the keyword and four numbers.
    ASSERT_EQ(tokenize_usitt_line("patch 1 5 12 100 ! a comment 7\n", t), 5);
    EXPECT_EQ(t[0].code, uint32_t(usitt_patch));
    EXPECT_EQ(t[3].code, usitt_decimal);
    EXPECT_FLOAT_EQ(t[3].value, 12);
    // H80 is hexadecimal, 8 * 16 = 128, and keeps its own token code so that it can be told from a
    // percentage. 50.257 is cut to 50.25, not rounded to 50.26.
    ASSERT_EQ(tokenize_usitt_line("CHAN 5 H80 6 50.257", t), 5);
    EXPECT_EQ(t[2].code, usitt_hex);
    EXPECT_FLOAT_EQ(t[2].value, 128);
    EXPECT_FLOAT_EQ(t[4].value, 50.25f);
    // Everything after TEXT forms one token, blanks included, and is turned into capitals.
    ASSERT_EQ(tokenize_usitt_line("TEXT Front wash", t), 2);
    EXPECT_EQ(t[1].code, usitt_text);
    EXPECT_STREQ(t[1].text, "FRONT WASH");
    ASSERT_EQ(tokenize_usitt_line("$$Maker stuff", t), 1);
    EXPECT_EQ(t[0].code, usitt_maker_shared);
    std::string many = "CHAN";
    // The line holds 61 words, but the count stops at the size of the caller's array.
    for (int i = 0; i < 60; ++i) many += " 1";
    EXPECT_EQ(tokenize_usitt_line(many.c_str(), t), usitt_max_tokens);
}

// A show file in the published USITT ASCII form, patch only.
TEST_F(PatchExchange, AUsittPatchPatchesItsDimmersAndSkipsWhatDoesNotFit) {
    // One universe gives 512 channels. After its first number a PATCH line runs in groups of
    // three: channel, dimmer and level, so "5 12 100" puts head 5 on channel 12. Dimmer 600,
    // channel 70000 and dimmer 0 do not fit. Their groups are skipped while the import goes on and
    // still returns 1.
    universes(1);
    const std::string asc = file("show.asc");
    write_text(asc,
               "IDENT 3:0\r\n"
               "MANUFACTURER Test\r\n"
               "CONSOLE Test\r\n"
               "CLEAR PATCH\r\n"
               "! channel dimmer level\r\n"
               "PATCH 1 1 1 100 2 2 100 3 3 100\r\n"
               "PATCH 1 5 12 100\r\n"
               "PATCH 1 6 600 100 70000 20 100 7 0 100\r\n"
               "CUE 1\r\n"
               "CHAN 1 50\r\n"
               "ENDDATA\r\n");
    ASSERT_EQ(import_usitt_ascii(asc.c_str(), 1), 1);
    std::vector<std::string> patched;
    // Walking the patched-channel list also shows that the skipped groups left no entry behind.
    for (uint32_t i = 0; i < patched_channel_count; ++i) {
        const ChannelSlot* s = slot_of(patched_channel_order[i]);
        patched.push_back(std::to_string(s->head_number) + "@" + std::to_string(s->channel));
    }
    EXPECT_EQ(patched, (std::vector<std::string>{"1@1", "2@2", "3@3", "5@12"}));
    EXPECT_EQ(slot_of(12)->personality, generic_dimmer());
    EXPECT_EQ(import_usitt_ascii(file("none.asc").c_str(), 1), 0);
    EXPECT_EQ(cue_table[1], nullptr);  // "Patch only" makes no cue
}

TEST_F(PatchExchange, UsittCuesTakeTheirLevelsTimesAndTexts) {
    universes(1);
    const std::string asc = file("cues.asc");
    write_text(asc,
               "PATCH 1 5 12 100 6 13 100\n"
               "CUE 1.5\n"
               "TEXT Opening look\n"
               "UP 2.5 1\n"
               "CHAN 5 50 6 H80\n"
               "CUE 2\n"
               "CHAN 5 150 6 H1FF\n"
               "DOWN 3\n"
               "GROUP 7\n"
               "TEXT Front\n"
               "CHAN 5 100 6 100 99 100\n"
               "ENDDATA\n");
    ASSERT_EQ(import_usitt_ascii(asc.c_str(), 3), 1);
    // Cue 1.5 is stored under number 1. The fraction survives only in the cue_id of its stack
    // step, checked below.
    const Cue* first = cue_table[1];
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "OPENING LOOK");
    // Times are kept in ticks of 33.3333 to the second and truncated: 2.5 s is 83.33, so 83, and
    // the delay of 1 s is 33.
    EXPECT_EQ(first->int_in_fade, 83);
    EXPECT_EQ(first->int_in_delay, 33);
    EXPECT_EQ(first->int_out_fade, 83);  // no DOWN record: out as in
    // Returns -1 for a missing cue or a channel without an entry, which keeps both apart from a
    // stored level of 0.
    const auto level = [](const Cue* cue, uint32_t ch) {
        for (uint32_t i = 0; cue && i < cue->entry_count; ++i)
            if (cue->entries[i].channel == ch) return int(cue->entries[i].level);
        return -1;
    };
    // Channel 5 is patched at 12, and 50 percent of 255 is 127.5, cut to 127. The hexadecimal 80
    // for channel 6 is a raw level and stays 128.
    EXPECT_EQ(level(first, 12), 127);
    EXPECT_EQ(level(first, 13), 128);
    // Above full stays at full instead of wrapping.
    EXPECT_EQ(level(cue_table[2], 12), 255);
    // H1FF is 511, which a byte would wrap to 255 as well. The decimal 150 percent above is the
    // case that tells limiting from wrapping.
    EXPECT_EQ(level(cue_table[2], 13), 255);
    EXPECT_EQ(cue_table[2]->int_out_fade, 99);  // 3 s x 33.3333 ticks, truncated
    const CueStack* stack = cue_stack_table[1];
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->step_count, 2);
    EXPECT_FLOAT_EQ(stack->steps[0].cue_id, 1.5f);
    EXPECT_STREQ(stack->steps[0].text, "OPENING LOOK");
    // Of the two bits under the mask, 0x2000 has to be set and 0x0100 clear.
    EXPECT_EQ(stack->steps[0].step_flags & 0x2100, 0x2000u);
    ASSERT_NE(group_table[7], nullptr);
    EXPECT_STREQ(group_table[7]->name, "FRONT");
    // Channel 99 is not patched, so only 5 and 6 become members.
    EXPECT_EQ(group_table[7]->member_count, 2u);
}

TEST_F(PatchExchange, UsittCuesBeforeThePatchRunAgainAsCuesOnly) {
    universes(1);
    // Head 5 is patched beforehand because the file never patches it, so its CHAN record needs an
    // existing head to act on.
    ASSERT_EQ(patch_head(3, 5, generic_dimmer()), 1);
    rebuild_patch_indexes();
    const std::string asc = file("late.asc");
    write_text(asc, "CUE 1\nCHAN 5 100\nPATCH 1 6 20 100\n");
    // A single read gives 0 when the cues come before the patch. The import below handles the same
    // file by running the cues again, and ends with 1 and a stored cue.
    EXPECT_EQ(read_usitt_ascii(asc.c_str(), 3), 0);
    EXPECT_EQ(import_usitt_ascii(asc.c_str(), 3), 1);
    EXPECT_NE(cue_table[1], nullptr);
}

// The trace, in the working folder, lists each line's tokens; a dimmer patched again at another
// address moves there.
TEST_F(PatchExchange, AUsittImportTracesItsTokensAndMovesADimmerPatchedAgain) {
    universes(1);
    const std::string asc = file("again.asc");
    write_text(asc, "PATCH 1 5 12 100\nCHAN 5 H80 6 50\nTEXT Front\n");
    // A fresh folder of its own makes sure that the trace read below comes from this one import.
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const int imported = import_usitt_ascii(asc.c_str(), 1);
    // The folder is restored before the result is asserted, because a failing ASSERT leaves the
    // test at once and would skip this line.
    QDir::setCurrent(before);
    ASSERT_EQ(imported, 1);
    // Each token is followed by a comma, the last one too. Hexadecimal values keep their H but are
    // written in decimal, so H80 appears as H128.
    EXPECT_EQ(read_text((working.path() + "/usitt.csv").toStdString()), "PATCH,1,5,12,100,\nCHAN,5,H128,6,50,\nTEXT,FRONT,\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("usitt.csv"))));
    EXPECT_STREQ(slot_of(12)->text, "Dimmer");
    // Head 5 is now sent to channel 20. It has to leave channel 12 empty and remain the only
    // patched head, not become a second copy.
    write_text(asc, "PATCH 1 5 20 100\n");
    ASSERT_EQ(import_usitt_ascii(asc.c_str(), 1), 1);
    ASSERT_EQ(patched_channel_count, 1u);
    EXPECT_EQ(slot_of(20)->head_number, 5u);
    EXPECT_EQ(slot_of(12)->personality, nullptr);
}

// SUB records make one-cue stacks on their playbacks; later CUE records wait for GO from the first step.
TEST_F(PatchExchange, UsittSubsBecomeOneCueStacksOnTheirPlaybacks) {
    universes(1);
    const std::string asc = file("subs.asc");
    write_text(asc,
               "PATCH 1 5 12 100\n"
               "CUE 1\nCUE 2\n"
               "SUB 3\nTEXT Warm\nUP 1\nCHAN 5 100\n"
               "SUB 4 2\nCHAN 5 20\n"
               "ENDDATA\n");
    ASSERT_EQ(import_usitt_ascii(asc.c_str(), 3), 1);
    // Playbacks count from 0 here while SUB numbers count from 1, so SUB 3 is found at index 2.
    // The plain CUE records share one stack on the first playback of page 1.
    const uint32_t cue_stack = page_stack_number(1, 0);
    ASSERT_NE(cue_stack, 0u);
    const CueStack* cues = cue_stack_table[cue_stack];
    ASSERT_EQ(cues->step_count, 2);
    for (uint16_t i = 0; i < 2; ++i) EXPECT_EQ(cues->steps[i].step_flags & 0x2100, 0x2000u) << i;
    const uint32_t warm = page_stack_number(1, 2);
    ASSERT_NE(warm, 0u);
    const CueStack* sub = cue_stack_table[warm];
    ASSERT_EQ(sub->step_count, 1);
    EXPECT_STREQ(sub->name, "WARM");
    // A SUB record gives no cue number, so its cue has to be reached through the stack's step.
    const Cue* cue = cue_table[sub->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    EXPECT_STREQ(cue->name, "WARM");
    EXPECT_EQ(cue->int_in_fade, 33);
    EXPECT_EQ(cue->int_out_fade, 33);  // no DOWN record: out as in
    ASSERT_EQ(cue->entry_count, 1u);
    EXPECT_EQ(cue->entries[0].level, 255);
    // The second number of "SUB 4 2" is the page, which puts this stack on page 2 at index 3.
    const uint32_t second_page = page_stack_number(2, 3);
    ASSERT_NE(second_page, 0u);
    const Cue* low = cue_table[cue_stack_table[second_page]->steps[0].cue_number];
    ASSERT_EQ(low->entry_count, 1u);
    // 20 percent of 255 is 51.
    EXPECT_EQ(low->entries[0].level, 51);
}

}  // namespace

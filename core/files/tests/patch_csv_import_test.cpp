/*
 * Feeds short CSV patch lists to import_patch_csv and checks what lands in the channel table, the
 * posted messages and the layout positions. Each test writes its text to patch.csv, imports it,
 * and reads the patch back as "head@channel" strings, where an address u-a stands for channel (u -
 * 1) * 512 + a. Heads patched by one import stay for the next import of the same test, so later
 * expectations build on earlier ones. Tests that map type names install a head index first and
 * empty it again once their imports have run.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <string>
#include <vector>

#include "core/files/tests/show_folder_log.h"
#include "core/files/patch_csv_import.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"

namespace {

// Universe names and layout items live in globals that the importer fills, so both start empty
// here. A name left by an earlier test could otherwise take a universe slot or pass for an
// import's result.
class PatchCsvImport : public PatchFileTest {
protected:
    void SetUp() override {
        PatchFileTest::SetUp();
        clear_layout_items();
        for (auto& name : settings_record_state.universe_names) name[0] = 0;
    }
    void TearDown() override {
        clear_layout_items();
        PatchFileTest::TearDown();
    }
    // The result tells whether the list was accepted as a whole. Single rows can be refused while
    // this still returns true, so tests check messages and heads as well.
    bool import(const std::string& text) {
        const std::string path = file("patch.csv");
        write_text(path, text);
        return import_patch_csv(path.c_str(), 0);
    }
    // "head@channel" for every head start, in channel order.
    static std::vector<std::string> heads() {
        std::vector<std::string> out;
        // Channels count from 1, and the last one is included.
        for (uint32_t ch = 1; ch <= console_channel_count(); ++ch) {
            const ChannelSlot* s = slot_of(ch);
            // An offset of 0 marks the first slot of a head, so a head of 16 channels is listed
            // once and not 16 times.
            if (s && s->personality && s->head_offset == 0)
                out.push_back(std::to_string(s->head_number) + "@" + std::to_string(ch));
        }
        return out;
    }
};

// With 512 channels to a universe, 1-5 is channel 5, 2.3 is 512 + 3 = 515, and letter B counts as
// universe 2, giving 516. A plain number, with or without the dmx prefix, is taken as it stands.
// Stray blanks in the headings, an empty type, a missing channel count and the type x do not stop
// a row from being patched. The expected list is sorted by channel, not by row.
TEST_F(PatchCsvImport, SemicolonListsAndTheAddressForms) {
    ASSERT_TRUE(import(" DMX no ;Head no;Head type;Num chans\n"
                       "1-5;7;Generic Dimmer;1\n"
                       "2.3;8;Generic Dimmer;1\n"
                       "B : 4;9;;1\n"
                       "dmx20;10;Generic_Dimmer\n"
                       "30;11;x;1\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@5", "10@20", "11@30", "8@515", "9@516"}));
}

// Address 513 of universe 1 is not carried over into universe 2, and address 0 is refused too. The
// import itself still succeeds.
TEST_F(PatchCsvImport, OutOfRangeAddressesPatchNothingOfTheLine) {
    const struct {
        const char* line;
        const char* message;
    } refused[] = {
        {"1-513,22,Generic_Dimmer,1\n", "Unable to allocate head type Generic_Dimmer at dmx 513"},
        {"1-0,23,Generic_Dimmer,1\n", "Unable to allocate head type Generic_Dimmer at dmx 0"},
    };
    for (const auto& r : refused) {
        // Without this, a message from the previous round could satisfy the check of the next one.
        clear_recent_command_line_messages();
        ASSERT_TRUE(import(std::string("DMX,Head no,Head type,Chans\n") + r.line)) << r.line;
        EXPECT_TRUE(message_was_posted(r.message)) << r.line;
        EXPECT_TRUE(heads().empty()) << r.line;
    }
}

// A start past the console's channels is dropped and the head number places the head in the
// first free run; the console's last channel is still a place.
TEST_F(PatchCsvImport, AStartPastTheConsolesChannelsPatchesByHeadNumber) {
    // 3-1 is channel 2 * 512 + 1 = 1025, one past the 1024 channels here, and 2000 is further out
    // still. Both rows count as having no address.
    ASSERT_TRUE(import("DMX,Head no,Head type,Chans\n"
                       "3-1,21,Generic_Dimmer,1\n"
                       "2000,24,Generic_Dimmer,1\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"21@1", "24@2"}));
    EXPECT_FALSE(message_was_posted("Unable to allocate head type Generic_Dimmer at dmx 1025"));
    // Universe and address come in separate columns here: 5,1 is channel 2049 and is dropped,
    // while 2,512 is exactly 1024. Channels 1 and 2 are still held by the first import, so head 30
    // gets channel 3.
    ASSERT_TRUE(import("Universe,Patch Address,Head no,Head type\n"
                       "5,1,30,Generic_Dimmer\n"
                       "2,512,32,Generic_Dimmer\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"21@1", "24@2", "30@3", "32@1024"}));
}

TEST_F(PatchCsvImport, HookupUniverseNamesStayInsideTheTable) {
    // ZZ ends up as the third universe, whose first channel is 1025, so the console needs more
    // than two universes.
    universes(4);
    ASSERT_TRUE(import("Hookup ID,Circuit Name,Channel,DMX,Instrument Type,# of Data Channels,X Location,Y Location,Z Location\n"
                       "1,c1,1,A.1,Generic Dimmer,1,0,2000,5000\n"
                       "2,c2,2,A.13,Generic Dimmer,1,,,\n"
                       "3,c3,3,2.1,Generic Dimmer,1,,,\n"
                       "4,c4,4,ZZ.1,Generic Dimmer,1,,,\n"));
    // The name's place in the table decides the address: A sits in slot 0, so A.13 is channel 13,
    // and 2 sits in slot 1, so 2.1 is channel 513.
    EXPECT_STREQ(settings_record_state.universe_names[0], "A");
    EXPECT_STREQ(settings_record_state.universe_names[1], "2");
    // "ZZ" would be slot 675: it takes the lowest free slot instead.
    EXPECT_STREQ(settings_record_state.universe_names[2], "ZZ");
    EXPECT_EQ(heads(), (std::vector<std::string>{"1@1", "2@13", "3@513", "4@1025"}));
    // Millimetres: the file's Z is the console's Y, its Y negated the console's Z.
    const LayoutItem* item = find_head_layout_item(1);
    ASSERT_NE(item, nullptr);
    // 5000 mm becomes 5 and 2000 mm becomes -2.
    EXPECT_FLOAT_EQ(item->y, 5);
    EXPECT_FLOAT_EQ(item->z, -2);
}

TEST_F(PatchCsvImport, SymbolListsMapTheirTypesThroughTheHeadIndex) {
    // The braces zero the whole entry, so the name fields not filled below are empty.
    HeadIndexEntry dimmer{};
    std::snprintf(dimmer.manufacturer, sizeof dimmer.manufacturer, "Generic");
    std::snprintf(dimmer.name, sizeof dimmer.name, "Dimmer");
    std::snprintf(dimmer.file, sizeof dimmer.file, "Generic_Dimmer.hed");
    dimmer.channel_count = 1;
    install_head_index({dimmer});
    // "Generic-Dimmer 2kW" finds the entry Generic / Dimmer in spite of the dash and the trailing
    // wattage. The Mover row matches no entry, so it only posts a message.
    ASSERT_TRUE(import("Channel,Symbol Name,DMX,Type,Chans\n"
                       "4,Fresnel,10,Generic-Dimmer 2kW,1\n"
                       "5,Mover,20,Unknown Spot,16\n"));
    // The index is shared state that the importer looks up by itself, so it is emptied as soon as
    // the import is done with it.
    install_head_index({});
    EXPECT_EQ(heads(), (std::vector<std::string>{"4@10"}));
    EXPECT_TRUE(message_was_posted("Unknown head type: Unknown Spot"));
}

// A channel report's types are Capture labels; a hookup list's go through the Wyg names of the index.
TEST_F(PatchCsvImport, ReportAndHookupTypesMapThroughTheHeadIndex) {
    HeadIndexEntry dimmer{};
    std::snprintf(dimmer.manufacturer, sizeof dimmer.manufacturer, "Generic");
    std::snprintf(dimmer.name, sizeof dimmer.name, "Dimmer");
    std::snprintf(dimmer.file, sizeof dimmer.file, "Generic_Dimmer.hed");
    std::snprintf(dimmer.capture_manufacturer, sizeof dimmer.capture_manufacturer, "Generic");
    std::snprintf(dimmer.capture_name, sizeof dimmer.capture_name, "Fresnel");
    std::snprintf(dimmer.wyg_name, sizeof dimmer.wyg_name, "Fresnel 2kW");
    dimmer.channel_count = 1;
    install_head_index({dimmer});
    // The column headings come only on the fifth line, after the report's title lines. The label
    // is built as name, manufacturer and channel count in brackets, so "Fresnel Generic (1)"
    // matches the two capture fields above.
    ASSERT_TRUE(import("Channel report\nshow\n\n\nDMX,Head no,Head type,Chans\n"
                       "10,4,Fresnel Generic (1),1\n"
                       "20,5,Unknown Wash (16),16\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"4@10"}));
    EXPECT_TRUE(message_was_posted("Unknown head type: Unknown Wash (16)"));
    // The same index entry is now found by its wyg_name. The Channel column gives the head number
    // 7, and 1.30 gives channel 30.
    ASSERT_TRUE(import("Hookup ID,Circuit Name,Channel,DMX,Instrument Type,# of Data Channels\n"
                       "1,c1,7,1.30,Fresnel 2kW,1\n"));
    install_head_index({});
    EXPECT_EQ(heads(), (std::vector<std::string>{"4@10", "7@30"}));
}

TEST_F(PatchCsvImport, AHookupListWithoutDmxColumnIsRefused) {
    EXPECT_FALSE(import("Hookup,Circuit Name,Channel\n1,a,1\n"));
    EXPECT_TRUE(message_was_posted("Could not find DMX patch data in CSV file."));
    // A file that cannot be opened is refused in the same way.
    EXPECT_FALSE(import_patch_csv(file("none.csv").c_str(), 0));
}

// Head 12 is already on channel 1 and stays there, while head 13 is new and takes channel 2, the
// first free one. The last row has neither an address nor a usable head number, so it patches
// nothing and posts a message.
TEST_F(PatchCsvImport, RowsWithoutAddressUseTheirHeadOrTheFirstFreeRun) {
    ASSERT_EQ(patch_head(1, 12, generic_dimmer()), 1);
    rebuild_patch_indexes();
    ASSERT_TRUE(import("Head no,Head type,Chans,X,Y,Z\n"
                       "12,Generic_Dimmer,1,4,5,6\n"
                       "13,Generic_Dimmer,1,,,\n"
                       "12,Nowhere_Spot,16,7,8,9\n"
                       "0,Generic_Dimmer,1,,,\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"12@1", "13@2"}));
    EXPECT_TRUE(message_was_posted("Unknown head type: Nowhere_Spot"));
    EXPECT_TRUE(message_was_posted("Unknown to set DMX address for head type: Generic_Dimmer head no 0"));
    // The unknown type's position still reaches head 12.
    const LayoutItem* item = find_head_layout_item(1);
    ASSERT_NE(item, nullptr);
    // Row three's 7 and 9 have replaced the 4 and 6 that row one gave the same head.
    EXPECT_FLOAT_EQ(item->x, 7);
    EXPECT_FLOAT_EQ(item->z, 9);
}

// A row with an address places the head patched there, whatever head number the row gives.
TEST_F(PatchCsvImport, AnUnknownTypesPositionGoesToTheHeadAtItsAddress) {
    // The row below names head 12 but gives address 5, where head 14 sits, so the two ways of
    // finding a head lead to different channels.
    ASSERT_EQ(patch_head(1, 12, generic_dimmer()), 1);
    ASSERT_EQ(patch_head(5, 14, generic_dimmer()), 1);
    rebuild_patch_indexes();
    ASSERT_TRUE(import("DMX,Head no,Head type,Chans,X\n"
                       "5,12,Nowhere_Spot,16,7\n"));
    EXPECT_TRUE(message_was_posted("Unknown head type: Nowhere_Spot"));
    EXPECT_EQ(find_head_layout_item(1), nullptr) << "head 12 is elsewhere";
    // Layout items are looked up by a head's start channel, not by its number.
    const LayoutItem* item = find_head_layout_item(5);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->x, 7);
}

}  // namespace

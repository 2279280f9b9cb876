/*
 * Checks that show structure records (layout items, groups, grids, exec pages, views, automations,
 * curves, key macros, texts, users and RDM devices) load into the console's tables and save back
 * to the same text. The fixture clears the shared global tables around each test and registers one
 * 3-channel head type that the record texts refer to. Records go in either through the dispatch
 * table, as a show load does it, or by calling one loader directly to choose its replace, restore
 * or strict mode. The tests then look at the tables, the saved text or the command line messages.
 * Patch records are read ahead of records that name channels.
 */
#include "core/output/rdm_queue.h"
#include "core/files/layout_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/files/small_show_records.h"
#include "core/files/tests/show_text.h"
#include "core/files/structure_records.h"
#include "core/files/structure_wiring.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_macros.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/dimmer_curves.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
#include "core/input/setup_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two heads of a 3-channel type on channels 1 and 4, then the structure records under test.
const char* const patch_text =
    "L,1,\"\",1,4,0,0,ffff,0,0,1,0;L,2,\"\",2,4,1,0,ffff,0,0,1,0;L,3,\"\",2,4,2,0,ffff,0,0,1,0;"
    "L,4,\"\",1,4,0,0,ffff,0,0,2,0;L,5,\"\",2,4,1,0,ffff,0,0,2,0;L,6,\"\",2,4,2,0,ffff,0,0,2,0;";

// Numbers in these records are mostly hexadecimal, while the checks use decimal: M,000c is exec
// page 12, g,00c9 is group 201 and A,03e8 is text 1000. The first letter picks the loader and a
// semicolon ends the record.
const char* const structure_text =
    "H,00000001,1,0,5,ff0000,1,7,0,8,9,\"Spot left\",00000003,\r\n"
    "\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\r\n1,1,4,12,abcdef;"
    "H,00000002,2,1,a,0,0,0,0,0,0,\"\",00000000,\r\n"
    "\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\r\n10002,12.000000,0.520000,0.520000,\"Truss 1\",5,\"Steel\","
    "1.500000,2.000000,3.000000;"
    "G,0001,\"Front\",4,1,0,9999,4,00000000,\r\n00000000,0003,\r\n1,0,-2,0000abcd;"
    "g,00c9,\"Late\",0,00000007,\r\n00000002,0,\r\n00000000;"
    "R,0001,\"Wall\",00000002,0002,0001,\r\n1,2,0,0,1,1,\r\n2,5,0,0,4,1,\r\n0000abcd,\r\n00000004,0001,0002,\r\n"
    "0002,0001,0003,1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,\r\n"
    "0.500000,0.600000,0.700000,0.800000,00000002,\r\n00000000,1.00,2.00,3.00,4.00,\r\n"
    "00000000,5.00,6.00,7.00,8.00,\r\n;"
    "M,000c,\"Page twelve\",00000001,0400,0300,0002,0003,\"pics/wall.png\",00000005,0002;"
    "N,000c,0004,00000001,0002,00000009,00000000,0001,\"Go\",\"//server//pics//go.png\",00000007;"
    "N,000c,0004,00000000,0005,00000000,00000000,0000,\"Second\",\"(NULL)\",00000000;"
    "Z,0003,\"Busking\",0002,0001,\n0001,0001,0000,0002,0000,0000,0000,\n0005,0001,0000,0001,0000,0000,0000,\n"
    "0001,0002,0003,00000004,00000005,\n00000009,\n0000,0000,0000,0000,\n0001,0001,0001,0001,\n00000000,0003,"
    "\n1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,"
    "\n0.500000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.250000,;"
    "D,0002,0001,00000001,00000000,00000000,00000000,00000000,\"Morning\",\n00000003,00000004,00000000,"
    "2.500000,00000006,00000000,\"10.0.0.5\";"
    "U,0002,\"Soft\",00000001,00000002,00000003,0003,\n0000,8000,ffff,0001,\n0010,0020,\n07,;"
    "K,0007,\"Blackout\",0002,00000000,0001,0010,0000,0000,\n00000000,0001,0005,00000001,00000000,"
    "00000064,0002,0006,00000002,00000003,00000001,00000002;"
    "A,03e8,\"Last text\",00000000;"
    "r,00000001,\n0000414200000001,00000001,00000002,05000041,00000000,0003,0002,0011,;";

// Shared state for the tests: all tables are globals, so nothing is isolated except by the
// clearing in SetUp and TearDown. A new table that records can fill needs clearing here as well,
// or one test's data shows up in the next one's saves.
class StructureRecords : public ::testing::Test {
protected:
    // Starts from empty tables with one universe and one head type. The universe count is set
    // ahead of allocate_channel_slots, and the clears come before anything is registered. A failed
    // assertion here makes the framework skip the test body.
    void SetUp() override {
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        clear_show_file_tables();
        clear_show_structure_tables();
        reset_rdm_state();
        ASSERT_TRUE(allocate_channel_slots());
        clear_recent_command_line_messages();
        // Registered before any test reads, because read() passes over a letter that has no loader
        // and still reports success.
        register_personality_records();
        register_patch_records();
        // The patch and layout texts refer to the head type as 4, so it has to be registered under
        // that id.
        uint16_t id = 4;
        ASSERT_EQ(register_personality("maker_spot", &id, 3, true, &head), 1);
        const int32_t attributes[] = {0, 16, 4};
        for (int c = 0; c < 3; ++c) {
            head->channels[c].attribute = attributes[c];
            head->channels[c].type = channel_ltp;
        }
        finalise_personality_channels(head);
        // A weight that no record text contains. Layout item 1 is stored with weight 0 and must
        // come back with 12.5, which it can get only from the head type.
        head->weight = 12.5f;
    }
    // The engine queue is drained first, while the tables are still filled; the clears follow.
    void TearDown() override {
        drain_engine_queue();
        clear_show_structure_tables();
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
        reset_rdm_state();
    }
    // Reads records through the show's dispatch table; false when any record failed.
    bool read(const std::string& text, uint16_t version = record_format_version) {
        // Walks the text record by record and hands each one to the loader of its letter. The
        // version goes to the reader, so a test can have the same syntax read as an older file,
        // such as 73, 60 or 48.
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), version, 0);
        char letters[record_field_capacity];
        bool ok = true;
        while (show_record_read_line(*r, letters)) {
            // Only the table lookup folds g into G. The loader still gets the letters as read, so
            // it can tell the two kinds of group record apart.
            const char first = letters[0] == 'g' ? 'G' : letters[0];
            // The loader stands left of the && so that it runs even after an earlier failure. With
            // the operands swapped, the first bad record would stop the rest from being loaded.
            if (ShowRecordLoader loader = show_record_loader(first)) ok = loader(*r, letters) && ok;
        }
        return ok;
    }
    std::string save_show() { return show_as_text(); }
    // Empties the tables by hand and loads the given text, so what is found afterwards came from
    // that text. The RDM devices are not reset here. The assertion leaves only this helper, not
    // the calling test, so a failed load shows up as a failure and the test runs on.
    void reload(const std::string& show) {
        clear_show_structure_tables();
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
        ASSERT_EQ(load_show_text(show.data(), show.size(), 0), 1);
    }
    // Looks for part of a message in the recent ones. Earlier messages count too, so clear them
    // first when the answer must belong to one particular read.
    bool any_message(const char* part) {
        for (const auto& m : recent_command_line_messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Set by register_personality in SetUp and used only there. reload() empties the personality
    // list and builds it again from the text, so don't rely on this pointer after a reload.
    Personality* head = nullptr;
};

// The show text without the grid records of numbers above 100.
std::string without_group_grids(std::string text) {
    // Finds records whose four-digit hexadecimal number starts with 00, which covers numbers up to
    // 255. R,0065 is grid 101 and is cut out, while R,0001 is kept.
    for (size_t at = text.find("R,00"); at != std::string::npos; at = text.find("R,00", at)) {
        const unsigned number = unsigned(std::stoul(text.substr(at + 2, 4), nullptr, 16));
        const size_t end = text.find(";", at);
        if (number > 100 && end != std::string::npos) {
            // The cut runs through the semicolon and any line ends after it, so that no blank line
            // stays behind to upset the comparison. The search position is left alone after the
            // erase because the following text has moved up to it.
            size_t stop = end + 1;
            while (text.compare(stop, 2, "\r\n") == 0) stop += 2;
            text.erase(at, stop - at);
        } else {
            // Steps past the four matched characters; otherwise the next search would find the
            // same kept record again and never end.
            at += 4;
        }
    }
    return text;
}

// Fills the tables from text, saves, loads and saves again. The second and third saves must be
// identical, because by then the tables were built by a load alone. The field checks at the end
// look at what is left after both loads.
TEST_F(StructureRecords, EveryFamilyRoundTripsThroughAShow) {
    // The patch goes first so that channels 1 and 4 have heads by the time the layout items,
    // groups and grids name them.
    ASSERT_TRUE(read(patch_text));
    ASSERT_TRUE(read(structure_text));
    build_all_group_grids();   // as the show load finishes, so the first save holds the group grids too
    // Set after the structure records are read, so that user 2 has a password, a name and rights
    // to carry through both loads.
    ASSERT_TRUE(set_user_password(2, "letmein"));
    std::snprintf(user_table[2].name, sizeof user_table[2].name, "Operator");
    user_table[2].rights = user_operator;
    const std::string first = save_show();
    // With this variable set, the first save is also written to the path it names. Binary mode
    // keeps the line ends as they are. The checks below don't read that copy.
    if (const char* keep = std::getenv("STRUCTURE_SHOW_OUT")) {
        FILE* f = std::fopen(keep, "wb");
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    reload(first);
    const std::string second = save_show();
    // The load builds the automatic group grids (numbers above 100) again from their groups, so
    // only those may differ from the hand-made tables' first save.
    EXPECT_EQ(without_group_grids(second), without_group_grids(first));
    reload(second);
    EXPECT_EQ(save_show(), second);

    // Views and key macros follow the options record, ahead of everything else.
    const size_t y = second.find("\nY,"), z = second.find("\nZ,"), k = second.find("\nK,"), u = second.find("\nU,");
    EXPECT_TRUE(y < z && z < k && k < u);

    // What the records carry survived the two loads.
    const LayoutItem* spot = find_layout_item(1);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->weight, 12.5f);   // weight 0: the head type's
    EXPECT_EQ(spot->head_word2, 0xabcdefu);
    EXPECT_STREQ(spot->text, "Spot left");
    const LayoutItem* truss = find_layout_item(2);
    ASSERT_NE(truss, nullptr);
    EXPECT_STREQ(truss->texture, "Steel");
    EXPECT_EQ(truss->object_word, 5u);
    EXPECT_EQ(truss->object_params[2], 3.0f);
    EXPECT_EQ(truss->change_counter, 1);

    const Group* front = group_at(1);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->member_count, 2u);   // 0 and 0x9999 dropped
    EXPECT_EQ(front->members[1], 4u);
    EXPECT_EQ(front->subselection_count, 3u);
    // The third entry is written as -2 in the record. The cast compares it as a signed number.
    EXPECT_EQ(int32_t(front->subselection[2]), -2);
    EXPECT_EQ(front->stored_word, 0xabcdu);
    // 0xc9 is 201. This group came from the record with the small g, and the save has to use the
    // small letter again.
    ASSERT_NE(group_at(201), nullptr);
    EXPECT_NE(second.find("g,00c9,\"Late\""), std::string::npos);
    // The save writes the cleaned list: a count of 2 followed by 1 and 4, though the record that
    // was read gave a count of 4 with 0 and 9999 among the members.
    EXPECT_NE(second.find("G,0001,\"Front\",2,1,4,"), std::string::npos);

    const Grid* wall = grid_table[1];
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->cells[1].intensity, 4u);
    ASSERT_NE(wall->positions, nullptr);
    EXPECT_EQ(wall->positions[1].d, 8.0f);
    EXPECT_EQ(wall->bounds[3], 0.8f);
    EXPECT_EQ(wall->depth, 2u);  // the second slice of a two-grid volume
    EXPECT_EQ(wall->layer, 1u);

    ExecGrid* page = exec_grid_table[12];
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->name, "Page twelve");
    EXPECT_STREQ(page->wallpaper, "pics/wall.png");
    EXPECT_EQ(page->change_counter, 5u);
    EXPECT_EQ(page->owner_user, 2);
    // Both N records name page 12 and cell 4, so they form a chain in the order they were read: Go
    // first, then Second, and nothing after it.
    ExecGridItem* go = page->cells[4];
    ASSERT_TRUE(go && go->next && !go->next->next);
    // The record holds //server//pics//go.png. The leading pair of slashes is kept and the later
    // pairs become single ones.
    EXPECT_STREQ(go->bitmap, "//server/pics/go.png");
    EXPECT_EQ(go->kind, 2);
    EXPECT_EQ(go->reference, 9u);
    EXPECT_EQ(go->word, 7u);
    EXPECT_STREQ(go->next->name, "Second");
    // The bitmap text (NULL) in the record stands for no bitmap and is read as an empty string.
    EXPECT_STREQ(go->next->bitmap, "");

    ASSERT_NE(window_layout_table[3], nullptr);
    // The second of the record's two entries, and the last of its eight floats, so a miscount in
    // the fields before it would show here.
    EXPECT_EQ(window_layout_table[3]->entries[1].box_float_params[7], 0.25f);
    EXPECT_EQ(window_layout_table[3]->monitor_mask, 3);
    ASSERT_NE(automation_list, nullptr);
    EXPECT_STREQ(automation_list->text, "10.0.0.5");
    ASSERT_NE(user_curve_table[2], nullptr);
    EXPECT_EQ(user_curve_table[2]->points[2], 0xffff);
    EXPECT_EQ(user_curve_table[2]->handle_bytes[0], 7);
    const KeyMacro* blackout = key_macro_table[7];
    ASSERT_NE(blackout, nullptr);
    EXPECT_EQ(blackout->number, 7);
    EXPECT_STREQ(blackout->name, "Blackout");
    EXPECT_EQ(blackout->trigger_kind, 1);
    EXPECT_EQ(blackout->trigger_code, 0x10);
    EXPECT_EQ(blackout->steps[1].param, 3u);
    EXPECT_EQ(blackout->word, 1u);
    EXPECT_STREQ(show_text_table[1000].text, "Last text");
    // The show's RDM devices become the console's, without the found-now bit 6.
    ASSERT_EQ(rdm_device_table.size(), 1u);
    EXPECT_EQ(rdm_device_table[0].uid(), (RdmUid{0x4142, 1}));
    // The record packs two values into 05000041: the top byte 5 is the port id and the low byte 41
    // holds the flags. Taking bit 6 (0x40) away from 0x41 leaves the 0x1 checked next.
    EXPECT_EQ(rdm_device_table[0].port_id, 5u);
    EXPECT_EQ(rdm_device_table[0].flags, 0x1u);
    EXPECT_EQ(rdm_device_table[0].port_address, 1u);
    EXPECT_EQ(rdm_device_table[0].universe, 2u);
    EXPECT_EQ(rdm_device_table[0].footprint, 3);
    EXPECT_EQ(rdm_device_table[0].personality, 2);
    EXPECT_EQ(rdm_device_table[0].dmx_address, 0x11);
    EXPECT_TRUE(check_user_password(2, "letmein"));
    // A wrong password must still be refused after both loads, so the success before it can't come
    // from a check that accepts anything.
    EXPECT_FALSE(check_user_password(2, "letmeout"));
}

// Saves the nearly empty show first, fills the tables, then loads that empty show over them.
// Saving once more has to give the first text again, which also catches leftovers the single
// checks don't name.
TEST_F(StructureRecords, LoadingASecondShowLeavesNothingOfTheFirst) {
    const std::string second = save_show();   // the head type alone
    ASSERT_TRUE(read(patch_text));
    ASSERT_TRUE(read(structure_text));
    ASSERT_NE(group_at(1), nullptr);

    // The show clear before a load; nothing else empties the tables here.
    reset_channel_slots();
    clear_personality_list();
    clear_show_file_tables();
    ASSERT_EQ(load_show_text(second.data(), second.size(), 0), 1);

    EXPECT_EQ(find_layout_item(1), nullptr);
    EXPECT_EQ(group_at(1), nullptr);
    EXPECT_EQ(group_at(201), nullptr);
    EXPECT_EQ(grid_table[1], nullptr);
    EXPECT_EQ(exec_grid_table[12], nullptr);
    EXPECT_EQ(window_layout_table[3], nullptr);
    EXPECT_EQ(automation_list, nullptr);
    EXPECT_EQ(user_curve_table[2], nullptr);
    EXPECT_EQ(key_macro_table[7], nullptr);
    EXPECT_EQ(show_text_table[1000].text, nullptr);
    // The devices the console knows are not show data: a show without RDM records leaves them.
    EXPECT_EQ(rdm_device_table.size(), 1u);
    // The devices would add an r record to the save and make it differ from the first text, which
    // was written while no device was known.
    reset_rdm_state();
    EXPECT_EQ(save_show(), second);
}

// The show clear before a load takes the macros, and with them a recording into one.
TEST_F(StructureRecords, ClearingTheShowEndsAKeyMacroRecording) {
    ASSERT_EQ(start_key_macro_recording(9, 0, -1, 0), 1);
    clear_show_file_tables();
    // The macro and the recording state have to go together. A recording left running would still
    // refer to macro 9 after its slot was emptied.
    EXPECT_EQ(key_macro_table[9], nullptr);
    EXPECT_FALSE(key_macro_recording);
    EXPECT_EQ(current_key_macro, 0);
}

// The stored settings become SET requests for a device the console knows, and only when applied;
// the show load restores the device table without sending anything.
TEST_F(StructureRecords, StoredRdmSettingsAreSentToAKnownDeviceOnlyWhenApplied) {
    const RdmUid found{0x4142, 1};
    const std::string text = "r,00000001,\n0000414200000001,00000001,00000002,05000001,00000000,0003,0002,0011,;\n";
    // Reads the same record in a chosen mode: restore puts its devices into the table, apply
    // queues its settings for devices already in the table. The two are tested apart to show that
    // neither does the other's work.
    auto read_record = [&](bool restore, bool apply) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        ASSERT_EQ(show_record_read_line(*r, letters), 1);
        EXPECT_EQ(read_rdm_devices_record(*r, restore, apply), 1);
    };
    // Walks the ring buffer from read to write, wrapping at the capacity, without taking anything
    // out. Requests that are not SETs are passed over, so other traffic in the queue doesn't
    // disturb the comparison.
    auto set_requests = [] {
        std::vector<std::pair<uint16_t, uint32_t>> sets;
        for (int i = rdm_request_queue.read; i != rdm_request_queue.write; i = (i + 1) % rdm_queue_capacity) {
            const RdmRequest& q = rdm_request_queue.entries[i];
            if (q.command_class == rdm_set_command) sets.emplace_back(q.pid, q.value);
        }
        return sets;
    };
    ASSERT_EQ(rdm_add_device(0, 1, 0, found, 0, 0), 1);
    // The record asks for personality 2, and a count of 3 makes that a valid choice for the
    // device.
    rdm_find_device(found)->personality_count = 3;
    read_record(true, false);
    EXPECT_TRUE(set_requests().empty());
    ASSERT_EQ(rdm_device_table.size(), 1u);
    EXPECT_EQ(rdm_device_table[0].dmx_address, 0x11);
    // Given again after the restore, so that the device has a count that covers personality 2 when
    // the settings are applied.
    rdm_find_device(found)->personality_count = 3;
    read_record(false, true);
    // The vectors are compared in queue order: personality 2 first, then start address 0x11, which
    // is 17.
    EXPECT_EQ(set_requests(), (std::vector<std::pair<uint16_t, uint32_t>>{{rdm_pid::dmx_personality, 2u},
                                                                          {rdm_pid::dmx_start_address, 0x11u}}));
    // A device the console does not know: nothing is sent and the table stays empty.
    reset_rdm_state();
    read_record(false, true);
    EXPECT_TRUE(set_requests().empty());
    EXPECT_TRUE(rdm_device_table.empty());
}

// The console's RDM devices go into the show and come back from it.
TEST_F(StructureRecords, TheConsolesRdmDevicesAreSavedWithTheShow) {
    EXPECT_EQ(save_show().find("\nr,"), std::string::npos) << "no devices, no record";
    // The flags 0x51 contain bit 6 (0x40). After the load 0x11 is expected, with the other bits
    // unchanged.
    ASSERT_EQ(rdm_add_device(0x51, 3, 0x21, RdmUid{0x7a70, 9}, 0x0a000005, 2), 1);
    RdmDevice* d = rdm_find_device(RdmUid{0x7a70, 9});
    d->personality = 4;
    d->dmx_address = 101;
    d->footprint = 12;
    const std::string show = save_show();
    // Without this the devices would still be in the table and the checks would pass even if the
    // load restored nothing.
    reset_rdm_state();
    clear_show_file_tables();
    ASSERT_EQ(load_show_text(show.data(), show.size(), 0), 1);
    ASSERT_EQ(rdm_device_table.size(), 1u);
    const RdmDevice& back = rdm_device_table[0];
    EXPECT_EQ(back.uid(), (RdmUid{0x7a70, 9}));
    EXPECT_EQ(back.flags, 0x11u) << "the found-now bit is not restored";
    EXPECT_EQ(back.universe, 3u);
    EXPECT_EQ(back.port_address, 0x21u);
    EXPECT_EQ(back.node_address, 0x0a000005u);
    EXPECT_EQ(back.port_id, 2u);
    EXPECT_EQ(back.personality, 4);
    EXPECT_EQ(back.dmx_address, 101);
    EXPECT_EQ(back.footprint, 12);

    // A damaged record fails and leaves the devices the console knows.
    const std::string damaged = "r,00000001,\n0000414200000001,0000000x,00000002,05000001,00000000,0003,0002,0011,;\n";
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, damaged.data(), damaged.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    // The bad digit comes after the record's device id 4142:1. A loader that changed the table
    // while still reading would leave that id behind, but only 7a70:9 may be there.
    EXPECT_EQ(read_rdm_devices_record(*r, true, false), 0);
    ASSERT_EQ(rdm_device_table.size(), 1u);
    EXPECT_EQ(rdm_device_table[0].uid(), (RdmUid{0x7a70, 9}));
}

TEST_F(StructureRecords, PasswordsAreNeverWrittenInTheClear) {
    ASSERT_TRUE(set_user_password(1, "Sekrit42"));
    std::string show = save_show();
    EXPECT_EQ(show.find("Sekrit42"), std::string::npos);
    // A file of an older console carries the password as typed: it is hashed on reading.
    clear_user_table();
    // The three rows go to users 1 to 3 in order, which is why Op is found at index 3.
    ASSERT_TRUE(read("u,0003,\n00000004,\"Boss\",\"opensesame\",0000,00000000,00000000,\n"
                     "00000008,\"Prog\",\"\",0001,00000000,00000000,\n"
                     "00000010,\"Op\",\"\",0000,00000000,00000000,\n;"));
    // The plain text must not stay in the password field; the check after it shows that the
    // password itself still works.
    EXPECT_STREQ(user_table[1].password, "");
    EXPECT_TRUE(check_user_password(1, "opensesame"));
    // An empty password in the old record means that the user has none, not that an empty text was
    // hashed.
    EXPECT_FALSE(user_has_password(2));
    EXPECT_STREQ(user_table[3].name, "Op");
    show = save_show();
    EXPECT_EQ(show.find("opensesame"), std::string::npos);
    // The hash, too, has to survive a save and a load, since the plain text is no longer there to
    // make it from.
    reload(show);
    EXPECT_TRUE(check_user_password(1, "opensesame"));
}

TEST_F(StructureRecords, RecordsReadAsTheirVersionsSay) {
    ASSERT_TRUE(read(patch_text));
    // Version 73: grid floats 3-8 are 1, floats 1-2 0, flag bit 3 clear; no positions.
    ASSERT_TRUE(read("R,0002,\"Old\",0000000a,0001,0001,\r\n1,2,0,0,1,1,\r\n0,\r\n00000000,0000,0000,0000,;", 73));
    ASSERT_NE(grid_table[2], nullptr);
    // The record gives 0000000a, which is bits 1 and 3. Clearing bit 3 takes off 8 and leaves 2.
    EXPECT_EQ(grid_table[2]->flags, 2u);
    EXPECT_EQ(grid_table[2]->feed_options[0], 0.0f);
    EXPECT_EQ(grid_table[2]->feed_options[7], 1.0f);
    // Version 60 key macros move the old key codes.
    ASSERT_TRUE(read("K,0001,\"\",0001,00000000,0001,00a0,0001,0009,\n00000000,0001,00a1,00000000,00000000,"
                     "00000000,00000000;",
                     60));
    // The record's trigger 0001,00a0 becomes kind 5 with code 3, and the modifier 0001,0009
    // becomes kind 5 with code 0. The step's a1 moves to 4 by the same shift as a0 to 3.
    EXPECT_EQ(key_macro_table[1]->trigger_kind, 5);
    EXPECT_EQ(key_macro_table[1]->trigger_code, 3);
    EXPECT_EQ(key_macro_table[1]->modifier_kind, 5);
    EXPECT_EQ(key_macro_table[1]->modifier_code, 0);
    EXPECT_EQ(key_macro_table[1]->steps[0].code, 4);
    // A curve of 300 points keeps 256 and reads on past the rest.
    std::string curve = "U,0001,\"Many\",0,0,0,012c,";
    for (int i = 0; i < 300; ++i) curve += "1,";
    curve += "0000,00000009;";
    ASSERT_TRUE(read(curve));
    EXPECT_EQ(user_curve_table[1]->point_count, 256);
    // The counter comes after all 300 points (012c), so reading 9 here shows that the 44 surplus
    // points were consumed and not taken for the next fields.
    EXPECT_EQ(user_curve_table[1]->change_counter, 9u);
    // Type-2 item with a count of 12 reads ten fields and ignores two; a head beyond the
    // console's channels leaves no item.
    ASSERT_TRUE(read("H,00000005,2,4,c,0,0,0,0,0,0,\"\",0,\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\","
                     "30001,1,1,1,\"Box\",0,\"\",1,2,3,ee,ff;"
                     "H,00000006,1,0,5,0,0,0,0,0,0,\"\",0,\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\","
                     "9c40,1,4,0,0;"));
    ASSERT_NE(find_layout_item(5), nullptr);
    // The third parameter is the tenth field of the tail. The ee and ff after it are the two that
    // are ignored.
    EXPECT_EQ(find_layout_item(5)->object_params[2], 3.0f);
    // 9c40 is channel 40000. The read as a whole still succeeds, so a layout item without a place
    // is dropped and not counted as damage.
    EXPECT_EQ(find_layout_item(6), nullptr);
    // A view in keep mode leaves the stored one; an empty one in replace mode removes it.
    ASSERT_TRUE(read("Z,0001,\"A\",0001,0000,\n0001,0001,0000,0000,0000,0000,0000,\n1,0000,0000,0000,0000,0,0,;"));
    ASSERT_NE(window_layout_table[1], nullptr);
    auto r = std::make_unique<RecordReader>();
    const std::string keep = "Z,0001,\"B\",0000,0000;";
    show_record_reader_from_memory(*r, keep.data(), keep.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_TRUE(show_record_read_line(*r, letters));
    // Keep mode returns 1, success, although it changes nothing.
    EXPECT_EQ(read_view_record(*r, false), 1);
    EXPECT_STREQ(window_layout_table[1]->name, "A");
    // The same record through the dispatch table runs in replace mode. Its entry count is 0, so
    // view 1 is removed.
    ASSERT_TRUE(read(keep));
    EXPECT_EQ(window_layout_table[1], nullptr);
}

// Gives the first record of the text to a callback, for tests that need a loader's other
// arguments, such as replace, which read() can't pass. The assertion leaves only this helper, so
// the callback is not run when the line can't be read.
template <typename Read>
void read_one(const std::string& text, Read read) {
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_TRUE(show_record_read_line(*r, letters));
    read(*r);
}

TEST_F(StructureRecords, SyncRefillsItemsInPlace) {
    ASSERT_TRUE(read(patch_text));
    ASSERT_TRUE(read("H,00000001,1,0,5,0,0,0,0,0,0,\"A\",0,\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",1,1,4,0,0;"
                     "H,00000002,1,0,5,0,0,0,0,0,0,\"B\",0,\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",4,2,4,0,0;"));
    // Zeroed so that the later check sees just the flags raised by the sync and not those from
    // loading the two items.
    vis_update_flags = 0;
    // Weight 2.5 is kept; the item stays first in the list.
    RecordWriter masker;
    // Floats in the current format are written as masked text. The writer produces it here, so the
    // test doesn't depend on how the masking works.
    const std::string weight = show_record_masked_float_text(masker, 2.5f);
    read_one("H,00000001,1,0,5,0,0,0,0,0,0,\"A2\",7,\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"FG@C\",\"" + weight +
                 "\",1,1,4,0,0;",
             [](RecordReader& r) { EXPECT_EQ(read_layout_item_record(r, true), 1); });
    ASSERT_EQ(layout_item_list->id, 1u);
    EXPECT_STREQ(layout_item_list->text, "A2");
    EXPECT_EQ(layout_item_list->weight, 2.5f);
    EXPECT_EQ(vis_update_flags, layout_positions_changed);
    // Item 2 follows and ends the list, which shows that item 1 was refilled and not added a
    // second time.
    EXPECT_EQ(layout_item_list->next->id, 2u);
    EXPECT_EQ(layout_item_list->next->next, nullptr);

    // Groups and grids: the load refuses a taken number, sync replaces it.
    ASSERT_TRUE(read("G,0003,\"One\",1,1,0,0,0,0;"));
    read_one("G,0003,\"Two\",1,4,0,0,0,0;", [](RecordReader& r) { EXPECT_NE(read_group_record(r, true), nullptr); });
    EXPECT_STREQ(group_at(3)->name, "Two");
    EXPECT_EQ(group_at(3)->members[0], 4u);
    ASSERT_TRUE(read("R,0006,\"\",0,0001,0001,1,1,0,0,1,0,;"));
    // A width of 0401 is 1025 cells, too many for a grid, so the replacement fails while it is
    // being read.
    read_one("R,0006,\"\",0,0401,0001;", [](RecordReader& r) { EXPECT_EQ(read_grid_record(r, true), nullptr); });
    ASSERT_NE(grid_table[6], nullptr);   // a refused replacement keeps the grid it would have replaced
    EXPECT_EQ(grid_table[6]->width, 1u);

    // Items of files before version 50 switch on the visualiser's automatic insert.
    const int index = setup_option_index(9);
    ASSERT_GE(index, 0);
    set_setup_value(9, 0);
    // In version 48 the seven floats are plain numbers, not masked text. The third of them, 3,
    // ends up in z.
    ASSERT_TRUE(read("H,00000009,2,1,0,0,0,0,0,0,0,\"\",1,2,3,4,5,6,7,0;", 48));
    // The option was 0 before the read, so bit 0 can only have been set by loading the old item.
    EXPECT_EQ(setup_value(9) & 1u, 1u);
    EXPECT_EQ(find_layout_item(9)->z, 3.0f);
}

// A replacing record is read whole before it takes the place of what is there: a damaged one
// leaves the group, grid, view or key macro as it was.
TEST_F(StructureRecords, AReplacementThatFailsKeepsWhatItWouldReplace) {
    ASSERT_TRUE(read(patch_text));
    ASSERT_TRUE(read("G,0003,\"One\",1,1,0,0,0,0;"
                     "R,0006,\"Grid\",0,0001,0001,1,1,0,0,1,0,;"
                     "Z,0001,\"View\",0001,0000,\n0001,0001,0000,0000,0000,0000,0000,\n1,0000,0000,0000,0000,0,0,;"
                     "K,0007,\"Macro\",0001,00000000,0001,0010,0000,0000,\n00000000,0001,0005,00000001,00000000,"
                     "00000000,00000001;"));
    // The loaders return either a pointer or an int. The small lambdas turn both into 1 or 0 so
    // that one loop can run all four, each in replace mode.
    const struct {
        const char* record;
        int (*replace)(RecordReader&);
    } damaged[] = {
        {"G,0003,\"Two\",ffffff;", [](RecordReader& r) { return read_group_record(r, true) ? 1 : 0; }},
        {"R,0006,\"Two\",0,0401,0001;", [](RecordReader& r) { return read_grid_record(r, true) ? 1 : 0; }},
        {"Z,0001,\"Two\",ffff,ffff;", [](RecordReader& r) { return read_view_record(r, true); }},
        {"K,0007,\"Two\",ffff;", [](RecordReader& r) { return read_key_macro_record(r, true); }},
    };
    // Each of these records has a readable number and the name Two before its bad count or size. A
    // loader that wrote fields as it read them would leave Two behind, which the name checks below
    // would catch.
    for (const auto& d : damaged)
        read_one(d.record, [&](RecordReader& r) { EXPECT_EQ(d.replace(r), 0) << d.record; });
    ASSERT_NE(group_at(3), nullptr);
    EXPECT_STREQ(group_at(3)->name, "One");
    ASSERT_NE(grid_table[6], nullptr);
    EXPECT_STREQ(grid_table[6]->name, "Grid");
    ASSERT_NE(window_layout_table[1], nullptr);
    EXPECT_STREQ(window_layout_table[1]->name, "View");
    ASSERT_NE(key_macro_table[7], nullptr);
    EXPECT_STREQ(key_macro_table[7]->name, "Macro");
    // A sound replacement still takes the place.
    read_one("G,0003,\"Two\",1,1,0,0,0,0;", [](RecordReader& r) { EXPECT_NE(read_group_record(r, true), nullptr); });
    // Shows that the refusals above came from the damage and not from the number being taken.
    EXPECT_STREQ(group_at(3)->name, "Two");
}

TEST_F(StructureRecords, SelectedOnlyGridsBlankTheCellsOfUnselectedHeads) {
    ASSERT_TRUE(read(patch_text));
    // Cell 0 keyed by its intensity channel 1, cell 1 by channel 5 alone (its only channel).
    ASSERT_TRUE(read("R,0001,\"\",0,0002,0001,\r\n1,0,0,0,1,1,\r\n2,0,5,0,0,1,\r\n;"));
    // Writes grid 1 in selected-only mode and returns a copy of the text. The buffer is static and
    // the next call overwrites it, so the copy is what callers may keep.
    auto grid_text = [] {
        static char buffer[4000];
        RecordWriter w;
        show_record_writer_to_memory(w, buffer, sizeof buffer);
        EXPECT_EQ(write_grid_record(w, 1, true), 1);
        return std::string(buffer, show_record_bytes_written(w));
    };
    // Channel 5 belongs to the head on channels 4 to 6. Selecting it keeps cell 1, which has no
    // intensity channel and is matched by channel 5 instead, while cell 0 is written as six zeros.
    channel_slot_table[5].selection_flags |= SEL_SELECTED;
    std::string text = grid_text();
    EXPECT_NE(text.find("\r\n0,0,0,0,0,0,\r\n2,0,5,0,0,1,"), std::string::npos);
    channel_slot_table[5].selection_flags &= ~SEL_SELECTED;
    // The other way round: channel 1 is the intensity of cell 0, so that cell keeps its values and
    // cell 1 is blanked.
    channel_slot_table[1].selection_flags |= SEL_SELECTED;
    text = grid_text();
    EXPECT_NE(text.find("\r\n1,0,0,0,1,1,\r\n0,0,0,0,0,0,"), std::string::npos);
    RecordWriter none;
    // Grid 2 does not exist, so the function returns 0. The writer has no memory attached for this
    // call.
    EXPECT_EQ(write_grid_record(none, 2, false), 0);
}

TEST_F(StructureRecords, ImportedAutomationsTakeTheLowestFreeId) {
    const std::string text = "D,0005,0,0,0,0,0,0,\"\",0,0,0,0,0,0,\"\";";
    // The same record is read 199 times without strict ids. Every copy asks for id 5, and together
    // they use up ids 0 to 198.
    for (int i = 0; i < 199; ++i) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        ASSERT_TRUE(show_record_read_line(*r, letters));
        ASSERT_NE(read_automation_record(*r, false, false), nullptr);
    }
    EXPECT_EQ(automation_list->id, 0);
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_TRUE(show_record_read_line(*r, letters));
    // The 200th finds no free id: it gives null and a message, and no existing automation makes
    // way for it.
    EXPECT_EQ(read_automation_record(*r, false, false), nullptr);
    EXPECT_TRUE(any_message("Out of space for autom"));
}

// Only ids 0-198 are tracked: a show's automation with a larger id takes the lowest free one and
// keeps its fields; a synchronised one is refused with its record.
TEST_F(StructureRecords, AnAutomationIdPastTheTrackedRangeIsRenumberedOnLoadAndRefusedBySync) {
    // Hides the fixture's read() on purpose of the arguments: strict and replace go straight to
    // the loader, and the new automation is returned for checking.
    const auto read = [](const std::string& text, bool strict, bool replace) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        EXPECT_TRUE(show_record_read_line(*r, letters));
        return read_automation_record(*r, strict, replace);
    };
    ASSERT_NE(read("D,0000,0,0,0,0,0,0,\"\",0,0,0,0,0,0,\"\";", true, false), nullptr);
    // 01f4 is 500, past the tracked range, and id 0 is taken, so it becomes 1. 03e8 and 05dc are
    // the 1000 and 1500 checked below, which shows that renumbering leaves the other fields alone.
    const Automation* a = read("D,01f4,0004,000003e8,000005dc,0,0,0,\"\",1e,7,0,0,0,0,\"\";", true, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(a->trigger_mode, 1000u);
    EXPECT_EQ(a->trigger_param1, 1500u);
    EXPECT_EQ(a->action_params[0], 7u);
    EXPECT_EQ(first_free_automation_id(), 2);
    EXPECT_EQ(read("D,01f4,0004,0,0,0,0,0,\"\",0,0,0,0,0,0,\"\";", true, true), nullptr);
    EXPECT_TRUE(any_message("Autom id out of range"));
    // Still 2, so the refused record has not used up an id.
    EXPECT_EQ(first_free_automation_id(), 2);
}

// One damaged text and part of the message it must cause. The text may hold two records when the
// fault is a number used twice.
struct BadCase {
    const char* text;
    const char* message;   // null: refused without a message
};

TEST_F(StructureRecords, DamagedRecordsAreRefusedByLine) {
    ASSERT_TRUE(read(patch_text));
    // Limits worth knowing: 0200 by 0002 is 1024 cells and too big, while 0100 by 0002 is 512,
    // passes the size test and fails only for lack of cells. ffff by ffff is 4294836225, which a
    // signed 32-bit product can't hold. Text 03e9 is 1001, one past the last slot.
    const BadCase cases[] = {
        {"G,0000,\"\",0,0,0,0,0;", "Group id out of range"},
        {"G,1389,\"\",0,0,0,0,0;", "Group id out of range"},
        {"G,0001,\"\",0,0,0,0,0;G,0001,\"\",0,0,0,0,0;", "Group already allocated"},
        {"G,0002,\"\",ffffffff,1,4;", "Count beyond end of record"},
        {"R,0000,\"\",0,1,1;", "Grid id out of range"},
        {"R,13ed,\"\",0,1,1;", "Grid id out of range"},
        {"R,0003,\"\",0,0401,1;", "Grid size too big"},
        {"R,0003,\"\",0,0200,0002;", "Grid size too big"},
        {"R,0003,\"\",0,ffff,ffff;", "Grid size too big"},
        {"R,0004,\"\",0,0100,0002,1,2;", "Count beyond end of record"},
        {"R,0005,\"\",0,0,0,0,1,;R,0005,\"\",0,0,0,0,1,;", "Grid already allocated"},
        {"M,0065,\"\",0,0,0,1,1,\"\",0,0;", "Exec grid id out of range"},
        {"M,0001,\"\",0,0,0,ffff,ffff,\"\",0,0;", "Exec grid size too big"},
        {"Z,0031,\"\",0,0;", "View out of range"},
        {"D,0001,0,0,0,0,0,0,\"\",0,0,0,0,0,0,\"\";D,0001,0,0,0,0,0,0,\"\",0,0,0,0,0,0,\"\";",
         "Autom already allocated"},
        {"K,0002,\"\",ffff,0,0,0,0,0;", "Count beyond end of record"},
        {"r,ffffffff,1,2;", "Count beyond end of record"},
        {"K,01f5,\"\",0,0,0,0,0,0;", nullptr},
        {"G,0004,\"\",1,1,zz,0,0,0;", "Bad number"},
        {"H,00000003,2,1,a,0,0,0,0,0,0,\"\",0,\"?\",\"FG@C\";", "Bad number"},
        {"A,0005,\"Text\",xyz;", "Bad number"},
        {"A,03e9,\"Too far\",0;", nullptr},
        {"U,0015,\"\",0,0,0,0,0,0;", nullptr},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared before each case, so that a number taken by one text doesn't cause the refusal
        // of the next, and a message from one doesn't satisfy the check of another.
        clear_show_structure_tables();
        clear_recent_command_line_messages();
        EXPECT_FALSE(read(c.text));
        if (c.message) {
            EXPECT_TRUE(any_message(c.message));
            EXPECT_TRUE(any_message("Line "));
        }
    }
    EXPECT_EQ(grid_table[3], nullptr);
    EXPECT_EQ(show_text_table[1000].text, nullptr);
    EXPECT_EQ(group_at(4), nullptr);
    EXPECT_EQ(show_text_table[5].text, nullptr);
    EXPECT_EQ(find_layout_item(3), nullptr);
    // Items for a missing page or cell are dropped, not failed.
    EXPECT_TRUE(read("N,000c,0000,0,1,0,0,0,\"\",\"\",0;M,0001,\"\",0,0,0,1,2,\"\",0,0;N,0001,0002,0,1,0,0,0,\"\",\"\",0;"));
    // Page 12 doesn't exist. Page 1 has 1 by 2 cells, numbered 0 and 1, so an item for cell 2 is
    // just past the end and must not land in either of them.
    EXPECT_EQ(exec_grid_table[1]->cells[0], nullptr);
    EXPECT_EQ(exec_grid_table[1]->cells[1], nullptr);
}

}  // namespace

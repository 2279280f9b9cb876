/*
 * Checks how heads patched on channels are read from L records and written back. Text goes through
 * a RecordReader into the global channel slot table, and the patch is written out again through a
 * RecordWriter into memory, so no file is involved. Later cases put the same patch through a
 * complete show, including a second show whose head type takes the id of the first. The slot
 * table, the head type list, the file tables and the message list are shared global state, so they
 * are cleared before a case and between its steps.
 */
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/input/shell_state.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Gives a case one universe and a registered three-channel head type with id 4, the id the records
// below refer to. The type belongs to the global list; the fixture only points at it, and that
// pointer is of no use once the list is cleared.
class PatchRecords : public ::testing::Test {
protected:
    void SetUp() override {
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        clear_show_file_tables();
        ASSERT_TRUE(allocate_channel_slots());
        clear_recent_command_line_messages();
        uint16_t id = 4;
        ASSERT_EQ(register_personality("maker_par", &id, 3, true, &head), 1);
        // The three attributes are picked from different groups: 0 is intensity, 16 colour and 4
        // position. The round trip test reads these groups back from the slot flags as 0, 0x20 and
        // 0x30.
        const char* names[] = {"Dim", "Red", "Pan"};
        const int32_t attributes[] = {0, 16, 4};
        for (int c = 0; c < 3; ++c) {
            std::snprintf(head->channels[c].name, 16, "%s", names[c]);
            head->channels[c].attribute = attributes[c];
            head->channels[c].type = channel_ltp;
            head->channels[c].default_level = 0x180;
        }
        finalise_personality_channels(head);
    }
    void TearDown() override {
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
        drain_engine_queue();   // a load clears every channel in the engine, which no engine takes here
    }
    // Feeds records of the current format version to the patch reader until the text ends. The
    // result is that of the last record, so in a text of several an earlier refusal doesn't show
    // here; a text without records gives 0.
    int read(const std::string& text) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        int result = 0;
        while (show_record_read_line(*r, letters)) result = read_patch_channel_record(*r, false);
        return result;
    }
    // Returns the patch as text. The buffer is static and reused by the next call, so the bytes
    // are copied into a string, cut at the length the writer reports.
    std::string write_patch() {
        static char buffer[100000];
        auto w = std::make_unique<RecordWriter>();
        show_record_writer_to_memory(*w, buffer, sizeof buffer);
        write_all_patch(*w);
        return std::string(buffer, show_record_bytes_written(*w));
    }
    bool any_message(const char* part) {
        for (const auto& m : recent_command_line_messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    Personality* head = nullptr;
};

TEST_F(PatchRecords, HeadRoundTripsThroughTheRecords) {
    // Channel numbers are hexadecimal, so a, b and c are channels 10, 11 and 12. The fifth field
    // is the head type's id and the sixth the channel's index in the head, here 0, 1 and 2. The
    // middle record also carries the optional fields, such as the 80 that becomes the park level.
    const std::string text =
        "L,a,\"Front\",1,4,0,0,ffff,0,0,7,0;\r\n"
        "L,b,\"Front\",2,4,1,0,ffff,0,3,7,1f4,\"Side\",20,0,0,0,0,1,80,2,1,5a,203,ff0000;\r\n"
        "L,c,\"Front\",2,4,2,0,ffff,0,0,7,0;\r\n";
    ASSERT_EQ(read(text), 1);
    const ChannelSlot& first = channel_slot_table[10];
    EXPECT_EQ(first.personality, head);
    EXPECT_EQ(first.head_start, 10u);
    // The record holds no default level; 0x180 comes from the head type's channel as SetUp filled
    // it.
    EXPECT_EQ(first.default_value, 0x180);
    EXPECT_EQ(first.patch_flags & patch_group_mask, 0u);        // intensity
    EXPECT_EQ(channel_slot_table[11].patch_flags & patch_group_mask, 0x20u);  // colour
    EXPECT_EQ(channel_slot_table[12].patch_flags & patch_group_mask, 0x30u);  // position
    EXPECT_NE(channel_slot_table[11].selection_flags & SEL_NO_PARK, 0u);
    EXPECT_EQ(channel_slot_table[11].park_level, 0x80);
    // Three records make one head, so the head type counts one use and not three.
    EXPECT_EQ(head->usage_count, 1);

    // The written text is compared with a second writing, not with the input, because the two
    // differ: the third record goes in with 2 after its name and comes out with 32.
    const std::string once = write_patch();
    reset_channel_slots();
    // The head type outlives the slot reset, so its use count is set back by hand before the patch
    // is read again.
    head->usage_count = 0;
    ASSERT_EQ(read(once), 1);
    EXPECT_EQ(write_patch(), once);
    EXPECT_NE(once.find("\"Side\",20,"), std::string::npos);
    EXPECT_NE(once.find("L,c,\"Front\",32,4,2,0,ffff,0,0,7,0;\r\n\r\n"), std::string::npos);
}

TEST_F(PatchRecords, PatchAndHeadTypeRoundTripThroughAShow) {
    // Both kinds of record are registered before the show is written, so that it carries the head
    // type as well as the patch, and loading can restore both from the text alone.
    register_personality_records();
    register_patch_records();
    // A record ends at its semicolon, so three of them may share one line.
    ASSERT_EQ(read("L,a,\"Front\",1,4,0,0,ffff,0,0,7,0;L,b,\"Front\",2,4,1,0,ffff,0,0,7,0;"
                   "L,c,\"Front\",2,4,2,0,ffff,0,0,7,0,\"\",0,0,0,0,0,1,40;"),
              1);
    const std::string patch = write_patch();
    static char buffer[200000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    write_show_records(*w, "memory.shw");
    const std::string show(buffer, show_record_bytes_written(*w));

    reset_channel_slots();
    // This also removes the fixture's head type, so from here on the checks look it up by id
    // instead of using the head pointer.
    clear_personality_list();
    clear_show_file_tables();
    load_show_text(show.data(), show.size(), 0);
    ASSERT_NE(find_personality_by_id(4), nullptr);
    EXPECT_EQ(channel_slot_table[10].personality, find_personality_by_id(4));
    EXPECT_EQ(write_patch(), patch);
}

TEST_F(PatchRecords, RemappedIdsResolve) {
    // Record id 9 belongs to no registered type. The remap entry sends it to 4, so the slot ends
    // up with the fixture's head type.
    show_load_state.personality_id_remap[9] = 4;
    EXPECT_EQ(read("L,1,\"\",0,9,0;"), 1);
    EXPECT_EQ(channel_slot_table[1].personality, head);
}

// A show of one head at channel 1 whose type, of this file name and channel count, has id 4.
std::string show_of_one_head(const char* file_name, uint16_t channels) {
    // Starting from an empty list leaves id 4 free, so both shows built here use the same id for
    // different types. An empty string returned means that a step failed.
    clear_show_file_tables();
    clear_personality_list();
    uint16_t id = 4;
    Personality* p = nullptr;
    if (register_personality(file_name, &id, channels, true, &p) != 1) return {};
    for (uint16_t c = 0; c < channels; ++c) {
        std::snprintf(p->channels[c].name, 16, "Ch %u", unsigned(c + 1));
        // Gives distinct attributes: 0 for the first channel, then 4, 5 and so on, up to 8 for the
        // sixth.
        p->channels[c].attribute = c == 0 ? 0 : int32_t(3 + c);
        p->channels[c].type = channel_ltp;
    }
    finalise_personality_channels(p);
    if (patch_personality_at(1, 1, p, "") != 1) return {};
    rebuild_patch_indexes();
    static char buffer[200000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    write_show_records(*w, "memory.shw");
    return std::string(buffer, show_record_bytes_written(*w));
}

// A show loaded after another whose head type had the same id: its heads are patched as its own
// type, all their channels. The head type of the show before goes, unless the patch window holds
// it: then it stays whole under another id.
TEST_F(PatchRecords, ASecondShowPatchesItsOwnHeadTypeUnderTheIdTheFirstShowsTypeHad) {
    register_personality_records();
    register_patch_records();
    const std::string par_show = show_of_one_head("maker_par", 3), wash_show = show_of_one_head("maker_wash", 6);
    ASSERT_FALSE(par_show.empty());
    ASSERT_FALSE(wash_show.empty());
    // Runs the same two loads twice, first with nothing holding the first type and then with the
    // patch window holding it. The lists are cleared at the start of a pass so that the passes
    // don't affect each other.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the patch window holds the first show's head type" : "nothing holds it");
        clear_show_file_tables();
        clear_personality_list();
        ASSERT_EQ(load_show_text(par_show.data(), par_show.size(), 0), 1);
        Personality* par = channel_slot_table[1].personality;
        ASSERT_NE(par, nullptr);
        ASSERT_EQ(par->id, 4);
        if (held) current_personality = par;
        clear_recent_command_line_messages();

        // The head type list is left alone on purpose: the first show's type must still be there
        // under id 4 when the second show brings its own.
        clear_show_file_tables();
        EXPECT_EQ(load_show_text(wash_show.data(), wash_show.size(), 0), 1);
        EXPECT_FALSE(any_message("Personality ID clash"));
        const Personality* wash = channel_slot_table[1].personality;
        ASSERT_NE(wash, nullptr);
        EXPECT_STREQ(wash->file_name, "maker_wash");
        EXPECT_EQ(wash->channel_count, 6);
        EXPECT_EQ(wash->id, 4);
        // Channels 4 to 6 matter most here. The first type had three channels, so a head patched
        // with it would leave them empty.
        for (uint32_t ch = 1; ch <= 6; ++ch) {
            EXPECT_EQ(channel_slot_table[ch].personality, wash) << ch;
            EXPECT_EQ(channel_slot_table[ch].head_offset, ch - 1) << ch;
        }
        if (held) {
            // The old pointer is used only in this branch. When nothing holds the type it is gone
            // after the load, so the other branch asks by name.
            EXPECT_EQ(find_personality_by_file("maker_par"), par);
            EXPECT_EQ(par->channel_count, 3);
            EXPECT_NE(par->id, 4);
            EXPECT_EQ(current_personality, par);
        } else {
            EXPECT_EQ(find_personality_by_file("maker_par"), nullptr);
        }
        // Lets go of the type before the next pass or TearDown clears the list, so that the global
        // doesn't point at a removed head type.
        current_personality = nullptr;
    }
}

struct BadCase {
    const char* text;
    const char* message;
};

TEST_F(PatchRecords, BadRecordsAreRefusedByLine) {
    // The fixture's head has three channels in one universe of 512. At 1ff, which is 511, it would
    // need channel 513; index 2 on channel 1 would start the head below channel 1; index 3 is past
    // the last index, 2; index 1 on channel 5 has no head begun before it; and id 63 is not
    // registered.
    const BadCase cases[] = {
        {"L,0,\"\",0,4,0;", "Channel invalid ignored"},
        {"L,ffffffff,\"\",0,4,0;", "Channel from out of range Universe ignored"},
        {"L,5,\"\",0,63,0;", "Referenced personality not found"},
        {"L,5,\"\",0,4,3;", "Invalid channel index in lamp"},
        {"L,1ff,\"\",0,4,0;", "Head won't fit in supported universes - ignored"},
        {"L,5,\"\",0,4,1;", "Index for unknown lamp"},
        {"L,1,\"\",0,4,2;", "Head won't fit in supported universes - ignored"},
        {"L,5,\"\",0,4,0;L,5,\"\",0,4,0;", "Channel already in use"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Most cases use channel 5, and the last one leaves a head patched there, so the slots are
        // emptied before a case. The messages are cleared too, or an earlier case's text could
        // satisfy the check.
        reset_channel_slots();
        clear_recent_command_line_messages();
        // In the last case the first record is accepted and the second refused; read returns the
        // result of the second.
        EXPECT_EQ(read(c.text), 0);
        EXPECT_TRUE(any_message(c.message));
        EXPECT_TRUE(any_message("Line "));
    }
}

}  // namespace

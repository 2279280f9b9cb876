#include "core/files/options_record.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/status_file.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/typed_show_records.h"
#include "core/input/setup_options.h"
#include "core/input/wing_sections.h"
#include "core/engine/engine_source_slots.h"
#include "core/show/cue_table.h"
#include "core/show/dimmer_curves.h"
#include "core/show/group_seam.h"
#include "core/show/programmer_seam.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/programmer_services.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {
// The wing section modes and pages back to their start.
void clear_wing_sections() {
    wing_section_mode = previous_wing_section_mode = saved_wing_section_mode = 0;
    mode_button_tick = mode_chosen = 0;
    for (uint16_t& offset : wing_section_page_offsets) offset = 0;
}
}  // namespace

namespace {

uint32_t id_of(const char* name) {
    if (uint32_t id = setup_option_id(name)) return id;
    ADD_FAILURE() << "no option " << name;
    return 0;
}
uint32_t value(const char* name) { return setup_value(id_of(name)); }
void set(const char* name, uint32_t v) { set_setup_value(id_of(name), v); }

class OptionsRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_setup_values();
        reset_options_record_state();
        global_stack_defaults = {};
        programmer_options = {};
        stack_defaults = {};
        patch_window_options = {};
    }
    void TearDown() override {
        global_stack_defaults = {};
        programmer_options = {};
        stack_defaults = {};
        patch_window_options = {};
        for (EngineSourceSlot& slot : engine_source_slots) slot = {};
    }
    std::string write() {
        static char buffer[20000];
        auto w = std::make_unique<RecordWriter>();
        show_record_writer_to_memory(*w, buffer, sizeof buffer);
        write_options_record(*w);
        return std::string(buffer, show_record_bytes_written(*w));
    }
    void read(const std::string& text, uint16_t version = 0x55) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), version, 0);
        char letters[record_field_capacity];
        ASSERT_EQ(show_record_read_line(*r, letters), 1);
        ASSERT_STREQ(letters, "Y");
        EXPECT_EQ(read_options_record(*r), 1);
        EXPECT_FALSE(r->record_failed) << r->last_error;
        EXPECT_TRUE(r->record_ended);
    }
    // A Y record of count n holding the given number of fields of value 1 (no engine rows).
    static std::string record_of(uint32_t n, int fields) {
        char head[16];
        std::snprintf(head, sizeof head, "Y,%04x,", n);
        std::string text = head;
        for (int i = 0; i < fields; ++i) text += "0001,";
        return text + ";";
    }
};

// The show's auto-virtual-dimmer option travels in the patch behaviour word (field 148) beside the
// word's other bits; a show whose word lacks it turns it off.
TEST_F(OptionsRecordTest, TheShowCarriesItsAutoVirtualDimmerOption) {
    show_auto_virtual_dimmer = true;
    options_record_state.words[148] = 0x300;
    const std::string on = write();
    EXPECT_NE(on.find(",00010300,"), std::string::npos) << on;
    show_auto_virtual_dimmer = false;
    options_record_state.words[148] = 0;
    read(on);
    EXPECT_TRUE(show_auto_virtual_dimmer);
    EXPECT_EQ(options_record_state.words[148] & 0x300, 0x300u);
    show_auto_virtual_dimmer = false;
    const std::string off = write();
    show_auto_virtual_dimmer = true;
    read(off);
    EXPECT_FALSE(show_auto_virtual_dimmer);
    show_auto_virtual_dimmer = true;
    read(record_of(0x80, 0x80));  // a record from before the word: the option is off
    EXPECT_FALSE(show_auto_virtual_dimmer);
}

TEST_F(OptionsRecordTest, WrittenRecordReadsBackUnchanged) {
    set("Programmer tracking", 1);
    set("Activate playbacks on start", 2);
    set("Crossfade button function", 3);
    set("Playback col tags", 1);
    global_stack_defaults.chase_step_ms = 1500;
    global_stack_defaults.times[1] = 33;   // intensity in fade: the first of the ten times
    global_stack_defaults.times[4] = 44;   // position delay: the last
    global_stack_defaults.default_words[3] = 0x55;
    global_stack_defaults.default_dword = 0xabcdef;
    set("Programmer overrides FX", 1);
    options_record_state.words[148] = 0x12345678;
    options_record_state.option_group[5] = 7;
    options_record_state.option_group[14] = 9;
    const std::string text = write();
    // Fields 44-49: the chase step time in ms and in ticks, then the first fades.
    EXPECT_NE(text.find("000005dc,0031,0021,"), std::string::npos) << text;
    reset_setup_values();
    reset_options_record_state();
    global_stack_defaults = {};
    read(text);
    EXPECT_EQ(value("Programmer tracking"), 1u);
    EXPECT_EQ(value("Activate playbacks on start"), 2u);
    EXPECT_EQ(global_stack_defaults.chase_step_ms, 1500u);
    EXPECT_EQ(global_stack_defaults.times[1], 33u);
    EXPECT_EQ(global_stack_defaults.times[4], 44u);
    EXPECT_EQ(global_stack_defaults.default_words[3], 0x55u);
    EXPECT_EQ(global_stack_defaults.default_dword, 0xabcdefu);
    EXPECT_EQ(options_record_state.option_group[5], 7u);
    EXPECT_EQ(write(), text);
    // The programmer takes the record's mode.
    EXPECT_EQ(programmer_options.programmer_overrides_fx, 1u);
}

TEST_F(OptionsRecordTest, EveryShowLoadKeepsTheOptionsAfterASettingsRecordAndSavesThemAgain) {
    // Another writer's settings record ends after its last line of fields; this reader knows a
    // few more, and the show's options follow it. Option word A stands in fields 68 and 76 alike.
    const std::map<int, uint32_t> options = {
        {10, 1}, {31, 8}, {41, 1}, {44, 2000}, {45, 66}, {61, 1}, {68, 7}, {75, 1}, {76, 7}, {88, 1}, {89, 2}, {123, 1},
        {136, 1}, {137, 1}, {141, 5}, {148, 0x12345678}, {149, 3}, {160, 1}, {161, 0xf00}, {162, 0xf02},
    };
    const std::string typed = typed_options_record(options);
    const std::string show = typed_version_record() + typed_settings_record() + typed;
    // The fields the record carries for the settings record and does not take from a show.
    const std::set<int> settings_owned = {34, 35, 36, 97, 99, 100, 101, 102, 122};
    struct Load {
        const char* by;
        uint16_t mask;
        int with_settings;
    };
    const Load loads[] = {
        {"the start-up", settings_mask_show_load, 0},
        {"setup with the console settings", 0, 1},
        {"the status options", settings_mask_status_options, 0},
        {"every group", settings_mask_all, 1},
    };
    register_status_file_records();
    for (const Load& l : loads) {
        clear_show_file_tables();
        test_patch_reset(512);
        reset_setup_values();
        reset_options_record_state();
        global_stack_defaults = {};
        show_load_state.settings_load_mask = l.mask;
        EXPECT_EQ(load_show_text(show.data(), show.size(), l.with_settings), 1) << l.by;
        EXPECT_EQ(value("Activate playbacks on start"), 2u) << l.by;
        EXPECT_EQ(global_stack_defaults.chase_step_ms, 2000u) << l.by;
        const std::vector<std::string> saved = option_field_texts(write()), given = option_field_texts(typed);
        ASSERT_GE(saved.size(), 163u) << l.by;
        for (int f = 2; f <= 162; ++f) {
            if (settings_owned.count(f)) continue;
            EXPECT_EQ(saved[size_t(f)], given[size_t(f)]) << l.by << ": field " << f;
        }
        drain_engine_queue();
    }
    show_load_state.settings_load_mask = 0;
    clear_show_file_tables();
    test_patch_reset(512);
}

TEST_F(OptionsRecordTest, NewStacksTakeTheShowsDefaults) {
    global_stack_defaults.chase_step_ms = 750;
    global_stack_defaults.times[9] = 12;   // beam fade
    const std::string text = write();
    global_stack_defaults = {};
    read(text);
    CueStack* s = new_cue_stack(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->chase_step_ms, 750u);
    EXPECT_EQ(s->beam_fade, 12u);
    free_cue_stack(s);
}

TEST_F(OptionsRecordTest, ALoadedShowsCueStackOptionDefaultsReachTheNextNewStack) {
    // Fields 32-33, 94 and 104 are the first set a new stack takes; 19-20, 93 and 103 the second.
    const std::map<int, uint32_t> fields = {
        {19, 0x1100}, {20, 0x2200}, {32, 0x13}, {33, 0xa01f}, {93, 0x33}, {94, 0x44},
        {103, 0x5500}, {104, 0x6600}, {161, 0x700}, {162, 0x800},
    };
    read(typed_options_record(fields));
    EXPECT_EQ(stack_defaults.multi.step_flags, 0x1100u);
    EXPECT_EQ(stack_defaults.multi.option_a, 0x2200u);
    EXPECT_EQ(stack_defaults.multi.option_value, 0x33u);
    EXPECT_EQ(stack_defaults.multi.option_b, 0x5500u);
    EXPECT_EQ(stack_defaults.second_multi_b, 0x700u);
    EXPECT_EQ(stack_defaults.second_single_b, 0x800u);
    ASSERT_EQ(cue_stack_table[9], nullptr);
    store_cue_in_stack(9, 0, false);
    CueStack* s = cue_stack_table[9];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->option_word_1, 0xa01fu);
    EXPECT_EQ(s->option_word_6, 0x44u);
    EXPECT_EQ(s->option_word_7, 0x6600u);
    free_cue_stack(s);
    cue_stack_table[9] = nullptr;
    // And a save writes what the console holds now.
    stack_defaults.single.option_a = 0xbeef;
    const std::vector<std::string> written = option_field_texts(write());
    ASSERT_GT(written.size(), 162u);
    EXPECT_EQ(written[33], "0000beef");
    EXPECT_EQ(written[19], "00001100");
    EXPECT_EQ(written[162], "00000800");
}

TEST_F(OptionsRecordTest, OldShowsTakeTheFirstStackFlagsFromTheSecondAndSetBitFour) {
    struct Case {
        uint16_t version;
        uint32_t first_flags, second_flags;   // fields 33 and 20 after the load
    };
    // Field 20 holds 0x4001, field 33 (when the version has it) 0x4002.
    const Case cases[] = {
        {7, 0x0011, 0x4011},    // from the second set, bit 14 cleared, bit 4 set
        {15, 0x0012, 0x4011},
        {17, 0x4012, 0x4011},
        {19, 0x4002, 0x4001},
    };
    for (const Case& c : cases) {
        stack_defaults = {};
        std::string text = c.version > 8 ? "Y,00a1," : "Y,";
        for (int f = 2; f <= (c.version > 8 ? 162 : 61); ++f) {
            if (c.version <= 8 && (f == 32 || f == 33)) continue;
            const bool wide = f == 19 || f == 20 || f == 32 || f == 33 || f == 44 || f == 60 ||
                              (f >= 89 && f <= 91) || f == 103 || f == 104 || f == 136 || f == 137 ||
                              f == 145 || f == 148 || f == 161 || f == 162;
            char field[16];
            const uint32_t v = f == 20 ? 0x4001 : f == 33 ? 0x4002 : 0;
            if (f == 98)
                std::snprintf(field, sizeof field, "\"\",");
            else
                std::snprintf(field, sizeof field, "%0*x,", wide ? 8 : f == 154 ? 2 : 4, unsigned(v));
            text += field;
        }
        text += ";";
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), c.version, 0);
        char letters[record_field_capacity];
        ASSERT_EQ(show_record_read_line(*r, letters), 1);
        read_options_record(*r);
        EXPECT_EQ(stack_defaults.single.option_a, c.first_flags) << c.version;
        EXPECT_EQ(stack_defaults.multi.option_a, c.second_flags) << c.version;
    }
}

TEST_F(OptionsRecordTest, TheEngineSourceRowsAreWrittenFromTheEngineSlots) {
    engine_source_slots[0].words[0] = 0x1234;
    engine_source_slots[7].words[4] = 0xabcd;
    engine_source_slots[3].further[1] = 0x0042;
    const std::string text = write();
    const size_t rows = text.find("\n1234,0000,0000,0000,0000,\n");
    ASSERT_NE(rows, std::string::npos) << text;
    EXPECT_NE(text.find("0000,0000,0000,0000,abcd,\n0000,0000,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0000,0000,\n0000,0042,\n"), std::string::npos) << text;
    // The load drops the rows: the fields before them still read back.
    set("Playback col tags", 1);
    const std::string again = write();
    reset_setup_values();
    read(again);
    EXPECT_EQ(value("Playback col tags"), 1u);
}

TEST_F(OptionsRecordTest, ThePatchWordDecidesWhetherPatchingBuildsHeadTypeGroups) {
    // The low two bits are the patch window's "All" and "Group" options; its other options stay.
    struct Case {
        uint32_t word;
        uint16_t group_options;
    };
    const Case cases[] = {{0x0, 0}, {0x1, 1}, {0x2, 2}, {0x3, 3}, {0x104, 0}, {0x105, 1}};
    for (const Case& c : cases) {
        patch_window_options.auto_palettes = uint16_t(0x10 | (~c.group_options & 3));
        read(typed_options_record({{148, c.word}}));
        EXPECT_EQ(patch_window_options.auto_palettes, 0x10 | c.group_options) << c.word;
        EXPECT_EQ(auto_head_type_groups_on(), c.group_options != 0) << c.word;
        char written[16];
        std::snprintf(written, sizeof written, "%08x", unsigned(c.word));
        EXPECT_EQ(option_field_texts(write())[148], written) << c.word;
    }
    // Switched off in the patch window, the next save clears the two bits and keeps the rest.
    patch_window_options.auto_palettes = 0x10;
    EXPECT_EQ(option_field_texts(write())[148], "00000104");
    read(typed_options_record({{148, 0x100}}));
    patch_window_options.auto_palettes = 0x11;
    EXPECT_EQ(option_field_texts(write())[148], "00000101");
}

TEST_F(OptionsRecordTest, OldChaseTimesAreConvertedIntoTheDefaults) {
    // Before version 66 field 44 holds a fraction of a tick and field 45 whole ticks.
    global_stack_defaults.chase_step_ms = 1000;
    std::string text = write();
    const size_t at = text.find("000003e8,0021,");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 14, "00000008,0002,");   // 2.5 ticks = 40 sixteenths
    global_stack_defaults = {};
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), 60, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    read_options_record(*r);
    EXPECT_EQ(global_stack_defaults.chase_step_ms, uint32_t(40 * 1000 / 533.3328) + 1);
}

TEST_F(OptionsRecordTest, ShortRecordsTakeTheAbsentDefaults) {
    // N = 160: fields 161-162 are absent.
    set("Derive settings from previous Cue", 0);
    stack_defaults.second_multi_b = 1;
    read(record_of(160, 150));
    EXPECT_EQ(stack_defaults.second_multi_b, 0xf00u);
    EXPECT_EQ(stack_defaults.second_single_b, 0xf00u);
    EXPECT_EQ(value("Derive settings from previous Cue"), 1u);
}

TEST_F(OptionsRecordTest, CountNinetyReadsUpToFieldEightyEight) {
    // At N 90 the record holds fields 2-88; field 89 and later are absent.
    std::string text = "Y,005a,";
    for (int f = 2; f <= 88; ++f) {
        const char* v = "0000,";
        if (f == 68) v = "0005,";
        if (f == 69) v = "0006,";
        if (f >= 78 && f <= 87) v = "0002,";
        if (f == 76) v = "0007,";
        if (f == 77) v = "0008,";
        if (f == 88) v = "0001,";
        text += v;
    }
    text += ";";
    set("Activate playbacks on start", 2);
    read(text);
    EXPECT_EQ(value("Keep a backup archive"), 1u);
    EXPECT_EQ(value("Activate playbacks on start"), 0u);
    // Fields 76-87 stand as read; the four words of fields 141-144 come from words A and B.
    EXPECT_EQ(options_record_state.option_group[0], 7u);
    EXPECT_EQ(options_record_state.option_group[2], 2u);
    EXPECT_EQ(options_record_state.option_group[11], 2u);
    EXPECT_EQ(options_record_state.option_group[12], 7u);
    EXPECT_EQ(options_record_state.option_group[15], 8u);
}

TEST_F(OptionsRecordTest, LaterCountsSkipTheirExtraFields) {
    set("Playback col tags", 1);
    std::string text = write();
    // N 172: nine more 32-bit fields after field 164, then the engine-source rows.
    size_t rows = text.find("\n0000,0000,0000,0000,0000,\n0000,0000,0000,0000,0000,\n");
    ASSERT_NE(rows, std::string::npos);
    text.insert(rows, "\n11111111,22222222,33333333,44444444,55555555,66666666,77777777,88888888,99999999,");
    text.replace(2, 4, "00ac");
    reset_setup_values();
    read(text);
    EXPECT_EQ(value("Playback col tags"), 1u);
    EXPECT_EQ(stack_defaults.second_single_b, 0u);
}

TEST_F(OptionsRecordTest, VersionSevenHasNoCountField) {
    // 59 fields: 2-43 (minus 32-33), and N = 61 reads 44-61 as well.
    std::string text = "Y,";
    for (int f = 2; f <= 61; ++f) {
        if (f == 32 || f == 33) continue;
        text += f == 61 ? "0001," : "0000,";
    }
    text += "0001,;";   // field 63 would be next; it is not read at N 61
    set("Delete Cue Stacks on remove Playbacks", 1);
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), 7, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    read_options_record(*r);
    EXPECT_EQ(value("Unused chans return to defaults"), 1u);
    EXPECT_EQ(value("Delete Cue Stacks on remove Playbacks"), 0u);   // absent default
}

TEST_F(OptionsRecordTest, OldHotTakeoverDetectTimeIsRaised) {
    set("Hot takeover detect time", 50);
    const std::string full = write();
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, full.data(), full.size(), 30, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    read_options_record(*r);
    EXPECT_EQ(value("Hot takeover detect time"), 166u);
}

}  // namespace

TEST_F(OptionsRecordTest, TheWingSectionModesTravelWithTheShowAndOlderShowsLoadThemAsPlaybacks) {
    struct Case {
        uint16_t mode, saved, previous;
        uint16_t loaded_mode, loaded_previous;
    };
    const Case cases[] = {
        {5, 0, 2, 5, 2},
        {wing_section_choosing, 3, 1, 3, 1},   // saved while the mode button was held: the mode in force
    };
    for (const Case& c : cases) {
        clear_wing_sections();
        wing_section_mode = c.mode;
        saved_wing_section_mode = c.saved;
        previous_wing_section_mode = c.previous;
        const std::string text = write();
        clear_wing_sections();
        read(text);
        EXPECT_EQ(wing_section_mode, c.loaded_mode) << c.mode;
        EXPECT_EQ(previous_wing_section_mode, c.loaded_previous) << c.mode;
    }
    // A record of count 161 predates them; a mode no page has gives the playbacks back.
    wing_section_mode = 7;
    previous_wing_section_mode = 7;
    read(record_of(161, 161));
    EXPECT_EQ(wing_section_mode, 0);
    EXPECT_EQ(previous_wing_section_mode, 0);
    std::string text = write();
    text.replace(text.find("\n0000,0000,0000,0000,0000,\n") - 10, 10, "0063,0004,");
    read(text);
    EXPECT_EQ(wing_section_mode, 0) << text.substr(text.size() - 200);
    EXPECT_EQ(previous_wing_section_mode, 4);
    clear_wing_sections();
}

/*
 * Checks that head types survive being written as P records and read back, in head files, in whole
 * shows and from older format versions. Two types are compared by writing both and comparing the
 * texts, so a field that gets lost on the way shows up as a difference. Other cases feed damaged,
 * cut or oversized records and check the message and that nothing half read stays behind. The head
 * type list, the load state, the head index, the folder settings and the import options are
 * global, so cases clear or restore what they change.
 */
#include "core/files/personality_records.h"
#include "core/files/head_type_exchange.h"
#include "core/heads/heads_hooks.h"
#include "core/files/personality_summary.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/show_import.h"
#include "core/files/show_load.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "core/show/head_file_seam.h"
#include "core/show/object_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "core/input/console_log.h"
#include <memory>
#include <string>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

namespace {

// The yardstick of these tests: two head types count as equal when their records read the same.
// The static buffer is reused by the next call, so a copy is returned.
std::string record_text(const Personality* p) {
    static char buffer[200000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    write_personality_record(*w, p);
    return std::string(buffer, show_record_bytes_written(*w));
}

// A head type that fills every group of the record, with a companion.
Personality* build_head(uint16_t id, const char* file_name) {
    uint16_t given = id;
    Personality* p = nullptr;
    EXPECT_EQ(register_personality(file_name, &given, 3, true, &p), 1);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "Spot");
    std::snprintf(p->mode, sizeof p->mode, "Mode 1");
    std::snprintf(p->description, sizeof p->description, "Spot Mode 1");
    std::snprintf(p->old_file_name, sizeof p->old_file_name, "%s", file_name);
    // From here on the fields mostly get distinct values other than zero, so that a field the
    // reader skips or swaps with its neighbour changes the record text.
    p->pan_range = 540;
    p->tilt_range = 270;
    p->dmx_divby = 1;
    p->dmx_min = 1;
    p->dmx_max = 510;
    p->options = person_elements_before;
    const char* names[] = {"Dim", "Pan", "Red"};
    const int32_t attributes[] = {0, 4, 6};
    for (uint16_t c = 0; c < 3; ++c) {
        PersonalityChannel& ch = p->channels[c];
        std::snprintf(ch.name, sizeof ch.name, "%s", names[c]);
        ch.type = c ? channel_ltp : channel_htp;
        ch.attribute = attributes[c];
        // Only Pan gets a locate value. The 0x100 bit goes with a level that is present, so 0x180
        // means level 0x80 and 0 means no locate.
        ch.locate = c == 1 ? 0x180 : 0;
        ch.default_level = 0x100;
        ch.lowlight = 0x110;
        ch.highlight = 0x1ff;
        ch.type2 = 8;
        ch.icon = 0x1000 + c;
        ch.element = c;
    }
    // The array is allocated for the count stored beside it; the writer has to find as many
    // entries as the count says.
    p->ranges = new_attribute_ranges(2);
    p->range_count = 2;
    p->ranges[0] = {1, 0, 127, 3, 0x02, 7, 2, 1, "Left"};
    p->ranges[1] = {2, 128, 255, 0, 0x10, 9, 0, 0, "Right"};
    PersonalityPreset* preset = new_personality_preset(2);
    std::snprintf(preset->name, sizeof preset->name, "Blue");
    preset->entries[0] = {2, 200};
    preset->entries[1] = {0, 255};
    preset->preset_flags = 0x20;
    preset->icon = 5;
    p->presets = preset;
    p->preset_count = 1;
    // The data size follows from two channels and one step: (2 + 1) * (1 + 1) - 1 = 5 bytes, which
    // the loop below fills with 1 to 5.
    PersonalityMacro* macro = new_personality_macro((2 + 1) * (1 + 1) - 1);
    std::snprintf(macro->name, sizeof macro->name, "Lamp on");
    macro->channel_count = 2;
    macro->step_count = 1;
    for (int b = 0; b < 5; ++b) macro->data[b] = static_cast<uint8_t>(b + 1);
    macro->icon = 0x77;
    p->macros = macro;
    p->macro_count = 1;
    p->head_file_word = 0xabcdef01;
    p->element_count = 2;
    p->part_channels = 1;
    p->grid_width = 2;
    p->grid_height = 1;
    p->slots = new_multi_patch_slots(1);
    p->slot_count = 1;
    std::snprintf(p->slots[0].head_file, sizeof p->slots[0].head_file, "sub_head");
    p->slots[0].head_count = 4;
    p->slots[0].dmx_offset = 10;
    std::snprintf(p->wysiwyg_name, sizeof p->wysiwyg_name, "Wys name");
    p->change_counter = 3;
    p->rot_speed_slow = 2.5f;
    p->weight = 12.25f;
    p->base_width = 300;
    p->network = 0x21;
    p->options2 = 0x10 | 0x8;   // UV mixing, has a companion
    p->filters = 5;
    p->dmx_offset = 2;
    p->esta_manufacturer_id = 0x1234;
    p->save_date = 20261219;
    p->element_entries = new_personality_elements(1);
    p->element_entry_count = 1;
    p->element_entries[0] = {7, 1.5f, 2.5f, 0, 0, 0, 90, 0.5f, 0.25f, 1};

    // The companion takes the id after the main type's, so a head built with id 5 also occupies 6.
    // A test that builds two heads must keep their ids at least two apart.
    uint16_t cid = static_cast<uint16_t>(id + 1);
    Personality* c = nullptr;
    std::string companion = std::string(file_name) + "_part";
    EXPECT_EQ(register_personality(companion.c_str(), &cid, 1, true, &c), 1);
    std::snprintf(c->manufacturer, sizeof c->manufacturer, "Maker");
    std::snprintf(c->channels[0].name, sizeof c->channels[0].name, "Cell");
    c->channels[0].type = channel_htp;
    // Linked after registration, so both types are in the list in their own right and the main one
    // merely points at its companion.
    p->other_part = c;
    // Derived channel data as a loaded head type carries it.
    finalise_personality_channels(c);
    finalise_personality_channels(p);
    return p;
}

// Starts each case with no head types, no file tables and no messages, and leaves none of the
// first two behind. Pointers to registered types are valid until the list is next cleared.
class PersonalityRecords : public ::testing::Test {
protected:
    void SetUp() override {
        clear_personality_list();
        clear_show_file_tables();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        clear_personality_list();
        clear_show_file_tables();
    }
    // Reads the first record of a text as the show load would, without a type to replace. A
    // refused record gives null.
    Personality* read_text(const std::string& text, bool strict = true) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        EXPECT_EQ(show_record_read_line(*r, letters), 1);
        // Reading the line takes the record's letter off, so read_personality_record starts at the
        // field after it, the id.
        EXPECT_STREQ(letters, "P");
        uint16_t id = 0;
        Personality* p = read_personality_record(*r, strict, &id, nullptr, false, false);
        last_file_id = id;
        return p;
    }
    bool any_message(const char* part) {
        for (const auto& m : recent_command_line_messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    uint16_t last_file_id = 0;
};

TEST_F(PersonalityRecords, HeadFileIsScrambledAndReadsBackIdentical) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Personality* head = build_head(5, "maker_spot_mode1");
    // Sets the marks of a type as delivered, so that the saves below can show whether they clear
    // them.
    head->options |= person_library_marks;
    const std::string path = (dir.path() + "/maker_spot_mode1.hed").toStdString();
    // The playback start mode writes no head file and leaves the one there alone.
    {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    start_flags.playback_start_mode = 1;
    // The refused save must change neither side: the old file keeps its content and the head type
    // keeps its marks.
    EXPECT_EQ(save_personality_file(path.c_str(), head), 0);
    start_flags.playback_start_mode = 0;
    {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
    }
    EXPECT_NE(head->options & 0x40000000u, 0u);
    ASSERT_EQ(save_personality_file(path.c_str(), head), 1);
    EXPECT_EQ(head->options & 0x40000000u, 0u);   // no longer as delivered
    // The folder holds just the finished file, so whatever a save writes on the way has been
    // renamed or removed by the time it returns.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"maker_spot_mode1.hed"}) << "no temporary left";

    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const int first = std::fgetc(f);
    std::fclose(f);
    // Plain record text is ASCII, whose bytes have the top bit clear. A first byte with it set
    // shows that the file doesn't hold the text as it is.
    EXPECT_NE(first & 0x80, 0);

    // Taken after the save, since saving clears the marks in options; text taken earlier would
    // differ from the copy.
    const std::string before = record_text(head);
    Personality* copy = read_personality_file_detached(path.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 0);
    // A detached read gives id 0, but the id is part of the record, so it must match before the
    // texts can be compared.
    copy->id = head->id;
    copy->other_part = head->other_part;   // detached reads register no companion
    EXPECT_EQ(record_text(copy), before);
    // A detached head type isn't in the global list, so clearing the list wouldn't release it; the
    // caller must free it.
    free_personality(copy);
}

// The media server's output head type with its first defaults on channels 24-39 is corrected
// when read; one that differs anywhere there, or another head type, stays as written.
TEST_F(PersonalityRecords, TheMediaOutputHeadTypeGetsItsCorrectedLayerDefaultsOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* manufacturer;
        uint16_t channel_24;   // the default word the file holds on channel 24
        bool corrected;
    };
    // The second case differs from the first in letter case alone and is still corrected. The
    // third changes one channel of the sixteen, the fourth the manufacturer, and both must come
    // back unchanged.
    const Case cases[] = {{"Stelmar", 0x180, true}, {"stelmar", 0x180, true}, {"Stelmar", 0x1FF, false}, {"Other", 0x180, false}};
    uint16_t id = 40;
    for (const Case& c : cases) {
        Personality* p = nullptr;
        // The id goes up with each case and is part of the name, so the types stay distinct while
        // they share the list.
        const std::string name = std::string(c.manufacturer) + "_out_" + std::to_string(id);
        ASSERT_EQ(register_personality(name.c_str(), &id, 50, true, &p), 1);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", c.manufacturer);
        std::snprintf(p->mode, sizeof p->mode, "%s", "Output");
        // Index 23 is channel 24, so the loop fills channels 24 to 39. Channels 25 and 27 get
        // 0x100 and the others 0x180, which is the pattern the reader looks for.
        for (uint16_t i = 0; i < 16; ++i) p->channels[23 + i].default_level = (i == 1 || i == 3) ? 0x100 : 0x180;
        // Written after the loop because it overrides the word just set there. With 0x1FF the
        // pattern no longer matches.
        p->channels[23].default_level = c.channel_24;
        const std::string path = (dir.path() + "/" + QString::fromStdString(name) + ".hed").toStdString();
        ASSERT_EQ(save_personality_file(path.c_str(), p), 1);
        Personality* back = read_personality_file_detached(path.c_str());
        ASSERT_NE(back, nullptr);
        // Index 25 is channel 26. The correction raises its default from 0x180 to 0x1FF and sets
        // the locate to the same word, while channels 24 and 39 drop to 0x100. Corrected values no
        // longer match the first pattern, so a second pass would leave them alone.
        EXPECT_EQ(back->channels[25].default_level, c.corrected ? 0x1FF : 0x180) << c.manufacturer << c.channel_24;
        EXPECT_EQ(back->channels[25].locate, c.corrected ? 0x1FF : p->channels[25].locate) << c.manufacturer;
        EXPECT_EQ(back->channels[23].default_level, c.corrected ? 0x100 : c.channel_24) << c.manufacturer;
        EXPECT_EQ(back->channels[38].default_level, c.corrected ? 0x100 : 0x180) << c.manufacturer;
        free_personality(back);
        ++id;
    }
}

// An old head file's empty visualiser names come from the head library's entry of that file and
// footprint; names it has stay unless forced, and an empty name in the index never replaces one.
TEST_F(PersonalityRecords, OldHeadFilesTakeTheirVisualiserNamesFromTheHeadIndex) {
    HeadIndexEntry e{};
    std::snprintf(e.file, sizeof e.file, "%s", "maker_spot_mode1");
    std::snprintf(e.capture_manufacturer, sizeof e.capture_manufacturer, "%s", "CapMaker");
    std::snprintf(e.capture_name, sizeof e.capture_name, "%s", "CapSpot");
    std::snprintf(e.wyg_name, sizeof e.wyg_name, "%s", "WygSpot");
    Personality* head = build_head(5, "maker_spot_mode1");
    // The footprint counts the elements: 3 channels of its own plus 2 elements of 2 channels make
    // 7. The index entry has to carry that sum to match.
    head->element_count = 2;   // the index counts a head type's whole footprint, its elements too
    head->part_channels = 2;
    const uint16_t footprint = personality_channel_count(head);
    ASSERT_EQ(footprint, 7);
    e.channel_count = footprint;
    install_head_index({e});
    head->capture_make[0] = head->capture_name[0] = head->wysiwyg_name[0] = 0;
    // One name is filled in beforehand, so that the unforced copy has something to leave alone
    // while it fills the two empty ones.
    std::snprintf(head->capture_name, sizeof head->capture_name, "%s", "Own");
    EXPECT_EQ(copy_external_names_from_index(head, false), 1);
    EXPECT_STREQ(head->capture_make, "CapMaker");
    EXPECT_STREQ(head->capture_name, "Own");
    EXPECT_STREQ(head->wysiwyg_name, "WygSpot");
    EXPECT_EQ(copy_external_names_from_index(head, true), 1);
    EXPECT_STREQ(head->capture_name, "CapSpot");
    // The file name still matches but 3 is not the footprint of 7, so the entry is passed over and
    // the call returns 0.
    e.channel_count = 3;   // another mode of the file (or the records alone): not this head type
    install_head_index({e});
    head->wysiwyg_name[0] = 0;
    EXPECT_EQ(copy_external_names_from_index(head, false), 0);
    EXPECT_STREQ(head->wysiwyg_name, "");
    // Forced, an entry's empty name leaves the head type's own one.
    e.channel_count = footprint;
    e.wyg_name[0] = 0;
    install_head_index({e});
    std::snprintf(head->wysiwyg_name, sizeof head->wysiwyg_name, "%s", "Kept");
    EXPECT_EQ(copy_external_names_from_index(head, true), 1);
    EXPECT_STREQ(head->wysiwyg_name, "Kept");
    // The index is global; an empty one keeps this entry from matching in a later test.
    install_head_index({});
}

TEST_F(PersonalityRecords, PatchLoadsHeadTypesFromTheHeadsFolderOfTheIndex) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_show_folder_setting(dir.path());
    register_personality_records();
    ASSERT_EQ(heads_folder_path(), (dir.path() + "/heads").toStdString());
    // Creates the folder before the head file is saved into it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(heads_folder_path())));
    Personality* head = build_head(5, "maker_spot_mode1");
    char path[1024];
    ASSERT_TRUE(head_file_path("maker_spot_mode1", path, sizeof path));
    ASSERT_EQ(save_personality_file(path, head), 1);
    // With the list empty, the type can come back only from the file just saved.
    clear_personality_list();

    Personality* loaded = load_head_type_file("maker_spot_mode1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->short_name, "Spot");
    clear_personality_list();
    // This name leads to the same existing file, heads/../heads being heads, so the null result
    // comes from the name being refused and not from a missing file.
    EXPECT_EQ(load_head_type_file("../heads/maker_spot_mode1"), nullptr);
    // The folder setting is global and the scratch folder goes away with this test, so the setting
    // is emptied again.
    set_show_folder_setting(QString());
}

// A conversion's companion file goes into the head index only while an index change is pending;
// the save leaves both change flags clear.
TEST_F(PersonalityRecords, ACompanionSaveIndexesItsFileOnlyWithAnIndexChangePending) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_show_folder_setting(dir.path());
    register_personality_records();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(heads_folder_path())));
    install_head_index({});
    const QString index = QString::fromStdString(heads_folder_path() + "/headindex.csv");
    // The pass without a pending change has to come first: the other one creates the index file
    // and an entry, which would still be there for it to find.
    for (bool pending : {false, true}) {
        head_index_stale = pending;
        // Set in both passes, so the check at the end shows that the save itself clears the flag
        // whether or not it touches the index.
        head_type_edited = true;
        uint16_t id = 0;
        Personality* x = nullptr;
        ASSERT_EQ(register_personality(pending ? "Maker_Spot_Mode1-mx" : "Maker_Spot_Mode2-mx", &id, 2, false, &x), 1);
        std::snprintf(x->manufacturer, sizeof x->manufacturer, "Maker");
        std::snprintf(x->short_name, sizeof x->short_name, "Spot");
        std::snprintf(x->mode, sizeof x->mode, "%s", pending ? "Mode1-mx" : "Mode2-mx");
        ASSERT_EQ(heads_hooks().save_companion_head_file(x), 1);
        EXPECT_EQ(QFile::exists(index), pending) << pending;
        // The entry count is checked beside the file, so the index in memory and the one on disk
        // have to agree on what the save did.
        EXPECT_EQ(head_index()->entries.size(), pending ? 1u : 0u) << pending;
        EXPECT_FALSE(head_index_stale);
        EXPECT_FALSE(head_type_edited);
    }
    install_head_index({});
    set_show_folder_setting(QString());
}

TEST_F(PersonalityRecords, RoundTripThroughAShow) {
    register_personality_records();
    Personality* head = build_head(5, "maker_spot_mode1");
    const std::string before = record_text(head);

    static char buffer[400000];
    auto w = std::make_unique<RecordWriter>();
    show_record_writer_to_memory(*w, buffer, sizeof buffer);
    write_show_records(*w, "memory.shw");
    const std::string show(buffer, show_record_bytes_written(*w));
    // Ids are written as four hexadecimal digits, so 5 appears as 0005.
    ASSERT_NE(show.find("P,0005,\"maker_spot_mode1\""), std::string::npos);

    clear_personality_list();
    clear_show_file_tables();
    // Both list and tables are empty here, so what the checks below find was built from the text
    // alone.
    load_show_text(show.data(), show.size(), 0);
    Personality* back = find_personality_by_id(5);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->other_part, nullptr);
    // The link to the companion is restored as well: build_head gave it id 6, one above the main
    // type's 5.
    EXPECT_EQ(back->other_part->id, 6);
    EXPECT_EQ(record_text(back), before);
}

TEST_F(PersonalityRecords, NamedHeadAlreadyLoadedRemapsTheFileId) {
    uint16_t id = 7;
    ASSERT_EQ(register_personality("maker_wash", &id, 2, true, nullptr), 1);
    // The file calls the type 3, but one of that file name is already loaded as 7. The loaded one
    // is returned, and the remap entry lets patch records that say 3 reach it.
    Personality* p = read_text("P,0003,\"maker_wash\",\"M\",\"X\",\"W\",0002;");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(show_load_state.personality_id_remap[3], 7);
    EXPECT_TRUE(any_message("Named personality allready loaded"));
}

TEST_F(PersonalityRecords, GenericDimmerUnderAnotherIdIsRemembered) {
    Personality* p = read_text("P,0005,\"generic_dimmer\",\"Generic\",\"Dimmer\",\"Dim\",0001,0,0,0,0,0,1,1,200,0,"
                               "\"Dim\",1,0,0;");
    ASSERT_NE(p, nullptr);
    // The generic dimmer has the fixed id 1 whatever the file says. The file's own number, 5, is
    // kept in the load state.
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(show_load_state.generic_dimmer_file_id, 5);
}

TEST_F(PersonalityRecords, ReplaceNeedsAMatchingTarget) {
    Personality* head = build_head(5, "maker_spot_mode1");
    // Taken before the two changes below, so reading it back into the same type has to undo them:
    // the pan range returns from 1 to 540 and the locate from 0x1ff to 0x180.
    const std::string text = record_text(head);
    head->channels[1].locate = 0x1ff;
    head->pan_range = 1;
    uint16_t id = 0;
    {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
        char letters[record_field_capacity];
        ASSERT_EQ(show_record_read_line(*r, letters), 1);
        // Passing head as the target makes the reader fill that object in place. The same pointer
        // comes back, so whatever refers to the type stays valid.
        EXPECT_EQ(read_personality_record(*r, false, &id, head, false, false), head);
    }
    EXPECT_EQ(head->pan_range, 540);
    EXPECT_EQ(head->channels[1].locate, 0x180);
    EXPECT_EQ(record_text(head), text);

    // Id 20 keeps this head and its companion, 21, clear of 5 and 6.
    Personality* other = build_head(20, "maker_other");
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    // Now neither the file name nor the short name agrees with the record, so the replacement is
    // refused and the target keeps its own file name.
    std::snprintf(other->short_name, sizeof other->short_name, "Other");
    EXPECT_EQ(read_personality_record(*r, false, &id, other, false, false), nullptr);
    EXPECT_TRUE(any_message("Replace personality mismatch"));
    EXPECT_STREQ(other->file_name, "maker_other");
}

TEST_F(PersonalityRecords, ADamagedRecordLeavesTheHeadTypeItWouldReplaceWhole) {
    Personality* head = build_head(5, "maker_spot_mode1");
    const std::string text = record_text(head);
    // The same head type's record cut inside its channels (the count claims more than it holds):
    // the names, the count and the fifteen words after them, then one field of the channels.
    size_t at = text.find("maker_spot_mode1");
    // Steps over fifteen commas, starting at the file name. The test for npos matters: npos + 1
    // wraps to 0, so after a missing comma the search would start over at the beginning of the
    // text.
    for (int field = 0; field < 4 + 1 + 9 + 1 && at != std::string::npos; ++field) at = text.find(',', at + 1);
    ASSERT_NE(at, std::string::npos);
    // The closing semicolon makes this a properly ended record that is merely too short, so it is
    // the count check that has to catch it.
    const std::string cut = text.substr(0, at) + ";";
    uint16_t id = 0;
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, cut.data(), cut.size(), record_format_version, 0);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(*r, letters), 1);
    EXPECT_EQ(read_personality_record(*r, false, &id, head, false, false), nullptr);
    // Comparing the complete text shows that the reader gave up before it changed the target,
    // rather than after replacing part of it.
    EXPECT_EQ(record_text(head), text);   // its channels, names and ranges as they were
}

// A record and a piece of the message it must cause. Matching a piece lets the rest of the message
// vary, such as the line number.
struct DamagedCase {
    const char* text;
    const char* message;
};

TEST_F(PersonalityRecords, DamagedRecordsAreReportedByLine) {
    // The first id is hexadecimal 64, which is 100 and out of range; the second record declares no
    // channels; the third has an id that isn't a hexadecimal number. The second message gives the
    // names as manufacturer, short name and mode, though the record has the mode before the short
    // name.
    const DamagedCase cases[] = {
        {"P,0064,\"too_high\",\"M\",\"X\",\"S\",0001;", "Personality ID oor"},
        {"P,0004,\"empty\",\"Maker\",\"Mode\",\"S\",0000;", "Maker S Mode no chans"},
        {"P,zz04,\"bad\",\"M\",\"X\",\"S\",0001;", "Line "},
        // Counts far beyond the text: every loop stops at the record's end.
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The second and third record must not meet what an earlier one left behind, neither a
        // head type nor its message.
        clear_personality_list();
        clear_recent_command_line_messages();
        // The returned type is ignored, as only the reporting is checked here.
        read_text(c.text);
        EXPECT_TRUE(any_message(c.message));
        EXPECT_TRUE(any_message("Line "));
    }
}

TEST_F(PersonalityRecords, CountsBeyondTheTextStopAtTheRecordEnd) {
    // Channels: more than a universe, or more than the record holds, is no head type at all.
    for (const char* channels : {"ffff", "0200"}) {
        SCOPED_TRACE(channels);
        clear_personality_list();
        clear_recent_command_line_messages();
        // The record describes a single channel whatever its count says. 0xffff is 65535 and fails
        // the range check; 0x200 is 512, a full universe and so within range, but far more than
        // the text holds, which gives the other message.
        const std::string text = std::string("P,0004,\"huge\",\"M\",\"X\",\"S\",") + channels +
                                 ",0000,0000,0000,0,0,1,1,1,0,\"a\",1,0;";
        EXPECT_EQ(read_text(text), nullptr);
        // A refused count must not leave an empty head type in the list either.
        EXPECT_EQ(personality_list, nullptr);
        EXPECT_TRUE(any_message(channels[0] == 'f' ? "Channel count out of range" : "Count beyond end of record"));
    }
    // Ranges, presets and macros: their loops stop at the record's end.
    Personality* p = read_text("P,0005,\"huge\",\"M\",\"X\",\"S\",0001,00ff,00ff,ffff,0,0,1,1,1,0,\"a\",1,0,0;");
    // Here the channel count of 1 is true and the three counts after it, 255, 255 and 65535, are
    // not. The type is kept with its channel, and presets and macros are counted as found, which
    // is none.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->channel_count, 1);
    EXPECT_STREQ(p->channels[0].name, "a");
    EXPECT_EQ(p->preset_count, 0);
    EXPECT_EQ(p->macro_count, 0);
    EXPECT_LE(p->range_count, 256);
}

// A head file cut inside its record, or with more channels than a head can have, loads as
// nothing, and the message names the file.
TEST_F(PersonalityRecords, ACutOrOversizedHeadFileIsRefusedByName) {
    QTemporaryDir dir;
    uint16_t id = 8;
    Personality* p = nullptr;
    ASSERT_EQ(register_personality("maker_wash_std", &id, 4, true, &p), 1);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "Wash");
    const std::string path = (dir.path() + "/maker_wash_std.hed").toStdString();
    ASSERT_EQ(save_personality_file(path.c_str(), p), 1);
    clear_personality_list();
    PersonalitySummary s;
    // The complete file is read first, which shows that the refusal further down comes from the
    // cut and not from the file as saved.
    ASSERT_EQ(read_personality_summary(path.c_str(), s), 1);
    EXPECT_EQ(s.channel_total, 4u);

    QFile f(QString::fromStdString(path));
    // Two thirds of the size ends the file inside its record.
    ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    clear_recent_command_line_messages();
    // The summary and the load both have to refuse the file, and neither may leave a head type in
    // the list.
    EXPECT_EQ(read_personality_summary(path.c_str(), s), 0);
    EXPECT_EQ(load_personality(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(personality_list, nullptr);
    EXPECT_TRUE(any_message("in maker_wash_std.hed"));
}

TEST_F(PersonalityRecords, OutOfRangeIndexesAreClampedToTheHead) {
    // Range on channel 9 and preset entry on channel 8 of a 2-channel head; locate 5 ignored.
    Personality* p = read_text("P,0004,\"clamp\",\"M\",\"X\",\"S\",0002,0001,0000,0001,0,0,1,1,200,0,"
                               "\"A\",1,0,\"B\",1,0,0001,0005,0080,"
                               "0009,\"R\",0000,00ff,0000,00000000,"
                               "\"P\",0001,0000,00000000,0008,0010;");
    // Valid channel indexes here are 0 and 1. The range on 9 and the preset entry on 8 are kept
    // but moved to channel 0, while the locate for channel 5 is dropped altogether.
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->range_count, 1);
    EXPECT_EQ(p->ranges[0].channel, 0);
    ASSERT_NE(p->presets, nullptr);
    EXPECT_EQ(p->presets->entries[0].channel, 0u);
    // The 0x100 bit marks a locate level that is present, so both channels having it clear shows
    // that the level 0x80 landed on neither.
    EXPECT_EQ(p->channels[0].locate & 0x100, 0);
    EXPECT_EQ(p->channels[1].locate & 0x100, 0);
}

}  // namespace

namespace {

// Reads one P record of text as a file of the given version would carry it.
Personality* read_as_version(const std::string& text, uint16_t version, bool for_import) {
    // The text is always written in the current layout and only the version given to the reader
    // changes. That version decides which conversions for older files run, so one text can serve
    // for both sides of a version limit.
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), version, 0);
    char letters[record_field_capacity];
    EXPECT_EQ(show_record_read_line(*r, letters), 1);
    uint16_t id = 0;
    // The import has its own entry point, which applies the choice of head types; the other one
    // reads as a show load does, without strict checking and without a type to replace.
    return for_import ? read_personality_record_for_import(*r, &id)
                      : read_personality_record(*r, false, &id, nullptr, false, false);
}

TEST_F(PersonalityRecords, OlderFilesDeriveWhiteMixingFromTheChannelNames) {
    Personality* head = build_head(6, "maker_led_mode1");
    head->options |= person_amber_mix;
    // Colour attribute 19 under a name with White in it is what the conversion goes by. The white
    // mixing option is left out of the record, so finding it later means that the reader derived
    // it.
    head->channels[2].attribute = 19;
    std::snprintf(head->channels[2].name, sizeof head->channels[2].name, "Cool White");
    const std::string text = record_text(head);
    // The list is emptied before each read. Otherwise the type of that file name would be found as
    // already loaded and returned as it is, without any conversion.
    clear_personality_list();
    Personality* current = read_as_version(text, record_format_version, false);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->options & person_white_mix, 0u);
    clear_personality_list();
    Personality* old = read_as_version(text, 76, false);
    ASSERT_NE(old, nullptr);
    EXPECT_NE(old->options & person_white_mix, 0u);
    // The derived option is added to those in the file; amber mixing is still there.
    EXPECT_NE(old->options & person_amber_mix, 0u);
}

TEST_F(PersonalityRecords, HeadFilesBeforeVersion32PutTheirChannelsOnTheDefaultEncoders) {
    Personality* head = build_head(6, "maker_spot_mode1");
    // All three channels start from the same word, 0x120d, so any difference after reading comes
    // from the conversion.
    for (uint16_t c = 0; c < head->channel_count; ++c) head->channels[c].type2 = 0x1200 | 0x0d;
    const std::string text = record_text(head);
    struct Case {
        uint16_t version;
        uint32_t dim, pan, red;
    };
    // Version 31 replaces the low byte by the attribute's default, 07 for the dimmer, 47 for pan
    // and 87 for red, and keeps the high byte 0x12. Version 32 is the first to keep the word as
    // written.
    for (const Case& k : {Case{31, 0x1207, 0x1247, 0x1287}, Case{32, 0x120d, 0x120d, 0x120d}}) {
        clear_personality_list();
        Personality* read = read_as_version(text, k.version, false);
        ASSERT_NE(read, nullptr) << k.version;
        EXPECT_EQ(read->channels[0].type2, k.dim) << k.version;
        EXPECT_EQ(read->channels[1].type2, k.pan) << k.version;
        EXPECT_EQ(read->channels[2].type2, k.red) << k.version;
    }
}

TEST_F(PersonalityRecords, OlderDuplicateHeadsNumberTheirElements) {
    uint16_t id = 9;
    Personality* p = nullptr;
    ASSERT_EQ(register_personality("maker_strip_mode1", &id, 5, true, &p), 1);
    // The third name differs in letter case only and must still count as the same cell name.
    const char* names[] = {"Cell", "Cell", "cell", "Fine", "Pan"};
    const int32_t attributes[] = {0, 0, 0, 0, 4};
    for (uint16_t c = 0; c < 5; ++c) {
        std::snprintf(p->channels[c].name, sizeof p->channels[c].name, "%s", names[c]);
        p->channels[c].attribute = attributes[c];
        p->channels[c].type = channel_ltp | (c == 3 ? channel_fine : 0);
        // The same number on every channel, and one that is not among the expected results, so a
        // value taken over from the text would show.
        p->channels[c].element = 7;
    }
    p->options |= person_duplicate;
    const std::string text = record_text(p);
    clear_personality_list();
    Personality* old = read_as_version(text, 59, false);
    ASSERT_NE(old, nullptr);
    const uint16_t expected[] = {1, 2, 3, 3, 0};   // one name: from 1; the fine channel follows; Pan alone keeps its 0
    for (uint16_t c = 0; c < 5; ++c) EXPECT_EQ(old->channels[c].element, expected[c]) << c;
}

// Files before version 44 name a two-part head's companion by its file only: its names come from
// the index entry of that file.
TEST_F(PersonalityRecords, OlderFilesTakeTheCompanionsNamesFromTheHeadIndex) {
    HeadIndexEntry e{};
    std::snprintf(e.file, sizeof e.file, "%s", "maker_spot_cells");
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", "Maker");
    std::snprintf(e.name, sizeof e.name, "%s", "Spot Cells");
    std::snprintf(e.mode, sizeof e.mode, "%s", "Cells");
    install_head_index({e});
    Personality* head = build_head(6, "maker_spot_mode1");
    // The head type names its companion with the extension while the index entry has none, so the
    // lookup has to disregard it.
    std::snprintf(head->other_file_name, sizeof head->other_file_name, "%s", "maker_spot_cells.hed");
    // A name that contradicts the index. Version 43 must replace it by the entry's, and version 44
    // must keep it, which shows on which side of the limit the lookup happens.
    std::snprintf(head->other_manufacturer, sizeof head->other_manufacturer, "%s", "Own maker");
    const std::string text = record_text(head);
    clear_personality_list();
    Personality* old = read_as_version(text, 43, false);
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->other_manufacturer, "Maker");
    EXPECT_STREQ(old->other_short_name, "Spot Cells");
    EXPECT_STREQ(old->other_mode, "Cells");
    clear_personality_list();
    Personality* current = read_as_version(text, 44, false);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->other_manufacturer, "Own maker");
    install_head_index({});
}

TEST_F(PersonalityRecords, ImportDropsHeadTypesNotChosen) {
    Personality* head = build_head(7, "maker_beam_mode1");
    const std::string text = record_text(head);
    // An import entry identifies a head type by manufacturer, short name and mode. The flags start
    // at zero, which means listed but not chosen.
    ImportHeadEntry entry{};
    std::snprintf(entry.manufacturer, sizeof entry.manufacturer, "%s", head->manufacturer);
    std::snprintf(entry.short_name, sizeof entry.short_name, "%s", head->short_name);
    std::snprintf(entry.mode, sizeof entry.mode, "%s", head->mode);
    clear_personality_list();
    // "Sel Heads" with the head type listed but not chosen.
    import_options = import_selected_heads;
    show_file_head_list = {entry};
    EXPECT_EQ(read_as_version(text, record_format_version, true), nullptr);
    EXPECT_EQ(personality_list, nullptr);
    // Leaving out a type that wasn't chosen is normal during an import, so it is not reported.
    EXPECT_TRUE(recent_command_line_messages().empty());
    // The filter is the import's only: the show load reads the same record.
    EXPECT_NE(read_as_version(text, record_format_version, false), nullptr);
    clear_personality_list();
    show_file_head_list[0].flags = 1;   // chosen
    EXPECT_NE(read_as_version(text, record_format_version, true), nullptr);
    clear_personality_list();
    import_options = 0;   // without "Sel Heads" every head type comes
    // Together with the options set to 0 this also returns the import's global state to empty for
    // the tests that follow.
    show_file_head_list.clear();
    EXPECT_NE(read_as_version(text, record_format_version, true), nullptr);
}

}  // namespace

#include "core/files/personality_summary.h"

namespace {

TEST_F(PersonalityRecords, SummaryOfATwoPartHeadCountsItsElements) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    uint16_t id = 8;
    Personality* p = nullptr;
    ASSERT_EQ(register_personality("maker_bar_mode1", &id, 10, true, &p), 1);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Maker");
    std::snprintf(p->short_name, sizeof p->short_name, "Bar");
    std::snprintf(p->mode, sizeof p->mode, "Mode 1");
    for (uint16_t c = 0; c < 10; ++c) {
        // Channel index 9 is a fine channel on attribute 4, which index 4 already has. The summary
        // below must name index 4 for that attribute and not the fine one.
        p->channels[c].attribute = c == 9 ? 4 : int32_t(c);
        p->channels[c].type = channel_ltp | (c == 9 ? channel_fine : 0);
    }
    p->options |= person_elements_before;
    p->part_channels = 4;
    p->element_count = 3;
    const std::string path = (dir.path() + "/maker_bar_mode1.hed").toStdString();
    ASSERT_EQ(save_personality_file(path.c_str(), p), 1);
    clear_personality_list();

    PersonalitySummary s;
    ASSERT_EQ(read_personality_summary(path.c_str(), s), 1);
    // The ten channels of its own plus 3 elements of 4 channels make 22.
    EXPECT_EQ(s.channel_total, 22u);
    EXPECT_STREQ(s.element_text, "3E");
    EXPECT_STREQ(s.description, "Bar Mode 1");
    EXPECT_EQ(s.attribute_channel[4], 4);   // the fine channel of attribute 4 does not count
    // No channel has attribute 40; 255 stands for none, since 0 is a valid channel index.
    EXPECT_EQ(s.attribute_channel[40], 255);
    EXPECT_EQ(personality_list, nullptr);   // nothing stays loaded
    EXPECT_EQ(read_personality_summary((path + ".none").c_str(), s), 0);

    // Loading it looks for the companion in the heads folder; this one names none.
    Personality* loaded = load_personality(path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->other_part, nullptr);
    clear_personality_list();

    // File info loads the head type, and releases it again when nothing uses it.
    char text[160];
    // Started at 1 rather than 0, so that the zero expected in filters must have been written by
    // the call.
    uint32_t total = 0, flags = 1, filters = 1;
    ASSERT_EQ(read_personality_file_info(path.c_str(), text, sizeof text, &total, &flags, &filters), 1);
    EXPECT_EQ(total, 22u);
    EXPECT_EQ(filters, 0u);
    EXPECT_EQ(personality_list, nullptr);
    clear_recent_command_line_messages();
    EXPECT_EQ(read_personality_file_info((path + ".none").c_str(), text, sizeof text, &total, &flags, &filters), 0);
    // A missing file is reported by the return value alone, without a message to the user.
    EXPECT_TRUE(recent_command_line_messages().empty());
}

TEST_F(PersonalityRecords, TwoPartHeadLoadsItsCompanionFromTheHeadsFolder) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Moves the data folder to a scratch folder, so that heads_folder_path, asked below, leads to
    // the show/heads folder made there.
    set_data_folder(data.path());
    ASSERT_TRUE(QDir(data.path()).mkpath("show/heads"));
    const std::string heads = heads_folder_path();
    uint16_t id = 9;
    Personality* part = nullptr;
    ASSERT_EQ(register_personality("maker_part_mode2", &id, 4, true, &part), 1);
    std::snprintf(part->short_name, sizeof part->short_name, "Part");
    // Another letter case than the name the main head type gives.
    ASSERT_EQ(save_personality_file((heads + "/maker_part_mode 2.hed").c_str(), part), 1);
    ++id;
    Personality* main = nullptr;
    ASSERT_EQ(register_personality("maker_main", &id, 6, true, &main), 1);
    main->options |= person_elements_before;
    // The companion is given by its three names, not by a pointer or a file name. Joined with
    // underscores they make Maker_Part_Mode 2, which matches the saved file apart from letter
    // case.
    std::snprintf(main->other_manufacturer, sizeof main->other_manufacturer, "Maker");
    std::snprintf(main->other_short_name, sizeof main->other_short_name, "Part");
    std::snprintf(main->other_mode, sizeof main->other_mode, "Mode 2");
    const std::string main_path = heads + "/maker_main.hed";
    ASSERT_EQ(save_personality_file(main_path.c_str(), main), 1);
    // Neither part is in memory any more, so the companion found below was loaded from the folder
    // along with the main type.
    clear_personality_list();

    Personality* loaded = load_personality(main_path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->other_part, nullptr);
    EXPECT_STREQ(loaded->other_part->short_name, "Part");
    clear_personality_list();

    // Without that file, the stored file name of the companion is tried; then there is none.
    ASSERT_TRUE(QFile::rename(QString::fromStdString(heads + "/maker_part_mode 2.hed"),
                              QString::fromStdString(heads + "/old_part.hed")));
    char found[160];
    // An unregistered head type with just the names the search uses. It has no companion mode, so
    // the name searched for is Maker_Part.
    auto probe = std::make_unique<Personality>();
    std::snprintf(probe->other_manufacturer, sizeof probe->other_manufacturer, "Maker");
    std::snprintf(probe->other_short_name, sizeof probe->other_short_name, "Part");
    std::snprintf(probe->manufacturer, sizeof probe->manufacturer, "Maker");
    std::snprintf(probe->short_name, sizeof probe->short_name, "Main");
    // The log mirror below is a lambda without captures, which can reach a static variable but not
    // an ordinary local one.
    static std::string logged;
    logged.clear();
    set_console_log_mirror([](bool, const char* format, va_list args) {
        char line[400];
        std::vsnprintf(line, sizeof line, format, args);
        logged += line;
    });
    EXPECT_FALSE(find_personality_file(probe.get(), found));
    // Removed straight after the call, so that later log lines don't end up in the collected text.
    set_console_log_mirror(nullptr);
    EXPECT_EQ(logged, "File not found " + heads + "/Maker_Part.hed in Maker_Main.hed");   // names the head type's file
    // With the names still leading nowhere, the stored file name is tried next, and the extension
    // is added to it.
    std::snprintf(probe->other_file_name, sizeof probe->other_file_name, "old_part");
    ASSERT_TRUE(find_personality_file(probe.get(), found));
    EXPECT_EQ(std::string(found), heads + "/old_part.hed");
    set_data_folder(QString());
}

TEST_F(PersonalityRecords, SavingAHeadFileWritesItsFixtureFileWhenTheExportFolderExists) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    ASSERT_TRUE(QDir(data.path()).mkpath("show/heads"));
    uint16_t id = 9;
    Personality* head = nullptr;
    ASSERT_EQ(register_personality("maker_par", &id, 1, true, &head), 1);
    std::snprintf(head->manufacturer, sizeof head->manufacturer, "Maker");
    std::snprintf(head->short_name, sizeof head->short_name, "Par");
    head->channels[0].attribute = 0;
    const std::string path = heads_folder_path() + "/maker_par.hed";
    // The fixture file goes to a folder named after the manufacturer and is itself named after the
    // short name, under the export folder mega.
    const QString fix = data.path() + "/mega/Maker/Par.FIX";

    ASSERT_EQ(save_personality_file(path.c_str(), head), 1);
    EXPECT_FALSE(QFile::exists(fix)) << "no export folder, no export";

    // The existence of this folder is what turns the export on. Only mega itself is made here; the
    // manufacturer's folder inside it is left to the save.
    ASSERT_TRUE(QDir(data.path()).mkpath("mega"));
    // The same call as before with the same head type, so the new folder alone accounts for the
    // difference.
    ASSERT_EQ(save_personality_file(path.c_str(), head), 1);
    // The file has a fixed size of 3454 bytes, so a missing file or a partial write fails here
    // too.
    EXPECT_EQ(QFileInfo(fix).size(), 2 * 1727);
    QFile listing(QString::fromStdString(heads_folder_path() + "/decode.fix"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    EXPECT_TRUE(listing.readAll().startsWith("Par\ndimmer\ndimmer,init,")) << "read back after the save";
    set_data_folder(QString());
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/heads/attributes.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/attribute_filter.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/show_link_seam.h"
#include "core/show/tests/show_hook_recorder.h"
#include "core/show/unused_head_types.h"

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        console_settings.universe_count = 1;
        ASSERT_TRUE(allocate_channel_slots());
        clear_personality_list();
        clear_recent_command_line_messages();
        install_show_hook_recorder();
    }
    void TearDown() override {
        clear_personality_list();
        remove_show_hook_recorder();
    }

    static Personality* add(const char* name, uint16_t id = 0, bool strict = false) {
        Personality* p = nullptr;
        register_personality(name, &id, 1, strict, &p);
        return p;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    // Fills ids 2..99 with types named t2..t99, all in use.
    static void fill_all_ids() {
        for (int i = 2; i <= 99; ++i) add(("t" + std::to_string(i)).c_str())->usage_count = 1;
    }
};

TEST_F(Registry, GenericDimmerNameTakesIdOneAnyOtherIdTwo) {
    uint16_t id = 0;
    Personality* p = nullptr;
    EXPECT_EQ(register_personality("GENERIC_dimmer", &id, 1, false, &p), 1);
    EXPECT_EQ(id, 1);
    clear_personality_list();
    EXPECT_EQ(register_personality("acme_spot", &id, 1, false, &p), 1);
    EXPECT_EQ(id, 2);
}

TEST_F(Registry, LoadedNameReturnsExistingSilently) {
    Personality* first = add("acme_spot");
    uint16_t id = 0;
    Personality* p = nullptr;
    EXPECT_EQ(register_personality("ACME_SPOT", &id, 1, false, &p), 0);
    EXPECT_EQ(p, first);
    EXPECT_EQ(id, first->id);
    EXPECT_TRUE(recent_command_line_messages().empty());
}

TEST_F(Registry, StrictIdsAndTheirRefusals) {
    Personality* a = add("a", 99, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 99);
    EXPECT_EQ(add("b", 100, true), nullptr);
    EXPECT_EQ(last_message(), "Personality ID OOR");
    EXPECT_EQ(add("c", 99, true), a);  // the clashing record comes back, nothing is created
    EXPECT_EQ(last_message(), "Personality ID clash");
    EXPECT_EQ(find_personality_by_file("c"), nullptr);
    uint16_t id = 5;
    Personality* p = nullptr;
    EXPECT_EQ(register_personality("A", &id, 1, true, &p), 0);
    EXPECT_EQ(last_message(), "Named personality allready loaded");
    EXPECT_EQ(id, 99);
}

TEST_F(Registry, ListStaysSortedById) {
    add("x", 40, true);
    add("y", 7, true);
    add("z", 20, true);
    uint16_t last = 0;
    for (Personality* p = personality_list; p; p = p->next) {
        EXPECT_GT(p->id, last);
        last = p->id;
    }
    EXPECT_EQ(next_free_personality_id(), 2);
}

TEST_F(Registry, FullRegistryEvictsFirstUnusedType) {
    fill_all_ids();
    find_personality_by_id(7)->usage_count = 0;
    Personality* p = add("newcomer");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(find_personality_by_file("t7"), nullptr);
}

TEST_F(Registry, EvictionSparesTypesStillReferred) {
    fill_all_ids();
    Personality* seven = find_personality_by_id(7);
    Personality* eight = find_personality_by_id(8);
    seven->usage_count = 0;
    eight->usage_count = 0;
    current_personality = seven;               // the patch window's current type
    find_personality_by_id(9)->other_part = eight;  // another type's additional head
    EXPECT_EQ(add("newcomer"), nullptr);
    EXPECT_EQ(last_message(), "Too many personalities loaded already");
    EXPECT_EQ(find_personality_by_id(7), seven);
    EXPECT_EQ(find_personality_by_id(8), eight);
}

TEST_F(Registry, UnusedGenericDimmerIsEvictedYetTheFullRegistryRefuses) {
    add("Generic Dimmer")->usage_count = 0;
    fill_all_ids();
    EXPECT_EQ(add("newcomer"), nullptr);
    EXPECT_EQ(last_message(), "Too many personalities loaded already");
    EXPECT_EQ(find_personality_by_id(1), nullptr);
    EXPECT_NE(find_personality_by_id(99), nullptr);
}

TEST_F(Registry, ReleaseRefusesTypesInUseAndAnnouncesRemovals) {
    Personality* used = add("used");
    used->usage_count = 1;
    EXPECT_EQ(release_unused_personality(used, true), 0);
    Personality* owner = add("owner");
    Personality* part = add("part");
    owner->other_part = part;
    EXPECT_EQ(remove_personality(part, false), 0);  // its owner still refers to it
    EXPECT_EQ(release_unused_personality(owner, true), 1);
    EXPECT_EQ(find_personality_by_file("part"), nullptr);
    EXPECT_EQ(show_link_calls.send_remove_personality, 2u);
}

TEST_F(Registry, FreeUnusedKeepsPatchedTypes) {
    Personality* a = add("a");
    add("b");
    channel_slot_table[5].personality = a;  // a head start whose count was lost
    link_head_into_patched_list(5);
    free_unused_personalities(false);
    EXPECT_EQ(find_personality_by_file("a"), a);
    EXPECT_EQ(a->usage_count, 1);
    EXPECT_EQ(find_personality_by_file("b"), nullptr);
    remove_channel_from_patched_list(5);
    channel_slot_table[5].personality = nullptr;
}

TEST_F(Registry, FindByFileStripsFoldersAndExtension) {
    Personality* p = add("acme_spot_16ch");
    EXPECT_EQ(find_personality_by_file("C:\\shows\\heads/Acme_Spot_16ch.hed"), p);
    EXPECT_EQ(find_personality_by_file("acme_spot"), nullptr);
}

TEST(PersonalityNames, FileNameAndKinds) {
    Personality p{};
    std::strcpy(p.manufacturer, "Generic");
    std::strcpy(p.short_name, "Dimmer");
    EXPECT_STREQ(personality_file_name(&p), "Generic_Dimmer.hed");
    std::strcpy(p.mode, "16ch");
    EXPECT_STREQ(personality_file_name(&p), "Generic_Dimmer_16ch.hed");
    EXPECT_STREQ(personality_file_name(nullptr), "");
    EXPECT_TRUE(personality_is_generic_dimmer(&p));
    std::strcpy(p.short_name, "bitmapfx2");
    EXPECT_TRUE(personality_is_bitmap(&p));
}

TEST(PersonalityCounts, MultiHeadKinds) {
    Personality p{};
    p.options = person_repeat;
    p.channel_count = 3;
    p.element_count = 4;
    EXPECT_EQ(personality_channel_count(&p), 12);
    p.element_count = 0;
    EXPECT_EQ(personality_channel_count(&p), 3);

    Personality other{};
    other.channel_count = 2;
    Personality before{};
    before.options = person_elements_before;
    before.element_count = 4;
    before.part_channels = 2;
    before.channel_count = 5;
    before.other_part = &other;
    EXPECT_EQ(personality_channel_count(&before), 13);
    struct Case { uint16_t offset; const Personality* part; uint16_t channel; };
    for (const Case& c : {Case{7, &other, 1}, Case{8, &before, 0}, Case{13, &before, 0}}) {
        const Personality* part = nullptr;
        uint16_t ch = 99;
        ASSERT_EQ(personality_part_at_offset(&before, c.offset, &part, &ch), 1);
        EXPECT_EQ(part, c.part) << c.offset;
        EXPECT_EQ(ch, c.channel) << c.offset;
    }
    EXPECT_EQ(personality_part_at_offset(nullptr, 0, nullptr, nullptr), 0);
}

TEST(AttributeMasks, TypesPartitionAllAttributes) {
    for (uint32_t a = 0; a < 64; ++a) {
        int hits = attribute_bit_test(a, &intensity_attribute_mask) + attribute_bit_test(a, &position_attribute_mask) +
                   attribute_bit_test(a, &colour_attribute_mask) + attribute_bit_test(a, &beam_attribute_mask);
        EXPECT_EQ(hits, 1) << a;
    }
    AttributeMask m{};
    attribute_bit_set(63, &m);
    EXPECT_EQ(m.words[1], 0x80000000u);
    EXPECT_EQ(m.words[0], 0u);
    EXPECT_EQ(attribute_bit_test(63, &m), 1);
    EXPECT_STREQ(attribute_long_name(51), "Pos6-Speed");
    EXPECT_STREQ(attribute_short_name(69), "P1Y");
}

TEST(AttributeMasks, TypeFilterToggle) {
    ProgrammerAttributeFilter& f = programmer_attribute_filter;
    f = ProgrammerAttributeFilter{};
    merge_attribute_mask(&f.filter, &colour_attribute_mask);
    EXPECT_EQ(toggle_attribute_type_filter(4), 1);
    EXPECT_EQ(f.type_flags, 4);
    EXPECT_FALSE(f.refresh_programmer_window);  // filter did not change
    toggle_attribute_type_filter(4);
    EXPECT_EQ(f.filter.words[0] & colour_attribute_mask.words[0], 0u);
    EXPECT_EQ(f.filter.words[1] & colour_attribute_mask.words[1], 0u);
    EXPECT_EQ(f.previous_filter.words[0], colour_attribute_mask.words[0]);
    EXPECT_TRUE(f.refresh_programmer_window);
    EXPECT_EQ(toggle_attribute_type_filter(3), 0);
}

TEST_F(Registry, BuiltinSpotFinalisesPairsAndMaps) {
    Personality* p = generic_spot_16ch();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->channel_count, 16);
    EXPECT_TRUE(p->channels[2].type & channel_coarse);
    EXPECT_TRUE(p->channels[3].type & channel_fine);
    EXPECT_EQ(p->coarse_channel_of[4], 2);
    EXPECT_EQ(p->fine_channel_of[4], 3);
    EXPECT_EQ(p->attribute_channel_count[4], 1u);
    EXPECT_EQ(p->head_kind, 1);
    EXPECT_EQ(p->channels[2].type & channel_class_mask, 0x30u);
    EXPECT_EQ(generic_dimmer()->id, 1);
    EXPECT_EQ(generic_spot_16ch(), p);  // registered once
}

}  // namespace

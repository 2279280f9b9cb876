#include <vector>

#include "core/programmer/palette_values.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

struct Entry {
    uint32_t channel;
    uint8_t level;
    uint16_t reference;
    bool operator==(const Entry& o) const { return channel == o.channel && level == o.level && reference == o.reference; }
};

std::vector<Entry> entries_of(uint16_t id) {
    std::vector<Entry> out;
    Palette** slot = palette_slot(id);
    for (uint32_t i = 0; slot && *slot && i < (*slot)->entry_count; ++i)
        out.push_back({(*slot)->entries[i].channel, (*slot)->entries[i].level, (*slot)->entries[i].reference});
    return out;
}

void store(uint16_t id, std::vector<Entry> entries) {
    Palette* p = new_palette(uint32_t(entries.size()));
    p->id = palette_reference(id);
    for (size_t i = 0; i < entries.size(); ++i) p->entries[i] = {entries[i].channel, entries[i].level, 0, entries[i].reference};
    *palette_slot(id) = p;
}

class PaletteValues : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        clear_palette_tables();
        palette_options = PaletteOptions{};
        Personality* rgb = make_type("Rgb", {16, 17, 18, 0}, person_rgb_mixing);
        patch(10, 1, rgb);
        patch(20, 2, rgb);
        patch(30, 3, rgb);
        patch(40, 4, make_type("Dimmer", {0}));
    }
    void TearDown() override {
        clear_palette_tables();
        palette_options = PaletteOptions{};
        ProgrammerTest::TearDown();
    }
};

TEST_F(PaletteValues, APaletteIsMadeFromValuesOnTheSelectedHeadsThatHaveTheAttributes) {
    select({30, 10, 40});
    const uint16_t id = create_palette_from_values(16, 255, 18, 40, 0, 0, "Warm", 0x6000005);
    EXPECT_EQ(id, palette_id(3, 1));
    EXPECT_EQ(entries_of(id), (std::vector<Entry>{{10, 255, 0}, {12, 40, 0}, {30, 255, 0}, {32, 40, 0}}));
    EXPECT_STREQ(palette_name(id), "Warm");
    EXPECT_EQ((*palette_slot(id))->icon_id, 0x6000005u);
    // The first attribute gives the type; a position value makes a position palette.
    EXPECT_EQ(create_palette_from_values(4, 128, 0, 0, 0, 0, "Centre", 0), 0);   // no selected head has pan
}

TEST_F(PaletteValues, ACreatedColourPaletteReachesTheOtherHeadsOfTheTypeWhenAsked) {
    palette_options.expand_to_same_type = 1;
    select({10});
    const uint16_t id = create_palette_from_values(17, 99, 0, 0, 0, 0, "Green", 0);
    EXPECT_EQ(entries_of(id), (std::vector<Entry>{{11, 99, 0}, {21, 99, 0}, {31, 99, 0}}));
}

TEST_F(PaletteValues, ValuesAreCopiedOnlyForTheSelectedHeads) {
    const uint16_t target = palette_id(3, 1), source = palette_id(3, 2), other = palette_reference(palette_id(3, 5));
    store(target, {{10, 1, 0}, {11, 2, 0}, {20, 3, 0}});
    store(source, {{10, 200, other}, {20, 210, 0}});
    select({10});
    EXPECT_EQ(copy_palette_values_for_selected_heads(target, source), 1);
    // Channel 11: the source has none; head 20: not selected.
    EXPECT_EQ(entries_of(target), (std::vector<Entry>{{10, 200, other}, {11, 2, 0}, {20, 3, 0}}));
    EXPECT_EQ(copy_palette_values_for_selected_heads(target, palette_id(3, 9)), 0);
    EXPECT_EQ(copy_palette_values_for_selected_heads(palette_id(7, 1), source), 0);
}

}  // namespace

/*
 * Checks which icon number is chosen for a head and for a group. Each case patches a head on its
 * own channel, sets its text and flags and asks for the icon, so the cases do not disturb each
 * other. An icon of 0 means that nothing matched.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/head_icons.h"

namespace {

class HeadIcons : public ShowTest {
protected:
    // The channel doubles as the head number, and flags are added to those the patching set.
    static uint32_t icon_of(Personality* p, uint32_t ch, const char* text = "", uint32_t flags = 0) {
        patch(ch, ch, p);
        std::snprintf(at(ch).text, sizeof at(ch).text, "%s", text);
        at(ch).patch_flags |= flags;
        return head_icon_id(ch);
    }
};

TEST_F(HeadIcons, KindThenColourMixingThenWords) {
    Personality* wash = make_type("Thing", {0, 4});
    wash->shape = 2;
    EXPECT_EQ(icon_of(wash, 1), 0x21000008u);

    // RGB mixing without pan: a single part is a plain LED; a main part goes by its element grid.
    Personality* led = make_type("Batten", {0, 16, 17, 18}, person_rgb_mixing);
    EXPECT_EQ(icon_of(led, 10), 0x21000028u);
    // The same type is reshaped between cases: six by one and three by three elements give
    // different icons for a main part.
    led->grid_width = 6;
    led->grid_height = 1;
    EXPECT_EQ(icon_of(led, 20, "", patch_main_part), 0x2100001Fu);
    led->grid_width = led->grid_height = 3;
    EXPECT_EQ(icon_of(led, 30, "", patch_main_part), 0x21000016u);

    EXPECT_EQ(icon_of(make_type("Moving Spot", {0, 4, 5}), 40), 0x21000001u);
    // Nothing in the type name matches, so the text of the head decides.
    EXPECT_EQ(icon_of(make_type("Profile", {0}), 50, "Stage hazer"), 0x21000021u);
    EXPECT_EQ(icon_of(make_type("Profile2", {0}), 60, "nothing known"), 0u);

    Personality* dimmer = make_type("Dim", {0});
    std::snprintf(dimmer->manufacturer, sizeof dimmer->manufacturer, "Generic");
    EXPECT_EQ(icon_of(dimmer, 70, "Four cell BLINDER 4"), 0x21000004u);
    EXPECT_EQ(icon_of(dimmer, 80, "Wash left"), 0x21000024u);   // only the plain words count here
    EXPECT_EQ(head_icon_id(0), 0u);
    EXPECT_EQ(head_icon_id(90), 0u);   // nothing patched
}

TEST_F(HeadIcons, GroupTakesTheIconOfItsFirstMember) {
    Personality* wash = make_type("Wash", {0, 4});
    patch(5, 5, wash);
    patch(1, 1, make_type("Spot", {0, 4}));
    // First means first in member order: 5 comes before 1 in the list, so the wash decides
    // although the spot has the lower channel.
    make_group(3, {5, 1});
    EXPECT_EQ(group_icon_id(3), 0x21000008u);
    make_group(4, {});
    EXPECT_EQ(group_icon_id(4), 0u);
    EXPECT_EQ(group_icon_id(9), 0u);
}

}  // namespace

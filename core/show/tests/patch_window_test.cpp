/*
 * Patches heads into a small show, by typed patch text or direct calls, and checks where they
 * land, how they are numbered, what the calls return and what follows: groups, messages, panel
 * legends, media server entries. Channels are absolute across universes, so universe 2 channel 1
 * is 513. The first fixture leaves no head type current, and typed patches then use the generic
 * dimmer. The second adds an in-memory library of head types, served through a loader and the head
 * index. Hooks, options and the current head type are globals, so a test that changes one can
 * affect the next unless it is put back.
 */
#include "core/show/tests/show_fixture.h"

#include <map>
#include <string>
#include <vector>

#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/panel_channel_values.h"

#include "core/heads/head_index.h"
#include "core/show/dimmer_curves.h"
#include "core/show/head_file_seam.h"
#include "core/show/media_server_seam.h"
#include "core/show/patch_window.h"

namespace {

class PatchWindow : public ShowTest {
protected:
    // The base set-up runs first, then the show is cut to two universes, which gives 1024
    // channels. The limits some tests rely on come from this size.
    void SetUp() override {
        ShowTest::SetUp();
        reset(2);
        current_personality = nullptr;
    }
    // The current head type is cleared before the base tear-down, so a type picked by one test is
    // not still selected in the next.
    void TearDown() override {
        current_personality = nullptr;
        ShowTest::TearDown();
    }
    // Enters the text, then patches from it. The result is the start channel of the last head, or
    // 0 when the series did not fit, even if some of its heads went in.
    static uint32_t run(const char* text) {
        type(text);
        return patch_heads_from_text(0, 1);
    }
};

TEST_F(PatchWindow, CountAtUniverseAndChannel) {
    // Five one-channel dimmers start at 512 + 1 = 513, so the last one is at 517.
    ASSERT_EQ(run("5@2-1"), 517u);  // the start of the last head
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(at(513 + k).personality, generic_dimmer()) << k;
    EXPECT_EQ(at(513).head_number + 4, at(517).head_number);
    EXPECT_EQ(count_selected_heads(), 5u);
    EXPECT_STREQ(patch_window_message, "Patched 5 Generic_Dimmer.hed");
}

TEST_F(PatchWindow, RangesStepsAndFirstNumbers) {
    // Heads 10 to 12 start at channel 1 with a step of 4, so they land on 1, 5 and 9, and 9 is
    // returned.
    ASSERT_EQ(run("10>12@1/4"), 9u);
    EXPECT_EQ(at(1).head_number, 10u);
    EXPECT_EQ(at(5).head_number, 11u);
    EXPECT_EQ(at(9).head_number, 12u);
    // The part after the star is the first head number: two heads at 100 and 101 become 40 and 41.
    ASSERT_EQ(run("2@100*40"), 101u);
    EXPECT_EQ(at(100).head_number, 40u);
    EXPECT_EQ(at(101).head_number, 41u);
}

TEST_F(PatchWindow, TheatreSyntaxReadsTheHeadNumber) {
    console_settings.theatre_patch_syntax = true;
    // With this syntax the 10 is a head number, so one head goes in and 513 is returned. Read as a
    // count, it would give ten heads and end at 522.
    ASSERT_EQ(run("10@2-1"), 513u);
    EXPECT_EQ(at(513).head_number, 10u);
}

TEST_F(PatchWindow, RunningOutOfRoomKeepsTheHeadsThatWentIn) {
    patch_window_options.auto_palettes = 2;  // "Group": the head-type groups of a finished series
    patch_one_number_per_head = true;
    // The start is 512 + 510 = 1022, so three of the five dimmers fit, on 1022 to 1024. The result
    // is 0 all the same, and the checks below look at what the partial series leaves behind.
    ASSERT_EQ(run("5@2-510"), 0u);
    EXPECT_EQ(last_message(), "No room to patch heads");
    EXPECT_EQ(at(1024).personality, generic_dimmer());
    EXPECT_NE(head_number_index[at(1024).head_number], 0u);  // the indexes were rebuilt
    EXPECT_FALSE(patch_one_number_per_head);                 // the choice lasts for one series
    bool group = false;
    for (uint32_t n = 1; n <= 10; ++n) group |= group_at(n) != nullptr;
    EXPECT_FALSE(group);  // a series that ran out of room makes no groups
    patch_window_options.auto_palettes = 0;
}

// Bits 0x1 ("All") and 0x2 ("Group") of the automatic options build the head-type groups after a
// series; the other palette bits do not.
TEST_F(PatchWindow, AutomaticOptionsBuildTheHeadTypeGroups) {
    struct Case {
        uint16_t options;
        bool groups;
    } cases[] = {{0, false}, {1, true}, {2, true}, {4, false}};
    for (const Case& c : cases) {
        // Each case starts with a fresh show, so a group built by an earlier case cannot satisfy
        // this one.
        reset(2);
        current_personality = nullptr;
        patch_window_options.auto_palettes = c.options;
        ASSERT_EQ(run("3@1"), 3u) << c.options;
        bool group = false;
        // A group counts only if it holds all three dimmers of the series.
        for (uint32_t n = 1; n <= 10; ++n) group |= group_at(n) && group_at(n)->member_count == 3;
        EXPECT_EQ(group, c.groups) << c.options;
    }
    patch_window_options.auto_palettes = 0;
}

// The show's auto-virtual-dimmer option gives a colour-mixing head without intensity (Cyan,
// Magenta and Yellow channels) its virtual dimmer when it is patched; a head type that asks for
// one always gets it.
TEST_F(PatchWindow, ColourHeadsGetTheirVirtualDimmerWhenTheShowAsks) {
    struct Case {
        bool option;
        std::initializer_list<int> attributes;
        bool type_asks;
        bool vdim;
    } cases[] = {
        {false, {16, 17, 18}, false, false}, {true, {16, 17, 18}, false, true}, {true, {16, 17}, false, false},
        {true, {0, 16, 17, 18}, false, false}, {false, {16, 17}, true, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        reset(2);
        show_auto_virtual_dimmer = c.option;
        Personality* wash = make_type("Wash", c.attributes);
        if (c.type_asks) wash->options2 |= person2_virtual_dimmer;
        current_personality = wash;
        // One head is patched at channel 1 with head number 5.
        ASSERT_EQ(patch_heads(1, 1, 0, 5, false, nullptr), 1u) << i;
        // The link sits on the first colour channel. With four attributes, intensity takes channel
        // 1 and moves the colours to 2; otherwise they start at 1.
        const uint32_t colour = c.attributes.size() == 4 ? 2 : 1;
        const uint32_t v = at(colour).vdim_link;
        // A link of 0 means no virtual dimmer, as channels count from 1.
        EXPECT_EQ(v != 0, c.vdim) << i;
        if (v) {
            // The virtual dimmer takes the number of the head it serves instead of using up a new
            // one.
            EXPECT_EQ(at(v).head_number, 5u) << i;
        }
        ++i;
    }
    show_auto_virtual_dimmer = false;
    current_personality = nullptr;
}

// A colour head whose virtual dimmer finds no free channel is still a patched head of the series.
TEST_F(PatchWindow, AColourHeadWithoutRoomForItsVirtualDimmerStaysPatched) {
    reset(1);
    Personality* d = generic_dimmer();
    // Dimmers fill 4 to 512 of the single universe. Channels 1 to 3 remain, just enough for the
    // three colours and nothing for the virtual dimmer.
    for (uint32_t ch = 4; ch <= 512; ++ch) patch_personality_at(ch, ch, d, "Dimmer");
    Personality* wash = make_type("Wash", {16, 17, 18});
    wash->options2 |= person2_virtual_dimmer;
    current_personality = wash;
    // Number 1000 stays clear of the dimmers, which are numbered 4 to 512 like their channels. The
    // result is still the start channel, not the 0 of a failed series.
    EXPECT_EQ(patch_heads(1, 1, 0, 1000, false, nullptr), 1u);
    EXPECT_EQ(at(1).personality, wash);
    EXPECT_EQ(at(1).vdim_link, 0u);
    EXPECT_EQ(count_selected_heads(), 1u);
    current_personality = nullptr;
}

// The message names the head type's whole file name, however long its maker, name and mode are.
TEST_F(PatchWindow, ThePatchedMessageHoldsTheWholeFileName) {
    Personality* p = make_type("Fifteen letters", {0});
    // The file name comes to 49 + 1 + 15 + 1 + 49 + 4 = 119 characters, and the message to 129
    // with its opening words. A shorter buffer anywhere on the way would cut the text.
    const std::string maker(49, 'M'), mode(49, 'o');
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", maker.c_str());
    std::snprintf(p->mode, sizeof p->mode, "%s", mode.c_str());
    current_personality = p;
    ASSERT_EQ(patch_heads(1, 1, 0, 1, false, nullptr), 1u);
    EXPECT_EQ(std::string(patch_window_message), "Patched 1 " + maker + "_Fifteen letters_" + mode + ".hed");
    current_personality = nullptr;
}

// A long series holds the GUI thread: its start and every hundredth head are drawn at once, and
// the panel's keep-alive waits (300 s) until the series ends (back to its 5 s).
struct NowLine {
    std::string text;
    // Engine ticks left before the keep-alive may run again, taken at the moment the line was
    // shown.
    uint32_t holdoff_ticks;
};
std::vector<NowLine> now_lines;
// The hold-off has to be read inside the sink, because it is shortened again by the time the patch
// call returns.
void record_now_line(const CommandLineMessage& m) {
    now_lines.push_back({m.text, panel_hardware.keepalive_holdoff_until - current_engine_tick()});
}

TEST_F(PatchWindow, LongSeriesReportsAtOnceWhileThePanelWaits) {
    now_lines.clear();
    set_command_line_now_sink(record_now_line);
    ASSERT_EQ(run("150@1"), 150u);  // one-channel heads from 1
    // The sink is removed before the checks, so later command lines are not recorded here.
    set_command_line_now_sink(nullptr);
    // At about 33.33 ticks a second, five seconds are 166 whole ticks, plus one for rounding: 167.
    // The 300 s wait is near 10000 ticks, so the two are easy to tell apart.
    const uint32_t five_seconds = uint32_t(5 * 33.3333) + 1;
    // A series of 150 passes one hundred mark, which gives the start line and a single progress
    // line.
    ASSERT_EQ(now_lines.size(), 2u);
    EXPECT_EQ(now_lines[0].text, "Starting patch...");
    EXPECT_EQ(now_lines[1].text, "Patched 101...");
    EXPECT_GT(now_lines[1].holdoff_ticks, five_seconds);
    // The difference is unsigned: a deadline already past would wrap to a huge value and fail this
    // check too.
    EXPECT_LE(panel_hardware.keepalive_holdoff_until - current_engine_tick(), five_seconds);
    EXPECT_STREQ(patch_window_message, "Patched 150 Generic_Dimmer.hed");
}

// The panel's programmer buttons 13 to 60 name channels 1 to 48 once they are patched: a dimmer
// by its text, another head by its channel names; a legend is sent again only when it changed.
std::map<int, std::vector<std::string>> panel_legends;
// A null text is stored as an empty string, so a blanked legend still shows up as one that was
// sent.
int record_panel_legend(const HookArgs& a) {
    panel_legends[a.a].push_back(a.text ? a.text : "");
    return 1;
}

TEST_F(PatchWindow, PatchedChannelsNameTheirPanelButtons) {
    panel_legends.clear();
    // The remembered legends are dropped so that the first patch sends them afresh, blank ones
    // included. Otherwise what an earlier test left could suppress some.
    forget_panel_channel_values();
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, &record_panel_legend);
    Personality* spot = make_type("Spot", {0, 4});
    std::snprintf(spot->channels[0].name, sizeof spot->channels[0].name, "Dim");
    std::snprintf(spot->channels[1].name, sizeof spot->channels[1].name, "Pan");
    current_personality = spot;
    // The button is the channel plus 12, so the two channels at 3 and 4 show up on buttons 15 and
    // 16.
    ASSERT_EQ(patch_heads(1, 3, 0, 1, false, nullptr), 3u);
    EXPECT_EQ(panel_legends[15], std::vector<std::string>({"Dim"}));
    EXPECT_EQ(panel_legends[16], std::vector<std::string>({"Pan"}));
    // Button 60 is channel 48, the last one covered. It is unpatched and gets a blank legend, and
    // button 61 gets nothing.
    EXPECT_EQ(panel_legends[60], std::vector<std::string>({""}));
    EXPECT_EQ(panel_legends.count(61), 0u);
    current_personality = nullptr;
    ASSERT_EQ(run("1@5"), 5u);   // a dimmer is named by its text
    ASSERT_EQ(at(5).personality, generic_dimmer());
    // Channel 5 was blank after the first patch and is named by the second, so button 17 holds
    // both texts. Buttons 15 and 60 did not change and stay at one.
    EXPECT_EQ(panel_legends[17], std::vector<std::string>({"", at(5).text}));
    EXPECT_EQ(panel_legends[15].size(), 1u);
    EXPECT_EQ(panel_legends[60].size(), 1u);
    set_subsystem_hook(SubsystemHook::set_panel_button_legend, nullptr);
}

TEST_F(PatchWindow, SearchSkipsPatchedChannels) {
    patch(1, 1, generic_dimmer());
    // Channel 1 is taken, so the two dimmers go to 2 and 3, and the last start is returned.
    ASSERT_EQ(run("2"), 3u);  // no address: search from the default universe
    EXPECT_EQ(at(2).personality, generic_dimmer());
    EXPECT_EQ(at(3).personality, generic_dimmer());
}

TEST_F(PatchWindow, SubHeadsTakeConsecutiveNumbers) {
    Personality* cell = make_type("Cell", {0, 16}, person_repeat);
    cell->element_count = 3;
    current_personality = cell;
    // A head repeats its two channels three times, so the first has sub-heads at 1, 3 and 5 and
    // fills 1 to 6. The result, 7, is where the second whole head starts, not its last sub-head.
    ASSERT_EQ(patch_heads(2, 1, 0, 1, false, nullptr), 7u);
    EXPECT_EQ(at(1).head_number, 1u);
    EXPECT_EQ(at(3).head_number, 2u);
    EXPECT_EQ(at(5).head_number, 3u);
    // The flag marks where a whole head begins, so the later sub-heads do not carry it.
    EXPECT_TRUE(at(1).patch_flags & patch_first_part);
    EXPECT_FALSE(at(3).patch_flags & patch_first_part);
}

// Head files of the library for the tests below, by file name.
std::map<std::string, Personality*>& library() {
    static std::map<std::string, Personality*> types;
    return types;
}
// A name that is not in the map gives null, which is how the tests stand in for a head file that
// cannot be loaded. A null name is looked up as an empty one.
Personality* library_loader(const char* name) {
    auto it = library().find(name ? name : "");
    return it == library().end() ? nullptr : it->second;
}

// Adds the library to the patch fixture: a map of head types, a loader that reads it, and a head
// index that starts empty.
class PatchLibrary : public PatchWindow {
protected:
    void SetUp() override {
        PatchWindow::SetUp();
        library().clear();
        set_head_type_loader(library_loader);
        clear_media_server_seam();
        install_head_index({});
    }
    // The loader and the index are taken out before the map is emptied, and the base tear-down
    // comes last, in reverse of the set-up.
    void TearDown() override {
        set_head_type_loader(nullptr);
        install_head_index({});
        clear_media_server_seam();
        library().clear();
        PatchWindow::TearDown();
    }
    // A library head type known to the index and the loader under <Test>_<name>.
    static Personality* library_type(const char* name, std::initializer_list<int> attributes, const char* mode = "") {
        Personality* p = make_type(name, attributes);
        std::snprintf(p->mode, sizeof p->mode, "%s", mode);
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "Test");
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.mode, sizeof e.mode, "%s", mode);
        // The mode and its underscore are added only when there is a mode: "Test_Spot" without
        // one, "Test_Server_Layer" with one.
        std::snprintf(e.file, sizeof e.file, "Test_%s%s%s", name, mode[0] ? "_" : "", mode);
        e.channel_count = p->channel_count;
        // Installing replaces the whole index, so the present entries are copied, extended and put
        // back; otherwise a second type would push out the first.
        std::vector<HeadIndexEntry> entries = head_index()->entries;
        entries.push_back(e);
        install_head_index(entries);
        // The key has to equal the file name in the index entry, since that is what links a type
        // found in the index to the loader.
        library()[e.file] = p;
        return p;
    }
    // Appends one entry to a master head. The number index is an offset from the master's first
    // head number, and the count is how many heads the entry patches.
    static void add_slot(Personality* master, const char* name, const char* mode, uint16_t number_index, uint16_t count) {
        // The slots are a plain array with a separate count, so adding one means a larger array, a
        // copy and the release of the old one.
        MultiPatchSlot* grown = new_multi_patch_slots(static_cast<uint16_t>(master->slot_count + 1));
        // The first entry has no old array to copy from.
        if (master->slots) std::memcpy(grown, master->slots, sizeof(MultiPatchSlot) * master->slot_count);
        free_multi_patch_slots(master->slots);
        master->slots = grown;
        // The new slot is at the old count, which the same expression then raises by one.
        MultiPatchSlot& s = master->slots[master->slot_count++];
        std::snprintf(s.manufacturer, sizeof s.manufacturer, "Test");
        std::snprintf(s.short_name, sizeof s.short_name, "%s", name);
        std::snprintf(s.mode, sizeof s.mode, "%s", mode);
        s.head_number_index = number_index;
        s.head_count = count;
    }
};

TEST_F(PatchLibrary, ElementsBeforeTheBaseTakeTheNumbersAfterIt) {
    Personality* element = make_type("Pixel", {16, 17, 18});
    Personality* bar = make_type("Bar", {0, 4});
    bar->options = person_elements_before;
    bar->element_count = 4;
    bar->part_channels = 3;
    bar->other_part = element;
    current_personality = bar;
    // Four elements of three channels and a base of two make a footprint of 14. The first head
    // covers 1 to 14 and the second starts at 15, which is the result although its base is at 27.
    ASSERT_EQ(patch_heads(2, 1, 0, 7, false, nullptr), 15u);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(at(1 + 3 * k).personality, element) << k;
        // The base keeps the requested 7 and the elements take 8 to 11, although they come before
        // it on the channels.
        EXPECT_EQ(at(1 + 3 * k).head_number, 8 + k) << k;
        // The lowest channel of the head carries the first-part flag, so it is on the first
        // element here. The base has the main-part flag instead.
        EXPECT_EQ((at(1 + 3 * k).patch_flags & patch_first_part) != 0, k == 0) << k;
    }
    EXPECT_EQ(at(13).personality, bar);
    EXPECT_EQ(at(13).head_number, 7u);
    EXPECT_TRUE(at(13).patch_flags & patch_main_part);
    // The next head of the series starts after the whole footprint with the next free numbers.
    EXPECT_EQ(at(15).personality, element);
    EXPECT_EQ(at(27).personality, bar);
    // Numbers 7 to 11 are used up, so the second base gets 12 and its elements start at 13.
    EXPECT_EQ(at(27).head_number, 12u);
    EXPECT_EQ(at(15).head_number, 13u);
}

// The automatic groups of heads made of elements: one group of each head's elements, named after
// its first element and that element's number, and per type one group for each element number
// and each run of elements from the first.
TEST_F(PatchLibrary, AutoGroupsOfElementHeadsAndElementNumbers) {
    Personality* element = make_type("Pixel", {16, 17, 18});
    Personality* bar = make_type("Bar", {0, 4});
    bar->options = person_elements_before;
    bar->element_count = 4;
    bar->part_channels = 3;
    bar->other_part = element;
    current_personality = bar;
    ASSERT_EQ(patch_heads(1, 1, 0, 7, false, nullptr), 1u);  // elements at 1, 4, 7, 10; base at 13
    // Joins the members of all groups with this name among the first 40. A group made twice would
    // repeat its channels and fail the comparison.
    auto members_of = [](const char* name) {
        std::vector<uint32_t> m;
        for (uint32_t n = 1; n <= 40; ++n)
            if (const Group* g = group_at(n); g && std::strcmp(g->name, name) == 0)
                for (uint32_t i = 0; i < g->member_count; ++i) m.push_back(g->members[i]);
        return m;
    };
    ASSERT_EQ(generate_auto_groups(auto_groups_element_heads | auto_groups_element_numbers), 1);
    // Members are start channels. The 8 in the name is the number of the first element, because
    // the base took 7.
    EXPECT_EQ(members_of("Pixel 7 8"), std::vector<uint32_t>({1, 4, 7, 10}));
    EXPECT_EQ(members_of("Bar 1"), std::vector<uint32_t>({1}));
    // The third element starts at 1 + 2 * 3 = 7.
    EXPECT_EQ(members_of("Bar 3"), std::vector<uint32_t>({7}));
    EXPECT_EQ(members_of("Bar 1>2"), std::vector<uint32_t>({1, 4}));
    EXPECT_EQ(members_of("Bar 1>4"), std::vector<uint32_t>({1, 4, 7, 10}));
    clear_grid_table();
}

TEST_F(PatchLibrary, MasterHeadPatchesItsEntriesFromTheLibrary) {
    library_type("Spot", {0, 4});
    library_type("Wash", {0, 16, 17});
    Personality* master = make_type("Rig", {});
    master->options = person_master;
    add_slot(master, "Spot", "", 0, 2);
    add_slot(master, "Wash", "", 10, 1);
    current_personality = master;
    type("3@1-1");  // a master head is always one head
    ASSERT_EQ(patch_heads_from_text(0, 1), 1u);
    // Two Spots of two channels take 1 and 3, and the Wash of three channels follows at 5 to 7.
    EXPECT_STREQ(at(1).personality->short_name, "Spot");
    EXPECT_EQ(at(1).head_number, 1u);
    EXPECT_STREQ(at(3).personality->short_name, "Spot");
    EXPECT_EQ(at(3).head_number, 2u);
    EXPECT_STREQ(at(5).personality->short_name, "Wash");
    // The entry's offset of 10 is added to the first number 1, which gives 11 and not the next
    // free 3.
    EXPECT_EQ(at(5).head_number, 11u);
    // Channel 8 stays empty: the count of 3 in the text did not produce a second rig.
    EXPECT_EQ(at(8).personality, nullptr);
}

TEST_F(PatchLibrary, MasterHeadFailures) {
    Personality* master = make_type("Rig", {});
    master->options = person_master;
    add_slot(master, "Missing", "", 0, 1);
    // This entry is in neither the index nor the library, so the master cannot be patched.
    EXPECT_EQ(patch_head(1, 1, master), 0);
    library_type("Spot", {0});
    // The index still lists the type but its file no longer loads, which is a second way to fail
    // and the one whose message is checked.
    library().erase("Test_Spot");
    // The slot is overwritten, not added to, or the missing entry would still be there and could
    // fail first.
    master->slots[0] = MultiPatchSlot{};
    std::snprintf(master->slots[0].manufacturer, sizeof master->slots[0].manufacturer, "Test");
    std::snprintf(master->slots[0].short_name, sizeof master->slots[0].short_name, "Spot");
    master->slots[0].head_count = 1;
    EXPECT_EQ(patch_head(1, 1, master), 0);
    EXPECT_EQ(last_message(), "Multi element Personality file open error");
}

TEST_F(PatchLibrary, MediaServerLayersAreNamedByLayer) {
    library_type("Server", {0, 8}, "Layer");
    Personality* master = make_type("Stelmar", {});
    std::snprintf(master->manufacturer, sizeof master->manufacturer, "Media Server");
    master->options = person_master;
    // The mode has to match the index entry, which was registered under "Layer". Two heads of two
    // channels start at 1 and 3.
    add_slot(master, "Server", "Layer", 0, 2);
    ASSERT_EQ(patch_head(1, 1, master), 1);
    EXPECT_STREQ(at(1).text, "Layer 1");
    EXPECT_STREQ(at(3).text, "Layer 2");
}

TEST_F(PatchLibrary, PixelMapHeadsUseTheNewestFileThatLoads) {
    reset(2);
    Personality* bitmap = make_type("Bitmap", {16, 17, 18});
    // Only the version 2 file exists, so the newer name finds nothing and the patch falls back to
    // this one, as the message confirms.
    library()["generic bitmapfx2"] = bitmap;
    // The result is the number of the first head, 1001, and not a channel as with the other patch
    // calls.
    ASSERT_EQ(patch_pixel_map_heads(2, 3, -1), 1001u);
    EXPECT_EQ(at(1).personality, bitmap);
    EXPECT_EQ(at(1).head_number, 1001u);
    EXPECT_EQ(at(4).head_number, 1002u);
    // Both heads share one server entry, which counts them.
    ASSERT_EQ(media_server_seam.entries.size(), 1u);
    EXPECT_EQ(media_server_seam.entries[0].type, 11);
    EXPECT_EQ(media_server_seam.entries[0].name, "Pix3");
    EXPECT_EQ(media_server_seam.entries[0].count, 2u);
    EXPECT_EQ(last_message(), "Patched Pixelmap (v2)");
    library().clear();
    current_pixmap_grid = 0;
    // With the library empty no version loads, and the result is 0.
    EXPECT_EQ(patch_pixel_map_heads(1, 0, -1), 0u);
    EXPECT_EQ(last_message(), "Patch Pixelmap failed");
}

// A pixel-map head carries the grid the pixel-map grid window patched it for; the handover to
// the grid reads it back from the head's text.
TEST_F(PatchLibrary, PixelMapHeadsAreNamedAfterTheCurrentGrid) {
    reset(2);
    Personality* bitmap = make_type("Bitmap", {16, 17, 18});
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "%s", "Generic");
    // The type has to be recognised as a bitmap first, or the head texts below would prove nothing
    // about naming.
    ASSERT_TRUE(personality_is_bitmap(bitmap));
    library()["generic_bitmap_with fx 3"] = bitmap;
    current_pixmap_grid = 7;
    ASSERT_NE(patch_pixel_map_heads(2, 7, -1), 0u);
    EXPECT_STREQ(at(1).text, "PixMap7");
    // Heads of three channels start at 1 and 4, and both carry the grid number, not a running one.
    EXPECT_STREQ(at(4).text, "PixMap7");
    EXPECT_EQ(last_message(), "Patched Pixelmap (v3)");
    library().clear();
    current_pixmap_grid = 0;
}

TEST_F(PatchLibrary, OwnMediaServerGoesToTheFirstFreeUniverse) {
    reset(3);
    Personality* server = make_type("Stelmar", {0, 8, 9});
    server->media_server_type = 5;
    server->media_layer_count = 4;
    library()["media server_stelmar"] = server;
    // One dimmer is enough to make universe 1 count as used, so the server goes to 513.
    patch(1, 1, generic_dimmer());
    media_server_seam.nodes = {"Stelmar 1"};
    media_server_seam.node_addresses = {0x7f000002};
    media_server_seam.answers = true;
    const uint32_t number = patch_stelmar_server(3);
    // The head number is returned. The dimmer has 1, so the server gets 2.
    ASSERT_EQ(number, 2u);
    EXPECT_EQ(at(513).personality, server);
    ASSERT_EQ(media_server_seam.entries.size(), 1u);
    EXPECT_EQ(media_server_seam.entries[0].index, 3);
    // The count comes from the type's four layers, not from the single head that was patched.
    EXPECT_EQ(media_server_seam.entries[0].count, 4u);
    EXPECT_EQ(media_server_seam.entry_address, 0x7f000002u);
    EXPECT_TRUE(media_server_seam.entry_enabled);
    EXPECT_EQ(media_server_seam.refreshes, 1u);
    // The server index counts from 0 but the message counts from 1, so index 3 reads as server 4.
    EXPECT_EQ(last_message(), "Retrieving all thumbnails for server 4");
}

}  // namespace

/*
 * Tests dimmer curves and virtual dimmers. The curve tests write small text files to a temporary
 * folder, load them into the global user curve table and check levels, names and the posts
 * recorded on their way to the engine. The virtual dimmer tests patch colour heads, call
 * create_virtual_dimmer and follow vdim_link to the new head; a replacement loader records which
 * head files are asked for. Both fixtures build on ShowTest and undo their global changes before
 * its TearDown runs.
 */
#include "core/show/tests/show_fixture.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "core/heads/attributes.h"
#include "core/show/dimmer_curves.h"
#include "core/show/engine_post_seam.h"
#include "core/show/head_file_seam.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"
#include "core/show/tests/show_hook_recorder.h"

namespace {

class Curves : public ShowTest {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        ShowTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("curves-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        clear_user_curves();
        std::filesystem::remove_all(folder);
        ShowTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it.
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(Curves, BuiltInCurvesHitTheirKnownLevels) {
    uint16_t levels[256];
    struct Case {
        uint32_t curve;
        int input;
        // Curve 1 jumps from nothing to full between 127 and 128. Curve 2 is mirrored about its
        // middle: 23170 at 64 and 42365 at 192 add up to 65535. Curve 3 follows half a cosine
        // wave: at a quarter of the way, (1 - cos 45°) / 2 of 65536 is about 9598.
        uint16_t level;
    } cases[] = {{1, 127, 0},     {1, 128, 65535}, {2, 64, 23170}, {2, 128, 32767}, {2, 192, 42365},
                 {3, 64, 9598},   {3, 128, 32768}, {3, 192, 55938}, {2, 0, 0},      {3, 255, 65535}};
    for (const Case& c : cases) {
        build_builtin_curve(c.curve, levels);
        EXPECT_EQ(levels[c.input], c.level) << c.curve << "@" << c.input;
    }
}

TEST_F(Curves, EightBitFilesAreScaledAndWideFilesKept) {
    std::string ramp;
    for (int i = 0; i < 256; ++i) ramp += std::to_string(i) + "\n";
    ramp += "A very long curve name here\r\n";
    ASSERT_EQ(load_user_curve_file(3, write("ramp.csv", ramp).c_str()), 1);
    // No value in the file exceeds 255, so it is read as 8-bit and multiplied by 256: 1 becomes
    // 256 and 255 becomes 65280.
    EXPECT_EQ(user_curve_table[3]->points[1], 256);
    EXPECT_EQ(user_curve_table[3]->points[255], 65280);
    // The line after the 256 levels is the name, cut to 15 characters to leave room for the
    // terminator in 16.
    EXPECT_STREQ(user_curve_table[3]->name, "A very long cur");
    ASSERT_EQ(load_user_curve_file(3, write("wide.csv", "65535\n100\nx\n").c_str()), 1);
    EXPECT_EQ(user_curve_table[3]->points[0], 65535);
    // The 65535 on the first line marks the file as 16-bit, so 100 stays 100 and isn't scaled to
    // 25600.
    EXPECT_EQ(user_curve_table[3]->points[1], 100);
    EXPECT_EQ(user_curve_table[3]->points[2], 100);  // a line without a number repeats the last level
    EXPECT_EQ(user_curve_table[3]->points[3], 0);    // missing lines stay 0
    EXPECT_EQ(load_user_curve_file(4, (folder / "missing.csv").string().c_str()), 0);
    // A failed load must leave the slot empty.
    EXPECT_EQ(user_curve_table[4], nullptr);
}

TEST_F(Curves, NamesFillBothListsWithinTheirRanges) {
    ASSERT_EQ(load_user_curve_file(12, write("c12.csv", "1\n").c_str()), 1);
    std::snprintf(user_curve_table[12]->name, 16, "Twelve");
    ASSERT_EQ(load_user_curve_file(2, write("c2.csv", "1\n").c_str()), 1);
    std::snprintf(user_curve_table[2]->name, 16, "Two");
    refresh_user_curve_names();
    // User curve n stands at n + 19 in the wave list, so 12 lands at 31. In the channel curve list
    // it stands at n + 3, so 2 lands at 5 and 10 at 13, where the unloaded curve shows its default
    // name. Entry 14 is already "Limit", so user curve 12 has no place there.
    EXPECT_STREQ(wave_names[31].name, "Twelve");
    EXPECT_EQ(wave_names[31].number, 31u);
    EXPECT_STREQ(channel_curve_names[5].name, "Two");
    EXPECT_STREQ(channel_curve_names[13].name, "User 10");
    EXPECT_STREQ(channel_curve_names[14].name, "Limit");
}

TEST_F(Curves, StartUpPostsEveryCurveToTheEngine) {
    ASSERT_EQ(load_user_curve_file(1, write("c1.csv", "5\n").c_str()), 1);
    clear_recorded_engine_posts();
    // No show folder files: the loaded curve stays and is posted as engine curve 4.
    init_dimmer_curves();
    std::vector<uint32_t> numbers;
    for (const EnginePost& p : recorded_engine_posts())
        if (p.command == engine::cmd_dimmer_curve) numbers.push_back(p.argument);
    // The three built-in curves come first, then user curve 1 as number 4.
    EXPECT_EQ(numbers, std::vector<uint32_t>({1, 2, 3, 4}));
    EXPECT_EQ(recorded_engine_posts().back().levels.size(), 256u);
}

// An editor-drawn curve holds 255 entries and a 0 beyond them: posted with its own count, the
// engine takes input 255 as full; a curve file's 256 entries all go.
TEST_F(Curves, EveryPostOfAUserCurveCarriesItsOwnTableCount) {
    ASSERT_EQ(load_user_curve_file(1, write("c1.csv", "5\n").c_str()), 1);
    EXPECT_EQ(user_curve_table[1]->point_count, 256);
    Curve* drawn = new_curve(2);
    ASSERT_NE(drawn, nullptr);
    // Stops at index 254, which gets 257 * 254 = 65278.
    for (int i = 0; i < 255; ++i) drawn->points[i] = uint16_t(257 * i);
    drawn->point_count = 255;   // entry 255 stays 0
    // Placing the curve in the table hands it to the fixture's clean-up, which clears user curves.
    user_curve_table[2] = drawn;
    struct Case {
        const char* what;
        std::function<void()> post;
    };
    // Two separate routes post curves, and each must send the table's own count.
    const Case cases[] = {{"start-up", [] { init_dimmer_curves(); }}, {"whole patch", [] { send_patch_to_engine(); }}};
    for (const Case& c : cases) {
        clear_recorded_engine_posts();
        c.post();
        int seen = 0;
        for (const EnginePost& p : recorded_engine_posts()) {
            if (p.command != engine::cmd_dimmer_curve && p.command != engine::cmd_curve) continue;
            const bool dimmer = p.command == engine::cmd_dimmer_curve;
            // User curve 1 is engine curve 4 as a dimmer curve and 20 as a general curve; the
            // drawn curve 2 is one higher in each.
            const uint32_t file_curve = dimmer ? 4 : 20, drawn_curve = dimmer ? 5 : 21;
            if (p.argument != file_curve && p.argument != drawn_curve) continue;
            EXPECT_EQ(p.levels.size(), p.argument == file_curve ? 256u : 255u) << c.what << ", engine curve " << p.argument;
            ++seen;
        }
        // Guards against passing by default: if no matching post were recorded, the size check
        // inside the loop would never have run.
        EXPECT_GE(seen, 2) << c.what;
    }
}

class VirtualDimmers : public ShowTest {
protected:
    // Static because the loader is a plain function without a fixture instance; SetUp resets both
    // members so that one test doesn't affect the next.
    static Personality* element_vdim;
    static std::vector<std::string> asked;
    static Personality* loader(const char* name) {
        asked.push_back(name);
        if (std::strcmp(name, "generic_dimmer") == 0) return generic_dimmer();
        // Null stands for an element file that can't be found, which is the state each test starts
        // in.
        return element_vdim;
    }
    void SetUp() override {
        ShowTest::SetUp();
        element_vdim = nullptr;
        asked.clear();
        set_head_type_loader(loader);
    }
    void TearDown() override {
        set_head_type_loader(nullptr);
        ShowTest::TearDown();
    }
};
Personality* VirtualDimmers::element_vdim = nullptr;
std::vector<std::string> VirtualDimmers::asked;

TEST_F(VirtualDimmers, ColourHeadGetsAnUnpatchedOutputIntensity) {
    Personality* rgb = generic_rgb();
    patch(10, 7, rgb);
    EXPECT_EQ(create_virtual_dimmer(10), 1);
    const uint32_t v = at(10).vdim_link;
    ASSERT_NE(v, 0u);
    // The virtual dimmer shares the number of the head it serves, and the flag checked next keeps
    // it off the output.
    EXPECT_EQ(at(v).head_number, 7u);
    EXPECT_TRUE(at(v).patch_flags & patch_no_output);
    ASSERT_EQ(remove_virtual_dimmers(10), 1);
    EXPECT_EQ(at(10).vdim_link, 0u);
}

// A virtual dimmer is patched as any head is: a Capture visualiser hears of it, as it hears of
// the head it serves.
TEST_F(VirtualDimmers, TheCaptureLinkHearsOfTheVirtualDimmer) {
    vis_link_type = 4;
    Personality* rgb = generic_rgb();
    patch(10, 7, rgb);
    // Cleared after the colour head is patched, so the list compared below holds just the virtual
    // dimmer.
    show_link_calls.capture_patched.clear();
    ASSERT_EQ(create_virtual_dimmer(10), 1);
    vis_link_type = 0;
    const uint32_t v = at(10).vdim_link;
    ASSERT_NE(v, 0u);
    EXPECT_EQ(show_link_calls.capture_patched, std::vector<uint32_t>{v});
    EXPECT_TRUE(at(v).patch_flags & patch_no_output);
}

TEST_F(VirtualDimmers, HeadsWithIntensityAreRefused) {
    // Attribute 0 is the intensity that makes the request fail; attribute 16 alone, as in the
    // element tests below, is accepted.
    Personality* spot = make_type("Spot", {0, 16});
    patch(1, 1, spot);
    EXPECT_EQ(create_virtual_dimmer(1), 0);
    EXPECT_EQ(last_message(), "Head already has intensity channel");
    EXPECT_EQ(create_virtual_dimmer(2), 0);  // not a head base
}

TEST_F(VirtualDimmers, ElementHeadsAskForTheElementFile) {
    struct Case {
        uint16_t elements;
        // The file name uses the next size that fits: 8 elements match exactly, 12 go up to 20 and
        // 30 up to 100.
        const char* file;
    } cases[] = {{8, "generic_vdim_8ele"}, {12, "generic_vdim_20ele"}, {30, "generic_vdim_100ele"}};
    for (const Case& c : cases) {
        reset(1);
        std::vector<int> attributes(c.elements, 16);
        Personality* bar = nullptr;
        uint16_t id = 0;
        register_personality("Bar", &id, c.elements, false, &bar);
        // The option and the element numbers, counted from 1, make this a multi-element head, so
        // an element file is asked for before a single dimmer is used.
        bar->options = person_duplicate;
        for (uint16_t k = 0; k < c.elements; ++k) {
            bar->channels[k].attribute = 16;
            bar->channels[k].element = static_cast<uint16_t>(k + 1);
        }
        finalise_personality_channels(bar);
        patch(1, 1, bar);
        asked.clear();
        create_virtual_dimmer(1);
        ASSERT_EQ(asked.size(), 1u);  // the generic dimmer is built in: only the element file is asked for
        EXPECT_EQ(asked[0], c.file);
        const uint32_t v = at(1).vdim_link;  // the element file is not there: one dimmer instead
        ASSERT_NE(v, 0u);
        EXPECT_TRUE(personality_is_generic_dimmer(at(v).personality));
        reset(1);
    }
}

TEST_F(VirtualDimmers, ElementVirtualDimmerLinksEachColourElement) {
    element_vdim = make_type("Vdim4", {0, 0, 0, 0});
    for (uint16_t k = 0; k < 4; ++k) element_vdim->channels[k].element = static_cast<uint16_t>(k + 1);
    Personality* bar = make_type("Bar", {16, 16, 16, 16}, person_duplicate);
    for (uint16_t k = 0; k < 4; ++k) bar->channels[k].element = static_cast<uint16_t>(k + 1);
    patch(1, 3, bar);
    ASSERT_EQ(create_virtual_dimmer(1), 1);
    EXPECT_EQ(asked.front(), "generic_vdim_4ele");
    const uint32_t v = at(1).vdim_link;
    ASSERT_NE(v, 0u);
    for (uint32_t k = 0; k < 4; ++k) {
        // Links run in step: the colour channel of element k + 1 points to the dimmer channel for
        // the same element, so each element can be dimmed by itself.
        EXPECT_EQ(at(1 + k).vdim_link, v + k);
        EXPECT_TRUE(at(v + k).patch_flags & patch_no_output);
    }
}

TEST_F(VirtualDimmers, NoRoomMeansNothingPatched) {
    Personality* rgb = generic_rgb();
    Personality* d = generic_dimmer();
    // Fills channels 4 to 512 so that no free channel is left for a dimmer beside the colour head
    // at the start.
    for (uint32_t ch = 4; ch <= 512; ++ch) patch_personality_at(ch, ch, d, "Dimmer");
    patch(1, 1, rgb);
    EXPECT_EQ(create_virtual_dimmer(1), 0);
    EXPECT_EQ(last_message(), "No free chans for vdim");
    // A failed attempt must not leave a link to a dimmer that was never patched.
    EXPECT_EQ(at(1).vdim_link, 0u);
}

}  // namespace

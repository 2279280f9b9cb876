/*
 * Checks FX waves from creation to disk: naming and numbering, copying, use by FX instances,
 * freeing, and the .wve files of a show folder. A wave sits in the global wave_list, and an
 * FxInstance points to it from a cue, from programmer_cue or from the body of an fx_table entry;
 * such a pointer keeps the wave from being dropped by free_unused_waves. The ids and the limit
 * checked here count on no waves being left from an earlier test. FxFolder adds a temporary show
 * folder for the tests that write or delete files.
 */
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/programmer/fx_waves.h"
#include "core/files/fx_records.h"
#include "core/programmer/programmer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/input/command_line_messages.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/services/data_paths.h"

namespace {

class FxWaves : public ::testing::Test {
protected:
    void TearDown() override {
        clear_cue_tables();
        clear_fx_tables();
        clear_recent_command_line_messages();
    }
    // Looks at the newest message alone, so the call under test must be the last one that reported
    // anything. An empty log gives false before back() is reached, and the right text without the
    // error mark doesn't count.
    static bool last_error_is(const char* text) {
        auto m = recent_command_line_messages();
        return !m.empty() && m.back().text == text && m.back().error;
    }
};

TEST_F(FxWaves, NameClashIgnoresCase) {
    ASSERT_NE(create_fx_wave("circle", 1, 2, 8), nullptr);
    EXPECT_EQ(create_fx_wave("Circle", 1, 2, 8), nullptr);
    EXPECT_TRUE(last_error_is("Named wave already loaded"));
}

TEST_F(FxWaves, NewWaveTakesTheSmallestFreeIdAndTheDefaults) {
    for (const char* n : {"a", "b", "c", "d"}) create_fx_wave(n, 1, 3, 4);
    // Ids run from 1 to 4 here, so removing wave 3 leaves a gap that the next wave must fill
    // instead of taking 5. The wave is unlinked before it is freed, or the list would still lead
    // to it.
    FxWave* third = find_wave(3);
    unlink_wave(third);
    free_fx_wave(third);
    FxWave* w = create_fx_wave("a name longer than fifteen", 2, 3, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, 3);
    // Fifteen characters are kept; a longer name is cut and the creation still succeeds.
    EXPECT_STREQ(w->name, "a name longer t");
    EXPECT_EQ(w->attributes[0], 4u);
    EXPECT_EQ(w->attributes[1], 5u);
    EXPECT_EQ(w->attributes[2], 0u);
    EXPECT_EQ(w->default_period, fx_defaults.fx_speed);
    EXPECT_EQ(w->default_spread, 1);
    EXPECT_EQ(w->default_size, 255);
    EXPECT_EQ(w->change_count, 1u);
    EXPECT_EQ(wave_list, w) << "a new wave comes first in the list, whatever its id";
}

TEST_F(FxWaves, TooManyWaves) {
    char name[16];
    for (int i = 1; i <= 199; ++i) {
        std::snprintf(name, sizeof name, "w%d", i);
        ASSERT_NE(create_fx_wave(name, 1, 1, 1), nullptr);
    }
    EXPECT_EQ(create_fx_wave("one more", 1, 1, 1), nullptr);
    EXPECT_TRUE(last_error_is("Too many waves loaded"));
}

TEST_F(FxWaves, CopyCarriesSamplesAndSettings) {
    FxWave* a = create_fx_wave("src", 2, 2, 3);
    // The counts 2, 2 and 3 give 2 * 2 * 3 = 12 samples, filled with 0, 7, 14 up to 77 so that a
    // shifted or short copy shows.
    for (int i = 0; i < 12; ++i) a->samples[i] = uint16_t(i * 7);
    a->attributes[1] = 17;
    a->flags = wave_palette;
    a->default_width = 250, a->flags2 = wave_pixel_map, a->icon_id = 99, a->pixel_map_spare[2] = 5;
    FxWave* b = copy_fx_wave(a, "dst");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->id, a->id);
    EXPECT_EQ(std::memcmp(a->samples, b->samples, 12 * sizeof(uint16_t)), 0);
    EXPECT_EQ(b->attributes[1], 17u);
    EXPECT_EQ(b->flags, wave_palette);
    EXPECT_EQ(b->default_width, 250);
    EXPECT_EQ(b->flags2, wave_pixel_map);
    EXPECT_EQ(b->icon_id, 99u);
    EXPECT_EQ(b->pixel_map_spare[2], 5);
    EXPECT_EQ(copy_fx_wave(nullptr, "x"), nullptr);
    EXPECT_EQ(copy_fx_wave(a, "SRC"), nullptr);
}

TEST_F(FxWaves, CompatibilityAndReplacingAnInstanceWave) {
    FxWave* pt = create_fx_wave("pt", 1, 2, 4);
    FxWave* pt2 = create_fx_wave("pt2", 1, 2, 8);
    FxWave* tp = create_fx_wave("tp", 1, 2, 4);
    // tp has the same counts and the same two attributes as pt, but in the other order, and that
    // alone makes them incompatible. pt2 differs from pt in its last count, 8 against 4, and still
    // matches.
    std::swap(tp->attributes[0], tp->attributes[1]);
    FxWave* s1 = create_fx_wave("s1", 1, 1, 4);
    FxWave* s2 = create_fx_wave("s2", 1, 1, 4);
    s1->flags = s2->flags = wave_single_attribute;
    s2->attributes[0] = 60;
    EXPECT_EQ(waves_compatible(pt, pt2), 1);
    EXPECT_EQ(waves_compatible(pt, tp), 0);
    EXPECT_EQ(waves_compatible(s1, s2), 1) << "single-attribute waves ignore the attribute";
    EXPECT_EQ(waves_compatible(pt, nullptr), 0);

    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    fx->wave = pt;
    // The bit is set first so that a successful replacement can be seen to clear it. A refused one
    // returns 0 and leaves the old wave in place.
    fx->options |= 0x40;
    EXPECT_EQ(replace_instance_wave(fx, tp), 0);
    EXPECT_EQ(fx->wave, pt);
    EXPECT_EQ(replace_instance_wave(fx, pt2), 1);
    EXPECT_EQ(fx->wave, pt2);
    EXPECT_EQ(fx->options & 0x40, 0) << "a changed instance goes to the engine again";
    EXPECT_EQ(replace_instance_wave(fx, pt2), 1);
    EXPECT_EQ(replace_instance_wave(nullptr, pt2), 0);
    fx->wave = nullptr;
    EXPECT_EQ(replace_instance_wave(fx, pt), 0);
    free_fx_instance(fx);
}

// The folder, the .wve ending and letter case make no difference: /show/fx/Circle.wve gives 2 and
// plain sine gives 5. A name that isn't inbuilt gives 0.
TEST_F(FxWaves, InbuiltKindFromPath) {
    EXPECT_EQ(inbuilt_fx_kind("/show/fx/Circle.wve"), 2);
    EXPECT_EQ(inbuilt_fx_kind("my wave.wve"), 0);
    EXPECT_EQ(inbuilt_fx_kind("sine"), 5);
    EXPECT_EQ(inbuilt_fx_kind("pixrothalfline.wve"), 7);
}

TEST_F(FxWaves, PartCountOfPaletteWaves) {
    FxWave* w = create_fx_wave("pal", 1, 1, 3);
    w->samples[0] = 0, w->samples[1] = 2, w->samples[2] = 1;
    EXPECT_EQ(fx_wave_part_count(w), 0) << "not a palette wave";
    w->flags = wave_palette;
    EXPECT_EQ(fx_wave_part_count(w), 3);
    // Samples 0, 2 and 1 gave 3, but with 0x0C in the middle the count is 10 and not 13, so it
    // isn't simply the largest sample plus one.
    w->samples[1] = 0x0C;
    EXPECT_EQ(fx_wave_part_count(w), 10);
    EXPECT_EQ(fx_wave_part_count(nullptr), 0);
}

TEST_F(FxWaves, DirectionsOnOrdinaryAndPixelMapWaves) {
    FxWave* plain = create_fx_wave("plain", 1, 1, 4);
    FxWave* pixel = create_fx_wave("pixel", 1, 1, 4);
    pixel->flags2 = wave_pixel_map;
    // A case is the wave, the direction asked for and the one read back. The ordinary wave turns
    // 15 into 0; on the pixel map wave 3 and 11 both become 13, and 14 becomes 15.
    struct Case { FxWave* wave; int id; int stored; } cases[] = {
        {plain, 0, 0}, {plain, 3, 3}, {plain, 14, 14}, {plain, 15, 0},
        {pixel, 3, 13}, {pixel, 11, 13}, {pixel, 14, 15}, {pixel, 15, 15}, {pixel, 1, 1}, {pixel, 12, 12},
    };
    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wave->name) + " " + std::to_string(c.id));
        fx->wave = c.wave;
        set_fx_direction(fx, 5);   // a direction chosen before: every call starts from "Fwd"
        EXPECT_EQ(set_fx_direction(fx, c.id), 1);
        EXPECT_EQ(fx_direction_id(fx), c.stored);
        // The bit must follow the stored direction both ways: a case that ends at 0 has to clear
        // what direction 5 has just set.
        EXPECT_EQ((fx->options & 0x8) != 0, c.stored != 0);
    }
    EXPECT_EQ(set_fx_direction(nullptr, 1), 0);
    EXPECT_EQ(fx_direction_id(nullptr), 0);
    char name[40];
    format_value_table_name(name, sizeof name, fx_direction_names, 16, 13);
    EXPECT_STREQ(name, "Centre in");
    free_fx_instance(fx);
}

TEST_F(FxWaves, FreeUnusedKeepsPlayedAndHighIds) {
    FxWave* played = create_fx_wave("played", 1, 1, 1);
    create_fx_wave("unused", 1, 1, 1);
    // create_fx_wave hands out the smallest free id, so a wave with id 201 is built and inserted
    // by hand. No instance plays it, yet it must survive.
    FxWave* high = new_fx_wave(201, 1, 1, 1);
    insert_wave(high);
    cue_table[7] = new_cue(7, 0, 0);
    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    fx->wave = played;
    cue_table[7]->fx_list = fx;
    cue_table[7]->fx_count = 1;
    EXPECT_EQ(free_unused_waves(), 1);
    EXPECT_EQ(find_wave(played->id), played);
    EXPECT_EQ(find_wave(201), high);
    // Id 2 is the unused wave, since played was created first and took 1.
    EXPECT_EQ(find_wave(2), nullptr);
}

TEST_F(FxWaves, FreeUnusedKeepsWavesOfTheProgrammerAndOfGenericFx) {
    FxWave* in_programmer = create_fx_wave("programmer", 1, 1, 1);
    FxWave* in_generic = create_fx_wave("generic", 1, 1, 1);
    // programmer_cue is a global, so the test swaps in its own cue and puts the saved one back at
    // the end. The checks in between use EXPECT, as an early return would skip that.
    Cue* const saved = programmer_cue;
    programmer_cue = new_cue(0, 0, 0);
    programmer_cue->fx_list = new_fx_instance(0, 0, 0, 0);
    programmer_cue->fx_list->wave = in_programmer;
    programmer_cue->fx_count = 1;
    fx_table[3] = new_fx(3, 0, 0);
    fx_table[3]->body = new_cue(0, 0, 0);
    fx_table[3]->body->fx_list = new_fx_instance(0, 0, 0, 0);
    fx_table[3]->body->fx_list->wave = in_generic;
    fx_table[3]->body->fx_count = 1;
    EXPECT_EQ(free_unused_waves(), 0);
    EXPECT_EQ(find_wave(in_programmer->id), in_programmer);
    EXPECT_EQ(find_wave(in_generic->id), in_generic);
    free_cue(programmer_cue);
    programmer_cue = saved;
    free_fx(fx_table[3]);
    // Emptied after free_fx so that no freed pointer is left in the table for TearDown.
    fx_table[3] = nullptr;
}

// A show folder in a fresh temporary data folder.
class FxFolder : public FxWaves {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/corvane_fx_XXXXXX";
        root = mkdtemp(pattern);
        set_data_folder(QString::fromStdString(root));
        set_show_folder_setting(QString::fromStdString(root + "/show"));
        QDir().mkpath(QString::fromStdString(root + "/show/fx"));
    }
    void TearDown() override {
        QDir(QString::fromStdString(root)).removeRecursively();
        set_data_folder(QString());
        set_show_folder_setting(QString());
        FxWaves::TearDown();
    }
    bool exists(const std::string& rel) const { return QFile::exists(QString::fromStdString(root + "/" + rel)); }
    void touch(const std::string& rel) const {
        FILE* f = std::fopen((root + "/" + rel).c_str(), "w");
        // ASSERT_NE returns from this helper alone, which must be void for that; the calling test
        // goes on. It also keeps a null pointer from fclose.
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string root;
};

// Wave names become file names, so a name that is empty, is "..", or holds a slash or colon must
// not produce a file. The refusals don't stop the rest: mine is written although the call returns
// 0. kept is left out because of its flag, not its name.
TEST_F(FxFolder, SaveAllWritesWavesButNeverOutsideTheFolder) {
    create_fx_wave("mine", 1, 1, 2);
    create_fx_wave("../escape", 1, 1, 2);
    create_fx_wave("a/b", 1, 1, 2);
    create_fx_wave("..", 1, 1, 2);
    create_fx_wave("", 1, 1, 2);
    create_fx_wave("c:d", 1, 1, 2);
    create_fx_wave("kept", 1, 1, 2)->flags |= wave_not_saved;
    EXPECT_EQ(save_all_waves(), 0) << "refused names are reported, not passed as success";
    EXPECT_TRUE(exists("show/fx/mine.wve"));
    // These are the places where the names would land if simply joined to the folder: "../escape"
    // climbs from show/fx to show, and ".." plus ".wve" gives "...wve".
    EXPECT_FALSE(exists("show/escape.wve"));
    EXPECT_FALSE(exists("show/fx/a/b.wve"));
    EXPECT_FALSE(exists("show/fx/...wve"));
    EXPECT_FALSE(exists("show/fx/.wve"));
    EXPECT_FALSE(exists("show/fx/kept.wve"));
    char path[300];
    EXPECT_FALSE(fx_wave_file_path(path, sizeof path, "../../etc/passwd"));
    EXPECT_FALSE(fx_wave_file_path(path, sizeof path, "..\\x"));
}

// Sine.wve stays because it bears the name of an inbuilt wave, notes.txt because it isn't a wave
// file, and show/keep.wve because it lies outside the fx folder.
TEST_F(FxFolder, ClearDeletesOnlyUserWaves) {
    touch("show/fx/mine.wve");
    touch("show/fx/Sine.wve");
    touch("show/fx/notes.txt");
    touch("show/keep.wve");
    EXPECT_EQ(clear_fx_folder(), 1);
    EXPECT_FALSE(exists("show/fx/mine.wve"));
    EXPECT_TRUE(exists("show/fx/Sine.wve"));
    EXPECT_TRUE(exists("show/fx/notes.txt"));
    EXPECT_TRUE(exists("show/keep.wve"));
}

}  // namespace

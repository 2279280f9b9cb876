#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/subsystem_hooks.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_load.h"
#include "core/files/test_show.h"
#include "core/files/fx_records.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/show_fixture.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/show/cue_table.h"
#include "core/programmer/programmer.h"
#include "core/show/page_table.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"

namespace {

class TestShow : public ShowFolderLog {
protected:
    void SetUp() override {
        ShowFolderLog::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("show/heads"));
        heads = dir.path().toStdString() + "/show/heads/";
        // The show tables this folder's records fill, as the console registers them.
        register_personality_records();
        register_patch_records();
        clear_personality_list();
        reset_fixture_patch();
    }
    void TearDown() override {
        free_programmer();   // before the show its FX point into
        drain_engine_queue();
        clear_show_file_tables();
        current_personality = nullptr;
        clear_personality_list();
        ShowFolderLog::TearDown();
    }
    // Acme Spot 16ch: colour wheel (7) at channel 4 with two ranges, gobo wheel (8) at channel 5
    // with one, and the macros "Lamp On" and "lamp off".
    std::string write_spot() {
        uint16_t id = 0;
        Personality* p = nullptr;
        EXPECT_TRUE(register_personality("Acme_Spot_16ch", &id, 16, false, &p));
        if (!p) return {};
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "Spot");
        std::snprintf(p->mode, sizeof p->mode, "16ch");
        p->channels[0].attribute = 1;
        p->channels[3].attribute = 7;
        p->channels[4].attribute = 8;
        p->range_count = 3;
        p->ranges = new_attribute_ranges(3);
        p->ranges[0] = AttributeRange{3, 10, 19, 0, 0, 0, 0, 0, "Red"};
        p->ranges[1] = AttributeRange{3, 20, 40, 0, 0, 0, 0, 0, "Blue"};
        p->ranges[2] = AttributeRange{4, 0, 9, 0, 0, 0, 0, 0, "Open"};
        recount_channel_ranges(p);
        PersonalityMacro* on = insert_personality_macro(p, nullptr, 1, 1);
        PersonalityMacro* off = insert_personality_macro(p, on, 1, 1);
        EXPECT_TRUE(on && off);
        if (on) std::snprintf(on->name, sizeof on->name, "Lamp On");
        if (off) std::snprintf(off->name, sizeof off->name, "lamp off");
        finalise_personality_channels(p);
        const std::string path = heads + "Acme_Spot_16ch.hed";
        EXPECT_EQ(save_personality_file(path.c_str(), p), 1);
        remove_personality(p, false);
        return path;
    }
    // Acme Wash 12ch: intensity, pan, tilt, a colour wheel with two ranges, a gobo wheel with one,
    // cyan, magenta, yellow, iris, focus, zoom and shutter.
    std::string write_wash() {
        uint16_t id = 0;
        Personality* p = nullptr;
        EXPECT_TRUE(register_personality("Acme_Wash_12ch", &id, 12, false, &p));
        if (!p) return {};
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "Wash");
        std::snprintf(p->mode, sizeof p->mode, "12ch");
        const int attributes[12] = {0, 4, 5, 7, 8, 16, 17, 18, 3, 12, 13, 2};
        for (int k = 0; k < 12; ++k) p->channels[k].attribute = attributes[k];
        p->range_count = 3;
        p->ranges = new_attribute_ranges(3);
        p->ranges[0] = AttributeRange{3, 10, 19, 0, 0, 0, 0, 0, "Red"};
        p->ranges[1] = AttributeRange{3, 20, 40, 0, 0, 0, 0, 0, "Blue"};
        p->ranges[2] = AttributeRange{4, 0, 9, 0, 0, 0, 0, 0, "Open"};
        recount_channel_ranges(p);
        finalise_personality_channels(p);
        const std::string path = heads + "Acme_Wash_12ch.hed";
        EXPECT_EQ(save_personality_file(path.c_str(), p), 1);
        remove_personality(p, false);
        return path;
    }
    static std::vector<std::string> cue_names(const CueStack* s) {
        std::vector<std::string> names;
        for (uint32_t i = 0; s && i < s->step_count; ++i) {
            const Cue* c = cue_table[s->steps[i].cue_number];
            names.push_back(c ? c->name : "?");
        }
        return names;
    }
    static const CueStack* stack_on(uint32_t playback) { return page_table[1].stacks[playback]; }
    static uint16_t step_cue(const CueStack* s, uint32_t i) { return s && i < s->step_count ? s->steps[i].cue_number : 0; }
    std::string heads;
};

TEST_F(TestShow, AHeadFileThatCannotBeReadKeepsTheCurrentShow) {
    build_fixture_show();
    const std::string before = dump_show_tables();
    write_text(heads + "damaged.hed", "this is not a head file\n");
    for (const std::string& path : {heads + "missing.hed", heads + "damaged.hed", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(build_test_show(path.c_str()), 0);
        EXPECT_EQ(dump_show_tables(), before);
    }
    EXPECT_EQ(build_test_show(nullptr), 0);
    EXPECT_EQ(dump_show_tables(), before);
}

TEST_F(TestShow, TheShowHoldsTheMacroAndRangeStacksAndIsSavedUnderTheHeadTypesName) {
    const std::string head = write_spot();
    ASSERT_FALSE(head.empty());
    build_fixture_show();
    static int windows_marked = 0;
    windows_marked = 0;
    set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, [](const HookArgs&) { return ++windows_marked, 0; });
    ASSERT_EQ(build_test_show(head.c_str()), 1);
    set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, nullptr);
    EXPECT_GT(windows_marked, 0) << "the windows show the new show";

    // Only the test head is patched, at channel 1.
    const ChannelSlot* s = slot_of(1);
    ASSERT_TRUE(s && s->personality);
    EXPECT_STREQ(s->personality->short_name, "Spot");
    EXPECT_EQ(slot_of(33) ? slot_of(33)->personality : nullptr, nullptr);

    // Macros in other capitals, no reset macro: cues 1 and 3 on playback 0.
    const CueStack* macros = stack_on(0);
    ASSERT_NE(macros, nullptr);
    EXPECT_STREQ(macros->name, "Macros");
    ASSERT_EQ(macros->step_count, 2);
    EXPECT_EQ(step_cue(macros, 0), 1);
    EXPECT_EQ(step_cue(macros, 1), 3);
    EXPECT_STREQ(cue_table[1]->name, "Lamp on");
    EXPECT_STREQ(cue_table[3]->name, "Lamp off");
    EXPECT_STREQ(macros->steps[1].macro_text, "H3");

    // One cue per colour range at its middle value (10 to 19 gives 14), named like the range.
    const CueStack* colours = stack_on(3);
    ASSERT_NE(colours, nullptr);
    EXPECT_STREQ(colours->name, "Col wheels");
    ASSERT_EQ(colours->step_count, 2);
    const Cue* red = cue_table[step_cue(colours, 0)];
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->name, "Red");
    bool at_14 = false;
    for (uint32_t i = 0; i < red->entry_count; ++i)
        if (red->entries[i].channel == 4) at_14 = red->entries[i].level == 14;
    EXPECT_TRUE(at_14);
    EXPECT_STREQ(cue_table[step_cue(colours, 1)]->name, "Blue");
    for (uint32_t i = 0; i < colours->step_count; ++i)
        EXPECT_EQ(colours->steps[i].step_flags & step_hold_bits, step_hold_bits);

    ASSERT_NE(stack_on(5), nullptr);
    EXPECT_STREQ(stack_on(5)->name, "Gobo wheels");
    EXPECT_EQ(stack_on(5)->step_count, 1);
    EXPECT_EQ(stack_on(6), nullptr);   // no shutter channel
    ASSERT_NE(stack_on(1), nullptr);
    EXPECT_EQ(stack_on(1)->step_count, 1);

    // The saved show reloads as an ordinary show with the same stacks.
    const std::string saved = dir.path().toStdString() + "/show/test_Acme_Spot_16ch.shw";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(saved)));
    clear_show_file_tables();
    EXPECT_EQ(load_show_file(saved.c_str(), 0), 1);
    ASSERT_NE(stack_on(3), nullptr);
    EXPECT_STREQ(stack_on(3)->name, "Col wheels");
    EXPECT_EQ(stack_on(3)->step_count, 2);
}

// A head type with pan, colour mixing, iris, focus and zoom gets its circle, colour-mixing and
// iris/focus/zoom FX stacks, and a demo chase on playback 9 through locate, colours, gobos, colour
// mixing and zoom; marker files in the working folder leave the colour and zoom parts out.
TEST_F(TestShow, TheFxStacksAndTheDemoChaseFollowTheHeadTypeAndTheMarkerFiles) {
    const std::string head = write_wash();
    ASSERT_FALSE(head.empty());
    const QString fx = dir.path() + "/show/fx";
    ASSERT_TRUE(QDir().mkpath(fx));
    ASSERT_GT(write_inbuilt_fx_waves(fx.toUtf8().constData()), 0);
    ASSERT_TRUE(allocate_programmer());   // as the console has it from start-up
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The working folder holds the marker files; it is given back however the test ends.
    struct WorkingFolder {
        QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } kept;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    struct Case {
        std::vector<const char*> markers;
        std::vector<std::string> demo;
        uint32_t chased;   // the steps recorded before the chase timing
    };
    const Case cases[] = {
        {{}, {"Locate", "Red", "Blue", "Open", "Locate", "CMY", "Zoom", "Locate"}, 4},
        {{"nocol", "nozoom"}, {"Locate", "Open", "Locate", "CMY", "Locate"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markers.size());
        for (const char* m : c.markers) write_text(work.path().toStdString() + "/" + m, "");
        ASSERT_EQ(build_test_show(head.c_str()), 1);
        for (const char* m : c.markers) QFile::remove(work.path() + "/" + m);

        const CueStack* circle = stack_on(2);
        ASSERT_NE(circle, nullptr);
        EXPECT_STREQ(circle->name, "Circle");
        ASSERT_EQ(circle->step_count, 1);
        EXPECT_EQ(cue_table[circle->steps[0].cue_number]->fx_count, 1);
        ASSERT_NE(stack_on(4), nullptr);
        EXPECT_STREQ(stack_on(4)->name, "CMY");   // no RGB mixing
        ASSERT_NE(stack_on(7), nullptr);
        EXPECT_STREQ(stack_on(7)->name, "IrisFocusZoom");
        EXPECT_EQ(cue_names(stack_on(7)), (std::vector<std::string>{"Iris", "Focus", "Zoom"}));

        const CueStack* demo = stack_on(9);
        ASSERT_NE(demo, nullptr);
        EXPECT_STREQ(demo->name, "Demo");
        EXPECT_EQ(cue_names(demo), c.demo);
        // The steps there before the chase timing step on every 3 s; the last waits 10 s.
        for (uint32_t i = 0; i < c.chased; ++i) EXPECT_EQ(demo->steps[i].wait, 99u) << i;
        EXPECT_EQ(demo->steps[demo->step_count - 1].wait, 333u);
    }
}

}  // namespace

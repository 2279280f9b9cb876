#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/files/head_library_reports.h"
#include "core/files/head_mode_copy.h"
#include "core/files/head_mode_list.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"

namespace {

class HeadReports : public ShowFolderLog {
protected:
    void SetUp() override {
        ShowFolderLog::SetUp();
        heads = dir.path().toStdString() + "/show/heads/";
        clear_personality_list();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        personality_analysis_hooks = PersonalityAnalysisHooks{};
        clear_personality_list();
        ShowFolderLog::TearDown();
    }
    std::string heads;
};

TEST_F(HeadReports, EveryHeadFileGetsItsLinesWithTheCheckColumns) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("show/heads"));
    uint16_t id = 0;
    Personality* p = nullptr;
    ASSERT_TRUE(register_personality("Acme_Spot_16ch", &id, 3, false, &p));
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
    std::snprintf(p->short_name, sizeof p->short_name, "Spot");
    std::snprintf(p->mode, sizeof p->mode, "16ch");
    p->channels[0].attribute = 0;
    p->channels[1].attribute = 4;
    p->channels[2].attribute = 6;
    p->power_position = 2, p->controls_position = 3;
    // The head file of the right name has DMX limits that leave no room (500 + 3 channels) and two
    // plain channels on colour 1; the renamed copy has neither fault.
    p->channels[0].attribute = 6;
    p->dmx_max = 500;
    finalise_personality_channels(p);
    ASSERT_EQ(save_personality_file((heads + "Acme_Spot_16ch.hed").c_str(), p), 1);
    p->channels[0].attribute = 0;
    p->dmx_max = 512;
    finalise_personality_channels(p);
    std::snprintf(p->file_name, sizeof p->file_name, "Spot_old");
    ASSERT_EQ(save_personality_file((heads + "Spot_old.hed").c_str(), p), 1);
    remove_personality(p, false);

    ASSERT_EQ(write_head_library_reports(), 1);
    const std::string errors = read_bytes(QString::fromStdString(heads + "person_errors.csv")).toStdString();
    const std::string header = errors.substr(0, errors.find('\n'));
    EXPECT_EQ(header.rfind("Man,Name,Mode,Num Chans,Shape,Rep Type,Extra Heads,Extra Chans,Num Ranges,Num Palettes,"
                           "Num Macros,Num Icons,Errors,DMX,Grid,",
                           0),
              0u);
    // Every line has as many columns as the header: 13 fields, 28 check columns, 3 file fields.
    size_t lines = 0;
    for (size_t at = 0, end; (end = errors.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
        EXPECT_EQ(std::count(errors.begin() + long(at), errors.begin() + long(end), ','), lines ? 44 : 41);
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(errors.find("Acme,Spot,16ch,3,None (Mover),,0,0,0,0,0,0,ERRORS,DMX,"), std::string::npos);
    EXPECT_NE(errors.find(",Attr Clash,Acme_Spot_16ch,Acme_Spot_16ch,,\n"), std::string::npos);
    EXPECT_NE(errors.find(",,Acme_Spot_16ch,Spot_old,Mismatch,\n"), std::string::npos);
    const std::string summary = read_bytes(QString::fromStdString(heads + "summary.csv")).toStdString();
    EXPECT_EQ(summary, "Acme,Spot,16ch,3,1,0,2,3\nAcme,Spot,16ch,3,1,0,2,3\n");
    EXPECT_EQ(read_bytes(QString::fromStdString(heads + "multi.csv")).toStdString(), "");
    EXPECT_TRUE(message_was_posted("Creating person_errors.csv report..."));
}

TEST_F(HeadReports, NoHeadsFolderWritesNothingAndSaysNothing) {
    EXPECT_EQ(write_head_library_reports(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(heads + "person_errors.csv")));
    EXPECT_TRUE(recent_command_line_messages().empty());
}

namespace {

// A registered Acme Spot head type in the mode given, its channels on the attributes given.
Personality* spot_mode(const char* mode, std::initializer_list<uint16_t> attributes) {
    const std::string file = std::string("Acme_Spot_") + mode;
    uint16_t id = 0;
    Personality* p = nullptr;
    EXPECT_TRUE(register_personality(file.c_str(), &id, uint16_t(attributes.size()), false, &p));
    if (!p) return nullptr;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
    std::snprintf(p->short_name, sizeof p->short_name, "Spot");
    std::snprintf(p->mode, sizeof p->mode, "%s", mode);
    uint16_t k = 0;
    for (uint16_t a : attributes) p->channels[k++].attribute = a;
    finalise_personality_channels(p);
    return p;
}

// The same saved as its head file and left unregistered; the index entry that names it.
HeadIndexEntry save_spot_mode(const std::string& heads, const char* mode, std::initializer_list<uint16_t> attributes,
                              void (*shape)(Personality*) = nullptr) {
    Personality* p = spot_mode(mode, attributes);
    if (!p) return {};
    if (shape) shape(p);
    const std::string file = std::string("Acme_Spot_") + mode;
    EXPECT_EQ(save_personality_file((heads + file + ".hed").c_str(), p), 1);
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "Acme");
    std::snprintf(e.name, sizeof e.name, "Spot");
    std::snprintf(e.mode, sizeof e.mode, "%s", mode);
    std::snprintf(e.file, sizeof e.file, "%s", file.c_str());
    e.channel_count = uint16_t(attributes.size());
    remove_personality(p, false);
    return e;
}

PersonalityPreset* named_preset(Personality* p, const char* name) {
    for (PersonalityPreset* q = p->presets; q; q = q->next)
        if (std::string(q->name) == name) return q;
    return nullptr;
}

}  // namespace

// Copying the settings gives the other modes the setting word after the pan and tilt ranges too;
// copying palettes leaves a mode no palette of a copied name that the copy could not fill.
TEST_F(HeadReports, CopiedSettingsAndPalettesLeaveNothingOfTheTargetsOwnBehind) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("show/heads"));
    // The extended mode has its own "Pan" palette on its pan channel; the standard mode's "Pan"
    // palette drives an attribute the extended mode lacks.
    const HeadIndexEntry ext = save_spot_mode(heads, "Ext", {0, 4}, [](Personality* p) {
        PersonalityPreset* q = insert_personality_preset(p, nullptr, 1);
        std::snprintf(q->name, sizeof q->name, "Pan");
        q->entries[0] = PresetEntry{1, 77};
        p->dmx_divby = 1;
    });
    install_head_index({save_spot_mode(heads, "Std", {0, 6}), ext});
    Personality* source = spot_mode("Std", {0, 6});
    ASSERT_NE(source, nullptr);
    source->pan_range = 540;
    source->dmx_divby = 4;
    PersonalityPreset* q = insert_personality_preset(source, nullptr, 1);
    std::snprintf(q->name, sizeof q->name, "Pan");
    q->entries[0] = PresetEntry{1, 20};   // the colour wheel, which Ext has not
    EXPECT_EQ(copy_data_to_other_modes(source, copy_mode_physical | copy_mode_palettes, 0, 0xffff), 1);
    Personality* copied = read_personality_file_detached((heads + "Acme_Spot_Ext.hed").c_str());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->pan_range, 540);
    EXPECT_EQ(copied->dmx_divby, 4);
    EXPECT_EQ(named_preset(copied, "Pan"), nullptr) << "the extended mode's own Pan palette is gone";
    free_personality(copied);
    install_head_index({});
}

}  // namespace

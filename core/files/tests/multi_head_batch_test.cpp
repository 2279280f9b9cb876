// The batch conversion of the heads folder: every multi element head file written out as a
// duplicated head over its file and converted back in memory, with the log of what happened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <string>

#include "core/files/multi_head_batch.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/heads/tests/test_channel_attributes.h"

namespace {

class MultiHeadBatch : public ShowFolderLog {
protected:
    void SetUp() override {
        ShowFolderLog::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("show/heads"));
        register_personality_records();
        clear_personality_list();
    }
    void TearDown() override {
        clear_personality_list();
        ShowFolderLog::TearDown();
    }
    std::string heads() const { return dir.path().toStdString() + "/show/heads/"; }
};

// A bar of intensity and pan with three red-green-blue cells described by its companion type:
// saved over its file as a duplicated head, and its cells become a companion head file again.
TEST_F(MultiHeadBatch, ABaseAndCompanionHeadIsWrittenOutAndItsCellsSavedAsAHeadFile) {
    uint16_t id = 0;
    Personality* cell = nullptr;
    ASSERT_TRUE(register_personality("Acme_Bar_cell", &id, 3, false, &cell));
    set_test_channel_attributes(cell, {16, 17, 18});
    finalise_personality_channels(cell);
    Personality* bar = nullptr;
    ASSERT_TRUE(register_personality("Acme_Bar_8ch", &id, 2, false, &bar));
    set_test_channel_attributes(bar, {0, 4});
    std::snprintf(bar->manufacturer, sizeof bar->manufacturer, "Acme");
    std::snprintf(bar->short_name, sizeof bar->short_name, "Bar");
    std::snprintf(bar->mode, sizeof bar->mode, "8ch");
    bar->options |= person_elements_after;
    bar->element_count = 3, bar->part_channels = 3;
    bar->other_part = cell;
    std::snprintf(bar->other_file_name, sizeof bar->other_file_name, "Acme_Bar_cell");
    finalise_personality_channels(bar);
    const std::string path = heads() + "Acme_Bar_8ch.hed";
    ASSERT_EQ(save_personality_file(path.c_str(), bar), 1);
    clear_personality_list();

    EXPECT_EQ(convert_all_multi_heads(), 1);
    const std::string log = read_bytes(QString::fromStdString(heads() + "multiconv.csv")).toStdString();
    EXPECT_EQ(log, "Converted to Dup personality " + path + "\nConverted back to Multi personality " + path + "\n");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(heads() + "Acme_Bar_8ch-mx.hed")));
    clear_personality_list();

    Personality* saved = load_personality(path.c_str(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->options & person_duplicate);
    EXPECT_EQ(saved->channel_count, 11);
    Personality* cells = load_personality((heads() + "Acme_Bar_8ch-mx.hed").c_str(), nullptr);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->channel_count, 3);
    EXPECT_STREQ(cells->mode, "8ch-mx");
}

}  // namespace

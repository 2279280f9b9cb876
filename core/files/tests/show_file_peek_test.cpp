#include "core/files/record_reader.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_record_table.h"
#include "core/input/command_line_messages.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

class ShowFilePeek : public ::testing::Test {
protected:
    std::string write(const char* name, const std::string& text) {
        std::string path = (dir.path() + "/" + name).toStdString();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ShowFilePeek, VersionRecordMustComeEarly) {
    std::string early = write("a.shw", "\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0003,0000,;\n");
    EXPECT_TRUE(check_show_file(early.c_str()));
    EXPECT_EQ(show_file_highest_universe(early.c_str()), 3);
    std::string late;
    for (int i = 0; i < 100; ++i) late += "A,1;\n";
    late += "V,0055,;\n";
    EXPECT_FALSE(check_show_file(write("b.shw", late).c_str()));
    EXPECT_FALSE(check_show_file(write("c.shw", "V,0000,;\n").c_str()));
    EXPECT_FALSE(check_show_file((dir.path() + "/none.shw").toStdString().c_str()));
    EXPECT_EQ(show_file_highest_universe(write("d.shw", "S,1;\n").c_str()), 0);
}

TEST_F(ShowFilePeek, HeadFileNamesFromVersion8) {
    char maker[50], name[16], mode[50];
    std::string v8 = write("h.hed", "V,0008,\"Corvane 1\";\nP,0002,\"spot.hed\",\"Maker\",\"Mode 16\",\"Spot Long Name Cut\",\n0010,;\n");
    EXPECT_EQ(read_head_file_names(v8.c_str(), maker, name, mode), 1);
    EXPECT_STREQ(maker, "Maker");
    EXPECT_STREQ(mode, "Mode 16");
    EXPECT_STREQ(name, "Spot Long Name ");
    std::string v7 = write("g.hed", "V,0007,;\nP,0002,\"spot.hed\",\"Maker\",;\n");
    EXPECT_EQ(read_head_file_names(v7.c_str(), maker, name, mode), 1);
    EXPECT_STREQ(maker, "");
    EXPECT_EQ(read_head_file_names((dir.path() + "/none.hed").toStdString().c_str(), maker, name, mode), 0);
}

int option_records = 0;
int count_option_record(RecordReader&, const char*) { return ++option_records; }

TEST_F(ShowFilePeek, SettingsFileAppliesOnlyItsOwnRecords) {
    set_show_record_loader('Y', count_option_record);
    set_show_record_loader('T', count_option_record);
    std::string path = write("s.set", "V,0055,\"Corvane 1\";\nT,1;\nY,1;\nY2,3;\nS,1;\n");
    EXPECT_EQ(load_settings_file(path.c_str()), 1);
    EXPECT_EQ(option_records, 1);
    set_show_record_loader('Y', nullptr);
    set_show_record_loader('T', nullptr);
    clear_recent_command_line_messages();
    EXPECT_EQ(load_settings_file((dir.path() + "/none.set").toStdString().c_str()), 0);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Can't open settings file");
}

}  // namespace

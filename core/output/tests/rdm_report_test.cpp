// The RDM report: labels from the wire become CSV cells that cannot break the row or run as a
// formula in a spreadsheet.
#include "core/output/rdm_queue.h"
#include "core/output/rdm_report.h"
#include "core/output/tests/peer_tools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the report back line by line: the device row, then the MODES, SLOTS and PIDS sections in
// that order.
TEST(RdmReport, DeviceBlockWithModesAndSlotsBeyondTheTable) {
    reset_rdm_state();
    const std::string folder = make_scratch_folder("cv-rdm-report");
    ASSERT_FALSE(folder.empty());
    RdmDevice d{};
    d.manufacturer_id = 0x7A70;
    // A device number with its top bit set must come out as eight hex digits, without a sign.
    d.device_id = 0xFFFFFF00;
    d.model_id = 1;
    d.personality = 1;
    d.personality_count = 1;
    d.footprint = 300;
    d.dmx_address = 100;
    std::strcpy(d.manufacturer_label, "=cmd|' /C calc'!A0");
    std::strcpy(d.model_description, "Dummy \"Model\"");
    rdm_personality_table[1] = RdmPersonality{1, 300, "Mode, one"};
    std::strcpy(rdm_slot_table[0].description, "Intensity");
    rdm_slot_table[0].label_id = 1;
    const std::string path = folder + "/rdm.csv";
    ASSERT_EQ(rdm_write_report_to(&d, path.c_str()), 1);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // The leading equals sign gets an apostrophe in front, and the quotes inside the model are
    // doubled.
    EXPECT_EQ(line, "FIXTURE,7A70,FFFFFF00,1,1,1,300,100,0,\"'=cmd|' /C calc'!A0\",\"Dummy \"\"Model\"\"\",\"\"");
    std::getline(in, line);
    EXPECT_EQ(line, "MODES");
    std::getline(in, line);
    EXPECT_EQ(line, "1,300,\"Mode, one\"");
    std::getline(in, line);
    EXPECT_EQ(line, "SLOTS");
    std::getline(in, line);
    EXPECT_EQ(line, "0,0,1,\"Intensity\"");
    // The count starts at 1 for the row read above. The device claims 300 slots but the table ends
    // after 256, so the remaining 44 rows come out empty.
    int table_rows = 1, empty_rows = 0;
    while (std::getline(in, line) && line != "PIDS") (line == "0,0,0," ? empty_rows : table_rows)++;
    EXPECT_EQ(line, "PIDS");
    EXPECT_EQ(empty_rows, 44);
    EXPECT_EQ(table_rows + empty_rows, 300);
    EXPECT_EQ(rdm_write_report_to(nullptr, path.c_str()), 0);
    EXPECT_EQ(rdm_write_report_to(&d, (folder + "/missing/rdm.csv").c_str()), 0);
    // A link planted in the report's place is not followed.
    std::ofstream(folder + "/elsewhere.txt") << "kept\n";
    // The link points to an existing, writable file. Following it would succeed and overwrite the
    // text, which is what the last check looks for.
    ASSERT_EQ(::symlink((folder + "/elsewhere.txt").c_str(), (folder + "/linked.csv").c_str()), 0);
    EXPECT_EQ(rdm_write_report_to(&d, (folder + "/linked.csv").c_str()), 0);
    std::ifstream kept(folder + "/elsewhere.txt");
    std::getline(kept, line);
    EXPECT_EQ(line, "kept");
    run_command("rm -rf '" + folder + "'");
    // The slot and personality tables filled above are global and would leak into later tests.
    reset_rdm_state();
}

}  // namespace

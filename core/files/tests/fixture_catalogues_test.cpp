// The visualisers' fixture catalogues on a small head index: the names the index keeps come first,
// the matcher after them, and the head editor's tools build and check the catalogue files.
#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files/fixture_catalogues.h"
#include "core/files/head_name_mapping.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/head_index.h"

namespace {

// Names too long for their field are cut by snprintf and still end in a zero. A name left out
// stays empty, which means that the index has none for that visualiser.
HeadIndexEntry entry(const char* maker, const char* name, const char* file, uint16_t channels, const char* wyg = "",
                     const char* capture_maker = "", const char* capture_name = "") {
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.file, sizeof e.file, "%s", file);
    std::snprintf(e.wyg_name, sizeof e.wyg_name, "%s", wyg);
    std::snprintf(e.capture_manufacturer, sizeof e.capture_manufacturer, "%s", capture_maker);
    std::snprintf(e.capture_name, sizeof e.capture_name, "%s", capture_name);
    e.channel_count = channels;
    return e;
}

class FixtureCatalogues : public ShowFolderLog {
protected:
    // Only the first head carries WYG and Capture names, so the other two can be found only
    // through the matcher or a catalogue. The index and the manufacturer exceptions live outside
    // the fixture and are therefore set up again for each test. A test that writes wygheads.csv
    // calls load_wyg_head_list again before it maps by that file.
    void SetUp() override {
        ShowFolderLog::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/heads"));
        forget_manufacturer_exceptions();
        install_head_index({entry("Martin", "MAC 700 Profile", "Martin_MAC_700_Profile.hed", 31, "MAC 700 Profile#ext",
                                  "Martin Professional", "MAC 700 Profile"),
                            entry("Robe", "Robin 600 LEDWash", "Robe_Robin_600_LEDWash.hed", 37),
                            entry("Generic", "Dimmer", "Generic_Dimmer.hed", 1)});
        load_wyg_head_list();
    }
    void TearDown() override {
        install_head_index({});
        forget_manufacturer_exceptions();
        ShowFolderLog::TearDown();
    }
    std::string heads(const char* name) const { return (dir.path() + "/show/heads/").toStdString() + name; }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the code under test opens it. Whatever the file held before is replaced.
    void write(const char* name, const std::string& text) const { std::ofstream(heads(name)) << text; }
    // A file that does not exist reads as an empty string.
    std::string read(const char* name) const {
        std::ifstream in(heads(name));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Folds the return value and the name into one string, so a single comparison checks both:
    // "(none)" means that the mapping returned 0.
    std::string wyg(const char* maker, const char* type, uint16_t channels) {
        char result[160] = "";
        return map_wyg_head(result, maker, type, channels) ? result : "(none)";
    }
    std::string capture(const char* maker, const char* name, uint16_t channels) {
        char result[160] = "";
        return map_capture_head(result, maker, name, "", channels) ? result : "(none)";
    }
};

TEST_F(FixtureCatalogues, WygFixturesMapByTheirIndexNameThenTheMatcher) {
    // The full index name is enough by itself: 0 is passed for the channels although the head has
    // 31.
    EXPECT_EQ(wyg("", "MAC 700 Profile#ext", 0), "Martin_MAC_700_Profile");
    EXPECT_EQ(wyg("", "MAC 700 Profile#other", 31), "Martin_MAC_700_Profile") << "the part before '#' matches";
    EXPECT_EQ(wyg("", "dimmer", 0), "Generic_Dimmer");
    // The index writes LEDWash as one word, so this one needs the matcher to see past the space.
    EXPECT_EQ(wyg("Robe", "Robin 600 LED Wash", 37), "Robe_Robin_600_LEDWash");
    EXPECT_EQ(wyg("", "Nothing like it", 0), "(none)");
    // R600W resembles no name in the index, so only the catalogue's third column can lead to the
    // Robe head.
    write("wygheads.csv", "Robe,Robin 600 LEDWash,R600W,\n");
    load_wyg_head_list();
    EXPECT_EQ(wyg("", "R600W", 0), "Robe_Robin_600_LEDWash") << "the catalogue names the fixture";
}

TEST_F(FixtureCatalogues, CaptureFixturesMapByTheirIndexNameAndOneChannelIsADimmer) {
    EXPECT_EQ(capture("Martin Professional", "mac 700 profile", 31), "Martin_MAC_700_Profile");
    // Neither Acme nor Par is in the index; the channel count of 1 alone decides for the dimmer.
    EXPECT_EQ(capture("Acme", "Par", 1), "Generic_Dimmer");
    EXPECT_EQ(capture("Robe", "Robin 600 LEDWash", 37), "Robe_Robin_600_LEDWash");
}

TEST_F(FixtureCatalogues, TheWygListIsMadeFromTheFixtureTypeListWithoutRepeats) {
    // This list must survive the first call, which fails for want of its source file, and be
    // replaced as a whole by the second.
    write("wygheads.csv", "Robe,Old,R1,\n");
    EXPECT_EQ(create_wyg_head_list(), 0) << "no fixture type list";
    EXPECT_EQ(read("wygheads.csv"), "Robe,Old,R1,\n") << "the list there was lost";
    write("FixtureTypeNamesFull.txt",
          "Manufacturer,Model,Type\nRobe,Robin 600,R600#a\nRobe,Robin 600,R600#b\nMartin,MAC 700,M700\n");
    // The part from '#' on is dropped, so R600#a and R600#b both become R600 and leave one line.
    // The heading line is not copied.
    EXPECT_EQ(create_wyg_head_list(), 1);
    EXPECT_EQ(read("wygheads.csv"), "Robe,Robin 600,R600,\nMartin,MAC 700,M700,\n");
}

TEST_F(FixtureCatalogues, CheckingTheCaptureCatalogueReportsEveryFixtureTheMatcherSaw) {
    EXPECT_EQ(check_capture_mapping(), 1) << "no catalogue: nothing to do";
    // Each of the three fixtures ends differently: the first is known by its index name, the
    // second is resolved by the matcher despite the extra space, and the third has a maker that
    // matches none.
    write("captureheads.csv", "Martin Professional,MAC 700 Profile,,31\nRobe,Robin 600 LED Wash,,37\nAcme,Thing,,5\n");
    EXPECT_EQ(check_capture_mapping(), 1);
    const std::string report = read("capturereport.csv");
    EXPECT_EQ(report.find("MAC 700"), std::string::npos) << "an index name leaves no line: " << report;
    EXPECT_NE(report.find("Resolved,Robe,Robin 600 LED Wash,37,Robe,Robin 600 LEDWash,"), std::string::npos) << report;
    EXPECT_NE(report.find("Man not matched,Acme,Thing,5,-,-,0\n"), std::string::npos) << report;
}

// A channel report names a fixture by its Capture name and maker; a lone channel is a dimmer.
TEST_F(FixtureCatalogues, ACaptureLabelFindsItsHeadFileAtItsChannelCount) {
    const auto label = [](const char* text, uint16_t channels) {
        char result[160] = "";
        return find_head_by_capture_label(result, text, channels) ? std::string(result) : std::string("(none)");
    };
    // The label is the fixture name followed by the maker, in any letter case.
    EXPECT_EQ(label("mac 700 profile MARTIN PROFESSIONAL", 31), "Martin_MAC_700_Profile");
    // A count of 0 accepts the head with its 31 channels, while the 12 below contradicts them and
    // finds nothing.
    EXPECT_EQ(label("MAC 700 Profile Martin Professional", 0), "Martin_MAC_700_Profile");
    EXPECT_EQ(label("MAC 700 Profile Martin Professional", 12), "(none)");
    EXPECT_EQ(label("Par Acme", 1), "Generic_Dimmer");
    // The right name and count are not enough when the maker is absent from the label.
    EXPECT_EQ(label("MAC 700 Profile", 31), "(none)");
}

// The Capture names sent for a patched head; dimmers are told apart by their channel names.
TEST_F(FixtureCatalogues, ThePatchedHeadFileGivesTheCaptureNamesToSend) {
    // Both dimmer entries share one head file and differ only in their Capture name, so the file
    // name alone cannot choose between them.
    install_head_index({entry("Martin", "MAC 700 Profile", "Martin_MAC_700_Profile.hed", 31, "", "Martin Professional",
                              "MAC 700 Profile"),
                        entry("Generic", "Dimmer", "Generic_Dimmer.hed", 1, "", "Generic", "Fresnel 2kW"),
                        entry("Generic", "Dimmer", "Generic_Dimmer.hed", 1, "", "Generic", "Profile 750 long name"),
                        entry("Robe", "Robin 600 LEDWash", "Robe_Robin_600_LEDWash.hed", 37)});
    const auto names = [](const char* file, const char* prefix) {
        char maker[50] = "", name[50] = "";
        if (!capture_names_for_head_file(file, prefix, maker, name)) return std::string("(none)");
        return std::string(maker) + "/" + name;
    };
    EXPECT_EQ(names("Martin_MAC_700_Profile", ""), "Martin Professional/MAC 700 Profile");
    // The prefix holds the first 15 letters of "Profile 750 long name", which is enough to pick
    // the second dimmer.
    EXPECT_EQ(names("Generic_Dimmer", "Profile 750 lon"), "Generic/Profile 750 long name");
    // No dimmer starts with "Anything", so the first entry of that file is used. The file name
    // matches in any letter case, and below also with its .hed ending.
    EXPECT_EQ(names("generic_dimmer", "Anything"), "Generic/Fresnel 2kW");
    EXPECT_EQ(names("Generic_Dimmer.hed", "Profile 750 lon"), "Generic/Profile 750 long name");
    // The head is in the index but has no Capture names, which gives the same answer as a file
    // that is not there.
    EXPECT_EQ(names("Robe_Robin_600_LEDWash", ""), "(none)");
    EXPECT_EQ(names("Nothing", ""), "(none)");
}

TEST_F(FixtureCatalogues, AManufacturerWithoutAMatchingTypeIsLogged) {
    char result[160] = "";
    // Martin is found as a maker, but 3 channels do not fit its 31-channel head, so the result is
    // 0 and the log tells how far the match got.
    EXPECT_EQ(match_external_head(result, "Martin", "MAC 700 Profile", "", 3), 0);
    EXPECT_NE(log_text().find("Patch map: Manufacturer Martin mapped to Martin but no type or chan match MAC 700 Profile i"),
              std::string::npos)
        << log_text();
}

}  // namespace

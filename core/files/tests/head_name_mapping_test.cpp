/*
 * Checks how a maker, type, mode text and channel count are matched to a head file, through
 * match_external_head and then through external_name_score alone. The tests run against a head
 * index held in memory, so the head files it names need not exist. That index and the manufacturer
 * exceptions outlive a single test, so the fixture resets them before and after each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/files/head_name_mapping.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/head_index.h"

namespace {

HeadIndexEntry entry(const char* maker, const char* name, const char* mode, const char* file, uint16_t channels) {
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.mode, sizeof e.mode, "%s", mode);
    std::snprintf(e.file, sizeof e.file, "%s", file);
    e.channel_count = channels;
    return e;
}

class HeadNameMapping : public ShowFolderLog {
protected:
    void SetUp() override {
        ShowFolderLog::SetUp();
        forget_manufacturer_exceptions();
        // The two modes of the Robe head differ in mode name and in channel count, 37 against 33,
        // so a test can select one by either.
        install_head_index({entry("Robe", "Robin 600 LEDWash", "Mode 1", "Robe_Robin_600_LEDWash_Mode_1.hed", 37),
                            entry("Robe", "Robin 600 LEDWash", "Mode 2", "Robe_Robin_600_LEDWash_Mode_2.hed", 33),
                            entry("Martin", "MAC 700 Profile", "Extended", "Martin_MAC_700_Profile_Extended.hed", 31),
                            entry("Martin", "MAC 250 Entour", "", "Martin_MAC_250_Entour.hed", 14),
                            entry("Generic", "Dimmer", "", "Generic_Dimmer.hed", 1)});
    }
    void TearDown() override {
        install_head_index({});
        forget_manufacturer_exceptions();
        ShowFolderLog::TearDown();
    }
    // A failed match becomes "(none)", so it can stand in the same table as the file names. Those
    // come back without their .hed ending.
    std::string match(const char* maker, const char* type, const char* extra, uint16_t channels) {
        char result[160] = "";
        return match_external_head(result, maker, type, extra, channels) ? result : "(none)";
    }
};

TEST_F(HeadNameMapping, ExternalNamesFindTheirHeadFiles) {
    // A channel count of 0 sets no limit: the MAC 700 case with 0 finds the 31-channel head, while
    // the same type with 12 finds nothing.
    const struct {
        const char* maker;
        const char* type;
        const char* extra;
        uint16_t channels;
        const char* file;
    } cases[] = {
        {"ROBE", "Robin 600 LED-Wash", "", 33, "Robe_Robin_600_LEDWash_Mode_2"},
        {"Robe", "Robin600 LEDWash", "mode 1", 0, "Robe_Robin_600_LEDWash_Mode_1"},  // the mode breaks the tie
        {"", "Martin_MAC700 Profile", "", 0, "Martin_MAC_700_Profile_Extended"},
        {"Martin Professional", "MAC 250 Entour", "", 14, "Martin_MAC_250_Entour"},
        {"Martin", "MAC 700 Profile", "", 12, "(none)"},  // no mode with 12 channels
        {"Acme", "Thing", "", 0, "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(match(c.maker, c.type, c.extra, c.channels), c.file) << c.maker << " " << c.type;
    EXPECT_NE(log_text().find("Patch map: Can't find external head: Acme Thing"), std::string::npos);
}

// A type with neither manufacturer nor separator takes the first maker with a plausible head, not
// the best name of the whole library; every entry's match score is rewritten.
TEST_F(HeadNameMapping, WithoutAManufacturerTheFirstPlausibleMakerIsSearched) {
    install_head_index({entry("Acme", "Beam 700 X", "", "Acme_Beam_700_X.hed", 12),
                        entry("Zeta", "Spot700", "", "Zeta_Spot700.hed", 12)});
    // Spot700 is the exact name of the Zeta head, but the Acme head shares the number 700, scores
    // above 0 and stands first in the index.
    EXPECT_EQ(match("", "Spot700", "", 0), "Acme_Beam_700_X");
    const auto index = head_index();
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[0].match_score, external_name_score("spot700", "beam700x", "Spot700", "Beam 700 X", 0));
    EXPECT_GT(index->entries[0].match_score, 0);
    // The exact name would have scored 1000 here, so 0 shows that the search ended at Acme.
    EXPECT_EQ(index->entries[1].match_score, 0);
}

TEST_F(HeadNameMapping, ScoresFollowTheRules) {
    EXPECT_EQ(external_name_score("mac700profile", "MAC700PROFILE", "", "", 0), 1000);
    // Two different names that still count as a full match.
    EXPECT_EQ(external_name_score("affinity7x7ww", "nexusaw7x7", "", "", 0), 1000);
    EXPECT_EQ(external_name_score("", "x", "", "", 0), 0);
    // b inside a, both long and close in length: 200, plus the prefix and suffix bonuses.
    EXPECT_GE(external_name_score("mac700profilexl", "mac700profile", "MAC 700 Profile XL", "MAC 700 Profile", 0), 200);
    // The number bonus: 700 in both raw names.
    EXPECT_EQ(external_name_score("zzzz", "yyyy", "Spot 700", "Other 700", 0), 200);
    // The number 12 is in both raw names, yet it earns nothing, unlike 700 above.
    EXPECT_EQ(external_name_score("zzzz", "yyyy", "Spot 12", "Other 12", 0), 0);
}

TEST_F(HeadNameMapping, ExceptionsMapAManufacturerName) {
    QDir().mkpath(dir.path() + "/show/heads");
    FILE* f = std::fopen((dir.path() + "/show/heads/manufacturer_exceptions.csv").toUtf8().constData(), "w");
    ASSERT_NE(f, nullptr);
    // The key is in lower case without the space, the form "Robe Lighting" must be reduced to
    // before the lookup. The file appears after SetUp, so the match has to pick it up by itself.
    std::fputs("robelighting,robe\n", f);
    std::fclose(f);
    EXPECT_EQ(match("Robe Lighting", "Robin 600 LEDWash", "", 37), "Robe_Robin_600_LEDWash_Mode_1");
}

}  // namespace

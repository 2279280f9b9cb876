// The head library the program ships: every head file of resources/heads loads with the head-file
// reader as the head type its name promises, the media server's heads carry the server's own DMX
// personality channel for channel, and a fresh data folder receives the pack, expands it into its
// heads folder and indexes it.
#include "core/files/gel_file.h"
#include "core/files/library_files.h"
#include "core/heads/gel_table.h"
#include "core/files/personality_records.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_memory.h"
#include "core/services/data_folder_check.h"
#include "core/services/data_paths.h"
#include "core/services/tests/data_folder_fixture.h"
#include "media/src/dmx_decoder.h"
#include "media/src/dmx_personality.h"
#include "resources/console_resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The head type's sub-head table is called slots, which Qt's headers take for a keyword.
#undef slots

namespace {

struct PersonalityDeleter {
    void operator()(Personality* p) const { free_personality(p); }
};
using HeadPtr = std::unique_ptr<Personality, PersonalityDeleter>;

const std::string source_heads = std::string(CORVANE_SOURCE_DIR) + "/resources/heads/";

HeadPtr load(const std::string& path) { return HeadPtr(read_personality_file_detached(path.c_str())); }

std::set<std::string> head_files_in(const QString& folder) {
    std::set<std::string> names;
    for (const QString& name : QDir(folder).entryList({"*.hed"}, QDir::Files)) names.insert(name.toStdString());
    return names;
}

bool has(const Personality& p, int attribute) { return p.coarse_channel_of[attribute] != no_channel_index; }
bool has_fine(const Personality& p, int attribute) {
    return has(p, attribute) && p.fine_channel_of[attribute] != no_channel_index;
}

constexpr int intensity = 0, shutter = 2, pan = 4, tilt = 5, colour = 6, gobo = 8, bank = 9, focus = 12, zoom = 13,
              red = 16, green = 17, blue = 18, white = 19, amber = 27, text_a = 28, effect = 36;

struct ShippedHead {
    const char* file;
    const char* manufacturer;
    const char* name;
    const char* mode;
    uint16_t channels;
    std::vector<int> attributes;   // each carried by a channel
    std::vector<int> wide;         // each on a coarse and a fine channel
    bool rgb;                      // red, green and blue mix (else cyan, magenta, yellow where present)
};

const std::vector<ShippedHead>& shipped_heads() {
    static const std::vector<ShippedHead> heads = {
        {"generic dimmer", "Generic", "Dimmer", "", 1, {intensity}, {}, false},
        {"Generic_LED3ch_RGB", "Generic", "LED3ch", "RGB", 3, {red, green, blue}, {}, true},
        {"Generic_LED3ch_CMY", "Generic", "LED3ch", "CMY", 3, {red, green, blue}, {}, false},
        {"Generic_LED4ch_RGBW", "Generic", "LED4ch", "RGBW", 4, {red, green, blue, white}, {}, true},
        {"Generic_LED4ch_RGBA", "Generic", "LED4ch", "RGBA", 4, {red, green, blue, amber}, {}, true},
        {"Generic_Moving Spot_8 bit", "Generic", "Moving Spot", "8 bit", 12,
         {intensity, shutter, pan, tilt, colour, gobo, focus, zoom}, {}, false},
        {"Generic_Moving Spot_16 bit", "Generic", "Moving Spot", "16 bit", 14,
         {intensity, shutter, pan, tilt, colour, gobo, focus, zoom}, {pan, tilt}, false},
        {"Generic_Moving Wash_8 bit", "Generic", "Moving Wash", "8 bit", 13,
         {intensity, shutter, pan, tilt, red, green, blue, colour, gobo, focus, zoom}, {}, false},
        {"Generic_Moving Wash_16 bit", "Generic", "Moving Wash", "16 bit", 15,
         {intensity, shutter, pan, tilt, red, green, blue, colour, gobo, focus, zoom}, {pan, tilt}, false},
        {"Generic_Pixel Bar_8 Cell", "Generic", "Pixel Bar", "8 Cell", 25, {intensity, red, green, blue}, {}, true},
        {"media server_stelmar", "Media Server", "Stelmar", "", 0, {}, {}, false},
        {"Stelmar_Stelmar_Output Layer", "Stelmar", "Stelmar", "Output Layer", 50, {intensity, red, text_a}, {pan, tilt}, true},
        {"Stelmar_Stelmar_Text Layer", "Stelmar", "Stelmar", "Text Layer", 50, {intensity, red, gobo, bank}, {pan, tilt}, true},
        {"Stelmar_Stelmar_Media Layer", "Stelmar", "Stelmar", "Media Layer", 50, {intensity, red, gobo, bank, text_a},
         {pan, tilt, zoom}, true},
        {"generic bitmapfx", "Generic", "Bitmap", "Std", 32, {intensity, red, gobo, bank, text_a}, {pan, tilt, zoom, text_a}, true},
        {"generic bitmapfx2", "Generic", "Bitmap", "With FX", 36, {intensity, gobo, bank, effect}, {pan, tilt}, true},
        {"generic_bitmap_with fx 2", "Generic", "Bitmap", "With FX 2", 40, {intensity, gobo, bank, effect}, {pan, tilt}, true},
        {"generic_bitmap_with fx 3", "Generic", "Bitmap", "With FX 3", 57, {intensity, gobo, bank, effect}, {pan, tilt}, true},
    };
    return heads;
}

// What the shipped head promises, of a head type read from any copy of its file.
void expect_promised(const ShippedHead& want, const Personality* p) {
    ASSERT_NE(p, nullptr) << want.file;
    EXPECT_STREQ(p->manufacturer, want.manufacturer) << want.file;
    EXPECT_STREQ(p->short_name, want.name) << want.file;
    EXPECT_STREQ(p->mode, want.mode) << want.file;
    EXPECT_EQ(p->channel_count, want.channels) << want.file;
    for (int a : want.attributes) {
        EXPECT_TRUE(has(*p, a)) << want.file << " attribute " << a;
    }
    for (int a : want.wide) {
        EXPECT_TRUE(has_fine(*p, a)) << want.file << " 16-bit attribute " << a;
    }
    if (!want.attributes.empty()) {
        EXPECT_EQ((p->options & person_rgb_mixing) != 0, want.rgb) << want.file;
    }
}

TEST(ShippedHeads, EveryHeadFileLoadsAsTheHeadTypeItsNameGives) {
    std::set<std::string> listed;
    for (const ShippedHead& want : shipped_heads()) {
        listed.insert(std::string(want.file) + ".hed");
        const HeadPtr p = load(source_heads + want.file + ".hed");
        expect_promised(want, p.get());
        if (p) {
            EXPECT_STREQ(p->file_name, want.file);
        }
    }
    // Every head file of the library is one of these.
    EXPECT_EQ(head_files_in(QString::fromStdString(source_heads)), listed);
}

// The pixel-map heads: the renderer reads its bank and picture at offsets 17 and 18, and the
// patch gives each kind its pixel-map flags by mode.
TEST(ShippedHeads, ThePixelMapHeadsCarryBankAndPictureWhereTheRendererReadsThem) {
    for (const char* file : {"generic bitmapfx", "generic bitmapfx2", "generic_bitmap_with fx 2", "generic_bitmap_with fx 3"}) {
        const HeadPtr p = load(source_heads + file + ".hed");
        ASSERT_TRUE(p) << file;
        EXPECT_EQ(p->coarse_channel_of[bank], 17) << file;
        EXPECT_EQ(p->coarse_channel_of[gobo], 18) << file;
        EXPECT_EQ(p->coarse_channel_of[pan], 4) << file;
        EXPECT_EQ(p->fine_channel_of[pan], 5) << file;
    }
}

// The server's layer personalities, built as the server builds them.
struct ServerLayer {
    const char* file;
    std::unique_ptr<LayerPersonality> personality;
};

std::vector<ServerLayer> server_layers() {
    std::vector<ServerLayer> layers;
    layers.push_back({"Stelmar_Stelmar_Output Layer", std::make_unique<OutputLayerPersonality>()});
    layers.push_back({"Stelmar_Stelmar_Text Layer", std::make_unique<TextLayerPersonality>()});
    LayerContext first;
    first.letter = '1';
    layers.push_back({"Stelmar_Stelmar_Media Layer", std::make_unique<MediaLayerPersonality>(first)});
    return layers;
}

TEST(ShippedHeads, EachStelmarLayerHeadHasTheServersChannelsInItsOrderAndWidths) {
    for (ServerLayer& layer : server_layers()) {
        const HeadPtr p = load(source_heads + layer.file + ".hed");
        ASSERT_TRUE(p) << layer.file;
        ASSERT_EQ(p->channel_count, dmx_block_size) << layer.file;
        uint16_t at = 0;
        for (IDMXValue* v : layer.personality->root().values()) {
            const int width = v->channelCount();
            ASSERT_LE(at + width, int(p->channel_count)) << layer.file << " " << v->name();
            const PersonalityChannel* c = p->channels + at;
            if (v->reserved()) {
                for (int k = 0; k < width; ++k) {
                    EXPECT_EQ(c[k].attribute, 63) << layer.file << " channel " << at + k;
                }
            } else {
                EXPECT_STREQ(c[0].name, v->name()) << layer.file << " channel " << at;
                const uint32_t widths = channel_coarse | channel_fine | channel_24bit_high;
                std::vector<uint32_t> expected;
                if (width == 1) expected = {0};
                if (width == 2) expected = {channel_coarse, channel_fine};
                if (width == 3) expected = {channel_24bit_high, channel_coarse, channel_fine};
                ASSERT_EQ(int(expected.size()), width) << layer.file << " " << v->name();
                for (int k = 0; k < width; ++k) {
                    EXPECT_EQ(c[k].type & widths, expected[size_t(k)]) << layer.file << " " << v->name() << " byte " << k;
                    EXPECT_EQ(c[k].attribute, c[0].attribute) << layer.file << " " << v->name() << " byte " << k;
                }
            }
            at = uint16_t(at + width);
        }
        EXPECT_EQ(at, p->channel_count) << layer.file;
    }
}

// The server head patches its layers in the order of the control universe (output, text, media
// 1 to 8) and numbers them as the server's decoder numbers its slots: media layers from the
// server's head number, the text layer 8 and the output layer 9 after it.
TEST(ShippedHeads, TheStelmarServerHeadPatchesTheTenLayersInUniverseOrder) {
    const HeadPtr p = load(source_heads + "media server_stelmar.hed");
    ASSERT_TRUE(p);
    EXPECT_NE(p->options & person_master, 0u);
    EXPECT_EQ(p->media_server_type, 12);
    EXPECT_EQ(p->media_layer_count, 10);
    ASSERT_EQ(p->slot_count, 3);
    const struct {
        const char* file;
        uint16_t heads, first_number;
    } order[] = {{"Stelmar_Stelmar_Output Layer", 1, 9}, {"Stelmar_Stelmar_Text Layer", 1, 8}, {"Stelmar_Stelmar_Media Layer", 8, 0}};
    int channels = 0;
    for (int i = 0; i < 3; ++i) {
        const MultiPatchSlot& s = p->slots[i];
        EXPECT_STREQ(s.head_file, order[i].file);
        EXPECT_EQ(s.head_count, order[i].heads) << s.head_file;
        EXPECT_EQ(s.head_number_index, order[i].first_number) << s.head_file;
        const HeadPtr part = load(source_heads + s.head_file + ".hed");
        ASSERT_TRUE(part) << s.head_file;
        // The slot finds its head type by these names.
        EXPECT_STREQ(part->manufacturer, s.manufacturer);
        EXPECT_STREQ(part->short_name, s.short_name);
        EXPECT_STREQ(part->mode, s.mode);
        channels += s.head_count * part->channel_count;
    }
    EXPECT_EQ(channels, 10 * dmx_block_size);
}

class ShippedHeadsInAFreshDataFolder : public DataFolderFixture {};

// A first start fills the data folder with the pack; expanded, it gives the same head files,
// each read as its source reads, and the index finds them by their names.
TEST_F(ShippedHeadsInAFreshDataFolder, ThePackExpandsIntoTheLibrarysHeadFilesAndIsIndexed) {
    load_console_resources();
    ASSERT_TRUE(startup_data_folder_check());
    const QString heads = data_path("show/heads");
    const QFileInfo pack(heads + "/heads.all");
    ASSERT_TRUE(pack.exists());
    EXPECT_TRUE(pack.isWritable());

    ASSERT_EQ(expand_heads_library((heads + "/").toUtf8().constData()), 1);
    std::set<std::string> expected = head_files_in(QString::fromStdString(source_heads));
    EXPECT_EQ(head_files_in(heads), expected);
    for (const ShippedHead& want : shipped_heads()) {
        const std::string path = (heads + "/").toStdString() + want.file + ".hed";
        EXPECT_TRUE(is_library_head_file(path.c_str())) << want.file;
        const HeadPtr expanded = load(path), source = load(source_heads + want.file + ".hed");
        expect_promised(want, expanded.get());
        if (!expanded || !source) continue;
        ASSERT_EQ(expanded->channel_count, source->channel_count);
        for (uint16_t k = 0; k < source->channel_count; ++k) {
            EXPECT_STREQ(expanded->channels[k].name, source->channels[k].name) << want.file;
            EXPECT_EQ(expanded->channels[k].type, source->channels[k].type) << want.file << " " << k;
            EXPECT_EQ(expanded->channels[k].attribute, source->channels[k].attribute) << want.file << " " << k;
        }
        EXPECT_EQ(expanded->range_count, source->range_count) << want.file;
    }

    char path[160];
    register_personality_records();   // the index reads head files through the head-file loader
    build_head_index(true);
    EXPECT_EQ(find_head_file("Stelmar", "Stelmar", "Media Layer", path), dmx_block_size);
    EXPECT_EQ(find_head_file("Generic", "Moving Spot", "16 bit", path), 14);
    // The server head counts its ten layers from the first index made.
    EXPECT_EQ(find_head_file("Media Server", "Stelmar", "", path), 10 * dmx_block_size);
    EXPECT_TRUE(QFileInfo::exists(heads + "/headindex.csv"));
    // A second expansion of the same pack writes nothing.
    EXPECT_EQ(expand_heads_library((heads + "/").toUtf8().constData()), 0);
}

// The gel table arrives with the library: every line of the shipped file names its own gel with
// a colour, and the name lookups find them; the firmware folder arrives beside it.
TEST_F(ShippedHeadsInAFreshDataFolder, TheGelTableAndTheFirmwareFolderArriveWithTheLibrary) {
    load_console_resources();
    ASSERT_TRUE(startup_data_folder_check());
    EXPECT_TRUE(QFileInfo(data_path("firmware")).isDir());
    const std::string gels = data_path_utf8("show/heads/allcols.csv");
    ASSERT_EQ(load_gel_table(gels.c_str()), 1);
    std::set<std::string> names;
    for (uint16_t n = 1; n < 1000 && gel_table[n].defined; ++n) {
        EXPECT_TRUE(names.insert(gel_table[n].name).second) << gel_table[n].name;
        EXPECT_NE(gel_table[n].colour, 0u) << gel_table[n].name;
    }
    EXPECT_GE(names.size(), 20u);
    EXPECT_EQ(custom_colour_count, names.size());
    EXPECT_EQ(gel_colour_by_name("Deep Red"), 0xcc0000u);
    EXPECT_EQ(gel_colour_by_name("cyan"), 0x00ffffu);
}

}  // namespace

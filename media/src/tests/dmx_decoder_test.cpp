// What the decoder reports after each read: the console's output frame is reported on every read,
// a network receiver only on the reads that saw new packets, so a silent input shows as no DMX.
#include "media/src/configuration.h"
#include "media/src/dmx_decoder.h"
#include "media/src/dmx_personality.h"

#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct ScriptedInput : DmxInput {
    struct Read {
        bool present;
        uint64_t stamp;
        uint8_t level;   // channel 1
    };
    std::vector<Read> script;
    size_t next = 0;
    bool every_read = true;
    uint64_t stamp = 0;   // of universe 3 over sACN (protocol 1), the one it receives
    bool read(uint8_t* out) override {
        const Read r = script.at(next++);
        stamp = r.stamp;
        if (!r.present) return false;
        std::memset(out, 0, 512);
        out[0] = r.level;
        return true;
    }
    uint64_t inputStamp(unsigned universe, unsigned protocol) const override {
        return universe == 3 && protocol == 1 ? stamp : 0;
    }
    bool reportsEveryRead() const override { return every_read; }
};

// The changed flags reported, one per gotData, with the decoder set to a universe and protocol.
std::vector<bool> reports(ScriptedInput& input, unsigned universe = 3, unsigned protocol = 1) {
    Configuration configuration;
    configuration.setDmxUniverse(universe);
    configuration.setDmxProtocol(protocol);
    DMXDecoder decoder(&configuration, nullptr);
    decoder.setInput(&input);
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
    QSignalSpy spy(&decoder, &DMXDecoder::gotData);
    for (size_t i = 0; i < input.script.size(); ++i) decoder.readDmx();
    std::vector<bool> flags;
    for (const QList<QVariant>& call : spy) flags.push_back(call.at(0).toBool());
    return flags;
}

}  // namespace

TEST(DMXDecoder, EveryReadIsReportedOrOnlyThoseWithNewPackets) {
    const std::vector<ScriptedInput::Read> script = {
        {true, 1, 10},    // first values
        {true, 1, 10},    // nothing new
        {true, 2, 10},    // a packet repeating the same values
        {true, 3, 20},    // new values
        {false, 3, 0},    // the input went away
    };
    struct Case {
        bool every_read;
        unsigned universe, protocol;   // configured
        std::vector<bool> want;
    } cases[] = {
        {true, 3, 1, {true, false, false, true, false}},
        {false, 3, 1, {true, false, true}},
        // The stamp is that of the configured universe and protocol: of another, nothing is new.
        {false, 4, 1, {}},
        {false, 3, 0, {}},
    };
    for (const Case& c : cases) {
        ScriptedInput input;
        input.script = script;
        input.every_read = c.every_read;
        EXPECT_EQ(reports(input, c.universe, c.protocol), c.want)
            << "every read " << c.every_read << ", universe " << c.universe << ", protocol " << c.protocol;
    }
}

TEST(DMXDecoder, WithoutAnInputEveryReadReportsNoChange) {
    DMXDecoder decoder(nullptr, nullptr);
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
    QSignalSpy spy(&decoder, &DMXDecoder::gotData);
    decoder.readDmx();
    decoder.readDmx();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

namespace {

// One fixed universe on every read.
struct FixedInput : DmxInput {
    uint8_t bytes[512] = {};
    bool read(uint8_t* out) override {
        std::memcpy(out, bytes, sizeof bytes);
        return true;
    }
};

// Records the first byte of every block it is handed.
struct MarkerReceiver : DMXReceiver {
    std::vector<int>* seen;
    explicit MarkerReceiver(std::vector<int>* s) : seen(s) {}
    void receive(const IDMXValue::channel* block, TimeSource::TimeMs) override { seen->push_back(block[0]); }
};

// The ten display personalities as the player sets them up.
void add_personalities(DMXDecoder& decoder) {
    for (int i = 0; i < 8; ++i) decoder.setController(i, new MediaLayerPersonality(media_layer_context(i)), nullptr);
    decoder.setController(8, new TextLayerPersonality, nullptr);
    decoder.setController(9, new OutputLayerPersonality, nullptr);
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
}

IDMXValue* leaf(DMXDecoder& decoder, int slot, const char* name) {
    for (IDMXValue* v : decoder.personality(slot)->root().values())
        if (std::strcmp(v->name(), name) == 0) return v;
    return nullptr;
}

double value_of(IDMXValue* v) {
    if (auto* f = dynamic_cast<DMXValue<float>*>(v)) return f->value();
    if (auto* i = dynamic_cast<DMXValue<int>*>(v)) return i->value();
    if (auto* u = dynamic_cast<DMXValue<unsigned>*>(v)) return u->value();
    if (auto* b = dynamic_cast<DMXValue<uint8_t>*>(v)) return b->value();
    if (auto* o = dynamic_cast<DMXValue<bool>*>(v)) return o->value();
    return -1e9;
}

}  // namespace

// Where each value sits in the control universe and what it decodes to, as a console sends it.
TEST(DMXDecoder, TheUniverseDecodesIntoEveryBlocksValues) {
    struct Case {
        int channel;   // of the universe, from 1
        std::vector<uint8_t> bytes;
        int slot;
        const char* name;
        double want;
    } cases[] = {
        {121, {4}, 0, "Blend", 0},          // outside 0-3: the default
        {121, {3}, 0, "Blend", 3},
        {124, {1, 2, 3}, 0, "Start frme", 66051},
        {127, {0, 1, 0}, 0, "End frame", 256},
        {102, {128, 0}, 0, "Position X", 0},
        {110, {128, 0}, 0, "Rotation", 0},
        {130, {128, 0}, 0, "Speed", 0},
        {133, {128, 0}, 0, "Transition", 5.0},
        {106, {255, 255}, 0, "Scale X", 10},
        {113, {11}, 0, "Stretch", 11},
        {113, {12}, 0, "Stretch", 0},
        {140, {11}, 0, "Mask strch", 11},
        {146, {7}, 0, "Phys Fx3", 7},
        {451, {128}, 7, "Intensity", 0.5},   // layer 8's block starts at 451
        {24, {128, 0}, 9, "Keystone A", 0.5},
        {38, {0, 0}, 9, "Keystone Y", 0},
        {40, {77}, 9, "HUD ctrl", 77},
        {41, {128}, 9, "Audio Vol", 0.5},
        {46, {9}, 9, "Proj blend", 9},
        {12, {4}, 9, "Mirror/flp", 4},
        {22, {1}, 9, "Mask inv", 1},
        {73, {3}, 8, "Direction", 3},
        {73, {7}, 8, "Direction", 0},
        {77, {128, 0}, 8, "Scrll char", 227.5},
        {83, {102}, 8, "Border", 0.1},
        {76, {2}, 8, "Loop", 2},
    };
    for (const Case& c : cases) {
        FixedInput input;
        for (size_t k = 0; k < c.bytes.size(); ++k) input.bytes[size_t(c.channel - 1) + k] = c.bytes[k];
        DMXDecoder decoder(nullptr, nullptr);
        decoder.setInput(&input);
        add_personalities(decoder);
        decoder.readDmx();
        IDMXValue* v = leaf(decoder, c.slot, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_NEAR(value_of(v), c.want, 1e-5) << c.name << " at channel " << c.channel;
    }
}

TEST(DMXDecoder, ChannelsBeyond500ChangeNothingAndOldKeystonesAreKnown) {
    FixedInput zeros, tail;
    std::memset(tail.bytes + 500, 255, 12);
    DMXDecoder a(nullptr, nullptr), b(nullptr, nullptr);
    a.setInput(&zeros);
    b.setInput(&tail);
    add_personalities(a);
    add_personalities(b);
    a.readDmx();
    b.readDmx();
    for (int slot = 0; slot < 10; ++slot) {
        const QList<IDMXValue*> va = a.personality(slot)->root().values(), vb = b.personality(slot)->root().values();
        ASSERT_EQ(va.size(), vb.size());
        for (int k = 0; k < va.size(); ++k) EXPECT_EQ(va[k]->dmxText(), vb[k]->dmxText()) << slot << " " << va[k]->name();
    }

    // Keystone C to Y at 128 on both channels, whatever A and B hold.
    struct Case {
        uint8_t a_and_b, y_fine;
        bool outdated;
    } cases[] = {{200, 128, true}, {0, 128, true}, {200, 127, false}};
    for (const Case& c : cases) {
        FixedInput input;
        std::memset(input.bytes + 23, c.a_and_b, 4);
        std::memset(input.bytes + 27, 128, 12);
        input.bytes[38] = c.y_fine;
        DMXDecoder decoder(nullptr, nullptr);
        decoder.setInput(&input);
        add_personalities(decoder);
        decoder.readDmx();
        auto* output = dynamic_cast<OutputLayerPersonality*>(decoder.personality(9));
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(keystone_is_outdated(output->keystone), c.outdated) << int(c.a_and_b) << " " << int(c.y_fine);
    }
}

// Every controller gets its own block on every read, also when nothing changed.
TEST(DMXDecoder, EveryControllerReceivesItsBlockOnEveryRead) {
    FixedInput input;
    const int order[] = {9, 8, 0, 1, 2, 3, 4, 5, 6, 7};   // the blocks in universe order
    for (int k = 0; k < 10; ++k) input.bytes[k * 50] = uint8_t(order[k] + 1);
    std::vector<int> seen[10];
    DMXDecoder decoder(nullptr, nullptr);
    decoder.setInput(&input);
    for (int slot = 0; slot < 10; ++slot) decoder.setController(slot, nullptr, new MarkerReceiver(&seen[slot]));
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
    QSignalSpy spy(&decoder, &DMXDecoder::gotData);
    decoder.readDmx();
    decoder.readDmx();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(seen[slot], std::vector<int>(2, slot + 1)) << "slot " << slot;
}

// The copy starts as 99 on every channel: a first universe equal to it is no change.
TEST(DMXDecoder, AFirstUniverseEqualToTheStartingCopyIsNoChange) {
    struct Case {
        uint8_t fill;
        bool changed;
    } cases[] = {{99, false}, {0, true}};
    for (const Case& c : cases) {
        FixedInput input;
        std::memset(input.bytes, c.fill, sizeof input.bytes);
        DMXDecoder decoder(nullptr, nullptr);
        decoder.setInput(&input);
        decoder.buildDecodeOrder();
        decoder.setEnabled(true);
        QSignalSpy spy(&decoder, &DMXDecoder::gotData);
        decoder.readDmx();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.changed) << int(c.fill);
    }
}

namespace {

// Keeps the block pointers it is handed, and what the display of slot 7 (the last in decode
// order) holds when slot 9's block (the first) arrives.
struct KeepingReceiver : DMXReceiver {
    std::vector<const IDMXValue::channel*> blocks;
    DMXDecoder* decoder = nullptr;
    std::vector<QString> last_display_intensity;
    void receive(const IDMXValue::channel* block, TimeSource::TimeMs) override {
        blocks.push_back(block);
        for (IDMXValue* v : decoder->personality(7)->root().values())
            if (std::strcmp(v->name(), "Intensity") == 0) last_display_intensity.push_back(v->dmxText());
    }
};

}  // namespace

// Every display copy holds this read's values before the first block goes to its controller, and
// the block a controller is handed stays as it was until the read after next.
TEST(DMXDecoder, ControllersGetTheRawBlocksAfterAllDisplaysAreDecoded) {
    FixedInput input;
    DMXDecoder decoder(nullptr, nullptr);
    decoder.setInput(&input);
    for (int i = 0; i < 8; ++i) decoder.setController(i, new MediaLayerPersonality(media_layer_context(i)), nullptr);
    decoder.setController(8, new TextLayerPersonality, nullptr);
    auto* output = new KeepingReceiver;
    output->decoder = &decoder;
    decoder.setController(9, new OutputLayerPersonality, output);
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
    for (const uint8_t level : {11, 22, 33}) {
        input.bytes[0] = level;          // the output layer's intensity, its block's first byte
        input.bytes[450] = level;        // layer 8's intensity, decoded last
        decoder.readDmx();
    }
    ASSERT_EQ(output->blocks.size(), 3u);
    EXPECT_EQ(output->last_display_intensity, (std::vector<QString>{"11", "22", "33"}));
    EXPECT_EQ(output->blocks[1][0], 22) << "the block before the last is kept";
    EXPECT_EQ(output->blocks[2][0], 33);
    EXPECT_NE(output->blocks[1], output->blocks[2]) << "two reads in a row share a buffer";
}

// The HUD reads a display personality on the GUI thread while the decoding thread writes it: a
// read holding the personality's lock sees one whole read, never half of the next.
TEST(DMXDecoder, AReaderHoldingAPersonalityKeepsTheDecoderOut) {
    FixedInput input;
    input.bytes[100] = 51;   // layer 1's intensity
    DMXDecoder decoder(nullptr, nullptr);
    decoder.setInput(&input);
    add_personalities(decoder);
    IDMXValue* intensity = leaf(decoder, 0, "Intensity");
    std::atomic<bool> done{false};
    std::thread reader;
    {
        std::lock_guard hold(decoder.personality(0)->access());
        reader = std::thread([&] {
            decoder.readDmx();
            done = true;
        });
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
        EXPECT_FALSE(done) << "the read went on while its personality was held";
        EXPECT_EQ(intensity->dmxText(), "255");
    }
    reader.join();
    EXPECT_EQ(intensity->dmxText(), "51");
}

namespace {

// A group of leaves and a sub-group, as the personality tables build them.
struct ColourTable : dmx_value_group {
    ColourTable() : dmx_value_group("Colour") {
        for (IDMXValue* v : std::initializer_list<IDMXValue*>{&red, &green, &blue}) addValue(v);
        addGroup(&inner);
        inner.addValue(&mode);
    }
    DMXValue<float> red{dmx_level, "Red", "R", 255, 0, 255}, green{dmx_level, "Green", "G", 255, 0, 255},
        blue{dmx_level, "Blue", "B", 255, 0, 255};
    dmx_value_group inner{"Mode"};
    DMXValue<int> mode{dmx_play_mode, "Play mode", "", 2, 0, 7};
};

TEST(DMXValueGroup, UpdatesItsChildrenInOrderAndDescribesThem) {
    ColourTable t;
    const uint8_t frame[] = {255, 0, 128, 9, 77};
    const uint8_t* cursor = frame;
    t.update(cursor);
    EXPECT_EQ(cursor, frame + 4) << "one channel per child, sub-group included";
    EXPECT_EQ(t.channelCount(), 4);
    EXPECT_EQ(t.valueText(), "[R:1.000, G:0.000, B:0.500, Mode:[:Loop]]");
    EXPECT_TRUE(t.changed());
    EXPECT_FALSE(t.valid()) << "Play mode 9 is out of range";
    EXPECT_EQ(t.framesUnchanged(), 0u);
    QList<IDMXValue*> leaves;
    t.appendValues(leaves);
    ASSERT_EQ(leaves.size(), 4);
    EXPECT_STREQ(leaves[3]->name(), "Play mode") << "leaves depth first";
    t.clearChanged();
    EXPECT_FALSE(t.changed());
    EXPECT_FALSE(t.red.changed()) << "the children are cleared too";
    // Another out-of-range raw number is news, though it converts to the same value.
    const uint8_t next[] = {255, 0, 128, 10};
    cursor = next;
    t.update(cursor);
    EXPECT_FALSE(t.changed()) << "a sub-group's leaf raises only the sub-group";
    EXPECT_TRUE(t.inner.changed());
    EXPECT_EQ(t.mode.value(), 2);
    EXPECT_EQ(t.framesUnchanged(), 0u) << "the least over the children";
}

// The media, output and text layers' colour groups share their first three channels: red, green
// and blue of a "Colour" group.
TEST(DMXPersonality, ColourGroupsBeginWithRedGreenAndBlue) {
    ColourEffectGroup effect;
    TextColourGroup text;
    for (ColourGroup* g : std::initializer_list<ColourGroup*>{&effect, &text}) {
        const uint8_t frame[] = {255, 0, 128, 0, 0, 0, 0};
        const uint8_t* cursor = frame;
        g->update(cursor);
        EXPECT_STREQ(g->name(), "Colour");
        EXPECT_EQ(g->channelCount(), 7);
        EXPECT_FLOAT_EQ(g->red.value(), 1.0f);
        EXPECT_FLOAT_EQ(g->green.value(), 0.0f);
        EXPECT_FLOAT_EQ(g->blue.value(), 0.5f);
    }
    ColourGroup plain;
    EXPECT_EQ(plain.channelCount(), 3);
}

TEST(DMXPersonality, AMediaLayersRootIsNamedByItsLetter) {
    char name[10];
    format_layer_name(name, media_layer_context(2));
    EXPECT_STREQ(name, "Layer 3");
    MediaLayerPersonality p(media_layer_context(7));
    EXPECT_STREQ(p.root().name(), "Layer 8");
}

TEST(DMXValueGroup, AnEmptyGroupReadsNothing) {
    dmx_value_group empty;
    const uint8_t frame[] = {1};
    const uint8_t* cursor = frame;
    empty.update(cursor);
    EXPECT_EQ(cursor, frame);
    EXPECT_EQ(empty.framesUnchanged(), 100u);
    EXPECT_TRUE(empty.valid());
    EXPECT_EQ(empty.channelCount(), 0);
    EXPECT_EQ(empty.valueText(), "[]");
    EXPECT_FALSE(empty.reserved());
}

}  // namespace

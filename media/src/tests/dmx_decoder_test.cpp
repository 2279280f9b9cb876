// What the decoder reports after each read: the console's output frame is reported on every read,
// a network receiver only on the reads that saw new packets, so a silent input shows as no DMX.
#include "media/src/dmx_decoder.h"

#include <QSignalSpy>
#include <cstring>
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
    bool read(uint8_t* out, uint64_t* stamp) override {
        const Read r = script.at(next++);
        if (!r.present) return false;
        std::memset(out, 0, 512);
        out[0] = r.level;
        *stamp = r.stamp;
        return true;
    }
    bool reportsEveryRead() const override { return every_read; }
};

// The changed flags reported, one per gotData.
std::vector<bool> reports(ScriptedInput& input) {
    DMXDecoder decoder(&input, nullptr);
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
        std::vector<bool> want;
    } cases[] = {
        {true, {true, false, false, true, false}},
        {false, {true, false, true}},
    };
    for (const Case& c : cases) {
        ScriptedInput input;
        input.script = script;
        input.every_read = c.every_read;
        EXPECT_EQ(reports(input), c.want) << "every read " << c.every_read;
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

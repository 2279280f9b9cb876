// Whole shows run tick by tick: every output frame of their channels is pinned, so a change to how
// the engine stores or walks its channels must give the same bytes on every tick.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/engine/engine_fx.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/tests/playback_fixture.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/show/fx_table.h"

namespace engine_test {
namespace {

class ChannelFramesTest;

// The show function sets up patches, cues, stacks and timed actions on the fixture, and the test
// then runs `ticks` ticks. The run lengths of a pinned string must add up to `ticks`, as 2 + 3 + 9
// + 5 + 7 = 26 in release_hands_back. The fixture is declared ahead because it is itself
// parameterised on this struct.
struct FrameCase {
    const char* name;
    void (*show)(ChannelFramesTest&);
    int ticks;
    // Channels 1..6 of the live output after each tick as hex; a run of equal frames is
    // written once with "*n".
    const char* live;
    const char* preview = nullptr;   // the same of the preview output, when the show has one
};

// Collects actions by tick, plays them and renders the output as text. The shows are free
// functions, so the base class helpers they call are made public here.
class ChannelFramesTest : public PlaybackTest, public ::testing::WithParamInterface<FrameCase> {
public:
    using PlaybackTest::activate;
    using PlaybackTest::apply;
    using PlaybackTest::control;
    using PlaybackTest::load;
    using PlaybackTest::patch;
    using PlaybackTest::post_cue;

    // Runs `what` just before tick `k` (1-based).
    void at(int k, std::function<void()> what) { script.emplace(k, std::move(what)); }

    // The wave's number is its place in `waves` counted from 1, so the waves of one show never
    // share a number.
    FxWave* wave(const std::vector<uint8_t>& values) {
        FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, 1, uint16_t(values.size()));
        for (size_t t = 0; t < values.size(); ++t) w->samples[t] = values[t];
        w->attributes[0] = 0;
        waves.push_back(w);
        return w;
    }
    // An FX with a single channel entry. Amplitude counts in 256ths: 128 turns a wave peak of 255
    // into 127.
    FxInstance* fx(FxWave* w, uint32_t member, int16_t amplitude, uint16_t fade_in, int32_t period_ms) {
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->wave = w;
        f->options = 0x80;
        f->fade_in = fade_in;
        f->period_ms = uint32_t(period_ms);
        f->channels[0] = FxChannelEntry{member, period_ms, 1000, amplitude, 0, 0x2};
        instances.push_back(f);
        return f;
    }
    void post_fx_cue(uint16_t number, FxInstance* f) {
        // The cue's FX list is this one instance, so the link is cleared to end the list after it.
        f->next = nullptr;
        Cue cue{};
        cue.number = number;
        cue.fx_list = f;
        cue.fx_count = 1;
        // A failed ASSERT returns from this helper only; the show that called it goes on.
        ASSERT_EQ(engine_post_cue_with_fx(1, &cue, 0), 1);
    }
    // The level counts in 256ths with 256 as full: slot 3 started at 128 shows its cue value 180
    // as 90 (5a).
    void start(uint16_t slot, uint16_t level = 256) {
        engine_post_activate_playback(slot, level, 0, 0, 0, level, 256, 256, 0, 0);
    }

    // Each round runs the actions scripted for the tick, then the tick, then reads the output, so
    // an action given for tick k already shows in frame k.
    std::string run(int n, bool preview, std::string* preview_frames) {
        std::vector<std::string> live, prev;
        for (int k = 1; k <= n; ++k) {
            // Entries with equal keys keep the order they were added in, so two actions for the
            // same tick run as the show lists them.
            auto [from, to] = script.equal_range(k);
            for (auto it = from; it != to; ++it) it->second();
            tick();
            live.push_back(frame(es.engine_channel_buffers.output));
            if (preview) prev.push_back(frame(es.engine_channel_buffers.preview_output));
        }
        if (preview) *preview_frames = runs(prev);
        return runs(live);
    }

protected:
    // The test keeps ownership of the FX blocks it posts in cues. Instances point at waves, so
    // they are freed first, and both go before the base class tears down.
    void TearDown() override {
        for (FxInstance* f : instances) free_fx_instance(f);
        for (FxWave* w : waves) free_fx_wave(w);
        PlaybackTest::TearDown();
    }

private:
    // Six channels as twelve hex digits, channel 1 first. A null buffer prints as zeros, the same
    // as a dark output.
    static std::string frame(const uint8_t* bytes) {
        std::string s;
        char hex[3];
        for (int c = 0; c < 6; ++c) {
            std::snprintf(hex, sizeof hex, "%02x", bytes ? bytes[c] : 0);
            s += hex;
        }
        return s;
    }
    // Three frames a, a, b become "a*2 b"; a frame that stands alone gets no count.
    static std::string runs(const std::vector<std::string>& frames) {
        std::string s;
        for (size_t i = 0; i < frames.size();) {
            size_t j = i;
            while (j < frames.size() && frames[j] == frames[i]) ++j;
            if (!s.empty()) s += ' ';
            s += frames[i];
            if (j - i > 1) s += '*' + std::to_string(j - i);
            i = j;
        }
        return s;
    }

    std::multimap<int, std::function<void()>> script;
    std::vector<FxInstance*> instances;
    std::vector<FxWave*> waves;
};

EngineStackOptions halt_at_last() {
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step;
    return o;
}

// A dimmer and an LTP channel wait their delays and fade in, then a GO fades them down in the
// next step's times; a 16-bit dimmer writes its fine channel, a limited inverted one its limits.
void delays_and_fades(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_ltp);
    t.patch(3, ch_intensity | ch_16bit, 0, 0xffff, 0, 0, 4);
    t.patch(5, ch_intensity | ch_inverted, 0x2000, 0xc000);
    t.patch(6, ch_ltp);
    CueTimes first;
    // Channels 1 to 3 first move in frame 5, and channel 1 climbs 255 / 12 = 21.25 a tick: 15, 2a,
    // 3f. The LTP channel 2 is pinned on these in times as well, not on the pos times.
    first.in_delay = 4;
    first.in_fade = 12;
    first.pos_delay = 2;
    first.pos_fade = 9;
    // Channel 6 has its own delay 6 and fade 7, so it starts in frame 7 with 90 / 7 = 12 (0c).
    // Channel 5 is inverted before it is limited: 0 becomes 255 and is cut to c0, and 180 becomes
    // 75 (4b).
    t.post_cue(1, {{1, 255}, {2, 200}, {3, 130}, {5, 180}, {6, 90, 6, 7}}, first);
    CueTimes second;
    // Falling channels take the out time: channel 1 goes from 255 to 40 by 21.5 a tick and arrives
    // in frame 31. Channel 6 rises, and as no in fade is set it jumps to 250 (fa) in frame 22.
    second.out_fade = 10;
    second.pos_fade = 5;
    t.post_cue(2, {{1, 40}, {2, 10}, {3, 0}, {5, 20}, {6, 250}}, second);
    t.load(1, {{1, 0, st_halts}, {2, 0, st_halts}}, halt_at_last());
    t.activate(1);
    t.at(22, [&t] { t.control(1, 0x4); });
}

// Two playbacks on one LTP channel and one dimmer: the later takes the LTP channel, a timed
// release hands it back while the dimmer falls to the other's level.
void release_hands_back(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_ltp);
    t.post_cue(1, {{1, 100}, {2, 100}});
    t.post_cue(2, {{1, 220}, {2, 200}});
    t.load(1, {{1}}, halt_at_last());
    t.load(2, {{2}}, halt_at_last());
    t.activate(1, 256, 256, 10);
    t.at(3, [&t] { t.activate(2, 256, 256, 10); });
    // The dimmer loses 22 a tick (c6, b0, 9a) until playback 1's 100 is the higher value in frame
    // 11. The LTP channel travels from 200 to 100 over the whole ten ticks, 10 at a time.
    t.at(6, [] { engine_post_release_playback(2, 10, 0); });
    // With nothing left on them the two kinds differ: the dimmer drops to 0, the LTP channel stays
    // at 100.
    t.at(20, [] { engine_post_release_playback(1, 0, 0); });
}

// A paused fade placed by a manual crossfade, moved back and forth, then let run by GO.
void manual_crossfade(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_ltp);
    CueTimes times;
    times.in_fade = 40;
    times.pos_fade = 40;
    t.post_cue(1, {{1, 200}, {2, 250}}, times);
    t.post_cue(2, {{1, 0}, {2, 0}});
    t.load(1, {{1}, {2, 100, st_halts}});
    t.activate(1);
    // The pause comes after one tick of the fade, so 200 / 40 = 5 and 250 / 40 = 6 stand for three
    // frames.
    t.at(2, [&t] { t.control(1, 0x8); });
    // The position is absolute, in 256ths of the fade: 64 gives 200 x 64 / 256 = 50 (32) and 250 x
    // 64 / 256 = 62 (3e). That is why going from 192 to 100 moves the values back down.
    t.at(4, [] { engine_post_manual_crossfade(1, 64, 64); });
    t.at(7, [] { engine_post_manual_crossfade(1, 192, 192); });
    t.at(10, [] { engine_post_manual_crossfade(1, 100, 100); });
    // GO continues this step from position 100 instead of moving to the next one. Channel 1 has
    // 200 - 78.1 = 121.9 left and covers it at about 4.9 a tick, so the show ends at a5 with the
    // fade still under way.
    t.at(13, [&t] { t.control(1, 0x4); });
}

// An FX on a dimmer fading in; its owner released hands it to the other playback's FX.
void fx_hand_over(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_intensity);
    t.post_fx_cue(1, t.fx(t.wave({255, 0, 128, 64}), 1, 256, 6, 600));
    t.post_fx_cue(2, t.fx(t.wave({40, 255}), 1, 128, 8, 900));
    t.post_cue(3, {{2, 180}});
    t.load(1, {{1, 0, st_halts}});
    t.start(1);
    t.at(2, [&t] { t.load(2, {{2, 0, st_halts}}); });
    t.at(3, [&t] { t.start(2); });
    t.at(3, [&t] { t.load(3, {{3}}, halt_at_last()); });
    t.at(4, [&t] { t.start(3, 128); });
    // The pinned values of channel 1 pass this release without a jump: 50, 54, 58 in frames 19 to
    // 21.
    t.at(20, [] { engine_post_release_playback(1, 0, 0); });
    // Channel 2 stands at 90, so a release over six ticks takes off 15 each time: 4b, 3c, 2d, 1e,
    // 0f, 00.
    t.at(34, [] { engine_post_release_playback(3, 6, 0); });
}

// The programmer over a playback, a parked channel that no playback moves, then the programmer
// let go.
void programmer_and_parked(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_ltp);
    t.patch(3, ch_intensity);
    t.patch(4, ch_ltp);
    CueTimes times;
    times.in_fade = 8;
    times.pos_fade = 8;
    t.post_cue(1, {{1, 200}, {2, 60}, {3, 150}, {4, 30}}, times);
    t.post_cue(2, {{2, 220}, {1, 90}});
    t.post_cue(3, {{3, 40}, {4, 240}});
    t.load(1, {{1}}, halt_at_last());
    t.activate(1);
    t.at(4, [&t] { t.load(slot_programmer, {{2}}, halt_at_last()); });
    // The programmer wins on the dimmer even with a lower value: its 90 (5a) replaces a fade that
    // had reached 100 in frame 4.
    t.at(5, [&t] { t.activate(slot_programmer); });
    t.at(7, [&t] { t.load(slot_parked_floor, {{3}}, halt_at_last()); });
    // The parked 40 does not pull dimmer 3 down from 150 (96), while the LTP channel 4 goes to the
    // parked 240 (f0).
    t.at(8, [&t] { t.activate(slot_parked_floor); });
    // Both channels return to playback 1 in five ticks: the dimmer up from 90 to 200 by 22, the
    // LTP channel down from 220 to 60 by 32.
    t.at(18, [] { engine_post_release_playback(slot_programmer, 5, 0); });
}

// The preview programmer lights the preview output alone while a playback lights the live one.
void preview_beside_live(ChannelFramesTest& t) {
    t.patch(1, ch_intensity);
    t.patch(2, ch_ltp);
    EngineCommand vis;
    vis.type = cmd_vis_source;
    vis.args[0] = pack16(2, 0x2);
    // Applied after the patches: the preview channels are made here and start with the patch the
    // live ones have by then.
    ChannelFramesTest::apply(vis);
    CueTimes times;
    times.in_fade = 6;
    times.pos_fade = 6;
    t.post_cue(1, {{1, 255}, {2, 128}}, times);
    t.post_cue(2, {{1, 60}, {2, 30}});
    t.load(1, {{2}}, halt_at_last());
    t.activate(1);
    t.at(3, [&t] { t.load(slot_preview_programmer, {{1}}, halt_at_last()); });
    t.at(4, [&t] { t.activate(slot_preview_programmer); });
    // Half level reaches only the dimmer: 255 becomes 7f in frame 12, while the LTP channel stays
    // at 128 (80).
    t.at(12, [] { engine_post_playback_levels(slot_preview_programmer, 128, 0, 128, 0xffffffffu); });
}

// The show has to run first, since it fills the script that run() plays. The preview output is
// read and compared only for a case that pins one.
TEST_P(ChannelFramesTest, EveryTickGivesThePinnedFrames) {
    const FrameCase& fc = GetParam();
    fc.show(*this);
    std::string preview;
    const std::string live = run(fc.ticks, fc.preview != nullptr, &preview);
    EXPECT_EQ(live, fc.live);
    if (fc.preview) {
        EXPECT_EQ(preview, fc.preview);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shows, ChannelFramesTest,
    ::testing::Values(FrameCase{"delays_and_fades", delays_and_fades, 40,
                                "00000000c000*4 15100a00c000 2a211500c000 3f312000c00c 55422b00c019 6a533600b426 "
                                "7f634000a533 94744b009640 aa855600874d bf9561007859 d4a66c00695a e9b777005a5a "
                                "ffc782004b5a ffc882004b5a*5 e9b575005bfa d4a268006bfa be8f5b007bfa a97c4e008bfa "
                                "936941009bfa 7e563400abfa 68432700bbfa 53301a00c0fa 3d1d0d00c0fa "
                                "280a0000c0fa*10"},
                      FrameCase{"release_hands_back", release_hands_back, 26,
                                "646400000000*2 dcc800000000*3 c6be00000000 b0b400000000 9aaa00000000 "
                                "84a000000000 6e9600000000 648c00000000 648200000000 647800000000 646e00000000 "
                                "646400000000*5 006400000000*7"},
                      FrameCase{"manual_crossfade", manual_crossfade, 30,
                                "050600000000*3 323e00000000*3 96bb00000000*3 4e6100000000*3 536700000000 "
                                "576d00000000 5c7300000000 617a00000000 668000000000 6b8600000000 708c00000000 "
                                "759200000000 7a9800000000 7e9e00000000 83a400000000 88aa00000000 8db000000000 "
                                "92b600000000 97bd00000000 9cc300000000 a1c900000000 a5cf00000000"},
                      FrameCase{"fx_hand_over", fx_hand_over, 46,
                                "000000000000 260000000000 bd0000000000 9c5a00000000 7f5a00000000 665a00000000 "
                                "515a00000000 405a00000000 335a00000000 2a5a00000000 345a00000000 375a00000000 "
                                "3b5a00000000 3e5a00000000 425a00000000 465a00000000 495a00000000 4d5a00000000 "
                                "505a00000000 545a00000000 585a00000000 5b5a00000000 5f5a00000000 625a00000000 "
                                "665a00000000 695a00000000 6d5a00000000 715a00000000 745a00000000 785a00000000 "
                                "7b5a00000000 7f5a00000000 7b5a00000000 784b00000000 743c00000000 712d00000000 "
                                "6d1e00000000 6a0f00000000 660000000000 620000000000 5f0000000000 5b0000000000 "
                                "580000000000 540000000000 500000000000 4d0000000000"},
                      FrameCase{"programmer_and_parked", programmer_and_parked, 30,
                                "190712030000 320f25070000 4b16380b0000 641e4b0f0000 5adc5d120000 5adc70160000 "
                                "5adc831a0000 5adc96f00000*10 70bc96f00000 869c96f00000 9c7c96f00000 "
                                "b25c96f00000 c83c96f00000*9"},
                      FrameCase{"preview_beside_live", preview_beside_live, 18,
                                "3c1e00000000*18",
                                "000000000000*3 2a1500000000 552a00000000 7f3f00000000 aa5500000000 d46a00000000 "
                                "ff7f00000000 ff8000000000*2 7f8000000000*7"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine_test

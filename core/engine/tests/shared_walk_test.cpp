#include <vector>

#include "core/engine/engine_walk_team.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t show_channels = 768;

// A show that keeps the walk and the step starts busy: heads of four channels (an intensity and three LTP), a
// crossfading bounce chase over the first half, a two-step stack with delays and own times over
// the middle that takes LTP channels from the chase, and a third playback released half way.
class SharedWalkTest : public PlaybackTest {
protected:
    void TearDown() override {
        set_walk_helper_count(walk_default_helpers);
        set_walk_share_threshold(walk_default_threshold);
        set_step_start_share_threshold(step_start_default_threshold);
        PlaybackTest::TearDown();
    }

    void build_show() {
        configure_universes(2);
        for (uint32_t n = 1; n <= show_channels; ++n) patch(n, n % 4 == 1 ? ch_intensity : ch_ltp);
        std::vector<TestStep> chase;
        for (uint16_t k = 0; k < 4; ++k) {
            std::vector<TestEntry> e;
            for (uint32_t n = 1; n <= 384; ++n) e.push_back({n, uint8_t(40 * k + n % 50)});
            post_cue(uint16_t(k + 1), e);
            chase.push_back({uint16_t(k + 1), 0, st_chase});
        }
        EngineStackOptions bounce;
        bounce.repeat_type = 1;
        bounce.xfade_share = 128;
        load(1, chase, bounce, 150);

        for (uint16_t k = 0; k < 2; ++k) {
            std::vector<TestEntry> e;
            for (uint32_t n = 200; n <= 600; ++n)
                e.push_back({n, uint8_t(k ? 255 - n % 200 : n % 200), uint16_t(n % 7), uint16_t(3 + n % 11)});
            post_cue(uint16_t(11 + k), e, {2, 8, 1, 5});
        }
        load(2, {{11, 20}, {12, 20}});

        std::vector<TestEntry> e;
        for (uint32_t n = 500; n <= show_channels; ++n) e.push_back({n, uint8_t(n % 256)});
        post_cue(21, e, {0, 12, 0, 9});
        EngineStackOptions halt;
        halt.option_a = so_halt_at_last_step;
        load(3, {{21}}, halt);
    }

    // Output of every show channel after each of the show's ticks.
    std::vector<std::vector<uint8_t>> run_show() {
        build_show();
        activate(1, 256, 256, 5);
        activate(2, 256, 256, 5);
        std::vector<std::vector<uint8_t>> frames;
        for (int t = 0; t < 160; ++t) {
            if (t == 10) activate(3, 256, 256, 5);
            if (t == 70) engine_post_release_playback(3, 12, 0);
            if (t == 110) engine_post_release_playback(2, 0, 0);
            tick();
            frames.emplace_back(es.engine_channel_buffers.output, es.engine_channel_buffers.output + show_channels);
        }
        return frames;
    }

    const uint32_t walk_default_helpers = walk_helper_count();
    const uint32_t walk_default_threshold = walk_share_threshold();
    const uint32_t step_start_default_threshold = step_start_share_threshold();
};

TEST_F(SharedWalkTest, HelpersGiveEveryChannelTheLevelTheEngineThreadAloneGives) {
    set_walk_helper_count(0);
    const auto alone = run_show();
    TearDown();
    SetUp();
    set_walk_helper_count(3);
    set_walk_share_threshold(1);
    ASSERT_GT(walk_chunk_count(show_channels), 1u);
    set_step_start_share_threshold(256);   // the chase's steps start shared too
    const auto shared = run_show();

    ASSERT_EQ(alone.size(), shared.size());
    for (size_t t = 0; t < alone.size(); ++t) ASSERT_EQ(alone[t], shared[t]) << "tick " << t + 1;
    // The show really moves: the frames differ along the run and the released channels went.
    EXPECT_NE(alone[20], alone[25]);
    EXPECT_NE(alone[60], alone[140]);
}

// A walk cut into chunks covers every item once, whatever the count, walk after walk: helpers
// that wake late for one walk must take nothing of the next. Jobs with a chunk count of their
// own (the shared step starts) hold to the same, and so do walks after the helpers were roused
// for a job to come.
TEST(WalkChunks, EveryWalkCoversEachItemOnce) {
    const uint32_t default_threshold = walk_share_threshold();
    set_walk_helper_count(3);
    set_walk_share_threshold(1);
    struct Seen {
        std::vector<uint32_t> runs;
    } seen;
    const auto count_runs = [](uint32_t, uint32_t first, uint32_t end, void* context) {
        auto& runs = static_cast<Seen*>(context)->runs;
        for (uint32_t i = first; i < end; ++i) ++runs[i];
    };
    const uint32_t counts[] = {1, 3, 5, 1001, 4096, 40000, 100003};
    const uint32_t team_chunks[] = {0, 2, 7, max_walk_chunks, max_walk_chunks + 5};
    uint32_t walks = 0;
    for (int round = 0; round < 150; ++round) {
        for (uint32_t count : counts) {
            seen.runs.assign(count, 0);
            run_walk_chunks(count, count_runs, &seen);
            ++walks;
            ASSERT_EQ(seen.runs, std::vector<uint32_t>(count, 1)) << "walk " << walks << " of " << count;
            const uint32_t chunks = team_chunks[walks % 5];
            if (walks % 3 == 0) rouse_walk_helpers(std::chrono::microseconds(walks % 2 ? 20 : 0));
            seen.runs.assign(count, 0);
            run_team_chunks(count, chunks, count_runs, &seen);
            ASSERT_EQ(seen.runs, std::vector<uint32_t>(count, 1)) << "job of " << count << " in " << chunks << " chunks";
        }
    }
    set_walk_share_threshold(default_threshold);
}

}  // namespace
}  // namespace engine_test

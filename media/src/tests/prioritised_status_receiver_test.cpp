/*
 * Runs a PrioritisedStatusReceiver against a manual clock, so many seconds of display pass without
 * any waiting. The fixture installs the clock for each test, and watch polls the receiver in 100
 * ms steps, keeping only the readings that differ from the one before. The tests then compare
 * texts and the times between them. The last test needs no clock: it checks how status_line_text
 * joins a message, the overall progress and the part progress.
 */
#include "media/src/prioritised_status_receiver.h"

#include "core/platform/clock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct StatusTimes : ::testing::Test {
    platform::ManualClock clock;
    PrioritisedStatusReceiver r;
    void SetUp() override { platform::set_clock(&clock); }
    // Runs before the fixture's members are destroyed, so the global pointer never outlasts the
    // clock it points to.
    void TearDown() override { platform::set_clock(nullptr); }
    // What the player shows, read ten times a second for the given time.
    std::vector<std::pair<uint64_t, QString>> watch(uint64_t ms) {
        std::vector<std::pair<uint64_t, QString>> changes;
        for (uint64_t t = 0; t < ms; t += 100) {
            r.expire();
            const QString text = r.currentText();
            // The first reading is kept even when it is empty. Its time is the one at which the
            // text was first seen, so differences between entries are multiples of 100 ms.
            if (changes.empty() || changes.back().second != text) changes.push_back({clock.now_ms, text});
            clock.advance_ms(100);
        }
        return changes;
    }
};

TEST_F(StatusTimes, ErrorsAreShownInTurnEachForJustOverASecondTheLastForThree) {
    for (int i = 0; i < 3; ++i) r.error(QString("error %1").arg(i));
    const auto shown = watch(10000);
    // Three errors and the empty text after them. They take 2000 + 2000 + 4000 = 8000 ms, which
    // fits in the ten seconds watched.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].second, "error 0");
    EXPECT_EQ(shown[1].second, "error 1");
    EXPECT_EQ(shown[1].first - shown[0].first, 2000u) << "more than one whole second";
    EXPECT_EQ(shown[2].second, "error 2");
    EXPECT_EQ(shown[3].second, "");
    EXPECT_EQ(shown[3].first - shown[2].first, 4000u) << "the last for more than three";
}

TEST_F(StatusTimes, EveryErrorOfAFloodIsShownInTurn) {
    for (int i = 0; i < 14; ++i) r.error(QString("bad file %1").arg(i));
    const auto shown = watch(40000);
    ASSERT_EQ(shown.size(), 15u);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(shown[size_t(i)].second, QString("bad file %1").arg(i));
    EXPECT_EQ(shown[13].first - shown[0].first, 13u * 2000u);
    EXPECT_EQ(shown.back().second, "");
}

TEST_F(StatusTimes, AStatusTextCountsFromItsArrivalAndMayGoUnseen) {
    r.error("disk full");
    r.status("converting");
    // A status that outlived the error would show up as a third change.
    EXPECT_EQ(watch(6000).size(), 2u) << "the error, then nothing: the status expired behind it";
}

TEST_F(StatusTimes, OnlyTheLatestProgressStaysAndAFinishedOneGoes) {
    EXPECT_EQ(r.currentProgress(PrioritisedStatusReceiver::whole).total, 0u);
    EXPECT_TRUE(r.currentProgress(PrioritisedStatusReceiver::whole).text.isEmpty());
    r.partProgress(1, 4, "pass");
    EXPECT_FALSE(r.hasMessages()) << "part progress alone does not count";
    r.progress(3, 10, "3 of 10");
    r.progress(4, 10, "4 of 10");
    clock.advance_ms(60000);
    r.expire();
    EXPECT_EQ(r.currentProgress(PrioritisedStatusReceiver::whole).done, 4u) << "running: it never expires";
    r.progress(10, 10, "done");
    // At 1500 ms one whole second has passed and the entry stays; 600 ms more makes 2100, two
    // whole seconds, and it goes.
    clock.advance_ms(1500);
    r.expire();
    EXPECT_TRUE(r.hasMessages());
    clock.advance_ms(600);
    r.expire();
    EXPECT_FALSE(r.hasMessages()) << "finished: gone after just over a second";
}

}  // namespace

namespace {

TEST(StatusLine, TheProgressTextCarriesThePartProgressWhileItIsUnderWay) {
    struct Case {
        const char* text;
        unsigned done, total;
        const char* line;
    };
    const ProgressEntry whole{0, 4, "Converting clip.mov"};
    // The percentage is cut, not rounded: 2 of 3 gives 66. A finished part (10 of 10) or a total
    // of 0 adds nothing, and a non-empty message replaces the progress line altogether.
    for (const Case& c : {Case{"", 5, 10, "Converting clip.mov (50%)"}, Case{"", 10, 10, "Converting clip.mov"},
                          Case{"", 3, 0, "Converting clip.mov"}, Case{"", 0, 3, "Converting clip.mov (0%)"},
                          Case{"", 2, 3, "Converting clip.mov (66%)"}, Case{"Saved", 5, 10, "Saved"}}) {
        const ProgressEntry part{c.done, c.total, "step"};
        EXPECT_EQ(status_line_text(c.text, whole, part), QString(c.line)) << c.done << "/" << c.total;
    }
}

}  // namespace

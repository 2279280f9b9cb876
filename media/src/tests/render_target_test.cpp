/*
 * Checks how a RenderTarget keeps and draws its steps, and what LayerContext makes of an index and
 * a name. PlainTarget counts begin and end, while each Step writes its name and the sequence
 * number into a shared trace, so one string shows what was drawn and in which order. A Step can
 * also change the target from inside its own render call, which is how the tests reach the cases
 * of adding and clearing during a pass.
 */
#include "media/src/render_target.h"
#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>

#include <QSharedPointer>
#include <functional>
#include <string>

namespace {

// A target with no drawing surface: begin and end only count.
class PlainTarget : public RenderTarget {
public:
    explicit PlainTarget(LayerContext c) : context_(c) {}
    void begin() override { ++begun; }
    void end() override { ++ended; }
    const LayerContext& context() const override { return context_; }
    int begun = 0, ended = 0;

private:
    LayerContext context_;
};

// A step that writes its name into the trace and may act on the target while it draws.
class Step : public Renderable {
public:
    // The flag belongs to the test, not the step, so the test can still read it after the step is
    // gone.
    Step(std::string name, std::string& trace, bool& alive) : name_(std::move(name)), trace_(trace), alive_(alive) { alive_ = true; }
    ~Step() override { alive_ = false; }
    void render(const QMatrix4x4&, SequenceNumber sequence) override {
        trace_ += name_ + std::to_string(sequence) + " ";
        if (during) during();
        // Still alive after whatever the action released.
        trace_ += alive_ ? "" : "DEAD ";
    }
    std::function<void()> during;

private:
    std::string name_;
    std::string& trace_;
    bool& alive_;
};

// One whole frame: the same order of begin, steps and end for each test that draws.
void pass(RenderTarget& target, SequenceNumber sequence) {
    target.begin();
    target.renderAll(QMatrix4x4(), sequence);
    target.end();
}

}  // namespace

TEST(RenderTarget, StepsDrawInOrderAndChangesDuringAPassTakeEffectAtTheNext) {
    PlainTarget target(media_layer_context(0));
    std::string trace;
    bool aliveA = false, aliveB = false, aliveC = false;
    auto a = QSharedPointer<Step>::create("a", trace, aliveA);
    auto b = QSharedPointer<Step>::create("b", trace, aliveB);
    target.add(a);
    target.add(b);
    target.add(nullptr);   // refused: an entry is never null
    {
        auto late = QSharedPointer<Step>::create("c", trace, aliveC);
        // The closure holds the step after the block ends, and a adds it while the first pass is
        // already running. That pass therefore gives "a1 b1 " and c first appears in the second.
        a->during = [&target, late] { target.add(late); };
    }
    pass(target, 1);
    EXPECT_EQ(trace, "a1 b1 ");
    // Without this, a would add c again during the second pass.
    a->during = nullptr;
    trace.clear();
    pass(target, 2);
    EXPECT_EQ(trace, "a2 b2 c2 ");
    EXPECT_EQ(target.begun, 2);
    EXPECT_EQ(target.ended, 2);
}

TEST(RenderTarget, AStepThatClearsTheTargetLivesUntilItsCallReturnsAndThePassFinishes) {
    PlainTarget target(media_layer_context(0));
    std::string trace;
    bool aliveA = false, aliveB = false;
    {
        // After this block the target is the only owner of both steps. When a clears it, nothing
        // but the running pass can keep them alive, and b is still drawn as b7. Both are gone when
        // the pass returns.
        auto a = QSharedPointer<Step>::create("a", trace, aliveA);
        a->during = [&target] { target.clear(); };
        target.add(a);
        target.add(QSharedPointer<Step>::create("b", trace, aliveB));
    }
    pass(target, 7);
    EXPECT_EQ(trace, "a7 b7 ");   // no DEAD: a outlived its own clear
    EXPECT_FALSE(aliveA);
    EXPECT_FALSE(aliveB);
    EXPECT_TRUE(target.members().empty());
    trace.clear();
    pass(target, 8);   // an empty target draws nothing, and begin and end still run
    EXPECT_EQ(trace, "");
    EXPECT_EQ(target.begun, 2);
}

TEST(RenderTarget, TracesEachPassInCategoryRWithTheLayerLetterAndName) {
    const LayerContext thumb(0, "thumb");
    PlainTarget target(thumb);
    QElapsedTimer timer;
    timer.start();
    {
        MediaLogCapture quiet;
        // With the category off, the same call must leave no line.
        set_media_log_category(LogCategory::R, false);
        target.logRenderStart(timer);
        EXPECT_TRUE(quiet.matching("render start").empty());
    }
    MediaLogCapture log{LogCategory::R};
    target.logRenderStart(timer);
    target.logRenderEnd(timer);
    const auto start = log.matching("render start");
    const auto end = log.matching("render end");
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(start[0]), 'R');
    // Index 0 is shown as letter 1 in the brackets, followed by the layer's name.
    EXPECT_NE(start[0].find("[1]    thumb render start "), std::string::npos) << start[0];
    EXPECT_NE(end[0].find("[1]    thumb render end "), std::string::npos) << end[0];
}

TEST(LayerContext, TheLetterFollowsTheIndexAndTheNameIsCutToTwentyCharacters) {
    // Indexes 12 and 9999 lie past the last layer and give a dash, as does a default context.
    EXPECT_EQ(LayerContext(12, "x").letter, '-');
    EXPECT_EQ(LayerContext(9999, "x").letter, '-');
    EXPECT_EQ(LayerContext(9, "x").letter, 'o');
    EXPECT_EQ(LayerContext().letter, '-');
    EXPECT_STREQ(LayerContext().name, "");
    // Twenty-five characters, of which a to t, the first twenty, are kept.
    const LayerContext long_name(3, "abcdefghijklmnopqrstuvwxy");
    EXPECT_STREQ(long_name.name, "abcdefghijklmnopqrst");
    EXPECT_EQ(long_name.letter, '4');
    LayerContext moved = long_name;
    // Setting the field alone does not touch the letter; copying works it out anew, so index 8
    // gives t instead of the earlier 4.
    moved.index = 8;
    const LayerContext copy(moved);   // a copy takes its letter from the index again
    EXPECT_EQ(copy.letter, 't');
    LayerContext named;
    // Takes index and letter from the other context but the name from the argument, and leaves the
    // source as it was.
    named.assignNamed(copy, "text tex");
    EXPECT_EQ(named.index, 8);
    EXPECT_EQ(named.letter, 't');
    EXPECT_STREQ(named.name, "text tex");
    EXPECT_STREQ(copy.name, "abcdefghijklmnopqrst");
}

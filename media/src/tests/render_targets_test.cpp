// The player's render targets: what each layer index fills a target with, that a listed target
// is drawn on the player's frames after the output, and that the last one removed from a player
// whose output is not shown stops its rendering.
#include "media/src/player.h"

#include "media/src/render_target.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QSharedPointer>
#include <algorithm>
#include <functional>

namespace {

class CountingTarget : public RenderTarget {
public:
    void begin() override { ++begins; }
    void end() override { ++ends; }
    const LayerContext& context() const override { return context_; }
    int begins = 0, ends = 0;

private:
    LayerContext context_;
};

bool wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class PlayerTargets : public ::testing::Test {
protected:
    void TearDown() override { gl_environment().context->makeCurrent(gl_environment().surface.get()); }
};

TEST_F(PlayerTargets, EachLayerIndexFillsTheTargetWithItsRenderables) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player && player->isSetUp());
    QSignalSpy started(player, &Player::startRendering);
    struct Case {
        unsigned layer;
        size_t members;
        int started;   // startRendering emitted
    };
    // Past 9 names no layer: the target is listed all the same, and draws nothing.
    // A media layer, the last one, the text layer, the whole output, past 9.
    QSharedPointer<Renderable> text;
    std::vector<QSharedPointer<Renderable>> media;
    for (const Case& c : {Case{0, 1, 1}, Case{7, 1, 1}, Case{8, 1, 1}, Case{9, 9, 1}, Case{10, 0, 1}}) {
        CountingTarget t;
        t.add(nullptr);   // what the target held before is dropped
        started.clear();
        player->addRenderTarget(&t, c.layer);
        EXPECT_EQ(t.members().size(), c.members) << c.layer;
        EXPECT_EQ(started.count(), c.started) << c.layer;
        const std::vector<RenderTarget*> listed = player->renderTargets();
        EXPECT_NE(std::find(listed.begin(), listed.end(), &t), listed.end()) << c.layer;
        if (c.layer < 8 && !t.members().empty()) media.push_back(t.members().front());
        if (c.layer == 8 && !t.members().empty()) text = t.members().front();
        // The whole output: the media layers in order (the first and the last seen above), then
        // the text layer over them.
        if (c.layer == 9 && t.members().size() == 9 && media.size() == 2) {
            const RenderTarget::Members all = t.members();
            EXPECT_EQ(all[0], media[0]);
            EXPECT_EQ(all[7], media[1]);
            EXPECT_EQ(all[8], text);
            EXPECT_NE(text, nullptr);
            for (size_t i = 0; i < 8; ++i) EXPECT_NE(all[i], text) << i;
        }
        player->removeRenderTarget(&t);
    }
    // The layers die with the player's context: the test keeps none of them.
    text.reset();
    media.clear();
    player->addRenderTarget(nullptr, 3);
    player->removeRenderTarget(nullptr);
    // Still listed when the player goes: emptied, so no layer outlives the player's context.
    CountingTarget kept;
    player->addRenderTarget(&kept, 9);
    delete player;
    EXPECT_TRUE(kept.members().empty());
}

TEST_F(PlayerTargets, AListedTargetIsDrawnOnEveryFrameUntilItIsRemoved) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player && player->isSetUp());
    QSignalSpy complete(player, &Player::renderingComplete);
    QSignalSpy stopped(player, &Player::stopRendering);
    CountingTarget t;
    // Listing it starts the player, whose output is not shown.
    player->addRenderTarget(&t, 9);
    player->addRenderTarget(&t, 9);   // listed once
    ASSERT_TRUE(wait_for([&] { return t.begins >= 3 && complete.count() >= 3; })) << t.begins << " " << complete.count();
    EXPECT_EQ(t.begins, t.ends);
    EXPECT_LE(t.begins, complete.count());
    player->removeRenderTarget(&t);
    EXPECT_EQ(stopped.count(), 1);
    const int drawn = t.begins;
    // The output hidden and no target left, nothing is drawn; shown, it draws without the target.
    player->showWindow();
    const int frames = complete.count();
    ASSERT_TRUE(wait_for([&] { return complete.count() >= frames + 3; }));
    EXPECT_EQ(t.begins, drawn);
    player->removeRenderTarget(&t);   // not listed: nothing more
    EXPECT_EQ(stopped.count(), 1);
    delete player;
}

}  // namespace

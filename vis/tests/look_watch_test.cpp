// Whether a room's pass asks its views for a frame: only when the decoded DMX differs from the
// last pass's, the pass changed the room otherwise, or a head or beam goes on changing by itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vis/fixture.h"
#include "vis/look_watch.h"
#include "vis/room.h"

namespace {

using namespace Vis;

FixtureSpec mover_spec() {
    FixtureSpec s;
    s.type = 0x100;
    s.kind = 1;
    s.panRange = 540;
    s.tiltRange = 270;
    s.panTiltSpeed = 0.2f;
    s.baseWidth = 0.4f, s.baseHeight = 0.34f, s.baseDepth = 0.3f;
    s.headWidth = 0.1f, s.headHeight = 0.3f, s.headDepth = 0.3f;
    s.yokeA = 0.05f, s.yokeB = 0.1f;
    return s;
}

VisImage image_of(const std::vector<uint8_t>& bytes) { return {bytes.data(), uint32_t(bytes.size())}; }

TEST(LookWatch, APassDrawsOnlyWhenTheDecodedBytesOrTheRoomChanged) {
    Room room;
    LookWatch watch;
    std::vector<uint8_t> dmx(1024, 0);
    EXPECT_TRUE(watch.passDone(room, image_of(dmx), false));   // the first pass
    EXPECT_FALSE(watch.passDone(room, image_of(dmx), false));
    dmx[1023] = 7;
    EXPECT_TRUE(watch.passDone(room, image_of(dmx), false));
    EXPECT_FALSE(watch.passDone(room, image_of(dmx), false));
    EXPECT_TRUE(watch.passDone(room, image_of(dmx), true));    // rebuilt, moved, selection, trackers
    dmx.resize(512);                                           // a console of fewer channels
    EXPECT_TRUE(watch.passDone(room, image_of(dmx), false));
    EXPECT_FALSE(watch.passDone(room, image_of(dmx), false));
}

// Each thing that changes between decodes keeps the frames coming until it stops.
TEST(LookWatch, AHeadOnItsWayAStrobeOrATurningGoboKeepsDrawing) {
    struct Case {
        const char* what;
        void (*start)(MovingHeadFixture&);
    };
    const Case cases[] = {
        {"pan", [](MovingHeadFixture& m) { m.panTarget = 90; }},
        {"tilt", [](MovingHeadFixture& m) { m.tiltTarget = 45; }},
    };
    for (const Case& c : cases) {
        Room room;
        auto head = std::make_unique<MovingHeadFixture>(mover_spec());
        MovingHeadFixture* m = head.get();
        m->itemId = 5;
        ASSERT_TRUE(room.addObject(std::move(head))) << c.what;
        LookWatch watch;
        const std::vector<uint8_t> dmx(16, 0);
        watch.passDone(room, image_of(dmx), false);
        EXPECT_FALSE(watch.passDone(room, image_of(dmx), false)) << c.what;
        c.start(*m);
        EXPECT_TRUE(watch.passDone(room, image_of(dmx), false)) << c.what;
        m->advance(100000);   // there
        EXPECT_FALSE(watch.passDone(room, image_of(dmx), false)) << c.what;
    }
    LightElement beam;
    EXPECT_FALSE(beam.changesByItself());
    beam.goboSpeed = 0.5f;
    EXPECT_TRUE(beam.changesByItself());
    beam.goboSpeed = 0;
    beam.strobePeriodMs = 100;
    EXPECT_TRUE(beam.changesByItself());
}

}  // namespace

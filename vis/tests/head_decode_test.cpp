// Heads decoded from the DMX image into their fixtures: cells in their head type's numbering,
// heads at and beyond the edges of the image, and the motion head that moves a set object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/engine/engine_queues.h"
#include "core/files/settings_record.h"
#include "core/show/layout_items.h"
#include "vis/head_decode.h"
#include "vis/network_inputs.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"
#include "vis/tests/vis_test_support.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

class HeadDecode : public VisShowTest {
protected:
    std::shared_ptr<Room> live;
    void SetUp() override {
        VisShowTest::SetUp();
        live = vis_get_room(0);
        vis_add_view();
    }
    void TearDown() override {
        live.reset();
        VisShowTest::TearDown();
    }
    Fixture* fixture(uint32_t item) { return dynamic_cast<Fixture*>(live->object(item)); }
    static QVector3D colour(const LightElement& e) { return e.colour; }

    // Twelve cells of red, green, blue and white, one after the other.
    Personality* cells_12x4(uint32_t shape) {
        Personality* p = make_head_type("Pixel Bar 12", {{16}, {17}, {18}, {19, 0, "White"}}, {},
                                        person_repeat | person_rgb_mixing | person_white_mix);
        p->element_count = 12;
        p->shape = shape;
        return p;
    }
    // Cell i shows red (i + 1) * 20, green 255 - i, no blue or white.
    void light_cells(uint32_t first) {
        for (uint32_t i = 0; i < 12; ++i) {
            frame()[first - 1 + i * 4] = uint8_t((i + 1) * 20);
            frame()[first - 1 + i * 4 + 1] = uint8_t(255 - i);
        }
    }
    static QVector3D cell_colour(uint32_t i) {
        return QVector3D(0.75f * float((i + 1) * 20) / 255.0f, 0.75f * float(255 - i) / 255.0f, 0);
    }
    static void expect_colour(const QVector3D& got, const QVector3D& want, const std::string& what) {
        EXPECT_NEAR(got.x(), want.x(), 1e-5) << what;
        EXPECT_NEAR(got.y(), want.y(), 1e-5) << what;
        EXPECT_NEAR(got.z(), want.z(), 1e-5) << what;
    }
};

TEST_F(HeadDecode, EachCellOfATwelveByFourHeadShowsItsOwnChannels) {
    patch(100, 1, cells_12x4(16));   // a box: one element per cell
    const uint32_t item = place_head(100);
    light_cells(100);
    ASSERT_EQ(vis_update_rooms(), 1);
    Fixture* f = fixture(item);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elements.size(), 12u);
    ASSERT_TRUE(f->subElements.empty());
    for (uint32_t i = 0; i < 12; ++i) {
        expect_colour(colour(f->elements[i]), cell_colour(i), "cell " + std::to_string(i));
        EXPECT_EQ(f->elementByNumber(i + 1)->firstChannel(), 100 + i * 4);
    }
}

TEST_F(HeadDecode, CellsKeptBesideOneMainElementAreNotShiftedEither) {
    patch(100, 1, cells_12x4(21));   // a par shape: one main element, the cells beside it
    const uint32_t item = place_head(100);
    light_cells(100);
    vis_update_rooms();
    Fixture* f = fixture(item);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->subElements.size(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
        expect_colour(colour(f->subElements[i]), cell_colour(i), "cell " + std::to_string(i));
}

// Every element moves on with the room's clock: the main element of a par shape too, whose
// gobo turns.
TEST_F(HeadDecode, TheMainElementBesideCellsMovesOnWithTheRoom) {
    patch(100, 1, cells_12x4(21));
    const uint32_t item = place_head(100);
    vis_update_rooms();
    Fixture* f = fixture(item);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elements.size(), 1u);
    f->elements[0].goboSpeed = 1;
    const int32_t before = f->elements[0].version;
    live->advanceElements();
    EXPECT_NE(f->elements[0].version, before);
}

TEST_F(HeadDecode, AHeadAcrossTheUniverseEdgeReadsItsChannelsInTheNextUniverse) {
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(511, 1, rgb);
    const uint32_t item = place_head(511);
    frame()[510] = 255;
    frame()[511] = 0;
    frame()[512] = 128;   // channel 1 of universe 2
    vis_update_rooms();
    expect_colour(colour(fixture(item)->elements[0]), {1, 0, 128 / 255.0f}, "511");
}

TEST_F(HeadDecode, BytesBeyondEitherEndOfTheImageReadAsZero) {
    // A head whose channels run past the last channel of the console, as a show from a larger
    // console may hold it, and a head with its element channels before a first channel of 2.
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    const uint32_t last = patch_channel_count() - 1;
    at(last).personality = rgb;
    const uint32_t end_item = place_head(last);
    frame()[last - 1] = 255;
    frame()[last] = 255;

    Personality* cell = make_head_type("Cell", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    Personality* before = make_head_type("Before", {{0}}, {}, person_elements_before);
    before->other_part = cell;
    before->element_count = 2;
    before->part_channels = 3;
    at(2).personality = before;
    const uint32_t front_item = place_head(2);
    frame()[0] = 200;   // channel 1: the body's intensity sits 6 channels behind the elements' start
    frame()[1] = 255;

    vis_update_rooms();
    Fixture* end = fixture(end_item);
    ASSERT_NE(end, nullptr);
    expect_colour(colour(end->elements[0]), {1, 1, 0}, "end");
    ASSERT_NE(fixture(front_item), nullptr);
}

TEST_F(HeadDecode, TheMotionHeadTurnsTheObjectItHangsOn) {
    const uint32_t truss = create_layout_object(kind_truss, 0, "Truss");
    Personality* motion = make_head_type("movement", {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}}, {}, 0,
                                         "Generic");
    patch(1, 1, motion);
    const uint32_t mover = place_head(1);
    set_layout_item_parent(find_layout_item(mover), truss);
    Personality* dimmer = make_head_type("Dim", {{0}});
    patch(20, 2, dimmer);
    const uint32_t hung = place_head(20, 2, 5, 0);
    set_layout_item_parent(find_layout_item(hung), truss);
    vis_update_rooms();
    ASSERT_NE(live->object(truss), nullptr);
    EXPECT_EQ(live->object(mover), nullptr);   // the motion head has no fixture of its own

    struct Case {
        uint8_t high, low;
        float degrees;
    } cases[] = {{0x80, 0x00, 0}, {0x00, 0x00, -180}, {0xFF, 0xFF, 179}};
    for (const Case& c : cases) {
        std::fill(frame().begin(), frame().begin() + 12, uint8_t(0));
        for (int k : {0, 2, 4, 8, 10}) frame()[k] = 0x80;   // centred offsets, angles 0
        frame()[6] = c.high;
        frame()[7] = c.low;
        vis_update_rooms();
        QMatrix4x4 want;
        rotationFromEulerDegrees(want, c.degrees, 0, 0);
        const QVector3D up = transformPoint(live->object(truss)->worldRotation, {0, 1, 0});
        const QVector3D expected = transformPoint(want, {0, 1, 0});
        EXPECT_NEAR(up.y(), expected.y(), 1e-5) << c.degrees;
        EXPECT_NEAR(up.z(), expected.z(), 1e-5) << c.degrees;
        const QVector3D child = transformPoint(live->object(hung)->worldRotation, {0, 1, 0});
        EXPECT_NEAR(child.z(), expected.z(), 1e-5) << c.degrees;
    }
}

// The quad and multi-console views: room k shows the k-th block of the frame, one console's
// channels each; before a block size is set every room reads the first block.
TEST_F(HeadDecode, EachExtraRoomOfTheFourViewsShowsItsOwnBlockOfTheFrame) {
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(1, 1, rgb);
    const uint32_t item = place_head(1);
    std::shared_ptr<Settings> settings = vis_get_settings();
    vis_update_rooms();
    std::shared_ptr<Room> extra[4] = {live, vis_get_room(1), vis_get_room(2), vis_get_room(3)};
    constexpr uint32_t block = 256;
    for (uint32_t k = 0; k < 4; ++k) frame()[k * block] = uint8_t(60 * (k + 1));   // red of head 1 in block k
    const auto red = [&](int k) {
        auto* f = dynamic_cast<Fixture*>(extra[k]->object(item));
        return f ? colour(f->elements[0]).x() : -1.0f;
    };
    vis_update_rooms();
    EXPECT_FLOAT_EQ(red(0), 60 / 255.0f);
    for (int k = 1; k < 4; ++k) EXPECT_FLOAT_EQ(red(k), 60 / 255.0f) << k;   // no block size yet
    settings->setQuadNumChans(block);
    vis_update_rooms();
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(red(k), 60 * (k + 1) / 255.0f) << k;
    settings->setQuadNumChans(0);
}

// Live beside preview: the split-preview room shows the preview frame the engine chose for it,
// or the shown frame when it chose none; the live room shows the shown frame.
TEST_F(HeadDecode, TheSplitPreviewRoomShowsItsOwnFrame) {
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(1, 1, rgb);
    const uint32_t item = place_head(1);
    std::shared_ptr<Settings> settings = vis_get_settings();
    vis_update_rooms();
    std::shared_ptr<Room> preview = vis_get_room(vis_split_preview_room);
    // The shown frame has red 40 on head 1, the other frame red 200.
    vis_hooks().read_dmx_frame = [](VisFrame f, uint8_t* dst, uint32_t count) {
        std::fill(dst, dst + count, uint8_t(0));
        if (count) dst[0] = f == VisFrame::preview_output ? 40 : 200;
        return count;
    };
    const auto red = [&](Room& room) {
        auto* f = dynamic_cast<Fixture*>(room.object(item));
        return f ? colour(f->elements[0]).x() : -1.0f;
    };
    vis_set_dmx_buffer(engine::buffer_preview_output);
    vis_set_preview_dmx_buffer(engine::buffer_output);
    vis_take_dmx_frames();
    vis_decode_all_heads(*preview);
    EXPECT_FLOAT_EQ(red(*preview), 200 / 255.0f) << "the frame chosen for the preview room";
    vis_set_preview_dmx_buffer(engine::buffer_none);
    vis_take_dmx_frames();
    vis_decode_all_heads(*preview);
    EXPECT_FLOAT_EQ(red(*preview), 40 / 255.0f) << "no frame chosen: the shown one";
    vis_decode_extra_room_heads(*live, 0);
    EXPECT_FLOAT_EQ(red(*live), 40 / 255.0f);
    vis_set_dmx_buffer(engine::buffer_output);
}

std::vector<VisFrame>& frames_asked() {
    static std::vector<VisFrame> asked;
    return asked;
}

// The inputs routed for the multi-console views, or back for one show: the rooms show the DMX
// input frame either way, until the engine chooses a frame again.
TEST_F(HeadDecode, RoutingTheNetworkInputsEitherWayShowsTheInputFrame) {
    const UniverseTable kept = settings_record_state.universes;
    vis_hooks().read_dmx_frame = [](VisFrame f, uint8_t* dst, uint32_t count) {
        frames_asked().push_back(f);
        std::fill(dst, dst + count, uint8_t(0));
        return count;
    };
    for (const bool enable : {false, true, false}) {
        vis_set_dmx_buffer(engine::buffer_output);
        vis_enable_network_inputs(1, enable);
        // No engine here: the table it was sent is taken off its queue and let go.
        for (engine::EngineCommand c;;) {
            engine::take_engine_command(c);
            if (c.type == 0) break;
            if (c.type == engine::cmd_universe_config) std::free(engine::get_pointer<uint32_t>(c, 1));
        }
        frames_asked().clear();
        vis_take_dmx_frames();
        EXPECT_EQ(frames_asked(), std::vector<VisFrame>{VisFrame::dmx_input}) << enable;
    }
    vis_set_dmx_buffer(engine::buffer_output);
    frames_asked().clear();
    vis_take_dmx_frames();
    EXPECT_EQ(frames_asked(), std::vector<VisFrame>{VisFrame::output});
    settings_record_state.universes = kept;
}

TEST_F(HeadDecode, NothingIsDecodedWhileNoViewIsOpen) {
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(1, 1, rgb);
    const uint32_t item = place_head(1);
    vis_remove_view();
    frame()[0] = 255;
    vis_update_rooms();
    ASSERT_NE(fixture(item), nullptr);
    EXPECT_EQ(fixture(item)->elements[0].colour, QVector3D(1, 1, 1));   // the resting colour of the lens
}

// A stand-alone visualiser's DMX camera: its mode from channel 15, its field of view from 16-17,
// and it follows its channels only while the settings live and a console is linked.
TEST_F(HeadDecode, ADmxCameraTakesItsModeAndViewAndFollowsOnlyALinkedConsole) {
    std::initializer_list<ChannelSpec> twenty = {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0},
                                                 {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}};
    Personality* cam = make_head_type("Quillon Camera", twenty, {}, 0, "Generic");
    patch(1, 1, cam);
    const uint32_t item = place_head(1);
    std::shared_ptr<Settings> settings = vis_get_settings();
    vis_update_rooms();
    CameraState* camera = live->camera(item);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->kind, 1u);
    frame()[19] = 1;   // on
    struct Case {
        uint8_t mode_byte;
        uint32_t mode;
        uint8_t fov_high, fov_low;
        float fov;
    };
    for (const Case& c : {Case{0, 0, 0, 0, 40}, Case{2, 3, 0xFF, 0xFF, 1.0006f}, Case{3, 2, 0x80, 0, 20.5f},
                          Case{7, 1, 0, 0, 40}}) {
        frame()[14] = c.mode_byte;
        frame()[15] = c.fov_high;
        frame()[16] = c.fov_low;
        vis_update_rooms();
        EXPECT_TRUE(camera->active) << int(c.mode_byte);
        EXPECT_EQ(camera->mode, c.mode) << int(c.mode_byte);
        EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-3) << int(c.mode_byte);
    }
    static bool linked = false;
    vis_hooks().console_linked = [] { return linked; };
    vis_update_rooms();
    EXPECT_FALSE(camera->active);
    linked = true;
    vis_update_rooms();
    EXPECT_TRUE(camera->active);
    vis_hooks().console_linked = nullptr;
}

}  // namespace

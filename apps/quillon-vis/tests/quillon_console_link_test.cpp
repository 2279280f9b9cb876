// What the console the visualiser follows sends on its link, taken in by the visualiser's own
// wiring: the focus line the console shows lies here where it lies there.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/quillon-vis/quillon_wiring.h"
#include "core/files/settings_record.h"
#include "vis/vis_hooks.h"
#include "core/input/setup_options.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "vis/focus_line.h"
#include "vis/room.h"
#include "vis/room_slots.h"

// Last: Qt's keywords would clash with the head library's records.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include "console/media/media_servers.h"
#include "vis/preview_images.h"

namespace {

TEST(QuillonConsoleLink, TheFollowedConsolesFocusLineShowsInTheVisualiser) {
    connect_quillon_program();
    reset_comms_links();
    reset_peer_trust();
    vis_clear_focus_line();
    const uint32_t console = make_ipv4(127, 10, 0, 1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[0].socket = pair[0];
    comms_links[0].ip = console;
    set_setup_value(opt_show_data_sync_ip, console);

    uint8_t m[40] = {};
    put_u16(m + 8, comms_focus_line);
    put_u32(m + 12, 1);
    const float values[6] = {1.5f, 2.0f, 0.5f, 30.0f, 45.0f, 8.0f};   // x, y, z, two turns, length
    std::memcpy(m + 16, values, sizeof values);
    stamp_comms_header(m, sizeof m);
    dispatch_comms_message(0, m, sizeof m);

    const Vis::FocusLineData* line = vis_get_focus_line_data();
    EXPECT_TRUE(line->active);
    EXPECT_EQ(line->position, QVector3D(1.5f, 2.0f, 0.5f));
    EXPECT_EQ(line->yRotation, 30.0f);
    EXPECT_EQ(line->zRotation, 45.0f);
    EXPECT_EQ(line->length, 8.0f);

    ::close(pair[1]);
    reset_comms_links();
    reset_setup_values();
    vis_clear_focus_line();
}

// The focus line goes both ways: switched on here by the console, it is told back where the
// console put it (not where it lay here before, or the console's line would jump back there),
// and one the operator moves here is sent to the console.
TEST(QuillonConsoleLink, TheFocusLineGoesBackToTheConsoleWhereItWasPut) {
    connect_quillon_program();
    reset_comms_links();
    reset_peer_trust();
    vis_clear_focus_line();
    Vis::FocusLineData* line = vis_get_focus_line_data();
    line->setActive(false, false);
    line->setAll({-4.0f, 0, 0}, 0, 0, 5.0f, false);   // where it lay before, switched off
    ASSERT_FALSE(line->active);
    const uint32_t console = make_ipv4(127, 10, 0, 1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    comms_links[0].socket = pair[0];
    comms_links[0].ip = console;
    set_setup_value(opt_show_data_sync_ip, console);
    // The focus-line messages the console got: active word and the six values.
    const auto heard = [&] {
        std::vector<std::vector<float>> lines;
        uint8_t m[40];
        while (::recv(pair[1], m, sizeof m, MSG_DONTWAIT) == ssize_t(sizeof m)) {
            if (get_u16(m + 8) != comms_focus_line) continue;
            float v[6];
            std::memcpy(v, m + 16, sizeof v);
            lines.push_back({float(get_u32(m + 12)), v[0], v[1], v[2], v[3], v[4], v[5]});
        }
        return lines;
    };

    uint8_t m[40] = {};
    put_u16(m + 8, comms_focus_line);
    put_u32(m + 12, 1);
    const float values[6] = {1.5f, 2.0f, 0.5f, 30.0f, 45.0f, 8.0f};
    std::memcpy(m + 16, values, sizeof values);
    stamp_comms_header(m, sizeof m);
    dispatch_comms_message(0, m, sizeof m);
    EXPECT_TRUE(line->active);
    EXPECT_EQ(heard(), (std::vector<std::vector<float>>{{1, 1.5f, 2.0f, 0.5f, 30.0f, 45.0f, 8.0f}}));

    line->incEditors();   // an editor of the line is open here
    heard();
    line->setXPosition(3.0f);
    EXPECT_EQ(heard(), (std::vector<std::vector<float>>{{1, 3.0f, 2.0f, 0.5f, 30.0f, 45.0f, 8.0f}}));
    line->decEditors();

    ::close(pair[1]);
    reset_comms_links();
    reset_setup_values();
    vis_clear_focus_line();
}

// The console's groups, synchronised into the shared show model here, reach the live room the
// views pick groups from: a group removed there leaves the room, a changed one takes its name.
TEST(QuillonConsoleLink, TheConsolesGroupChangesReachTheLiveRoom) {
    connect_quillon_program();
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    Group* g = new_group(6, 1);
    g->members[0] = 1;
    std::snprintf(g->name, sizeof g->name, "%s", "Wash");
    group_table[6] = g;
    ASSERT_EQ(copy_group(6, 7), 1);
    ASSERT_EQ(live->groups.count(7), 1u) << "a group made by the core";
    EXPECT_EQ(live->groups[7].name, "Wash");
    delete_group(7);
    EXPECT_EQ(live->groups.count(7), 0u) << "a group removed by the core";
    delete_group(6);
}

// A form showing a media server's output shows the server's live picture here as on the console:
// the picture the media-server table holds, its bottom row first as GL reads it.
TEST(QuillonConsoleLink, AFormShowsTheMediaServersLivePicture) {
    connect_quillon_program();
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    SettingsMediaServer& m = settings_record_state.media_servers[2];
    m.words[0] = media_citp_msex;
    m.flags = media_flag_enabled | media_flag_live_on;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.setPixel(0, 1, qRgb(0, 0, 255));   // bottom row
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        media_server_table[2].whole_output_image = picture;
    }
    ASSERT_NE(vis_hooks().media_live_image, nullptr) << "the visualiser asks for the live pictures";
    int argc = 0;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
    Vis::PreviewPicture got;
    QElapsedTimer waited;
    waited.start();
    while (!vis_hooks().media_live_image(2, got)) {
        ASSERT_LT(waited.elapsed(), 5000) << "timed out waiting for server 3's live picture";
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(got.width, 2u);
    ASSERT_EQ(got.height, 2u);
    ASSERT_GE(got.bytes.size(), 16u);
    EXPECT_EQ(got.bytes[0], 0);     // the bottom row's first pixel, blue, comes first
    EXPECT_EQ(got.bytes[2], 255);
    EXPECT_EQ(got.bytes[8], 255);   // the top row red
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        media_server_table[2].whole_output_image = QImage();
    }
    m = SettingsMediaServer{};
}

}  // namespace

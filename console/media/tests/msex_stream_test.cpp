// The MSEX link's video sources and stream frames, handled as the link reads them: the whole
// output and the layers bound from VSrc, 1.0 raw frames turned from BGR to RGB, large frames
// stored at 100 x 100, and datagrams from the server handled as its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdarg>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The core's headers before Qt's: the head type record has a field named like Qt's "slots" keyword.
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/files/settings_record.h"
#include "core/heads/personality_registry.h"
#include "core/input/console_log.h"
#include "core/input/shell_state.h"
#include "core/platform/socket.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/channel_slots.h"
#include "core/show/patch_window.h"

#include <QBuffer>
#include <QImage>

#include "console/media/citp_discovery.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/msex_client.h"

namespace {

std::vector<uint8_t> message(const char* code, const std::vector<uint8_t>& body, uint8_t minor = 0) {
    std::vector<uint8_t> m = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'S', 'E', 'X', 1, minor};
    m.insert(m.end(), code, code + 4);
    m.insert(m.end(), body.begin(), body.end());
    const uint32_t n = uint32_t(m.size());
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
    return m;
}
void put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put_name(std::vector<uint8_t>& b, const char* text) {
    for (const char* c = text; *c; ++c) put16(b, uint8_t(*c));
    put16(b, 0);
}
void source(std::vector<uint8_t>& b, uint16_t id, const char* name, uint8_t physical) {
    put16(b, id);
    put_name(b, name);
    b.insert(b.end(), {physical, 0, 0, 0, 0, 0, 0, 0});
}
std::vector<uint8_t> raw_frame(uint16_t id, int w, int h, uint8_t a, uint8_t b, uint8_t c, uint8_t minor = 0) {
    std::vector<uint8_t> body;
    put16(body, id);
    body.insert(body.end(), {'R', 'G', 'B', '8'});
    put16(body, uint16_t(w));
    put16(body, uint16_t(h));
    put16(body, uint16_t(w * h * 3));
    for (int i = 0; i < w * h; ++i) body.insert(body.end(), {a, b, c});
    return message("StFr", body, minor);
}

class MsexStream : public ::testing::Test {
protected:
    void SetUp() override {
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        m.words[0] = media_citp_msex;
        m.words[3] = 4;   // four layers
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled | media_flag_live_on;
        refresh_media_server_snapshots();
        std::vector<uint8_t> b;
        put16(b, 3);
        source(b, 7, "Main", 255);
        source(b, 9, "output1/master", 1);   // a second whole output binds nothing
        source(b, 4, "Layer 3", 2);
        const std::vector<uint8_t> sources = message("VSrc", b);
        msex_handle(0, sources.data(), sources.size());
    }
    QImage image(uint32_t layer) { return media_server_live_image(0, layer, 0); }
};

TEST_F(MsexStream, SourcesBindTheWholeOutputAndTheLayers) {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    const MediaServerEntry& e = media_server_table[0];
    EXPECT_EQ(e.whole_output_source, 7);
    EXPECT_FALSE(e.whole_output_image.isNull());
    EXPECT_EQ(e.layer_sources[2], 4);
    EXPECT_TRUE(e.layer_images[1].isNull());
    EXPECT_EQ(e.layer_sources[1], 0);
}

TEST_F(MsexStream, FramesAreStoredAsRgbAtMostAHundredSquare) {
    const std::vector<uint8_t> bgr = raw_frame(4, 10, 10, 0, 0, 255);   // 1.0: blue, green, red
    msex_handle(0, bgr.data(), bgr.size());
    EXPECT_TRUE(media_server_table[0].requests & media_flag_new_image);
    EXPECT_EQ(image(2).pixelColor(5, 5), QColor(255, 0, 0));
    const std::vector<uint8_t> rgb = raw_frame(4, 10, 10, 0, 0, 255, 1);   // 1.1: red, green, blue
    msex_handle(0, rgb.data(), rgb.size());
    EXPECT_EQ(image(2).pixelColor(5, 5), QColor(0, 0, 255));
    // A JPEG of 200 x 150 for the whole output.
    QImage big(200, 150, QImage::Format_RGB32);
    big.fill(qRgb(0, 255, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "JPG");
    std::vector<uint8_t> body;
    put16(body, 7);
    body.insert(body.end(), {'J', 'P', 'E', 'G'});
    put16(body, 200);
    put16(body, 150);
    put16(body, uint16_t(jpeg.size()));
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    const std::vector<uint8_t> m = message("StFr", body);
    msex_handle(0, m.data(), m.size());
    const QImage whole = image(0xffff);
    EXPECT_EQ(whole.size(), QSize(100, 100));
    EXPECT_GT(whole.pixelColor(50, 50).green(), 200);
    // A frame whose size differs from what it says, or for no bound source, changes nothing.
    const std::vector<uint8_t> lying = raw_frame(4, 10, 10, 9, 9, 9);
    std::vector<uint8_t> cut = lying;
    cut[34] = 20;   // says 20 wide
    msex_handle(0, cut.data(), cut.size());
    const std::vector<uint8_t> stranger = raw_frame(99, 10, 10, 9, 9, 9);
    msex_handle(0, stranger.data(), stranger.size());
    EXPECT_EQ(image(2).pixelColor(5, 5), QColor(0, 0, 255));
}

// A compressed frame is taken only at the size it says and at most 2048 a side: a few kilobytes
// of PNG can hold a picture of thousands of pixels a side.
TEST_F(MsexStream, ACompressedFrameLargerThanStreamsCanBeIsRefused) {
    const auto png_frame = [](int w, int h, uint16_t says_w, uint16_t says_h) {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        std::vector<uint8_t> body;
        put16(body, 7);
        body.insert(body.end(), {'P', 'N', 'G', ' '});
        put16(body, says_w);
        put16(body, says_h);
        put16(body, uint16_t(png.size()));
        body.insert(body.end(), png.begin(), png.end());
        return message("StFr", body);
    };
    const std::vector<uint8_t> huge = png_frame(3000, 3000, 3000, 3000);
    ASSERT_LT(huge.size(), 65535u);
    msex_handle(0, huge.data(), huge.size());
    const std::vector<uint8_t> says_small = png_frame(2000, 2000, 20, 20);
    msex_handle(0, says_small.data(), says_small.size());
    const auto centre = [this] {
        const QImage whole = image(0xffff);
        return whole.pixelColor(whole.width() / 2, whole.height() / 2);
    };
    EXPECT_NE(centre(), QColor(255, 0, 255));
    const std::vector<uint8_t> fair = png_frame(40, 30, 40, 30);
    msex_handle(0, fair.data(), fair.size());
    EXPECT_EQ(centre(), QColor(255, 0, 255));
}

// Discovery hands every MSEX datagram of an enabled, live entry to the link: each frame of a
// continuous stream lands, and other messages are handled as on the connection.
TEST_F(MsexStream, DatagramsFromTheServerAreHandledLikeItsMessages) {
    const uint32_t from = make_ipv4(127, 0, 0, 1);
    const std::vector<uint8_t> green = raw_frame(4, 10, 10, 0, 255, 0), blue = raw_frame(4, 10, 10, 255, 0, 0);
    citp_handle_datagram(green.data(), int(green.size()), from);
    EXPECT_EQ(image(2).pixelColor(5, 5), QColor(0, 255, 0));
    citp_handle_datagram(blue.data(), int(blue.size()), from);   // the next frame of the stream
    EXPECT_EQ(image(2).pixelColor(5, 5), QColor(0, 0, 255));
    std::vector<uint8_t> b;
    put16(b, 1);
    source(b, 5, "Layer 1", 0);
    const std::vector<uint8_t> sources = message("VSrc", b);
    citp_handle_datagram(sources.data(), int(sources.size()), from);
    std::lock_guard<std::mutex> lock(media_table_mutex);
    EXPECT_EQ(media_server_table[0].layer_sources[0], 5);
}

TEST_F(MsexStream, DatagramsForADisabledOrNotLiveEntryAreDropped) {
    const std::vector<uint8_t> green = raw_frame(4, 10, 10, 0, 255, 0);
    for (uint32_t flags : {uint32_t(media_flag_live_on), uint32_t(media_flag_enabled)}) {
        settings_record_state.media_servers[0].flags = flags;
        refresh_media_server_snapshots();
        citp_handle_datagram(green.data(), int(green.size()), make_ipv4(127, 0, 0, 1));
        std::lock_guard<std::mutex> lock(media_table_mutex);
        // Still the empty image VSrc made.
        EXPECT_EQ(media_server_table[0].layer_images[2].pixelColor(5, 5), QColor(0, 0, 0, 0)) << "flags " << flags;
        EXPECT_FALSE(media_server_table[0].requests & media_flag_new_image);
    }
}

// A peer on TCP 4811 that records the codes and stream sources the console asks for, and answers
// GVSr with the sources of the fixture.
struct RecordingPeer {
    RecordingPeer() {
        listener = create_socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ok = bind_socket(listener, make_ipv4(127, 0, 0, 1), 4811) && listen_socket(listener, 1);
        thread = std::thread([this] { serve(); });
    }
    ~RecordingPeer() {
        stop = true;
        thread.join();
        close_socket(listener);
    }
    void serve() {
        pollfd p{listener, POLLIN, 0};
        while (!stop && ::poll(&p, 1, 50) <= 0) {
        }
        if (stop) return;
        uint32_t peer = 0;
        int s = accept_connection(listener, &peer);
        std::vector<uint8_t> in;
        uint8_t buffer[4096];
        while (!stop) {
            pollfd q{s, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.insert(in.end(), buffer, buffer + n);
            while (in.size() >= 26) {
                const uint32_t size = uint32_t(in[8]) | uint32_t(in[9]) << 8 | uint32_t(in[10]) << 16 | uint32_t(in[11]) << 24;
                if (in.size() < size) break;
                const std::string code(in.begin() + 22, in.begin() + 26);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    codes.push_back(code == "RqSt" ? code + std::to_string(in[26] | in[27] << 8) : code);
                }
                if (code == "GVSr") {
                    std::vector<uint8_t> b;
                    put16(b, 2);
                    source(b, 7, "Main", 255);
                    source(b, 5, "Layer 1", 0);
                    const std::vector<uint8_t> m = message("VSrc", b);
                    ::send(s, m.data(), m.size(), MSG_NOSIGNAL);
                }
                in.erase(in.begin(), in.begin() + size);
            }
        }
        close_socket(s);
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    int listener = 0;
    bool ok = false;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> codes;
    std::thread thread;
};

// The sources are asked for while the whole output has none, even when an image is there; with
// option bit 1 every one of the first eight layers is asked for, bound or not, whatever the head count.
TEST_F(MsexStream, LiveImagesAskForSourcesUntilTheOutputHasOneAndStreamTheFirstLayers) {
    RecordingPeer peer;
    ASSERT_TRUE(peer.ok);
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        media_server_table[0].whole_output_source = 0;
        ASSERT_FALSE(media_server_table[0].whole_output_image.isNull());
    }
    ASSERT_EQ(msex_live_image(0, 0xffff, 2), 1);
    std::vector<std::string> codes;
    for (int i = 0; i < 200 && (codes = peer.seen()).size() < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(codes, (std::vector<std::string>{"GVSr", "RqSt7", "RqSt5", "RqSt0", "RqSt4", "RqSt0", "RqSt0", "RqSt0",
                                                "RqSt0", "RqSt0"}));
    msex_close(0);
}

// A record command reaches a server the link has not connected to yet: the command is not lost
// for want of a connection; the snapshot command reloads nothing.
TEST_F(MsexStream, ARecordCommandConnectsFirstAndReachesTheServer) {
    RecordingPeer peer;
    ASSERT_TRUE(peer.ok);
    ASSERT_FALSE(msex_connected(0));
    EXPECT_EQ(msex_send_record(0, 10, 3, 0, 2, nullptr), 1);
    std::vector<std::string> codes;
    for (int i = 0; i < 200 && (codes = peer.seen()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.seen(), (std::vector<std::string>{"Recd"}));
    msex_close(0);
}

// A message of another CITP layer is left unhandled and its content type given back; a frame
// for the second live-feed entry of an address marks the server that received it.
TEST(MsexHandle, AnotherLayersMessageIsGivenBackAndAFeedFrameMarksItsReceiver) {
    media_thread_init();
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    for (int i : {0, 1}) {
        SettingsMediaServer& m = settings_record_state.media_servers[i];
        m.words[0] = media_live_feed;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled | media_flag_live_on;
    }
    refresh_media_server_snapshots();
    std::vector<uint8_t> pinf = message("PLoc", {});
    std::copy_n("PINF", 4, pinf.begin() + 16);
    EXPECT_EQ(msex_handle(0, pinf.data(), pinf.size()), uint32_t('P' | 'I' << 8 | 'N' << 16 | uint32_t('F') << 24));
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        media_server_table[1].whole_output_image = QImage(100, 100, QImage::Format_RGBA8888);
        media_server_table[0].requests &= ~uint32_t(media_flag_new_image);
        media_server_table[1].requests &= ~uint32_t(media_flag_new_image);
    }
    const std::vector<uint8_t> frame = raw_frame(1, 10, 10, 0, 255, 0, 1);
    EXPECT_EQ(msex_handle(0, frame.data(), frame.size()), uint32_t('S' | 't' << 8 | 'F' << 16 | uint32_t('r') << 24));
    std::lock_guard<std::mutex> lock(media_table_mutex);
    EXPECT_EQ(media_server_table[1].whole_output_image.pixelColor(5, 5), QColor(0, 255, 0));
    EXPECT_TRUE(media_server_table[0].requests & media_flag_new_image);
    EXPECT_FALSE(media_server_table[1].requests & media_flag_new_image);
}

// The visualiser's pass asks every enabled entry with live images on for a continuous stream of
// its whole output, unasked.
TEST_F(MsexStream, TheVisualisersPassStreamsTheWholeOutputOfEveryEntryWithLiveImagesOn) {
    RecordingPeer peer;
    ASSERT_TRUE(peer.ok);
    media_thread_streams_only(true);
    media_thread_pass();
    media_thread_streams_only(false);
    std::vector<std::string> codes;
    for (int i = 0; i < 200 && (codes = peer.seen()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(codes, (std::vector<std::string>{"RqSt7"}));
    msex_close(0);
}

// The player in this process: its entry (type 12, no address) takes the player's pictures directly.
// The fake player owns entry 2; each layer shows its own grey, the output a red picture larger
// than a live image may be.
QImage embedded_picture(int server, uint32_t layer) {
    if (server != 2) return {};
    QImage picture(layer == 0xffff ? 200 : 20, layer == 0xffff ? 150 : 20, QImage::Format_RGB32);
    picture.fill(layer == 0xffff ? QColor(255, 0, 0) : QColor(10 * int(layer), 10 * int(layer), 10 * int(layer)));
    return picture;
}

bool own_entry(int server) { return server == 2; }

// Every head here is unpatched: the layers asked for with the whole output have no enable channel
// above zero and are cleared; a single layer asked for alone shows.
TEST(EmbeddedLiveImage, ThePlayersOwnEntryShowsItsPicturesWithoutANetworkLink) {
    struct Case {
        int server;
        uint32_t layer, options;
        bool whole;                  // the whole output's picture is stored
        std::vector<int> layers;     // the layers whose images are stored
        bool shown;                  // they hold their pictures (else they are cleared)
    };
    const Case cases[] = {
        {2, 0xffff, 0, true, {}, false},
        {2, 0xffff, 2, true, {0, 1, 2, 3, 4, 5, 6, 7}, false},   // eight of the ten layers
        {2, 3, 0, false, {3}, true},
        {2, 8, 0, false, {}, false},    // beyond the eight the player streams
        {1, 0xffff, 2, false, {}, false},   // a type 12 entry that is not this player's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "server " << c.server << " layer " << c.layer << " options " << c.options);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        for (int i : {1, 2}) {
            settings_record_state.media_servers[i].words[0] = media_stelmar;
            settings_record_state.media_servers[i].words[3] = 10;
        }
        set_embedded_live_picture(&embedded_picture);
        set_embedded_own_entry(&own_entry);
        // The window's ask enables the entry; the next pass of the media thread fills it.
        EXPECT_TRUE(media_server_live_image(c.server, c.layer, c.options).isNull());
        refresh_media_server_snapshots();
        media_thread_pass();
        set_embedded_live_picture(nullptr);
        set_embedded_own_entry(nullptr);
        const QImage whole = media_server_live_image(c.server, 0xffff, 0);
        EXPECT_EQ(!whole.isNull(), c.whole);
        if (c.whole) {
            EXPECT_EQ(whole.size(), QSize(100, 100));
            EXPECT_EQ(whole.pixelColor(50, 50), QColor(255, 0, 0));
        }
        for (uint32_t l = 0; l < 10; ++l) {
            const QImage layer = media_server_live_image(c.server, l, 0);
            const bool wanted = std::find(c.layers.begin(), c.layers.end(), int(l)) != c.layers.end();
            EXPECT_EQ(!layer.isNull(), wanted) << "layer " << l;
            if (wanted && !layer.isNull()) {
                EXPECT_EQ(layer.pixelColor(5, 5), c.shown ? QColor(10 * int(l), 10 * int(l), 10 * int(l)) : QColor(0, 0, 0, 0))
                    << "layer " << l;
            }
        }
        EXPECT_EQ(bool(media_server_table[c.server].requests & media_flag_new_image), c.whole || !c.layers.empty());
    }
}

std::mutex client_log_mutex;
std::vector<std::string> client_log;
void record_client_line(bool, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(client_log_mutex);
    client_log.emplace_back(text);
}

// A type 12 entry without an address that the player does not own is a network server like any
// other: with no address to reach it says it could not connect and takes no picture in process.
TEST(EmbeddedLiveImage, AnotherEntryWithoutAnAddressCannotConnect) {
    media_thread_init();
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    for (int i : {1, 2}) {
        settings_record_state.media_servers[i].words[0] = media_stelmar;
        settings_record_state.media_servers[i].words[3] = 10;
    }
    set_embedded_live_picture(&embedded_picture);
    set_embedded_own_entry(&own_entry);
    refresh_media_server_snapshots();
    set_console_log_mirror(&record_client_line);
    for (const int server : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "server " << server);
        {
            std::lock_guard<std::mutex> lock(client_log_mutex);
            client_log.clear();
        }
        const int taken = msex_live_image(server, 0xffff, 0);
        std::lock_guard<std::mutex> lock(client_log_mutex);
        const bool refused = std::find(client_log.begin(), client_log.end(),
                                       "Media Server " + std::to_string(server + 1) + " Could not connect to MSEX\n") != client_log.end();
        EXPECT_EQ(taken, server == 2 ? 1 : 0);
        EXPECT_EQ(refused, server != 2);
    }
    set_console_log_mirror(nullptr);
    set_embedded_live_picture(nullptr);
    set_embedded_own_entry(nullptr);
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
}

// With the layers asked for too, a layer whose head has its intensity at zero in the output shows
// nothing: its picture is cleared, also one it showed before. Heads 1 to 3 are the entry's layers
// 0 to 2; head 3's type has no intensity, so its layer never shows.
TEST(EmbeddedLiveImage, ALayerWhoseHeadIsOffInTheOutputIsCleared) {
    media_thread_init();
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    SettingsMediaServer& m = settings_record_state.media_servers[2];
    m.words[0] = media_stelmar;
    m.words[2] = 1;   // the first layer's head
    m.words[3] = 3;
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    Personality* layer = make_test_head_type("Live Layer", {0, 9, 8});
    Personality* no_intensity = make_test_head_type("Live Layer Without Intensity", {9, 8});
    ASSERT_TRUE(layer && no_intensity);
    ASSERT_GT(patch_head(1, 1, layer), 0);
    ASSERT_GT(patch_head(4, 2, layer), 0);
    ASSERT_GT(patch_head(7, 3, no_intensity), 0);
    rebuild_patch_indexes();
    media_table::link_media_server_heads();
    std::vector<uint8_t> output(512, 0), none(512, 0);
    uint8_t* const saved_output = engine::es.engine_channel_buffers.output;
    const uint32_t saved_count = engine::es.channel_count;
    engine::es.engine_channel_buffers.output = output.data();
    engine::es.channel_count = 512;
    engine::es.engine_channel_buffers.dmx_input = engine::es.engine_channel_buffers.preview_output = nullptr;
    struct Step {
        uint8_t first, second;     // the output levels of heads 1 and 2's intensity
        bool shows[3];             // layers 0 to 2 show their picture
    };
    const Step steps[] = {{255, 0, {true, false, false}}, {0, 9, {false, true, false}}};
    set_embedded_live_picture(&embedded_picture);
    set_embedded_own_entry(&own_entry);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "levels " << int(step.first) << ", " << int(step.second));
        output[0] = step.first;
        output[3] = step.second;
        output[6] = 0;   // head 3's first channel is its folder
        engine::run_engine_step();   // publishes the frame
        uint8_t published[4] = {};
        ASSERT_EQ(engine::read_published_frame(engine::PublishedFrame::output, 1, published, 4), 4u);
        ASSERT_EQ(published[0], step.first);
        (void)media_server_live_image(2, 0xffff, 2);   // the window's ask: the next pass fills it
        refresh_media_server_snapshots();
        media_thread_pass();
        for (int l = 0; l < 3; ++l) {
            const QImage picture = media_server_live_image(2, uint32_t(l), 0);
            ASSERT_FALSE(picture.isNull()) << "layer " << l;
            EXPECT_EQ(picture.pixelColor(5, 5), step.shows[l] ? QColor(10 * l, 10 * l, 10 * l) : QColor(0, 0, 0, 0))
                << "layer " << l;
        }
    }
    set_embedded_live_picture(nullptr);
    set_embedded_own_entry(nullptr);
    engine::es.engine_channel_buffers.output = saved_output;
    engine::es.channel_count = saved_count;
    reset_channel_slots();
    clear_personality_list();
    for (SettingsMediaServer& s : settings_record_state.media_servers) s = SettingsMediaServer{};
    media_table::link_media_server_heads();
}

}  // namespace

// The capture DMX output's pixel layout and its one-output rule for the USB interface, and its
// sockets, which follow the server's interface: each is bound to the interface's
// address (sACN also sends its multicast out of it), a move to another interface, or to none, gives
// a socket of the new one, and without any the choice is asked of the GUI thread.
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"
#include "core/output/tests/fake_polvane.h"

#include <QApplication>
#include <QSignalSpy>
#include <arpa/inet.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using ScreenCapture::DmxProtocol;

sockaddr_in bound(int socket) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n);
    return a;
}

sockaddr_in peer(int socket) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getpeername(socket, reinterpret_cast<sockaddr*>(&a), &n);
    return a;
}

uint32_t multicast_interface(int socket) {
    in_addr a{};
    socklen_t n = sizeof a;
    getsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &a, &n);
    return a.s_addr;
}

class CaptureDmxSockets : public ::testing::Test {
protected:
    void TearDown() override {
        ScreenCapture::close_dmx_protocols();
        take_server_interface(0, 0);
    }
};

std::vector<InterfaceAddress> loopback_only() {
    InterfaceAddress lo{};
    std::snprintf(lo.name, sizeof lo.name, "lo");
    lo.address = inet_addr("127.0.0.1");
    lo.mask = inet_addr("255.0.0.0");
    lo.up = true;
    return {lo};
}

TEST_F(CaptureDmxSockets, WithoutAnInterfaceTheGuiThreadMakesTheAutomaticChoice) {
    static int argc = 1;
    static char name[] = "capture_dmx_output_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);   // the other tests here need widgets
    connect_server_network_identity();
    network_identity_hooks().list_interfaces = &loopback_only;
    take_server_interface(0, 0);
    uint32_t chosen_on_dmx_thread = 1;
    std::thread dmx([&] {
        EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
        chosen_on_dmx_thread = server_interface_address();
    });
    dmx.join();
    EXPECT_EQ(chosen_on_dmx_thread, 0u) << "the DMX thread only asks";
    QCoreApplication::processEvents();
    network_identity_hooks().list_interfaces = nullptr;
    EXPECT_EQ(server_interface_address(), inet_addr("127.0.0.1"));
    EXPECT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
}

TEST_F(CaptureDmxSockets, EachProtocolSendsFromTheServersInterfaceAndFollowsAMove) {
    const uint32_t loopback = inet_addr("127.0.0.1"), mask = inet_addr("255.0.0.0");
    take_server_interface(loopback, mask);
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    const int artnet = ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet);
    const int sacn = ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn);
    EXPECT_EQ(bound(artnet).sin_addr.s_addr, loopback);
    // From the Art-Net port, connected to the broadcast address it sends to: a connected socket
    // takes only its peer's datagrams, so unicast stays with the Art-Net input of this machine.
    EXPECT_EQ(ntohs(bound(artnet).sin_port), 6454);
    EXPECT_EQ(peer(artnet).sin_addr.s_addr, inet_addr("127.255.255.255"));
    EXPECT_EQ(ntohs(peer(artnet).sin_port), 6454);
    EXPECT_EQ(bound(sacn).sin_addr.s_addr, loopback);
    EXPECT_EQ(multicast_interface(sacn), loopback);
    // The same interface keeps the sockets.
    EXPECT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    EXPECT_EQ(ScreenCapture::dmx_protocol_socket(DmxProtocol::ArtNet), artnet);

    // An address no interface holds (loopback holds 127.0.0.1 alone): the old sockets are closed,
    // nothing is sent from them.
    take_server_interface(inet_addr("127.0.0.2"), mask);
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::ArtNet));
    EXPECT_FALSE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    EXPECT_EQ(ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn), 0);

    // Back on a held interface the protocols open again.
    take_server_interface(loopback, mask);
    ASSERT_TRUE(ScreenCapture::open_dmx_protocol(DmxProtocol::Sacn));
    EXPECT_EQ(multicast_interface(ScreenCapture::dmx_protocol_socket(DmxProtocol::Sacn)), loopback);
}

}  // namespace

// On the maker's USB interface (the fake HID bus): the first pass starts its worker in the
// output mode and every pass hands it the pixels, which its frames then carry; closing the
// protocols lets go of it.
TEST(CaptureDmxPolvane, ThePixelsReachTheUsbInterface) {
    static int argc = 1;
    static char name[] = "capture_dmx_output_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);   // the feed's pictures are pixmaps
    fake_polvane::FakePolvane device;
    const PolvaneTiming timing = polvane_timing;
    polvane_timing = PolvaneTiming{1, 5, 1};
    platform::set_hid_backend(&device);
    {
        ScreenCapture::DMXOutputEngine engine;
        {
            std::lock_guard<std::mutex> locked(engine.lock());
            ScreenCapture::DmxOutputSettings& s = engine.settings();
            s.enabled = true;
            s.protocol = DmxProtocol::Polvane;
            s.width = 2;
            s.height = 1;
            s.start_address = 1;
            s.spacing = 3;
            engine.processTick();
        }
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(1, 0, qRgb(0, 10, 200));
        engine.updatePixmap(QPixmap::fromImage(picture), QRect());
        {
            std::lock_guard<std::mutex> locked(engine.lock());
            engine.processTick();
        }
        EXPECT_EQ(engine.status(), std::make_pair(false, QStringLiteral("Transmitting")));
        EXPECT_TRUE(polvane_status.running);
        {
            std::unique_lock<std::mutex> guard(device.lock);
            ASSERT_TRUE(device.changed.wait_for(guard, std::chrono::seconds(2), [&] { return device.mode == polvane_mode_output; }));
        }
        for (size_t i = 0; i <= 8; ++i) ASSERT_TRUE(device.clock_after(i * polvane_reports_per_frame)) << i;
        ScreenCapture::close_dmx_protocols();
        EXPECT_FALSE(polvane_status.running);
    }
    const std::vector<fake_polvane::Bytes> out = device.output_reports();
    ASSERT_GE(out.size(), 8 * polvane_reports_per_frame);
    // The frame after the seven calibration frames carries the pixels.
    bool first_slots_seen = false;
    for (size_t r = 7 * polvane_reports_per_frame; r < 8 * polvane_reports_per_frame; ++r) {
        const fake_polvane::Decoded d = fake_polvane::decode_output_report(out[r], fake_polvane::keys);
        if (d.offset != 0) continue;
        first_slots_seen = true;
        EXPECT_EQ(std::vector<uint8_t>(d.data.begin(), d.data.begin() + 7), (std::vector<uint8_t>{255, 0, 0, 0, 10, 200, 0}));
    }
    EXPECT_TRUE(first_slots_seen);
    platform::set_hid_backend(nullptr);
    polvane_timing = timing;
}

namespace {

// Engines on the maker's USB interface (the fake HID bus): one universe, laid out and checked
// without a network.
class CaptureDmxLayout : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "capture_dmx_output_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
        timing_ = polvane_timing;
        polvane_timing = PolvaneTiming{1, 5, 1};
        platform::set_hid_backend(&device_);
    }
    void TearDown() override {
        ScreenCapture::close_dmx_protocols();
        platform::set_hid_backend(nullptr);
        polvane_timing = timing_;
    }
    static void pass(ScreenCapture::DMXOutputEngine& engine) {
        std::lock_guard<std::mutex> locked(engine.lock());
        engine.processTick();
    }
    fake_polvane::FakePolvane device_;
    PolvaneTiming timing_{};
};

TEST_F(CaptureDmxLayout, EachPixelTypeLetterFillsItsChannel) {
    struct Case {
        const char* what;
        const char* type;
        int width, height, start, spacing;
        float intensity;
        std::vector<QRgb> pixels;   // row by row; black where the list ends
        size_t offset;              // of the bytes checked
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"pixel (3, 1) of 10 x 2 is pixel 13, from channel 40", "RGB", 10, 2, 1, 3, 1.0f,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qRgb(255, 0, 0)}, 36, {0, 0, 0, 255, 0, 0, 0, 0, 0}},
        {"D is full before the colours", "DRGB", 2, 1, 1, 4, 1.0f, {qRgb(10, 20, 30), qRgb(200, 100, 50)}, 0,
         {255, 10, 20, 30, 255, 200, 100, 50}},
        {"a dimmer alone is the components' average", "D", 2, 1, 1, 1, 1.0f, {qRgb(30, 60, 91), qRgb(255, 255, 255)}, 0,
         {60, 255, 0}},
        {"half intensity cuts white to 127", "RGB", 1, 1, 1, 3, 0.5f, {qRgb(255, 255, 255)}, 0, {127, 127, 127}},
        {"W keeps its channel", "RGBW", 1, 1, 1, 4, 1.0f, {qRgb(255, 255, 255)}, 0, {255, 255, 255, 0}},
        {"a start address shifts every pixel", "RGB", 2, 1, 11, 5, 1.0f, {qRgb(1, 2, 3), qRgb(4, 5, 6)}, 9,
         {0, 1, 2, 3, 0, 0, 4, 5, 6, 0}},
        {"a pixel at the universe's end keeps only its channels inside", "RGB", 2, 1, 509, 3, 1.0f,
         {qRgb(7, 8, 9), qRgb(255, 255, 255)}, 506, {0, 0, 7, 8, 9, 255}},
        {"a row as wide as the setup dialog allows", "RGB", 1000, 1, 1, 3, 1.0f, {qRgb(255, 0, 0), qRgb(0, 0, 9)}, 0,
         {255, 0, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenCapture::DMXOutputEngine engine;
        {
            std::lock_guard<std::mutex> locked(engine.lock());
            ScreenCapture::DmxOutputSettings& s = engine.settings();
            s.enabled = true;
            s.protocol = DmxProtocol::Polvane;
            ASSERT_TRUE(engine.setFixtureType(QString::fromLatin1(c.type)));
            s.width = c.width;
            s.height = c.height;
            s.start_address = c.start;
            s.spacing = c.spacing;
            s.intensity = c.intensity;
        }
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (size_t i = 0; i < c.pixels.size(); ++i) picture.setPixel(int(i) % c.width, int(i) / c.width, c.pixels[i]);
        engine.updatePixmap(QPixmap::fromImage(picture), QRect());
        pass(engine);
        EXPECT_EQ(engine.status(), std::make_pair(false, QStringLiteral("Transmitting")));
        const std::vector<uint8_t> data = engine.buffer();
        ASSERT_EQ(data.size(), 512u);
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + long(c.offset), data.begin() + long(c.offset + c.bytes.size())), c.bytes);
        std::lock_guard<std::mutex> locked(engine.lock());
        EXPECT_EQ(engine.settings().width, c.width) << "the layout is used as set";
    }
}

// Two enabled outputs on the one USB interface both stop; switching one off lets the other send at
// its next pass. A status repeated at every pass is told once.
TEST_F(CaptureDmxLayout, OneUsbInterfaceServesOneOutput) {
    ScreenCapture::DMXOutputEngine first, second;
    QImage picture(1, 1, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (ScreenCapture::DMXOutputEngine* e : {&first, &second}) {
        {
            std::lock_guard<std::mutex> locked(e->lock());
            ScreenCapture::DmxOutputSettings& s = e->settings();
            s.enabled = true;
            s.protocol = DmxProtocol::Polvane;
            s.width = s.height = 1;
            s.start_address = 1;
            s.spacing = 3;
        }
        e->updatePixmap(QPixmap::fromImage(picture), QRect());
    }
    QSignalSpy told(&first, &ScreenCapture::DMXOutputEngine::messageChanged);
    for (int i = 0; i < 3; ++i) ScreenCapture::process_all_dmx_engines();
    const auto refused = std::make_pair(true, QStringLiteral("More than one screen using Polvane"));
    EXPECT_EQ(first.status(), refused);
    EXPECT_EQ(second.status(), refused);
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(first.buffer().empty()) << "nothing laid out while refused";
    {
        std::lock_guard<std::mutex> locked(second.lock());
        second.settings().enabled = false;
    }
    ScreenCapture::process_all_dmx_engines();
    EXPECT_EQ(first.status(), std::make_pair(false, QStringLiteral("Transmitting")));
    EXPECT_EQ(second.status(), std::make_pair(false, QStringLiteral("Not transmitting")));
    EXPECT_EQ(first.buffer()[0], 255);
    EXPECT_EQ(told.count(), 2);
}

}  // namespace

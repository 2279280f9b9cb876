// The pixel-map layout read from its file, and the ArtDmx a frame sends, heard on loopback (the
// test runs in a network namespace of its own).
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/platform/socket.h"

#include <vector>

namespace {
// Copies the slots into a vector, so that a packet's data outlives the receive buffer that the
// next packet overwrites. It stands above the Qt headers because its body names the slots member;
// code below them has to go through this helper.
std::vector<uint8_t> dmx_slots(const ArtnetDmxView& dmx) { return {dmx.slots, dmx.slots + dmx.slot_count}; }
}  // namespace

// After the Art-Net headers: Qt's "slots" keyword is a member name there.
#include "media/src/pixmap_output.h"
#include "media/src/tests/media_log_capture.h"


#include "core/services/data_paths.h"

#include <QDir>
#include <QStringList>
#include <arpa/inet.h>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

// One line of a layout file and what loading it must give. A refused line with a null message is
// one turned down without any range error, such as a line with seven or nine fields instead of
// eight.
struct Case {
    const char* line;
    bool accepted;
    const char* message;   // the E line's text, or null
};

TEST(PixmapLayoutTest, ValuesOutsideTheirRangesAreRefusedWithTheirOwnMessage) {
    // Fields are universe, channel offset, fixture width and height in pixels, then left, top,
    // width and height as fractions of the picture. The size limit is the room left up to port
    // address 32767 at 170 whole pixels a universe: 32768 * 170 = 5570560 from universe 0, and
    // 22768 * 170 = 3870560 from universe 10000.
    const Case cases[] = {
        {"0,0,10,1,0,0,1,0.1", true, nullptr},
        {"0,0,10,1,1,0,1,1", false, "line 1: pixmap left side 1 outside the valid range 0 <= x < 1"},
        {"0,0,10,1,1.2,0,1,1", false, "line 1: pixmap left side 1.2 outside the valid range 0 <= x < 1"},
        {"0,0,10,1,0,0,0,1", false, "line 1: pixmap width 0 outside the valid range 0 < x <= 1"},
        {"0,0,0,1,0,0,1,1", false, "line 1: pixmap fixture width 0 outside the valid range 1 <= x <= 4294967295"},
        {"10001,0,1,1,0,0,1,1", false, "line 1: universe 10001 outside the valid range 0 <= x <= 10000"},
        {"0,511,1,1,0,0,1,1", false, "line 1: channel offset 511 outside the valid range 0 <= x <= 510"},
        {"10000,510,1,1,0,0,1,1", true, nullptr},
        {"-3,0,1,1,0,0,1,1", true, nullptr},
        // Sizes whose 32-bit product would wrap to a small fixture, and one past the last port address.
        {"0,0,65536,65536,0,0,1,1", false,
         "line 1: pixmap fixture size 4294967296 outside the valid range 1 <= x <= 5570560"},
        {"0,0,4294967295,3,0,0,1,1", false,
         "line 1: pixmap fixture size 12884901885 outside the valid range 1 <= x <= 5570560"},
        {"10000,0,3870561,1,0,0,1,1", false,
         "line 1: pixmap fixture size 3870561 outside the valid range 1 <= x <= 3870560"},
        {"0,0,1,1,0,0,1", false, nullptr},
        {"0,0,1,1,0,0,1,1,0", false, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture for each line, so that the error count below belongs to this line alone.
        MediaLogCapture log;
        PixmapLayout layout;
        layout.loadLines({c.line});
        EXPECT_EQ(layout.pixmaps.size(), c.accepted ? 1u : 0u) << c.line;
        // Matches the wording shared by the range messages, so a second range error on the same
        // line would fail the count of one.
        const auto errors = log.matching("outside the valid range");
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u) << c.line;
            EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << c.line;
        }
    }
}

TEST(RangedValueTest, EachRuleAcceptsItsRangeAndNamesIt) {
    using R = RangedValue;
    EXPECT_TRUE(R("a", 0.0f, 0, 1, R::HALF_OPEN_ABOVE).accepted());
    EXPECT_FALSE(R("a", 1.0f, 0, 1, R::HALF_OPEN_ABOVE).accepted());
    EXPECT_FALSE(R("a", 0.0f, 0, 1, R::HALF_OPEN_BELOW).accepted());
    EXPECT_TRUE(R("a", 1.0f, 0, 1, R::HALF_OPEN_BELOW).accepted());
    // Comparisons with NaN are false, so a rule has to accept on "inside the range" and not refuse
    // on "outside it"; otherwise NaN would pass both half-open rules.
    EXPECT_FALSE(R("a", std::nanf(""), 0, 1, R::HALF_OPEN_ABOVE).accepted());
    EXPECT_FALSE(R("a", std::nanf(""), 0, 1, R::HALF_OPEN_BELOW).accepted());
    // Without a rule argument both ends belong to the range: 10000 is in, 10001 is out.
    EXPECT_TRUE(R("a", uint64_t(10000), 0, 10000).accepted());
    EXPECT_FALSE(R("a", uint64_t(10001), 0, 10000).accepted());
    EXPECT_EQ(R("a", 0.5f, 0, 1, R::HALF_OPEN_ABOVE).rangeText(), "0 <= x < 1");
    EXPECT_EQ(R("a", 0.5f, 0, 1, R::HALF_OPEN_BELOW).rangeText(), "0 < x <= 1");
    EXPECT_EQ(R("a", uint64_t(3), 0, 510).rangeText(), "0 <= x <= 510");
}

TEST(PixmapLayoutTest, CommentAndEmptyLinesCountForTheLineNumber) {
    MediaLogCapture log;
    PixmapLayout layout;
    layout.loadLines({"# universe,offset,...", "", "0,0,10,1,0,0,1,2"});
    EXPECT_TRUE(layout.pixmaps.empty());
    EXPECT_EQ(log.matching("line 3: pixmap height 2 outside").size(), 1u);
}

TEST(PixmapLayoutTest, AFixtureSpansUniversesInWholePixels) {
    PixmapLayout layout;
    // 171 pixels need 513 channels. Universe 5 takes 170 of them as channels 0 to 509 and leaves
    // its last two slots unused; the remaining pixel goes to channels 0 to 2 of universe 6. Both
    // first and last are inclusive.
    layout.loadLines({"5,0,171,1,0,0,1,1"});
    ASSERT_EQ(layout.segments.size(), 2u);
    const PixmapSegment& a = layout.segments.at(5).at(0);
    const PixmapSegment& b = layout.segments.at(6).at(0);
    EXPECT_EQ(a.first, 0u);
    EXPECT_EQ(a.last, 509u);
    EXPECT_EQ(b.first, 0u);
    EXPECT_EQ(b.last, 2u);
    EXPECT_EQ(layout.highest_universe, 6u);
    // From offset 510 no whole pixel fits: an empty segment, then the next universe.
    PixmapLayout late;
    late.loadLines({"2,510,1,1,0,0,1,1"});
    EXPECT_TRUE(late.segments.at(2).at(0).isEmpty());
    EXPECT_EQ(late.segments.at(3).at(0).last, 2u);
}

TEST(PixmapLayoutTest, OverlapsFollowTheOrderOfTheFile) {
    // Ten pixels take channels 0 to 29, so a neighbour at 29 shares one and a neighbour at 30
    // shares none. The fixture at offset 510 has its only pixel in the next universe, so the two
    // rows with it meet only through its empty segment, and there the order of the lines decides
    // the result.
    const struct {
        QStringList lines;
        bool overlap;
    } cases[] = {
        {{"0,0,10,1,0,0,1,1", "0,29,1,1,0,0,1,1"}, true},    // one shared channel
        {{"0,30,1,1,0,0,1,1", "0,0,10,1,0,0,1,1"}, false},   // reverse order, side by side
        {{"0,0,170,1,0,0,1,1", "0,510,1,1,0,0,1,1"}, true},  // empty segment after a full one
        {{"0,510,1,1,0,0,1,1", "0,0,170,1,0,0,1,1"}, false}, // ... and before it
        {{"0,0,10,1,0,0,1,1", "1,0,10,1,0,0,1,1"}, false},
    };
    for (const auto& c : cases) {
        PixmapLayout layout;
        layout.loadLines(c.lines);
        EXPECT_EQ(!layout.findOverlaps().empty(), c.overlap) << c.lines.join(" | ").toStdString();
    }
}

TEST(PixmapAreaTest, PixelRectRoundsHalvesUpAndFlipsForGl) {
    const PixmapArea area{10, 1, 0.25, 0.5, 0.5, 0.25};
    EXPECT_EQ(area.pixelRect(10, 10), QRect(3, 5, 5, 3));   // 2.5 -> 3, 2.5 -> 3
    // The new top is 10 - (0 + 2) = 8, as GL counts rows from the bottom; left edge and size stay
    // as they are.
    EXPECT_EQ(flip_rect_vertically(QRect(0, 0, 4, 2), 10), QRect(0, 8, 4, 2));
}

// Keeps the number of pixmaps in each notification, in order, so a test can compare the whole
// sequence of calls.
class Recorder : public PixmapUser {
public:
    void setPixmaps(const std::vector<Pixmap>& p) override { calls.push_back(p.size()); }
    std::vector<size_t> calls;
};

// Answers with a plain picture of one image pixel per fixture pixel. Tests change the format
// between frames to hand the output an image it cannot use.
class FlatSource : public PixmapImageSource {
public:
    QImage pixmapImage(const Pixmap& p) override {
        // A null image reports Format_Invalid as its format, which is the name the log message is
        // checked for.
        if (format == QImage::Format_Invalid) return {};
        QImage image(int(p.area.fixture_width), int(p.area.fixture_height), format);
        image.fill(colour);
        return image;
    }
    QImage::Format format = QImage::Format_RGB32;
    QColor colour = Qt::red;
};

// Art-Net from this process's output, heard on loopback's broadcast address.
class PixmapSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_artnet_state();
        output_engine.ip_address = inet_addr("127.0.0.1");
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        ASSERT_EQ(open_artnet_socket(), 1);
        listener_ = create_socket(AF_INET, SOCK_DGRAM, 0);
        // Has to come before the bind to have an effect; it lets the listener share the Art-Net
        // port with another socket that allows reuse.
        enable_socket_reuse(listener_);
        ASSERT_TRUE(bind_socket(listener_, 0, artnet_port));
        // received() reads until nothing is left; on a blocking socket its last recv would wait
        // forever.
        set_socket_nonblocking(listener_);
        dir_.setAutoRemove(true);
    }
    void TearDown() override {
        close_socket(listener_);
        reset_artnet_state();
    }
    // Every ArtDmx received so far: port address and its 512 slots.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> received() {
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
        // An ArtDmx packet with 512 slots is 18 + 512 = 530 bytes long, so it fits without being
        // cut.
        uint8_t buffer[600];
        for (;;) {
            const ssize_t n = ::recv(listener_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            ArtnetDmxView dmx{};
            if (parse_artnet_dmx(buffer, size_t(n), dmx))
                out.emplace_back(dmx.port_address, dmx_slots(dmx));
        }
        return out;
    }
    // Each call overwrites the same pixmaps.csv, so a layout must be loaded before the next one is
    // written. The file is closed, and so flushed, when f goes out of scope, before the caller
    // reads it.
    QString file(const QByteArray& text) {
        const QString path = dir_.filePath("pixmaps.csv");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    int listener_ = 0;
    QTemporaryDir dir_;
};

TEST_F(PixmapSendTest, EveryUniverseWithSegmentsGoesOutEachFrame) {
    MediaLogCapture log;
    Recorder users;   // outlives the output, which tells it of its end
    FlatSource source;
    PixmapOutput output;
    output.addUser(&users);
    output.setImageSource(&source);
    output.reloadFrom(file("0,0,10,1,0,0,1,0.1\n5,0,171,1,0,0,1,1\n"));
    // An empty list comes first, then the two pixmaps of the file.
    EXPECT_EQ(users.calls, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(log.matching("Pixmap uni 0[0] pix 10x1 pos (0.000,0.000 1.000x0.100)").size(), 1u);
    output.sendFrame();
    output.sendFrame();
    const auto packets = received();
    // Two frames of three universes: 0, 5, and 6 for the 171st pixel. The second frame is sent in
    // full although its picture has not changed.
    ASSERT_EQ(packets.size(), 6u);
    for (const auto& [port, data] : packets) {
        ASSERT_EQ(data.size(), 512u);
        // Three slots a pixel: 10 pixels fill 30, 170 fill 510, and the one left over fills 3. Red
        // puts 255 in the first slot of each three, and the slots past the used ones stay 0.
        const size_t used = port == 0 ? 30 : port == 5 ? 510 : 3;
        EXPECT_TRUE(port == 0 || port == 5 || port == 6) << port;
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(data[i], i < used && i % 3 == 0 ? 0xFF : 0) << "universe " << port << " slot " << i;
    }
}

TEST_F(PixmapSendTest, AnUnusableImageSendsNothingThatFrame) {
    MediaLogCapture log;
    FlatSource source;
    PixmapOutput output;
    output.setImageSource(&source);
    // Both pixmaps would get the bad image, yet one message per frame is expected, not one per
    // pixmap.
    output.reloadFrom(file("0,0,1,1,0,0,1,1\n1,0,1,1,0,0,1,1\n"));
    source.format = QImage::Format_RGB888;
    output.sendFrame();
    source.format = QImage::Format_Invalid;
    output.sendFrame();
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(log.matching("Wrong pixmap image format Format_RGB888").size(), 1u);
    EXPECT_EQ(log.matching("Wrong pixmap image format Format_Invalid").size(), 1u);
}

TEST_F(PixmapSendTest, AnOverlappingFileIsRefusedWhole) {
    MediaLogCapture log;
    Recorder users;   // outlives the output, which tells it of its end
    FlatSource source;
    PixmapOutput output;
    output.addUser(&users);
    output.setImageSource(&source);
    output.reloadFrom(file("0,0,1,1,0,0,1,1\n"));
    // The first fixture ends at channel 29, where the second begins. Refusal does not bring back
    // the good layout loaded before: nothing is sent afterwards, and users are told of an empty
    // list.
    output.reloadFrom(file("0,0,10,1,0,0,1,1\n0,29,1,1,0,0,1,1\n"));
    output.sendFrame();
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(log.matching("Pixmaps overlapped. Rejecting new settings").size(), 1u);
    EXPECT_EQ(users.calls, (std::vector<size_t>{0, 1, 0}));
}

}  // namespace

namespace {

// The layout is read from the working folder, not from a data folder elsewhere.
TEST(PixmapReloadTest, TheFileIsReadFromTheWorkingFolder) {
    QTemporaryDir data, working;
    QFile decoy(QDir(data.path()).filePath("pixmaps.csv"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    // The decoy names universe 7 and the real file universe 3, so the universe loaded tells which
    // folder was read.
    decoy.write("7,0,1,1,0,0,1,1\n");
    decoy.close();
    QFile file(QDir(working.path()).filePath("pixmaps.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("3,0,2,2,0,0,1,1\n");
    file.close();
    const QString started_in = QDir::currentPath();
    QDir::setCurrent(working.path());
    set_data_folder(data.path());
    PixmapOutput output;
    output.reload();
    // The data folder and the current folder belong to the whole process. Both are put back before
    // the first check on the layout, because a failing ASSERT returns at once and would leave
    // later tests in a deleted folder.
    set_data_folder(QString());
    QDir::setCurrent(started_in);
    ASSERT_EQ(output.layout().pixmaps.size(), 1u);
    EXPECT_EQ(output.layout().pixmaps[0].universe, 3u);
}

}  // namespace

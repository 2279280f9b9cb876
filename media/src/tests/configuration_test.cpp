// The media server's settings: range checks, the E1 words in mpstatus.dat, the network file.
#include "media/src/configuration.h"

#include "core/files/record_reader.h"
#include "core/files/small_status_files.h"
#include "core/output/output_seams.h"
#include "media/src/tests/media_log_capture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unreadable file gives the same empty array as an empty one, so a test that must tell them
// apart also checks that the file exists or what it contains.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The settings live in words shared by the whole process, so each test begins from the defaults
// with the address and mask at zero. The save callback just counts. The counter is declared before
// config so that it outlives the callback that adds to it.
struct ConfigurationTest : ::testing::Test {
    MediaLogCapture log{LogCategory::D};
    int saves = 0;
    Configuration config{[this] { ++saves; }};
    // The network layer's words, which the address and mask are.
    const uint32_t address_word = output_engine.ip_address, mask_word = output_engine.subnet_mask;
    ConfigurationTest() {
        set_media_server_defaults();
        output_engine.ip_address = output_engine.subnet_mask = 0;
        config.setNetworkFileTarget({"", [](const QString&) {}});   // never the system's own file
    }
    // The saved address and mask go back, or later tests in the same process would see the ones
    // set here.
    ~ConfigurationTest() override {
        output_engine.ip_address = address_word;
        output_engine.subnet_mask = mask_word;
    }
};

}  // namespace

TEST_F(ConfigurationTest, UniverseAndProtocolOutOfRangeAreRefusedAndLogged) {
    QSignalSpy changed(&config, &Configuration::dmxUniverseChanged);
    config.setDmxUniverse(255);
    config.setDmxUniverse(255);
    EXPECT_EQ(config.dmxUniverse(), 255u);
    // The word holds the universe times 512, so universe 255 is stored as 130560.
    EXPECT_EQ(small_status_state.media_server_words[2], 255u * 512);
    // Setting 255 a second time sends no signal, though it still counts as a save below.
    EXPECT_EQ(changed.count(), 1);
    config.setDmxUniverse(256);
    EXPECT_EQ(config.dmxUniverse(), 255u);
    EXPECT_EQ(log.matching("DMX universe too high 256 > 255").size(), 1u);
    config.setDmxProtocol(3);
    config.setDmxProtocol(4);
    EXPECT_EQ(config.dmxProtocol(), 3u);
    EXPECT_EQ(log.matching("Unknown DMX protocol 4").size(), 1u);
    // Three universe calls and two protocol calls: the repeated one and the two refused ones count
    // as well.
    EXPECT_EQ(saves, 5);   // every universe and protocol call saves
}

// The audio device is set first, so a screen write that disturbed its bits would show. The refused
// 4 must leave the earlier 3 in place.
TEST_F(ConfigurationTest, ScreenAndAudioShareTheFlagWord) {
    config.setAudioDevice(5);
    config.setScreen(3);
    EXPECT_EQ(config.screen(), 3u);
    EXPECT_EQ(config.audioDevice(), 5u);
    config.setScreen(4);
    EXPECT_EQ(config.screen(), 3u);
    EXPECT_EQ(log.matching("Screen setting too high (4 > 3").size(), 1u);
}

TEST_F(ConfigurationTest, WindowRectangleFromItsCorners) {
    EXPECT_EQ(config.windowRect(), QRect(20, 30, 600, 440));
    // The last two arguments are the right and bottom edges, counted as part of the window: 809 -
    // 10 + 1 = 800 wide and 619 - 20 + 1 = 600 high. The rectangle is then read back as position
    // and size.
    config.setWindowRect(10, 20, 809, 619);
    EXPECT_EQ(config.windowRect(), QRect(10, 20, 800, 600));
    config.windowGeometryChanged(QRect(0, 0, 5, 5));   // not tracking yet
    EXPECT_EQ(config.windowRect(), QRect(10, 20, 800, 600));
}

// Saves, resets, loads and saves again. Comparing the two files shows that nothing is lost on the
// way, not even a word the program has no use for.
TEST_F(ConfigurationTest, StatusFileRoundTripsByteForByte) {
    QTemporaryDir dir;
    const QString first = dir.filePath("mpstatus.dat"), second = dir.filePath("again.dat");
    config.setDmxUniverse(7);
    config.setFlag(Configuration::NO_BORDER | Configuration::FULL_SCREEN, true);
    small_status_state.media_server_words[10] = 0xdeadbeef;   // a word this program does not use
    ASSERT_EQ(save_media_server_status_file(first.toUtf8().constData()), 1);
    // Without this reset the checks after the load would pass on values still in memory, whether
    // or not the file was read.
    set_media_server_defaults();
    ASSERT_EQ(load_media_server_status_file(first.toUtf8().constData()), 1);
    EXPECT_EQ(config.dmxUniverse(), 7u);
    EXPECT_TRUE(config.isFullScreen());
    ASSERT_EQ(save_media_server_status_file(second.toUtf8().constData()), 1);
    EXPECT_EQ(read_all(first), read_all(second));
    // The third word is universe 7 as 7 * 512 = 3584, hex e00. The next four are the default
    // window in hex: 20, 30, 600 and 440. The eleventh is the unused word, unchanged.
    EXPECT_TRUE(read_all(first).contains("E1,00000201,00000000,00000e00,00000014,0000001e,00000258,000001b8,"
                                         "00000000,00000000,00000000,deadbeef;\n"));
}

// Goes through three targets in turn: no path, a path with no file behind it, and a path to an
// existing file. The setters succeed in the first two cases as well, but just the last one writes
// the file and runs commands.
TEST_F(ConfigurationTest, TheNetworkFileIsWrittenOnlyWhenNamedAndOnlyWithValidValues) {
    QTemporaryDir dir;
    std::vector<QString> ran;
    // The default target is the system's real file, which is why the fixture replaces it before a
    // test can set an address.
    EXPECT_EQ(NetworkFileTarget().path, "/etc/network/interfaces");
    const QString path = dir.filePath("interfaces");
    config.setNetworkFileTarget({"", [&ran](const QString& c) { ran.push_back(c); }});
    EXPECT_TRUE(config.setIpAddress(QHostAddress("10.0.0.5")));
    EXPECT_TRUE(config.setNetmask(QHostAddress("255.255.255.0")));
    EXPECT_TRUE(ran.empty());   // no file named: nothing written, nothing run

    config.setNetworkFileTarget({path, [&ran](const QString& c) { ran.push_back(c); }});
    EXPECT_TRUE(config.setIpAddress(QHostAddress("10.0.0.7")));
    EXPECT_FALSE(QFile::exists(path)) << "a system without the file keeps without it";
    EXPECT_TRUE(ran.empty());
    {
        // An empty file is enough to turn writing on. The inner scope closes it before the
        // configuration uses the same path.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    // The mask is refused because its one bits have a gap, and ::1 because it is an IPv6 address.
    // Neither may touch the file, which is still empty afterwards.
    EXPECT_FALSE(config.setNetmask(QHostAddress("255.0.255.0")));
    EXPECT_FALSE(config.setIpAddress(QHostAddress("::1")));
    EXPECT_TRUE(read_all(path).isEmpty());
    EXPECT_TRUE(config.setIpAddress(QHostAddress("10.0.0.6")));
    const QByteArray text = read_all(path);
    // The mask was set while no file was named, yet it is written here together with the new
    // address.
    EXPECT_TRUE(text.contains("\naddress 10.0.0.6\nnetmask 255.255.255.0\npost-up route add -net 224.0.0.0"));
    EXPECT_TRUE(text.startsWith("# Network configuration written by Stelmar "));
    // One accepted change runs two commands, and their order matters: the interface goes down
    // first and then comes up.
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], "ifdown eth0");
    EXPECT_EQ(ran[1], "ifup eth0");
}

TEST_F(ConfigurationTest, ACommandThatCannotStartIsLogged) {
    run_command("/nonexistent/corvane-no-such-program eth0");
    // The log line quotes the whole command with its argument, and -2 is the result shown for a
    // program that could not be started.
    EXPECT_EQ(log.matching("\"/nonexistent/corvane-no-such-program eth0\" failed : -2").size(), 1u);
}

TEST_F(ConfigurationTest, TheAddressAndMaskAreTheNetworkLayersWords) {
    // First octet in the lowest byte.
    output_engine.ip_address = 0x0501a8c0;   // 192.168.1.5
    output_engine.subnet_mask = 0x00ffffff;
    EXPECT_EQ(config.ipAddress().toString(), "192.168.1.5");
    EXPECT_EQ(config.netmask().toString(), "255.255.255.0");
    EXPECT_TRUE(config.setIpAddress(QHostAddress("10.1.2.3")));
    // Read from the lowest byte up, the word is 0a, 01, 02, 03, which is 10.1.2.3.
    EXPECT_EQ(output_engine.ip_address, 0x0302010au);
    EXPECT_TRUE(config.setNetmask(QHostAddress("255.255.0.0")));
    EXPECT_EQ(output_engine.subnet_mask, 0x0000ffffu);
    const int before = saves;
    EXPECT_TRUE(config.setIpAddress(QHostAddress("10.1.2.3")));
    EXPECT_EQ(saves, before) << "the same address changes nothing";
    EXPECT_EQ(Configuration().ipAddress().toString(), "10.1.2.3") << "every Configuration sees the same";
    // One kept address, refreshed when the word changed.
    const QHostAddress& kept = config.ipAddress();
    output_engine.ip_address = 0x0401a8c0;   // 192.168.1.4
    // This call does the refreshing, so it has to come before kept is read: writing the word alone
    // does not alter the address object that kept refers to.
    EXPECT_EQ(&config.ipAddress(), &kept);
    EXPECT_EQ(kept.toString(), "192.168.1.4");
}

// A settings file of a record format from before the control window's flag starts with the
// control window hidden, and says so when saved; a file of format 65 or later keeps its flags.
TEST(ConfigurationFileVersion, OldFormatsStartWithTheControlWindowHidden) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mpstatus.dat");
    // Versions are written in hex: 0040 is format 64, the last one without the flag, and 0041 is
    // format 65, the first to keep it. 0055 is format 85.
    const struct {
        const char* version;
        bool hidden;
    } cases[] = {{"0001", true}, {"0040", true}, {"0041", false}, {"0055", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\\ Stelmar status file\n\\ \nV,") + c.version +
                ",\"Stelmar 1\";\n\nE1,00000000,00000000,00000000,00000014,0000001e,00000258,000001b8,"
                "00000000,00000000,00000000,00000000,;\n");
        f.close();
        set_media_server_defaults();
        ASSERT_EQ(load_media_server_status_file(path.toUtf8().constData()), 1);
        int saves = 0;
        // Built after the load, because the format number just read decides whether the control
        // window starts hidden.
        Configuration config{[&saves] { ++saves; }};
        EXPECT_EQ(config.isFlagSet(Configuration::CONTROL_HIDDEN), c.hidden);
        EXPECT_EQ(saves, c.hidden ? 1 : 0);
        EXPECT_EQ(config.windowRect(), QRect(20, 30, 600, 440));   // the other words as read
    }
    // The format number is global too, so it is cleared along with the settings, or a
    // Configuration made by a later test would start from the last case's file.
    last_read_record_version = 0;
    set_media_server_defaults();
}

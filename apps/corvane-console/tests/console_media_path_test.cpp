// The operator's whole path with a stand-alone media server: the started console and a started
// stelmar-server on two hosts (network namespaces on one bridge), the server's Art-Net node
// answering the console's polls. The MEDIA window's Stelmar choice patches the server on the
// first free universe and fetches its media; the server's clips show in the window by name with
// their thumbnails; one of them chosen for layer 1 in the programmer, recorded on PB2, cleared
// and played by GO: the server's output shows the clip.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/files/head_library_jobs.h"
#include "core/files/settings_record.h"
#include "core/heads/head_index.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/artnet.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <arpa/inet.h>
#include <unistd.h>

#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/media_control_universe.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/citp_discovery.h"
#include "console/media/media_servers.h"
#include "console/patch/media_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* console_address = "127.10.7.1";
constexpr const char* server_address = "127.10.7.2";
constexpr int media_window = 28;
constexpr uint32_t universe_two = 513;   // the first free universe: the cue-cycle show uses universe 1

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The server host's Art-Net node: its poll reply, short name "Stelmar", one output port on
// Port-Address 0 (the universe the server listens to), sent to the console every half second.
const char* const node_script = R"(
import socket, struct, sys, time
ip = bytes(int(p) for p in sys.argv[1].split('.'))
reply = bytearray(239)
reply[0:8] = b'Art-Net\0'
reply[8:10] = struct.pack('<H', 0x2100)
reply[10:14] = ip
reply[14:16] = struct.pack('<H', 6454)
reply[26:33] = b'Stelmar'
reply[44:57] = b'Stelmar media'
reply[173] = 1
reply[174] = 0x80
reply[182] = 0x80
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
while True:
    s.sendto(bytes(reply), (sys.argv[2], 6454))
    time.sleep(0.5)
)";

std::string display_name;
std::string server_thumbnail;   // the server's own thumbnail of its last clip, there once it indexed them
int phase = 0;
uint32_t layer_head = 0;

// The green share of the server's screen: pixels of the clip's pure green.
int green_pixels() {
    const QString shot = QDir::tempPath() + QString("/cv-media-path-%1.png").arg(getpid());
    if (QProcess::execute("import", {"-display", QString::fromStdString(display_name), "-window", "root", shot}) != 0) return -1;
    const QImage image(shot);
    QFile::remove(shot);
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60) ++n;
        }
    return n;
}

// The index lists the second clip and its thumbnail has come.
bool media_fetched() {
    QString folder;
    if (!media_server_thumb_folder(0, &folder) || media_server_table[0].bank_state != -1) return false;
    const std::string index = file_text(folder + "/index.csv");
    const size_t at = index.find(",Image2,");
    if (at == std::string::npos) return false;
    const size_t start = index.rfind(',', at - 1);
    return start != std::string::npos && QFile::exists(folder + "/" + QString::fromStdString(index.substr(start + 1, at - start - 1)));
}

// The MEDIA window's media cells: name and picture.
void print_media_cells() {
    media_window_title(media_window);
    const ConsoleWindow* w = console_window(media_window);
    for (uint32_t item = 0; w && item < w->item_count; ++item) {
        if (media_item_kind(media_window, item).kind != media_kind_media) continue;
        WindowCell cell{};
        media_cell_text(media_window, item, &cell);
        std::printf("item %s [%s]\n", cell.text2, cell.text3);
    }
    std::fflush(stdout);
}

uint32_t item_of(MediaItemKind kind, uint32_t index, const char* name = nullptr) {
    const ConsoleWindow* w = console_window(media_window);
    for (uint32_t item = 0; w && item < w->item_count; ++item) {
        const MediaItem it = media_item_kind(media_window, item);
        if (it.kind != kind || (!name && it.index != index)) continue;
        if (!name) return item;
        WindowCell cell{};
        media_cell_text(media_window, item, &cell);
        if (std::string(cell.text2) == name) return item;
    }
    return 0xFFFFFFFF;
}

// One step of the operator, taken when what it waits for is there.
void operator_step() {
    switch (phase) {
    case 0:   // the head library expanded and the server's node answers the polls: MEDIA, server 1, Stelmar
        if (head_library_job_busy() || !QFile::exists(QString::fromStdString(heads_folder_path()) + "/media server_stelmar.hed") ||
            find_artnet_node_by_name("stelmar", nullptr) != 1 || !QFile::exists(QString::fromStdString(server_thumbnail)))
            return;
        post_main_fader(1, 255);   // PB2's fader up: it sets the level of the cue's intensities
        post_window_message(media_window, message_command, command_open, 0);
        media_window_title(media_window);
        console_window(media_window)->cursor = 4;
        media_window_select_item(media_window, 4);
        set_command_line_text("12");
        media_window_enter(media_window, key_enter);
        phase = 1;
        return;
    case 1:   // its media listed and their thumbnails fetched: layer 1 chosen, its control values set
        if (!media_fetched()) return;
        media_window_title(media_window);
        deselect_all_heads();   // patching left the server's heads selected
        media_window_select_item(media_window, 4);   // the server's cell selects its layer 1
        layer_head = media_layer_head(0, 0);
        std::printf("layer 1 head %u %s\n", unsigned(layer_head),
                    layer_head && channel_slot_table[layer_head].personality ? channel_slot_table[layer_head].personality->mode : "");
        program_universe(1, universe_two);
        phase = 2;
        return;
    case 2:   // the folder on the output: its clips by name; the second one chosen
        if ((channel_readback_values(universe_two + 121) >> 8) != 1) return;
        print_media_cells();
        media_window_select_item(media_window, item_of(media_kind_media, 0, "Image2"));
        std::printf("file %u\n", unsigned(channel_slot_table[universe_two + 122].value));
        phase = 3;
        return;
    case 3:
        press_panel_key(key_record);
        press_panel_key(key_select_1 + 1);
        phase = 4;
        return;
    case 4:
        press_panel_key(key_clear);
        phase = 5;
        return;
    case 5:   // the programmer's levels gone from the output
        if ((channel_readback_values(universe_two + 100) >> 8) != 0) return;
        std::printf("cleared green %d\n", green_pixels());
        press_panel_key(key_go_1 + 1);
        phase = 6;
        return;
    case 6:
        if ((channel_readback_values(universe_two + 100) >> 8) != 255) return;
        if (const int n = green_pixels(); n > 1000) {
            std::printf("played green %d\n", n);
            phase = 7;
        }
        return;
    default: return;
    }
}

TEST(ConsoleMediaPath, AStelmarServerPatchedFromTheConsoleShowsTheClipACueRecordedFromItsMediaPlays) {
    for (const char* tool : {"Xvfb", "ffmpeg", "import"})
        if (!tool_on_path(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh test)";
    BridgedHosts hosts;
    std::string why;
    if (!hosts.make("cvm", std::to_string(getpid() % 100000), "127.10.7.", 2, why)) {
        hosts.remove();
        GTEST_SKIP() << why;
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    display_name = display.name;

    // The server's own folder: one bank of two clips, green and grey.
    QTemporaryDir server_root;
    ASSERT_TRUE(server_root.isValid());
    server_thumbnail = server_root.path().toStdString() + "/thumbs/local/thumb_001_002.jpg";
    const QString bank = server_root.path() + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(QDir().mkpath(server_root.path() + "/user/firmware"));   // an installed server
    for (const auto& [name, filter] : {std::pair{"001_grey.nut", "drawbox=x=0:y=0:w=300:h=220:color=0x808080:t=fill"},
                                       std::pair{"002_green.nut", "null"}})
        ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                "color=c=0x00ff00:size=300x220:rate=25:duration=1", "-vf", filter, "-c:v",
                                                "rawvideo", "-pix_fmt", "rgb24", bank + "/" + name}),
                  0);
    const std::string server_ns = hosts.hosts[1].ns;
    const std::string server_log = server_root.path().toStdString() + "/server.log";
    pid_t server = spawn({"ip", "netns", "exec", server_ns, "sh", "-c",
                          "cd '" + server_root.path().toStdString() + "' && exec " + CORVANE_STELMAR_PROGRAM},
                         server_log,
                         {"STELMAR_CITP_ANNOUNCE=" + std::string(console_address) + ":4809", "QT_QPA_PLATFORM=xcb",
                          "DISPLAY=" + display.name, "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_GT(server, 0);
    pid_t node = spawn({"ip", "netns", "exec", server_ns, "python3", "-c", node_script, server_address, console_address},
                       server_root.path().toStdString() + "/node.log");
    ASSERT_GT(node, 0);

    ASSERT_TRUE(enter_network_namespace(hosts.hosts[0].ns));
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.ip_address = console_address;
    spec.artnet_universes = 2;
    spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}};   // both "Yes": the log tells
    spec.more_settings = [] {
        // Universe 2 goes out on Port-Address 0, the one the server listens to.
        UniverseTable& t = settings_record_state.universes;
        t.flags[1] &= ~0xFu;
        t.second[1] &= ~0x0F000000u;
        t.third[1] &= ~0x0000FF00u;
    };
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString output = home + "/console-output.txt";
    std::vector<DeskStep> steps = {[] {}, [] {}};
    for (int i = 0; i < 600; ++i) steps.push_back(&operator_step);
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps, 300ms);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 240s;
    auto said = [&output](const char* text) { return file_text(output).find(text) != std::string::npos; };
    while (!said("steps done") && !said("played green") && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    stop_process(node);
    stop_process(server);
    hosts.remove();

    const std::string text = file_text(output);
    const std::string server_text = file_text(QString::fromStdString(server_log));
    EXPECT_NE(text.find("Message: Retrieving all thumbnails for server 1"), std::string::npos) << text << server_text;
    EXPECT_NE(text.find("Media Layer"), std::string::npos) << text;
    // The window lists the server's clips with their thumbnails.
    EXPECT_NE(text.find("item Image1 [thumbs/"), std::string::npos) << text;
    EXPECT_NE(text.find("item Image2 [thumbs/"), std::string::npos) << text;
    EXPECT_NE(text.find("file 2\n"), std::string::npos) << text;
    int cleared = -1;
    const size_t at = text.find("cleared green ");
    ASSERT_NE(at, std::string::npos) << text << server_text;
    std::sscanf(text.c_str() + at, "cleared green %d", &cleared);
    EXPECT_GE(cleared, 0) << text;
    EXPECT_LT(cleared, 100) << text;
    EXPECT_NE(text.find("played green"), std::string::npos) << text << server_text;
}

}  // namespace

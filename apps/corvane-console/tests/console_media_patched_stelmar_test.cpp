// The started console and a started stelmar-server on two hosts, the server's head patched as
// PATCH does: its entry has no address (it stands for the console's own player), so the MEDIA
// window lists the default "Img" items and no live picture. The slot's GET THUMBS takes the
// address of the one Stelmar Art-Net node and fetches the server's library and thumbnails: the
// window then lists them for the folder the layer already shows, and the layer streams.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/files/head_library_jobs.h"
#include "core/files/settings_record.h"
#include "core/heads/head_index.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/artnet.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/media_control_universe.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/media_servers.h"
#include "console/patch/media_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* console_address = "127.10.97.1";
constexpr const char* server_address = "127.10.97.2";
constexpr int media_window = 28;
constexpr uint32_t get_thumbs = 0xFFFD;

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The server host's Art-Net node: its poll reply with the short name "Stelmar", every half second.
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

std::string server_thumbnail;   // the server's own thumbnail of its last clip, there once it indexed them
int phase = 0;
uint32_t universe_start = 0;

bool media_fetched() {
    QString folder;
    if (!media_server_thumb_folder(0, &folder) || media_server_table[0].bank_state != -1) return false;
    const std::string index = file_text(folder + "/index.csv");
    const size_t at = index.find(",Image2,");
    if (at == std::string::npos) return false;
    const size_t start = index.rfind(',', at - 1);
    return start != std::string::npos && QFile::exists(folder + "/" + QString::fromStdString(index.substr(start + 1, at - start - 1)));
}

// The MEDIA window's first media cells: name and picture.
void print_media_cells(const char* when) {
    media_window_title(media_window);
    const ConsoleWindow* w = console_window(media_window);
    int shown = 0;
    for (uint32_t item = 0; w && item < w->item_count && shown < 3; ++item) {
        if (media_item_kind(media_window, item).kind != media_kind_media) continue;
        WindowCell cell{};
        media_cell_text(media_window, item, &cell);
        std::printf("%s item %s [%s]\n", when, cell.text2, cell.text3);
        ++shown;
    }
    std::fflush(stdout);
}

void print_slot(const char* when) {
    const SettingsMediaServer& m = settings_record_state.media_servers[0];
    QString folder;
    media_server_thumb_folder(0, &folder);
    std::printf("%s slot type %u heads %u address %08x flags %x folder %s\n", when, unsigned(m.words[0]), unsigned(m.words[3]),
                unsigned(m.address), unsigned(m.flags), folder.toUtf8().constData());
    std::fflush(stdout);
}

void operator_step() {
    switch (phase) {
    case 0:   // the head library expanded, the server's node heard and its media indexed: its head patched as PATCH does
        if (head_library_job_busy() || !QFile::exists(QString::fromStdString(heads_folder_path()) + "/media server_stelmar.hed") ||
            find_artnet_node_by_name("stelmar", nullptr) != 1 || !QFile::exists(QString::fromStdString(server_thumbnail)))
            return;
        std::printf("patched heads %u\n", unsigned(patch_heads_by_file("media server_stelmar", 1, 2, 1, next_free_head_number(1))));
        post_window_message(media_window, message_command, command_open, 0);
        phase = 1;
        return;
    case 1:   // the server's cell chosen (its layer 1), the layer on the server's folder 1
        media_window_title(media_window);
        console_window(media_window)->cursor = 4;
        deselect_all_heads();   // patching left the server's heads selected
        media_window_select_item(media_window, 4);
        universe_start = (media_layer_head(0, 0) - 1) / 512 * 512 + 1;
        program_universe(1, universe_start);
        phase = 2;
        return;
    case 2:   // what the window shows before the slot knows where the server is
        if ((channel_readback_values(universe_start + 121) >> 8) != 1) return;
        print_slot("patched");
        print_media_cells("patched");
        std::printf("patched live %d\n", int(!media_server_live_image(0, 0, 1).isNull()));
        media_server_dialog(media_window, 0);   // the slot's menu: "Get Thumbs"
        set_command_line_text(std::to_string(get_thumbs).c_str());
        media_window_enter(media_window, key_enter);
        phase = 3;
        return;
    case 3: {   // the server's media listed and their thumbnails fetched
        // The window's live pictures try the server once a second too: a fetch that met "No
        // connection" while the slot did not know the server yet is asked for again.
        static QElapsedTimer asked;
        if (!asked.isValid()) asked.start();
        if (!media_fetched()) {
            if (asked.elapsed() > 3000) {
                media_server_dialog(media_window, 0);
                set_command_line_text(std::to_string(get_thumbs).c_str());
                media_window_enter(media_window, key_enter);
                asked.restart();
            }
            return;
        }
        phase = 4;
        return;
    }
    case 4:
        print_slot("fetched");
        print_media_cells("fetched");
        phase = 5;
        return;
    case 5: {   // a layer's streamed picture, as the window's header asks for it
        const QImage image = media_server_live_image(0, 0, 1);
        if (image.isNull()) return;
        std::printf("live layer 1 %dx%d\n", image.width(), image.height());
        std::fflush(stdout);
        phase = 6;
        return;
    }
    default: return;
    }
}

TEST(ConsoleMediaPatchedStelmar, APatchedStelmarHeadChosenInMediaGetsTheServersThumbnailsAndLiveLayers) {
    for (const char* tool : {"Xvfb", "ffmpeg"})
        if (!tool_on_path(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh test)";
    BridgedHosts hosts;
    std::string why;
    if (!hosts.make("cvn2", std::to_string(getpid() % 100000), "127.10.97.", 2, why)) {
        hosts.remove();
        GTEST_SKIP() << why;
    }
    VirtualDisplay display;
    display.number = 97;
    ASSERT_TRUE(display.start());

    QTemporaryDir server_root;
    ASSERT_TRUE(server_root.isValid());
    server_thumbnail = server_root.path().toStdString() + "/thumbs/local/thumb_001_002.jpg";
    const QString bank = server_root.path() + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(QDir().mkpath(server_root.path() + "/user/firmware"));   // an installed server
    for (const char* name : {"001_grey.nut", "002_green.nut"})
        ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                "color=c=0x00ff00:size=300x220:rate=25:duration=1", "-c:v", "rawvideo",
                                                "-pix_fmt", "rgb24", bank + "/" + name}),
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
    spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}};
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString output = home + "/console-output.txt";
    std::vector<DeskStep> steps = {[] {}, [] {}};
    for (int i = 0; i < 500; ++i) steps.push_back(&operator_step);
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps, 300ms);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 200s;
    auto said = [&output](const char* text) { return file_text(output).find(text) != std::string::npos; };
    while (!said("steps done") && !said("live layer 1") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    stop_process(node);
    stop_process(server);
    hosts.remove();

    const std::string text = file_text(output);
    const std::string server_text = file_text(QString::fromStdString(server_log));
    // The patch answers with the last head's start channel: universe 2, channel 1.
    EXPECT_NE(text.find("patched heads 513\n"), std::string::npos) << text;
    // Patched without an address the entry stands for the console's own player: the default list.
    EXPECT_NE(text.find("patched slot type 12 heads 10 address 00000000"), std::string::npos) << text;
    EXPECT_NE(text.find("patched item Img 0 []"), std::string::npos) << text;
    // GET THUMBS takes the address of the one Stelmar node and fetches the server's media.
    EXPECT_NE(text.find("Retrieving all thumbnails for server 1"), std::string::npos) << text << server_text;
    EXPECT_NE(text.find("fetched slot type 12 heads 10 address 02610a7f"), std::string::npos) << text;
    EXPECT_NE(text.find("fetched item Image1 [thumbs/"), std::string::npos) << text << server_text;
    EXPECT_NE(text.find("fetched item Image2 [thumbs/"), std::string::npos) << text;
    EXPECT_NE(text.find("live layer 1 100x100"), std::string::npos) << text << server_text;
}

}  // namespace

// The started console on an X display (Xvfb, Mesa's software GL) with its embedded player: the
// preview window (42) and the player window (37) show the player's picture, Media Player > Select
// Player makes another of the show's Stelmar entries this console's player, the preview's set-up
// mode turns grid 1's feed to another layer and shows a cue command switching it on, and Tools >
// VZF Converter turns a clip into a movie slot of the pixel mapper.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/files/settings_record.h"
#include "core/files/small_status_files.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "core/programmer/programmer.h"
#include "core/show/grid_store.h"
#include "console/media/media_servers.h"
#include "console/shell/main_window.h"
#include "core/input/status_line.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QStyle>
#include <QWheelEvent>
#include <QStyleOptionViewItem>
#include <QtTest/QTest>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/player_wiring.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/media_control_universe.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/convert_vzf_dialog.h"
#include "console/setup/setup_views.h"
#include "console/media/media_player_box.h"
#include "console/media/sm_pixmap_window.h"
#include "console/media/sm_preview_box.h"
#include "console/media/stelmar_select_dialog.h"
#include "console/windows/cv_action.h"
#include "console/windows/soft_button.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "media/library/msex_service.h"
#include "media/library/vzf_movie.h"
#include "media/src/stelmar_window.h"

using namespace std::chrono_literals;

namespace {

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The player's control universe on its own entry's control block, layer 1 playing folder 1 file 1.
void program_green_clip() {
    add_player_entry();
    program_player(1);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string rgb(const QColor& c) {
    return std::to_string(c.red()) + " " + std::to_string(c.green()) + " " + std::to_string(c.blue());
}

// "preview <layer text> title <title> shown <0|1> fb <w>x<h> at <r g b> <r g b> <r g b>": the
// preview's GL view as it draws itself now: at its centre, a twentieth of its size right of and
// below it (both inside the clip, which covers the middle third of the output) and at its corner.
void print_preview() {
    auto* box = qobject_cast<SmPreviewBox*>(window_widget(preview_window_id));
    if (!box) return say("preview none");
    SmPixmapWindow* view = box->view();
    const QImage shot = view->grabFramebuffer();
    const QSize fb = view->target()->frameBufferSize();
    say("preview " + box->previewLayerAction()->encoderLine(2).toStdString() + " title " + box->windowTitle().toStdString() +
        " shown " + std::to_string(view->isShown()) + " fb " + std::to_string(fb.width()) + "x" + std::to_string(fb.height()) +
        " at " + rgb(shot.pixelColor(shot.width() / 2, shot.height() / 2)) + " " +
        rgb(shot.pixelColor(shot.width() * 11 / 20, shot.height() * 11 / 20)) + " " + rgb(shot.pixelColor(2, 2)));
}

// "player box <class> title <title> hosts <0|1> owned <0|1> current <0|1> centre <r g b>": window 37,
// whether the box's parent owns the player and the manager holds it, and what the X server shows at
// its centre.
void print_player_box() {
    QWidget* w = window_widget(media_player_window_id);
    auto* box = qobject_cast<MediaPlayerBox*>(w);
    if (!box) return say(std::string("player box ") + (w ? w->metaObject()->className() : "none"));
    Player* p = box->player();
    const bool hosts = p && p->mainWindow() && p->mainWindow()->parentWidget() == box;
    const QPoint centre = box->mapToGlobal(box->rect().center());
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
    const bool owned = p && box->parentWidget() && p->parent() == box->parentWidget();
    const bool current = p && embedded_player_manager()->player() == p;
    say(std::string("player box MediaPlayerBox title ") + box->windowTitle().toStdString() + " hosts " + std::to_string(hosts) +
        " owned " + std::to_string(owned) + " current " + std::to_string(current) + " centre " + rgb(shot.pixelColor(0, 0)));
}

// After window 37 closed: the player is alive and its window, hidden, is its own again.
void print_player_after_box() {
    Player* p = Player::instance(false);
    StelmarWindow* w = p ? p->mainWindow() : nullptr;
    say("after box player " + std::to_string(p != nullptr) + " window " + std::to_string(w != nullptr) + " parentless " +
        std::to_string(w && !w->parentWidget()) + " visible " + std::to_string(w && w->isVisible()));
}

bool make_clip(const QString& path, const char* colour, const char* size) {
    return QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("color=c=%1:size=%2:rate=25:duration=1").arg(colour, size), "-c:v",
                                        "rawvideo", "-pix_fmt", "rgb24", path}) == 0;
}

struct Console {
    QTemporaryDir root;
    QString home;
    std::string why;
};

// Starts the console on its own display with a one-universe dimmer show and a green clip in
// library 1, runs the steps (500 ms apart), and gives what it printed.
std::string run_on_display(Console& c, std::vector<DeskStep> steps, bool* exited_cleanly) {
    OlaPeerNetwork net;
    if (!net.start(c.why)) return {};
    VirtualDisplay display;
    if (!display.start() || !net.enter_console()) {
        c.why = "no display or namespace";
        return {};
    }
    c.home = c.root.path() + "/home";
    QDir().mkpath(c.home + "/Documents");
    ShowFolderSpec spec;
    spec.home = c.home.toStdString();
    spec.dimmer_universes = 1;
    if (!write_show_folder(spec, c.why)) return {};
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    QDir().mkpath(bank);
    if (!make_clip(bank + "/001_green.nut", "0x00ff00", "320x240")) {
        c.why = "ffmpeg made no clip";
        return {};
    }
    const QString output = c.home + "/console-output.txt";
    std::vector<DeskStep> all = {[] {}, [] {}, [] { click_desk_widget(19); }, [] {}};
    all.insert(all.end(), steps.begin(), steps.end());
    set_desk_child_display(display.name);
    pid_t console = start_console_desk_child(c.home.toStdString(), output.toStdString(), all, 500ms);
    set_desk_child_display("");
    if (console <= 0) {
        c.why = "no console";
        return {};
    }
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    const int status = stop_console_program(console);
    *exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return file_text(output);
}

bool near(const std::string& said, const std::string& head, int r, int g, int b) {
    const size_t at = said.find(head);
    if (at == std::string::npos) return false;
    int cr = -1, cg = -1, cb = -1;
    if (std::sscanf(said.c_str() + at + head.size(), "%d %d %d", &cr, &cg, &cb) != 3) return false;
    auto close = [](int v, int e) { return v >= e - 10 && v <= e + 10; };
    return close(cr, r) && close(cg, g) && close(cb, b);
}

void open_window(int id) { send_window_message(id, message_command, command_open, 0); }

void wait_steps(std::vector<DeskStep>& steps, int n) {
    for (int i = 0; i < n; ++i) steps.push_back([] {});
}

TEST(ConsoleMediaBoxes, ThePreviewAndThePlayerWindowShowThePlayersPicture) {
    if (!tool_on_path("Xvfb") || !tool_on_path("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/install-deps.sh test)";
    std::vector<DeskStep> steps = {&program_green_clip, [] { open_window(preview_window_id); }};
    wait_steps(steps, 6);
    steps.push_back(&print_preview);
    // Encoder 0's button steps the layer shown: the whole output, then layer 1 (the clip), then
    // layer 2, which plays nothing.
    auto step_layer = [] {
        if (auto* box = qobject_cast<SmPreviewBox*>(window_widget(preview_window_id))) box->encoderAction(0)->trigger(false);
    };
    steps.push_back(step_layer);
    wait_steps(steps, 2);
    steps.push_back(&print_preview);
    steps.push_back(step_layer);
    wait_steps(steps, 2);
    steps.push_back(&print_preview);
    steps.push_back([] {
        if (auto* box = qobject_cast<SmPreviewBox*>(window_widget(preview_window_id))) box->buttonAction(1)->trigger(false);
    });
    steps.push_back(&print_preview);
    // Grid 1 of the show, never fed: the set-up starts it on the whole output, and fifteen units
    // of turn on the layer encoder (the console's encoder 402, turned by its wheel) take it to layer 1.
    steps.push_back([] { resize_grid(1, 4, 2); });
    steps.push_back([] {
        if (QWidget* encoder = window_widget(402)) {
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120 * 15), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(encoder, &wheel);
        }
    });
    steps.push_back([] {
        const Grid* g = grid_table[1];
        auto* encoder = qobject_cast<SoftButton*>(window_widget(402));
        if (!g || !encoder) return say("setup none");
        const auto& l = encoder->encoderFaces[face_normal].legend;
        say("setup grid 1 layer " + std::to_string(g->feed_setting) + " legend " + l[0] + "|" + l[1] + "|" + l[2]);
    });
    // A cue's "PX1/40" switches the feed on from another thread: the set-up's encoders show it.
    steps.push_back([] { std::thread([] { call_hook(SubsystemHook::set_grid_media_feed, 1, 40); }).join(); });
    steps.push_back([] {
        auto* enabled = qobject_cast<SoftButton*>(window_widget(401));
        auto* level = qobject_cast<SoftButton*>(window_widget(407));
        if (!enabled || !level) return say("feed none");
        say(std::string("feed ") + enabled->encoderFaces[face_normal].legend[2] + " " + level->encoderFaces[face_normal].legend[2]);
    });
    // The window in a quarter of the screen (View > Top Left): the next pass makes the frame
    // buffer at the view's new size.
    steps.push_back([] { trigger_desk_menu("Top Left"); });
    wait_steps(steps, 2);
    steps.push_back([] {
        if (auto* box = qobject_cast<SmPreviewBox*>(window_widget(preview_window_id)))
            say("resized view " + std::to_string(box->view()->width()) + "x" + std::to_string(box->view()->height()));
    });
    steps.push_back(&print_preview);
    steps.push_back([] { close_window_by_key(preview_window_id); });
    steps.push_back([] { open_window(media_player_window_id); });
    wait_steps(steps, 6);
    steps.push_back(&print_player_box);
    steps.push_back([] { close_window_by_key(media_player_window_id); });
    wait_steps(steps, 4);
    steps.push_back(&print_player_after_box);
    Console c;
    bool clean = false;
    const std::string said = run_on_display(c, std::move(steps), &clean);
    if (said.empty()) GTEST_SKIP() << c.why;
    EXPECT_TRUE(clean) << said;

    // The whole output first, the view registered and drawn at its own size: green at both points;
    // then layer 1, which plays the clip.
    for (const char* head : {"preview Output title MEDIA PLAYER PREVIEW shown 1 fb ", "preview Layer 1 title MEDIA PLAYER PREVIEW shown 1 fb "}) {
        const size_t at = said.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_EQ(line.find(" fb 0x0"), std::string::npos) << line;
        int r1, g1, b1, r2, g2, b2, r3, g3, b3;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find(" at ") + 4, "%d %d %d %d %d %d %d %d %d", &r1, &g1, &b1, &r2, &g2, &b2,
                              &r3, &g3, &b3), 9) << line;
        EXPECT_TRUE(r1 < 10 && g1 > 245 && b1 < 10 && r2 < 10 && g2 > 245 && b2 < 10) << line;
        EXPECT_TRUE(r3 < 10 && g3 < 10 && b3 < 10) << line;
    }
    const size_t layer2 = said.find("preview Layer 2 title MEDIA PLAYER PREVIEW shown 1");
    ASSERT_NE(layer2, std::string::npos) << said;
    EXPECT_TRUE(near(said.substr(layer2), " at ", 0, 0, 0)) << said;
    EXPECT_NE(said.find("preview Layer 2 title PIXMAP SETUP"), std::string::npos) << said;
    EXPECT_NE(said.find("setup grid 1 layer 1 legend Stelmar|layer|Layer 1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("feed On 102\n"), std::string::npos) << said;
    const size_t resized = said.find("resized view ");
    ASSERT_NE(resized, std::string::npos) << said;
    const std::string size = said.substr(resized + 13, said.find('\n', resized) - resized - 13);
    EXPECT_NE(said.find("title PIXMAP SETUP shown 1 fb " + size + " at", resized), std::string::npos) << said;
    EXPECT_EQ(said.find("fb " + size + " at"), said.find("fb " + size + " at", resized)) << "the size was not new\n" << said;
    // Window 37 hosts the player's own window, which shows the clip; closed, it hands it back.
    const size_t box = said.find("player box MediaPlayerBox title MEDIA PLAYER hosts 1 owned 1 current 1 centre ");
    ASSERT_NE(box, std::string::npos) << said;
    EXPECT_TRUE(near(said.substr(box), " centre ", 0, 255, 0)) << said;
    EXPECT_NE(said.find("after box player 1 window 1 parentless 1 visible 0"), std::string::npos) << said;
}

// MEDIA's live picture of the console's own player: SETUP's media view makes entry 1 a Stelmar
// entry without an address, which becomes the player's own; the media thread then takes the
// player's pictures in process: the whole output shows the green clip.
TEST(ConsoleMediaBoxes, TheConsolesOwnStelmarEntryShowsThePlayersLivePictures) {
    if (!tool_on_path("Xvfb") || !tool_on_path("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/install-deps.sh test)";
    std::vector<DeskStep> steps = {[] { open_window(media_player_window_id); }};
    wait_steps(steps, 6);
    steps.push_back([] {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m.words[0] = 0;
        std::snprintf(command_line_text, sizeof command_line_text, "12");
        media_set_item(0, 2);
        command_line_text[0] = 0;
        settings_record_state.media_servers[0].address = 0;
        // Ten heads from head 1: the player's control block is at its ninth.
        settings_record_state.media_servers[0].words[2] = 1;
        settings_record_state.media_servers[0].words[3] = 10;
        media_table::link_media_server_heads();
        MSEXServer::checkPlayerServerId();
        say("player entry " + std::to_string(MSEXServer::playerServerId()));
        program_player(1);
    });
    // MEDIA asks again on every paint; the media thread answers on its next pass.
    for (int i = 0; i < 6; ++i) steps.push_back([] { media_server_live_image(0, 0xffff, 2); });
    steps.push_back([] {
        const QImage whole = media_server_live_image(0, 0xffff, 2), layer = media_server_live_image(0, 0, 0);
        say("live whole " + std::to_string(whole.width()) + "x" + std::to_string(whole.height()) + " at " +
            rgb(whole.isNull() ? QColor() : whole.pixelColor(whole.width() / 2, whole.height() / 2)));
        say("live layer " + std::to_string(layer.width()) + "x" + std::to_string(layer.height()) + " at " +
            rgb(layer.isNull() ? QColor() : layer.pixelColor(layer.width() / 2, layer.height() / 2)));
    });
    // Layer 1 told to play a file the library lacks stops: its live picture goes, the green is not kept.
    steps.push_back([] { program_universe(0); });
    wait_steps(steps, 3);
    for (int i = 0; i < 4; ++i) steps.push_back([] { media_server_live_image(0, 0xffff, 2); });
    steps.push_back([] {
        const QImage layer = media_server_live_image(0, 0, 0);
        const QColor centre = layer.isNull() ? QColor() : layer.pixelColor(layer.width() / 2, layer.height() / 2);
        say("stopped layer " + std::to_string(layer.width()) + "x" + std::to_string(layer.height()) + " at " + rgb(centre) +
            " alpha " + std::to_string(centre.alpha()));
    });
    Console c;
    bool clean = false;
    const std::string said = run_on_display(c, std::move(steps), &clean);
    if (said.empty()) GTEST_SKIP() << c.why;
    EXPECT_TRUE(clean) << said;
    EXPECT_NE(said.find("player entry 0\n"), std::string::npos) << said;
    ASSERT_NE(said.find("live whole 100x100 at "), std::string::npos) << said;
    EXPECT_TRUE(near(said, "live whole 100x100 at ", 0, 255, 0)) << said;
    // The layer's head (a dimmer of the load show) has no enable channel: its picture is cleared.
    ASSERT_NE(said.find("live layer 100x100 at "), std::string::npos) << said;
    EXPECT_TRUE(near(said, "live layer 100x100 at ", 0, 0, 0)) << said;
    ASSERT_NE(said.find("stopped layer "), std::string::npos) << said;
    EXPECT_NE(said.find(" alpha 0\n", said.find("stopped layer ")), std::string::npos) << said;
}

// On an OpenGL older than the player needs, View Media Output says why in a box with the
// player's title, and the console goes on.
TEST(ConsoleMediaBoxes, AnOpenGlTooOldForThePlayerIsSaidInABox) {
    if (!tool_on_path("Xvfb") || !tool_on_path("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/install-deps.sh test)";
    // The box runs its own loop: the entry is triggered from the event loop, the next steps run inside the box's.
    std::vector<DeskStep> steps = {[] { QTimer::singleShot(0, [] { trigger_desk_menu("&View Media Output"); }); }};
    wait_steps(steps, 2);
    steps.push_back([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return say("box none");
        say("box " + box->windowTitle().toStdString() + " critical " + std::to_string(box->icon() == QMessageBox::Critical) +
            " text " + box->text().replace('\n', '|').toStdString());
        box->done(0);
    });
    wait_steps(steps, 2);
    steps.push_back([] { say(std::string("after box player set up ") + std::to_string(Player::instance(false) && Player::instance(false)->isSetUp())); });
    setenv("MESA_GL_VERSION_OVERRIDE", "3.1", 1);
    Console c;
    bool clean = false;
    const std::string said = run_on_display(c, std::move(steps), &clean);
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    if (said.empty()) GTEST_SKIP() << c.why;
    EXPECT_TRUE(clean) << said;
    // The version text goes on with the driver's own words.
    EXPECT_NE(said.find("box Stelmar critical 1 text Stelmar needs OpenGL 3.2 or above.|The version detected is 3.1"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("after box player set up 0\n"), std::string::npos) << said;
}

}  // namespace

// The embedded player carries the media library's upkeep: its drop folder "convert" is made, and
// the Media Player menu's "Rebuild index" reads a library folder filled after the start into the
// index, whose job writes its header into the conversion log.
TEST(ConsoleMediaBoxes, ThePlayersMediaMenuRebuildsTheIndex) {
    if (!tool_on_path("Xvfb") || !tool_on_path("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/install-deps.sh test)";
    std::vector<DeskStep> steps;
    steps.push_back([] { open_window(media_player_window_id); });   // the player starts with its window
    wait_steps(steps, 4);
    steps.push_back([] {
        const QString folder = QString::fromUtf8(data_path_utf8("show/media/012_show"));
        QDir().mkpath(folder);
        QFile file(folder + "/004_Welcome.txt");
        if (file.open(QIODevice::WriteOnly)) file.write("Hello");
        say(std::string("convert folder ") + (QFileInfo(QString::fromUtf8(data_path_utf8("convert"))).isDir() ? "1" : "0"));
    });
    steps.push_back([] { trigger_desk_menu("&Rebuild index"); });
    wait_steps(steps, 6);
    steps.push_back([] {
        QFile index(QString::fromUtf8(data_path_utf8("show/media/index.csv")));
        say("index " + (index.open(QIODevice::ReadOnly) ? index.readAll().replace('\n', '|').toStdString() : std::string("none")));
        int headers = 0;
        for (const QFileInfo& log : QDir(QString::fromUtf8(data_path_utf8("log/conversion"))).entryInfoList({"stelmar-server_conv_*.log"})) {
            QFile file(log.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) headers += file.readAll().count(" Rebuilding media index\n");
        }
        say("rebuild headers " + std::to_string(headers));
    });
    Console c;
    bool clean = false;
    const std::string said = run_on_display(c, std::move(steps), &clean);
    if (said.empty()) GTEST_SKIP() << c.why;
    EXPECT_TRUE(clean) << said;
    EXPECT_NE(said.find("convert folder 1"), std::string::npos) << said;
    EXPECT_NE(said.find("|12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt|"), std::string::npos) << said;
    // The index the console's start rebuilt (no index yet) and the menu's rebuild.
    EXPECT_NE(said.find("rebuild headers 2"), std::string::npos) << said;
}

namespace {

StelmarSelectDialog* select_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<StelmarSelectDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// "select <vertical header>:<head>:<name>:<check state> ... player <id> word <saved id>".
void print_selection() {
    StelmarSelectDialog* d = select_dialog();
    if (!d) return say("select none");
    const QAbstractItemModel* m = d->tableView()->model();
    std::string line = "select";
    for (int r = 0; r < m->rowCount(); ++r)
        line += " " + m->headerData(r, Qt::Vertical).toString().toStdString() + ":" + m->index(r, 0).data().toString().toStdString() +
                ":" + m->index(r, 1).data().toString().toStdString() + ":" +
                std::to_string(m->index(r, 2).data(Qt::CheckStateRole).toInt());
    say(line + " player " + std::to_string(MSEXServer::playerServerId()) + " word " +
        std::to_string(small_status_state.media_server_words[7]));
}

// A click on the tick box of the row's "Use this Player" cell, where the view's delegate draws it.
void click_use_this_player(int row) {
    StelmarSelectDialog* d = select_dialog();
    if (!d) return;
    QTableView* view = d->tableView();
    const QModelIndex index = view->model()->index(row, 2);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::Unchecked;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

ConvertVZFDialog* convert_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConvertVZFDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// "convert <title> | progress <value> | buttons <texts> | inputs <0|1> | messages <lines joined by />".
void print_conversion() {
    ConvertVZFDialog* d = convert_dialog();
    if (!d) return say("convert none");
    std::string buttons;
    for (QAbstractButton* b : d->buttonBox->buttons()) buttons += b->text().toStdString() + ",";
    QString messages = d->messageBox->text();
    messages.replace('\n', '/');
    say("convert " + d->windowTitle().toStdString() + " | progress " + std::to_string(d->progressBar->value()) + " | buttons " +
        buttons + " | inputs " + std::to_string(d->inputWidget->isEnabled()) + " | messages " + messages.toStdString());
}

TEST(ConsoleMediaBoxes, SelectPlayerTicksTheShowsEntryAndTheConverterMakesAMovieSlot) {
    if (!tool_on_path("ffmpeg")) GTEST_SKIP() << "ffmpeg missing (scripts/install-deps.sh test)";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    const std::string clip = (root.path() + "/red.nut").toStdString();
    ASSERT_TRUE(make_clip(QString::fromStdString(clip), "0xff0000", "64x48"));
    const std::vector<DeskStep> steps = {
        // The start-up loads its show on the way: the entries go in once it is done.
        [] {
            const bool started = QTest::qWaitFor([] {
                for (const CommandLineMessage& m : recent_command_line_messages())
                    if (m.text == "Initialisation complete") return true;
                return false;
            }, 60000);
            say(std::string("started ") + (started ? "1" : "0"));
        },
        [] {},
        [] { click_desk_widget(19); },
        [] {
            // Two Stelmar entries of the show, 4 and 8 on the screen.
            media_server_set_next_slot(3);
            media_server_add(media_stelmar, "Left", 0, 1, 21, 0, 0);
            media_server_set_next_slot(7);
            media_server_add(media_stelmar, "Right", 0, 1, 42, 0, 0);
        },
        // The media thread takes the table's new entries into its copy once a second.
        [] {}, [] {}, [] {},
        [] { trigger_desk_menu("Select &Player"); },
        &print_selection,
        [] { click_use_this_player(1); },
        &print_selection,
        [] {
            if (StelmarSelectDialog* d = select_dialog()) d->close();
        },
        // The file dialog runs its own loop: the menu entry is triggered from the event loop.
        [] { QTimer::singleShot(0, [] { trigger_desk_menu("VZF Converter"); }); },
        [clip] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) {
                    say("file dialog " + f->windowTitle().toStdString());
                    // The operator types the clip's path and presses Return.
                    if (auto* name = f->findChild<QLineEdit*>("fileNameEdit")) {
                        name->setText(QString::fromStdString(clip));
                        QTest::keyClick(name, Qt::Key_Return);
                    }
                }
        },
        [] {
            ConvertVZFDialog* d = convert_dialog();
            if (!d) return;
            print_conversion();
            for (QLineEdit* e : {d->widthEdit, d->heightEdit}) e->clear();
            QTest::keyClicks(d->widthEdit, "abc");
            say("width after abc " + std::to_string(d->targetWidth()));
            d->widthEdit->clear();
            QTest::keyClicks(d->widthEdit, "32");
            QTest::keyClicks(d->heightEdit, "24");
            say("size " + std::to_string(d->targetWidth()) + "x" + std::to_string(d->targetHeight()));
            QTest::mouseClick(d->convertButton, Qt::LeftButton);
        },
        [] {},
        [] {},
        [] {},
        [] {},
        [] {},
        [] {},
        &print_conversion,
        [] {
            if (ConvertVZFDialog* d = convert_dialog())
                for (QAbstractButton* b : d->buttonBox->buttons()) QTest::mouseClick(b, Qt::LeftButton);
        },
        [] {
            // Closed, the dialog is hidden and kept by the main window.
            int left = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ConvertVZFDialog*>(w))
                    left += !d->isVisible() && d->parentWidget() && d->parentWidget() == main_window;
            say("hidden conversion dialogs kept " + std::to_string(left));
        },
    };
    const std::string said = run_console_desk(home.toStdString(), steps, 500ms, 60s);
    // The first Stelmar entry is the player at the start; a click on the other row's box makes
    // entry 8 (index 7) the player, kept with the show's media-server words.
    EXPECT_NE(said.find("started 1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("select 4:21:Left:2 8:42:Right:0 player 3"), std::string::npos) << said;
    EXPECT_NE(said.find("select 4:21:Left:0 8:42:Right:2 player 7 word 7"), std::string::npos) << said;
    EXPECT_NE(said.find("file dialog Convert to VZF file"), std::string::npos) << said;
    EXPECT_NE(said.find("convert Convert to VZF : " + clip + " | progress 0 | buttons Cancel,Convert, | inputs 1"), std::string::npos)
        << said;
    EXPECT_NE(said.find("width after abc 20"), std::string::npos) << said;
    EXPECT_NE(said.find("size 32x24"), std::string::npos) << said;
    // The conversion ran on its thread and reported its end: Done alone, the movie's name shown.
    const QString movie = QString::fromStdString(show_folder_data_path(home.toStdString())) + "/show/movies/movie001-001.vzf";
    EXPECT_NE(said.find("| progress 100 | buttons Done, | inputs 0 | messages /VZF file name : " + movie.toStdString()),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("hidden conversion dialogs kept 1"), std::string::npos) << said;
    QFile made(movie);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << said;
    VZFLayout layout;
    ASSERT_TRUE(read_vzf_layout(made.read(bmp_header_size), uint64_t(made.size()), &layout));
    EXPECT_EQ(layout.width, 32);
    EXPECT_EQ(layout.height, 24);
    EXPECT_EQ(layout.framesPresent, 25u);
    EXPECT_EQ(layout.frameCount, 25u);
}

}  // namespace

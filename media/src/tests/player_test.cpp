#include "media/src/convert_media_dialog.h"
#include "media/src/player.h"

#include <QListWidget>

#include "core/files/settings_record.h"
#include "core/output/output_seams.h"
#include "core/services/data_paths.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/msex_service.h"
#include "media/src/frame_buffer_layer.h"
#include "media/src/media_helpers.h"
#include "media/src/media_layer.h"
#include "media/src/media_menu_actions.h"
#include "media/src/screen_layout_widget.h"
#include "media/src/window_size_dialog.h"
#include "media/src/stelmar_window.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/thread_nice.h"
#include "media/src/thread_status_sender.h"
#include "media/src/render_target.h"
#include "media/src/video_window.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QHideEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QThread>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QSharedPointer>

extern "C" {
#include <libavutil/log.h>
}
#include <cstdio>
#include <cstring>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A program whose installation check counts how often a player was constructed.
int constructions = 0;

void install_counting_program(bool installed) {
    constructions = 0;
    PlayerProgram program;
    program.check_installation = [installed] {
        ++constructions;
        return installed;
    };
    set_player_program(std::move(program));
}

// The player's window makes its own context current; the drawing tests after these need theirs.
class PlayerLifetime : public ::testing::Test {
protected:
    void TearDown() override { gl_environment().context->makeCurrent(gl_environment().surface.get()); }
};
using PlayerManagerLifetime = PlayerLifetime;

TEST_F(PlayerLifetime, IsCreatedOnceAndStartedOnce) {
    MediaLogCapture log({LogCategory::D});
    install_counting_program(true);
    EXPECT_EQ(Player::instance(false), nullptr);
    Player* elsewhere = nullptr;
    std::thread([&elsewhere] { elsewhere = Player::instance(true); }).join();
    EXPECT_EQ(elsewhere, nullptr);   // only the GUI thread creates
    EXPECT_EQ(constructions, 0);
    Player* first = Player::instance(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Player::instance(true), first);
    EXPECT_EQ(constructions, 1);
    ASSERT_TRUE(first->isSetUp()) << first->setUpError().toStdString();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->openGlStatus(), 1);   // the OpenGL check's result, kept

    first->start();
    first->start();
    emit first->startPlayer();   // the signal reaches the same once-only start
    EXPECT_TRUE(first->isStarted());
    EXPECT_EQ(log.matching("Player::start()").size(), 1u);
    // The DMX decoder's thread runs at highest priority, the frame clock's at time-critical.
    EXPECT_EQ(wait_for_nice("dmx", -10), -10);
    EXPECT_EQ(wait_for_nice("timing_engine", -15), -15);

    delete first;
    EXPECT_EQ(Player::instance(false), nullptr);   // never a dangling pointer
    Player* second = Player::instance(true);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(constructions, 2);
    delete second;
}

// FFmpeg's messages reach the media log from the console's player as well, below its verbose level.
TEST_F(PlayerLifetime, TheConsolesPlayerSendsFfmpegsMessagesToTheMediaLog) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    av_log_set_callback(av_log_default_callback);
    Player* player = Player::instance(true);
    ASSERT_NE(player, nullptr);
    const struct {
        int level;
        const char* text;
        bool logged;
    } cases[] = {{AV_LOG_ERROR, "decoder said error", true},
                 {AV_LOG_WARNING, "decoder said warning", true},
                 {AV_LOG_INFO, "decoder said info", true},
                 {AV_LOG_VERBOSE, "decoder said verbose", false},
                 {AV_LOG_DEBUG, "decoder said debug", false}};
    for (const auto& c : cases) {
        av_log(nullptr, c.level, "%s\n", c.text);
        const std::vector<std::string> lines = log.matching(c.text);
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u) << c.text;
        if (c.logged) {
            EXPECT_EQ(MediaLogCapture::letter(lines[0]), 'I') << c.text;
            EXPECT_EQ(lines[0].substr(lines[0].size() - std::strlen(c.text)), c.text) << "no second line feed";
        }
    }
    delete player;
}

// The output window and its OpenGL are made and checked before the basic media are looked at:
// a data folder without them is offered them only once the windows stand.
// The console's player switches on the log categories of the marker file in the working folder.
TEST_F(PlayerLifetime, TheConsolesPlayerReadsTheLoggingMarkerOfTheWorkingFolder) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile marker(work.filePath("extendedlogging"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("800\n");   // the audio category
    marker.close();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    Player* player = Player::instance(true);
    QDir::setCurrent(before);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(log.matching("Enabled logging for A").size(), 1u);
    EXPECT_TRUE(media_log_enabled(LogCategory::A));
    delete player;
}

TEST_F(PlayerLifetime, TheOpenGlCheckComesBeforeTheBasicMediaOffer) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    MediaLogCapture log({LogCategory::D});
    install_counting_program(true);
    Player* player = Player::instance(true);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->isSetUp()) << player->setUpError().toStdString();
    const std::vector<std::string> lines = log.lines();
    const auto first = [&lines](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return int(i);
        return -1;
    };
    const int gl = first("Player::checkOpenGLVersion()"), offer = first("No basic media"),
              audio = first("audio devices");
    ASSERT_GE(gl, 0);
    ASSERT_GE(offer, 0) << "an empty data folder has no basic media";
    EXPECT_LT(gl, offer);
    EXPECT_LT(offer, audio) << "the set-up follows the offer";
    delete player;
    set_data_folder(QString());
}

TEST_F(PlayerLifetime, AFailedInstallationCheckBuildsNothing) {
    MediaLogCapture log({LogCategory::D});
    install_counting_program(false);
    Player* player = Player::instance(true);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->isReady());
    EXPECT_FALSE(player->isSetUp());
    EXPECT_EQ(player->videoWindow(), nullptr);
    player->start();
    player->showWindow();
    EXPECT_FALSE(player->isStarted());
    EXPECT_TRUE(log.matching("Player::start()").empty());
    delete player;
}

TEST_F(PlayerLifetime, AJobsReportsFromItsThreadReachTheStatusThePlayerShows) {
    MediaLogCapture log;
    install_counting_program(true);
    Player* player = Player::instance(true);
    ASSERT_NE(player, nullptr);
    ThreadStatusSender sender;
    player->connectStatusSender(&sender);
    std::thread([&sender] {
        IStatusReceiver& job = sender;
        job.error("cannot read clip.mov");
        job.progress(3, 10, "Converting 3/10");
    }).join();
    for (int i = 0; i < 50 && !player->statusReceiver().hasMessages(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(player->statusReceiver().currentText(), "cannot read clip.mov");
    EXPECT_TRUE(player->statusReceiver().hasErrors());
    EXPECT_EQ(player->statusReceiver().currentProgress(PrioritisedStatusReceiver::whole).done, 3u);
    delete player;
}

TEST_F(PlayerLifetime, TheMediaMenuCommandsTheConversionJobsWhoseReportsReachTheStatus) {
    MediaLogCapture log({LogCategory::D});
    QTemporaryDir data;
    set_data_folder(data.path());
    QDir().mkpath(data.path() + "/show/media/012_show");
    QFile clip(data.path() + "/show/media/012_show/004_Welcome.txt");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write("Hello");
    clip.close();
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    install_counting_program(true);
    Player* player = Player::instance(true);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->mainWindow(), nullptr);
    player->setMediaJobs(&jobs);
    QAction* rebuild = nullptr;
    for (QAction* menu : player->mainWindow()->menuBar()->actions())
        if (menu->text() == "&Media" && menu->menu())
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == "&Rebuild index") rebuild = entry;
    ASSERT_NE(rebuild, nullptr);
    rebuild->trigger();
    const auto index = [&] {
        QFile file(data.path() + "/show/media/index.csv");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (int i = 0; i < 2000 && !index().contains("12,4,thumb_txt.jpg,Welcome.txt"); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(index().contains("12,4,thumb_txt.jpg,Welcome.txt"));
    // The destination dialog lists the media of a library as the player's library holds them.
    for (int i = 0; i < 2000 && player->mediaLibrary() && player->mediaLibrary()->mediaFilePath(12, 4).isEmpty(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    {
        ConvertMediaDialog dialog;
        dialog.setFiles({clip.fileName()});
        dialog.files().setLabel(9, "stale");
        player->listLibraryFiles(dialog, 12);
        EXPECT_EQ(dialog.fileList->item(3)->text(), "004_Welcome.txt");
        EXPECT_TRUE(dialog.fileList->item(3)->data(Qt::UserRole + 1).toBool()) << "a listed element is used";
        EXPECT_EQ(dialog.fileList->item(8)->text(), "009") << "labels of another library go";
        EXPECT_EQ(log.matching("Listing files for folder 12").size(), 1u);
    }
    // A refused request is shown by the player.
    ConversionInfo reserved;
    reserved.source = QFileInfo(clip.fileName());
    reserved.library = 5;
    reserved.element = 2;
    jobs.convert({reserved});
    for (int i = 0; i < 50 && !player->statusReceiver().hasErrors(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(player->statusReceiver().currentText(), "Ignoring '004_Welcome.txt' in library 5: user libraries start at 10");
    delete player;
    set_data_folder(QString());
}

TEST_F(PlayerManagerLifetime, FollowsTheCurrentPlayerUntilItIsDeleted) {
    MediaLogCapture log;
    install_counting_program(true);
    PlayerManager manager;
    QSignalSpy changed(&manager, &PlayerManager::playerChanged);
    Player* player = Player::instance(true);
    manager.setPlayer(player);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<Player*>(), player);
    EXPECT_EQ(manager.player(), player);
    manager.setPlayer(player);   // the same player again is no second player
    EXPECT_TRUE(log.matching("Multiple media players created").empty());

    delete player;
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[2][0].value<Player*>(), nullptr);
    EXPECT_EQ(manager.player(), nullptr);
}

TEST(DmxInputProtocol, RowsAndTheirNumbering) {
    const DmxInputProtocol& sacn = dmx_input_protocol(1);
    EXPECT_STREQ(sacn.name, "sACN");
    EXPECT_EQ(sacn.first, 1);
    EXPECT_EQ(sacn.last, 256);
    EXPECT_EQ(sacn.offset, -1);
    EXPECT_STREQ(dmx_input_protocol(4).name, "Art-Net");
    EXPECT_STREQ(dmx_input_protocol(200).name, "Art-Net");
    EXPECT_STREQ(dmx_input_protocol(3).name, "Polvane");
}

// The stand-alone server titles its window and names on the HUD's last line the control universe as
// the protocol numbers it.
TEST_F(PlayerLifetime, TheStandAloneTitleNamesTheControlUniverse) {
    MediaLogCapture log;
    PlayerProgram program;
    program.stand_alone = true;
    set_player_program(std::move(program));
    const uint32_t address_word = output_engine.ip_address;
    output_engine.ip_address = 0x0900a8c0;   // the interface chosen: 192.168.0.9
    Player* player = Player::instance(true);
    output_engine.ip_address = address_word;
    ASSERT_TRUE(player->isSetUp());
    EXPECT_EQ(player->hudInfoLine(2), "IP  : 192.168.0.9");
    player->configuration().setDmxProtocol(0);
    player->configuration().setDmxUniverse(0);
    player->configuration().setDmxUniverse(3);
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar (Art-Net universe 3)");
    EXPECT_EQ(player->hudInfoLine(3), "Univ: 3 (Art-Net)");
    player->configuration().setDmxUniverse(0);
    player->configuration().setDmxProtocol(1);
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar (sACN universe 1)");
    EXPECT_EQ(player->hudInfoLine(3), "Univ: 1 (sACN)");
    player->setServerName(QString());
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar");
    player->configuration().setDmxProtocol(0);
    delete player;
}

// The stand-alone server's settings file is written when a set-up player ends, so that it holds the
// settings as they stood at the end.
TEST_F(PlayerLifetime, TheStandAlonePlayerWritesItsSettingsWhenItEnds) {
    MediaLogCapture log;
    PlayerProgram program;
    program.stand_alone = true;
    program.status_file = "player_test_status.dat";
    set_player_program(std::move(program));
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    const QString file = data_path("player_test_status.dat");
    ASSERT_TRUE(QFile::exists(file)) << "written back at the start";
    ASSERT_TRUE(QFile::remove(file));
    delete player;
    EXPECT_TRUE(QFile::exists(file)) << "not written at the end";
    QFile::remove(file);
    set_player_program(PlayerProgram{});
}

// Ending, the player first says its resources are going, while its windows and layers still exist,
// and only then that it shuts down.
TEST_F(PlayerLifetime, ResourcesAreDeclaredInvalidFirstWhenThePlayerEnds) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    std::vector<std::string> heard;
    QObject::connect(player, &Player::resourcesInvalid, [&heard, player] {
        heard.push_back(player->mainWindow() && player->layerRenderable(0) ? "invalid, still built" : "invalid, gone");
    });
    QObject::connect(player, &Player::shuttingDown, [&heard] { heard.push_back("shutting down"); });
    delete player;
    EXPECT_EQ(heard, (std::vector<std::string>{"invalid, still built", "shutting down"}));
}

// The console's player names its entry of the media-server table and follows its changes; an id
// past the table's 50 entries is none, never an entry read beyond the table.
void (*renamed_callback)() = nullptr;

TEST_F(PlayerLifetime, TheConsolesTitleNamesItsMediaServerEntry) {
    MediaLogCapture log;
    PlayerProgram program;
    renamed_callback = nullptr;
    program.set_server_name_changed_callback = [](void (*callback)()) { renamed_callback = callback; };
    set_player_program(std::move(program));
    SettingsMediaServer& entry = settings_record_state.media_servers[3];
    std::snprintf(entry.name, sizeof entry.name, "Deck");
    entry.words[0] = embedded_player_entry_type;
    MSEXServer::clearPlayerServerId();
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar (Server 4 'Deck')");   // checked at set-up
    for (unsigned none : {50u, 51u, 0xffffffffu}) {
        player->updateServerName(none);
        EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar") << none;
    }
    MSEXServer::setPlayerServerId(3);
    MSEXServer::clearPlayerServerId();   // a show load: none, told to the player
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar");
    MSEXServer::updatePlayerServerId(3);
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar (Server 4 'Deck')");
    // The operator renames the entry in setup: the console's callback names it again.
    ASSERT_NE(renamed_callback, nullptr);
    std::snprintf(entry.name, sizeof entry.name, "Stage left");
    renamed_callback();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->mainWindow()->windowTitle(), "Stelmar (Server 4 'Stage left')");
    EXPECT_EQ(player->hudInfoLine(3), "Srvr: 4");
    delete player;
    EXPECT_EQ(renamed_callback, nullptr);   // withdrawn with the player
    entry = SettingsMediaServer{};
    MSEXServer::clearPlayerServerId();
}

// Targets besides the output: filled from the layers a source names, registered once, drawn
// after the output on every composed frame once adding one has started the player.
class CountingTarget : public RenderTarget {
public:
    std::atomic<int> begun{0}, drawn{0}, ended{0};
    void begin() override { ++begun; }
    void renderAll(const QMatrix4x4& m, SequenceNumber s) override {
        ++drawn;
        RenderTarget::renderAll(m, s);
    }
    void end() override { ++ended; }
    const LayerContext& context() const override { return context_; }

private:
    LayerContext context_;
};

TEST_F(PlayerLifetime, RenderTargetsAreFilledRegisteredOnceAndDrawnAfterTheOutput) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    CountingTarget target, other;
    struct Case {
        unsigned source;
        size_t members;
    } cases[] = {{0, 1}, {7, 1}, {8, 1}, {9, 9}, {10, 0}};   // 8 the text layer, 9 the media layers and it
    for (const Case& c : cases) {
        player->addRenderTarget(&target, c.source);
        EXPECT_EQ(target.members().size(), c.members) << c.source;
    }
    player->addRenderTarget(nullptr, 1);
    EXPECT_EQ(player->renderTargets(), std::vector<RenderTarget*>{&target});
    player->addRenderTarget(&other, 0);
    EXPECT_EQ(player->renderTargets(), (std::vector<RenderTarget*>{&target, &other}));

    // Adding started the player (queued); its frames reach both targets, whole passes each.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((target.ended < 2 || other.ended < 2) && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(player->isStarted());
    EXPECT_GE(target.ended.load(), 2);
    EXPECT_GE(other.ended.load(), 2);
    EXPECT_GE(target.begun.load(), target.ended.load());

    QSignalSpy stopped(player, &Player::stopRendering);
    player->removeRenderTarget(&target);
    EXPECT_EQ(stopped.size(), 0);   // one is left
    player->removeRenderTarget(&target);   // not registered: nothing
    player->removeRenderTarget(&other);
    EXPECT_EQ(stopped.size(), 1);   // the last one went while the window is hidden
    EXPECT_FALSE(player->hasRenderTargets());
    const int drawn = other.drawn;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(other.drawn.load(), drawn);
    delete player;
}

// The console's media thread asks for the whole output too: it gets the output's thumbnail, while
// the window's own thread gets the composed frame at the window's size.
TEST_F(PlayerLifetime, TheOutputPictureReachesAnotherThreadAsTheOutputsThumbnail) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    CountingTarget target;
    player->addRenderTarget(&target, 0);   // starts the player
    auto ask = [](QSize* got) {
        std::vector<uint8_t> buffer(2048 * 2048 * 4);
        int w = 0, h = 0, size = int(buffer.size());
        const bool ok = MSEXServer::layerThumbnail(8, &w, &h, buffer.data(), &size, picture_rgba);
        *got = ok ? QSize(w, h) : QSize();
        return ok;
    };
    QSize elsewhere;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!elsewhere.isValid() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::thread media([&] { ask(&elsewhere); });
        media.join();
    }
    EXPECT_EQ(elsewhere, QSize(100, 100));
    // The GUI thread (the stand-alone server's MSEX answers) gets the same thumbnail.
    QSize here;
    ASSERT_TRUE(ask(&here));
    EXPECT_EQ(here, QSize(100, 100));
    player->removeRenderTarget(&target);
    delete player;
}

// A layer's mask (and picture) in a Layer-n stretch mode takes the scale layer n's picture placement
// last worked out: 1920 x 1080 showing 1440 x 1080 fitted is pillar-boxed to 0.75 x 1.
TEST_F(PlayerLifetime, ALayerStretchModeFollowsThatLayersPicture) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    CountingTarget all;
    player->addRenderTarget(&all, 9);
    ASSERT_EQ(all.members().size(), 9u);
    std::vector<MediaLayer*> layers;
    for (size_t i = 0; i < 8; ++i) layers.push_back(dynamic_cast<MediaLayer*>(all.members()[i].get()));
    ASSERT_TRUE(layers[0] && layers[1]);
    MediaPlacement& source = layers[0]->screenPlacement();
    source.setScreenSize(QSize(1920, 1080));
    source.setMediaSize(QSize(1440, 1080));
    int fill_screen = 0;
    source.stretchMode().set(&fill_screen);
    source.matrix();
    ASSERT_DOUBLE_EQ(source.scale().first, 0.75);
    // Every placement of the player: another layer's picture and mask, the output's own and its mask's.
    ASSERT_NE(player->videoWindow()->cutoutMask(), nullptr);
    EXPECT_EQ(player->videoWindow()->mainWindow(), player->mainWindow()) << "the output window knows the window that holds it";
    for (MediaPlacement* follower : {&layers[1]->maskPlacement(), &layers[1]->screenPlacement(),
                                     &player->videoWindow()->placement(), &player->videoWindow()->cutoutMask()->placement()}) {
        follower->setScreenSize(QSize(800, 600));
        follower->setMediaSize(QSize(800, 600));
        int layer_1 = 4;   // "Layer 1"
        follower->stretchMode().set(&layer_1);
        follower->matrix();
        EXPECT_DOUBLE_EQ(follower->scale().first, 0.75);
        EXPECT_DOUBLE_EQ(follower->scale().second, 1.0);
    }
    player->removeRenderTarget(&all);
    delete player;
}

// The frame clock draws while the window is shown or a render target wants pictures: hiding the
// window stops it unless a target is registered, and removing that target then stops it. A
// minimised window (hidden by the window system, still shown) keeps drawing.
TEST_F(PlayerLifetime, RenderingFollowsTheWindowAndTheRenderTargets) {
    MediaLogCapture log({LogCategory::D});
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    // How often the clock's drawing was switched on and off, once the switches asked for so far
    // have reached the clock's thread (a last "false" or "true" switch is waited for).
    const auto switches = [&log](size_t on, size_t off) {
        const auto count = [&log](const char* state) {
            return log.matching(std::string("Engine::enableRendering() ") + state).size();
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((count("true") < on || count("false") < off) && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return std::make_pair(count("true"), count("false"));
    };
    using Counts = std::pair<size_t, size_t>;
    player->start();   // the engine runs, but nothing asked for pictures yet
    EXPECT_EQ(switches(0, 0), Counts(0, 0));

    player->showWindow();
    EXPECT_EQ(switches(1, 0), Counts(1, 0));
    // The layers' own switches say whether they hold a picture: switching the drawing on
    // enables no empty layer (which would show whatever its texture last held).
    for (unsigned i = 0; i <= 8; ++i) {
        auto* layer = dynamic_cast<Enableable*>(player->layerRenderable(i));
        ASSERT_NE(layer, nullptr) << i;
        EXPECT_FALSE(layer->isEnabled()) << i;
    }
    EXPECT_EQ(player->layerRenderable(9), nullptr);
    QHideEvent minimised;   // what the window system sends on a minimise: the window stays shown
    QCoreApplication::sendEvent(player->mainWindow(), &minimised);
    EXPECT_EQ(switches(1, 0), Counts(1, 0));
    player->hideWindow();
    EXPECT_EQ(switches(1, 1), Counts(1, 1));

    CountingTarget target;
    player->showWindow();
    player->addRenderTarget(&target, 0);
    player->hideWindow();
    EXPECT_EQ(switches(2, 1), Counts(2, 1));   // the target keeps it on
    player->removeRenderTarget(&target);
    EXPECT_EQ(switches(2, 2), Counts(2, 2));
    delete player;
}

// Runs act on the modal dialog of type D as soon as it is shown.
template <typename D>
void when_modal(std::function<void(D&)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start(10);
}

// The console's menu and the player's callers switch full screen through the player.
TEST_F(PlayerLifetime, FullScreenIsSwitchedAndReadThroughThePlayer) {
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    EXPECT_FALSE(player->isFullScreen());
    player->showWindow();
    QSignalSpy changes(player, &Player::fullScreenChanged);
    player->setFullScreen(true);
    for (int i = 0; i < 200 && !player->isFullScreen(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(player->isFullScreen()) << "waited 2 s for full screen";
    EXPECT_TRUE(player->mainWindow()->isFullScreen());
    player->setFullScreen(false);
    for (int i = 0; i < 200 && player->isFullScreen(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(player->isFullScreen()) << "waited 2 s for the normal window";
    EXPECT_GE(changes.count(), 2);
    delete player;
}

// The "Window..." dialog shows the player's own live thumbnail of the output, 100 by 100, and the
// thumbnail goes with the dialog.
TEST_F(PlayerLifetime, TheWindowDialogShowsALiveThumbnailOfTheOutput) {
    MediaLogCapture log;
    set_player_program(PlayerProgram{});
    Player* player = Player::instance(true);
    ASSERT_TRUE(player->isSetUp());
    player->showWindow();
    player->mainWindow()->resize(320, 180);   // not square: a fitted frame would not be 100 by 100
    QSize shown;
    bool timed_out = false;
    when_modal<WindowSizeDialog>([&shown, &timed_out](WindowSizeDialog& d) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The logo stands in until the first picture.
        while (d.layoutWidget()->preview.size() != QSize(100, 100) && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        timed_out = d.layoutWidget()->preview.size() != QSize(100, 100);
        shown = d.layoutWidget()->preview.size();
        d.reject();
    });
    player->showWindowSizeDialog();
    EXPECT_FALSE(timed_out) << "waited 10 s for a 100 x 100 picture in the dialog";
    EXPECT_EQ(shown, QSize(100, 100));
    EXPECT_TRUE(log.matching("Couldn't match thumbnail").empty());
    delete player;
}

TEST(MediaMenuActionsSwitch, EnablesAndDisablesTheFiveCommandsTogether) {
    QMenu menu;
    MediaMenuActions actions;
    actions.create(&menu);
    actions.setEnabled(false);
    ASSERT_EQ(menu.actions().size(), 5);
    for (QAction* a : menu.actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    actions.setEnabled(true);
    for (QAction* a : menu.actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    MediaMenuActions none;
    none.setEnabled(false);   // before create: nothing to switch
}

}  // namespace

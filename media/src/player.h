#pragma once
// The media server's one Player per process: it owns the settings, the eight media layers, the
// text layer, the frame clock, the DMX decoder and its thread, and the output window, builds them in dependency
// order and tears them down in reverse. The stand-alone server creates it at start; the console
// creates it when its media server is first switched on. PlayerManager tells the console's parts
// when the current player comes and goes.
#include "media/library/media_analysis.h"
#include "media/src/configuration.h"
#include "media/src/dmx_decoder.h"
#include "media/src/prioritised_status_receiver.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MediaManager;
class RenderTarget;
class Renderable;
class Thumbnail;
class StelmarWindow;
namespace medialib {
class MediaLibrary;
}
class VideoWindow;
class QOpenGLContext;

// A console the stand-alone server has heard on the network.
struct KnownConsole {
    std::string name;
    uint32_t ip = 0;      // network byte order
    uint16_t flags = 0;   // 0x200 while linked
    uint32_t type = 0;
};

// What differs per program, installed before the first Player::instance.
struct PlayerProgram {
    // The installation and start-up check; its result is the player's ready flag.
    std::function<bool()> check_installation;
    // The control universe the DMX decoder reads; null reads zeros.
    DmxInput* dmx_input = nullptr;
    // The settings file the configuration is read from and saved to as it changes; empty for none.
    QString status_file;
    // Told the configured DMX universe and input protocol at set-up and on every change.
    std::function<void(unsigned universe, unsigned protocol)> input_changed;
    // The stand-alone server names its control universe in the window title.
    bool stand_alone = false;
    // The console's command line, told every new status line (highlighted for an error).
    std::function<void(const QString& text, bool error)> post_status;
    // The stand-alone server's upkeep of the consoles it has heard, once a second, and the list
    // it keeps, which the player logs when the number of linked consoles changes.
    std::function<void()> check_consoles;
    std::function<std::vector<KnownConsole>()> known_consoles;
    // The console's on-screen panel in Halvard wing mode gives 2, else 0 (the server has none):
    // the window then starts windowed, is not dragged and keeps no geometry.
    std::function<int()> halvard_wing_mode;
    // The console's hook for renamed media-server entries: the player registers its notifier while
    // it exists (null withdraws it).
    std::function<void(void (*)())> set_server_name_changed_callback;
};
void set_player_program(PlayerProgram program);
// True in the stand-alone server: its window has the settings, the control window and Exit.
bool player_is_stand_alone();
// 2 while the console's panel is in Halvard wing mode, else 0.
int player_halvard_wing_mode();

// With the media log running, the categories the file "extendedlogging" of the working folder names.
void enable_extended_logging();

// Starts the media log "stelmar-server" in the data folder's "log" folder, unless one runs.
bool start_media_logger();

class ThreadStatusSender;
class DropFolderConversion;
class ConvertMediaDialog;
class MediaDownloader;

class Player : public QObject {
    Q_OBJECT
public:
    // The current player. Creates it when there is none and create is true, on the GUI thread only;
    // otherwise null until created.
    static Player* instance(bool create, QObject* parent = nullptr);
    // Stops everything and emits resourcesInvalid; instance() is null afterwards.
    ~Player() override;

    bool isReady() const { return ready_; }
    bool isSetUp() const { return set_up_; }
    bool isStarted() const { return started_; }
    // The console's player waits for the basic media download before its set-up; it sets itself up
    // and starts when the download has ended (startedUp follows).
    bool isWaitingForMedia() const { return downloader_ && !set_up_ && engine_; }
    // Why set-up failed (no OpenGL 3.2), empty when it did not.
    QString setUpError() const { return error_; }
    // The OpenGL check's result: 0 when the output's context could not run the media server (or
    // before the check), 1 when it can.
    int openGlStatus() const { return gl_status_; }
    // Starts the frame clock, the layers and the DMX thread once set up; later calls do nothing.
    void start();
    void showWindow();
    void hideWindow();
    bool isVisible() const { return visible_; }
    // The main window enters or leaves full screen (nothing before set-up).
    void setFullScreen(bool on);
    bool isFullScreen() const;
    VideoWindow* videoWindow() const;
    // The media files the layers play (index.csv), null before set-up.
    const medialib::MediaLibrary* mediaLibrary() const;
    // The keeper of that library and of recorded media, null before set-up.
    MediaManager* mediaManager() const;
    StelmarWindow* mainWindow() const;
    // The main window's size dialog (from the console's menu); nothing before set-up.
    void showWindowSizeDialog();
    // The HUD's text line (0 to 3), as the output shows it.
    QString hudInfoLine(int index) const;
    // Media layer 0-7's time (MediaLayer::timeHundredths); 0 for other layers and before set-up.
    uint32_t layerTime(unsigned layer) const;
    Configuration& configuration() { return configuration_; }
    // Where background jobs report (their senders' signals, queued to the GUI thread); the HUD
    // shows what it keeps.
    PrioritisedStatusReceiver& statusReceiver() { return status_receiver_; }
    void connectStatusSender(ThreadStatusSender* sender);
    // The conversion jobs the Media menu commands (not owned, outliving the player); their
    // reports reach the status display. Without them the commands do nothing.
    void setMediaJobs(DropFolderConversion* jobs);
    // The Media menu's commands.
    void forceConversionRestart();
    void convertChosenFiles();
    void stopConversion();
    void rebuildIndex();
    void rebuildThumbnails();
    // The destinations of chosen files, picked in the destination dialog; empty when cancelled.
    QList<ConversionInfo> chooseConversions(const QStringList& paths);
    // The element list of the destination dialog filled with the media of that library.
    void listLibraryFiles(ConvertMediaDialog& dialog, int library) const;
    // The title suffix: the main window shows "Stelmar" alone for an empty name.
    void setServerName(const QString& name);
    QString serverName() const { return server_name_; }
    // Render targets besides the output window (the console's pixel-map feed and previews), drawn
    // after the output on every composed frame, from any thread. Adding fills the target with
    // what source names (0-7 a media layer, 8 the text layer, 9 every media layer then the text
    // layer), registers it once and starts rendering; above 9 the target is only emptied. A
    // removed target may still be in the pass that is drawing: delete it on the GUI thread
    // (deleteLater), after that pass.
    // A removed target, and every target when the player stops or goes, is emptied.
    void addRenderTarget(RenderTarget* target, unsigned source);
    void removeRenderTarget(RenderTarget* target);
    std::vector<RenderTarget*> renderTargets() const;
    bool hasRenderTargets() const;
    // A live picture of the whole output at width x height, frameRate a second (0 none), taken
    // after each composed frame; owned by the player (GUI thread), gone when the player stops.
    Thumbnail* createThumbnail(int width, int height, int frameRate);
    // Takes one of createThumbnail's out of rendering and deletes it.
    void deleteThumbnail(Thumbnail* thumbnail);
    // The console's player: the title and the HUD's server line name the media-server table entry
    // id; an id past the table's 50 entries is none ("Srvr: -").
    void updateServerName(unsigned id);
    // A media-server entry was renamed: the current player names its entry again (queued).
    static void notifyServerNameChanged();
    // The HUD's software, host and address lines, again: the stand-alone server takes its
    // interface after the player is set up, and again when the operator moves it.
    void updateIdentity();
    // Logs the configured audio device by name, when it is one of the platform's.
    void logAudioOutput();
    // Every media layer's placement and the text layer's take the output's size.
    void setOutputSize(int width, int height);
    // Media layer 0-7, the text layer for 8; null above 8 and before set-up.
    Renderable* layerRenderable(unsigned index) const;
    // FFmpeg's log callback while a player exists: below its verbose level into the media log.
    static void logFfmpegMessage(void* context, int level, const char* format, va_list args);

signals:
    void shuttingDown();
    void startedUp();
    void fullScreenChanged(bool on);
    void serverNameChanged();
    void renderingComplete();
    void resourcesInvalid();
    void startPlayer();
    void startRendering();
    void stopRendering();

protected:
    // The status (100 ms), clock (1 s), console-list (10 s) and date-stamp (15 min) steps.
    void timerEvent(QTimerEvent* event) override;

private:
    explicit Player(QObject* parent);
    void initialise();
    bool checkOpenGLVersion();
    bool offerBasicMedia();
    void delayedStart();
    bool setUp();
    void stop();
    void updateUniverse();
    // Rendering follows the window and the render targets: on while either wants pictures.
    void onWindowVisibleChanged(bool shown);
    void onWindowClosing();
    void onStartRendering();
    void onStopRendering();
    void setUpPixelMapOutput();
    void logDateTime();
    void logConsoles();
    void updateStatus();
    void updateClock();
    // The pixel-map output's DMX step, on every DMX tick of the frame clock.
    void onReadDmx();
    // Set-up steps: the HUD and what feeds it, the placements the Layer-n stretch modes read, and
    // the layer thumbnails the MSEX service answers with.
    void setUpHud();
    void linkPlacements();
    void registerLayerThumbnails();
    // From now on the window's geometry and full-screen changes are stored.
    void trackWindowChanges();
    QSharedPointer<Renderable> sharedLayer(unsigned index) const;

    struct Engine;
    QMetaObject::Connection closing_connection_;
    bool ready_ = false;
    Configuration configuration_;
    PrioritisedStatusReceiver status_receiver_;
    bool set_up_ = false;
    bool started_ = false;
    bool rendering_ = false;
    std::atomic<bool> visible_{false};   // read by removeRenderTarget on any thread
    QString error_;
    // What the OpenGL check left: its result and the output's context.
    int gl_status_ = 0;
    std::shared_ptr<QOpenGLContext> gl_context_;
    QString server_name_;
    QString last_status_text_;
    // Linked consoles at the last console-list step; -1 before the first, which lists them all.
    int console_count_ = -1;
    int status_timer_ = 0;
    int date_timer_ = 0;
    int clock_timer_ = 0;
    int console_timer_ = 0;
    DropFolderConversion* media_jobs_ = nullptr;
    QString last_convert_folder_;
    std::unique_ptr<Engine> engine_;
    mutable std::mutex render_targets_mutex_;
    std::vector<RenderTarget*> render_targets_;
    std::unique_ptr<MediaDownloader> downloader_;
};

// The current player's media layer time (Player::layerTime), 0 without a player. GUI thread.
uint32_t player_layer_time(unsigned layer);

// The console's holder of the current player.
class PlayerManager : public QObject {
    Q_OBJECT
public:
    explicit PlayerManager(QObject* parent = nullptr) : QObject(parent) {}
    Player* player() const { return player_; }
    // A second, different player is logged ("Multiple media players created") and becomes current.
    void setPlayer(Player* p);

signals:
    void playerChanged(Player* player);

private:
    Player* player_ = nullptr;
};

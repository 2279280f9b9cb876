#include "media/src/player.h"

#include "core/files/settings_record.h"
#include "core/files/record_reader.h"
#include "core/files/small_status_files.h"
#include "core/services/data_paths.h"
#include "media/src/blend.h"
#include "media/src/gl_resources.h"
#include "media/src/hud_grid.h"
#include "media/src/hud_layer.h"
#include "media/src/hud_manager.h"
#include "media/src/keystone.h"
#include "media/src/layer_controllers.h"
#include "media/src/media_layer.h"
#include "media/src/media_helpers.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/index_at_start.h"
#include "media/library/media_downloader.h"
#include "media/library/media_naming.h"
#include "media/library/media_manager.h"
#include "media/library/msex_service.h"
#include "media/src/media_log.h"
#include "media/src/composed_frame_source.h"
#include "media/src/pixel_layer.h"
#include "media/src/pixmap_output.h"
#include "media/src/screens.h"
#include "media/src/convert_media_dialog.h"
#include "media/src/ffmpeg_log.h"
#include "media/src/stelmar_window.h"
#include "media/src/texture.h"
#include "media/src/stelmar_title.h"
#include "media/src/audio_sink.h"
#include "media/src/text_layer.h"
#include "media/src/thread_status_sender.h"
#include "media/src/thumbnail.h"
#include "media/src/timing_engine.h"
#include "media/src/video_window.h"
#include "media/src/worker_object.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QThread>
#include <QHostInfo>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int media_layer_count = 8;

PlayerProgram program;
// Read from the console's engine thread too (the pixel-map feed asks whether a player exists).
std::atomic<Player*> current_player{nullptr};

}  // namespace

void set_player_program(PlayerProgram p) { program = std::move(p); }
bool player_is_stand_alone() { return program.stand_alone; }
int player_halvard_wing_mode() { return program.halvard_wing_mode ? program.halvard_wing_mode() : 0; }

bool start_media_logger() { return start_media_log(QDir(data_path("log")).filePath("stelmar-server")); }

// The engine's objects, built in dependency order by set-up and torn down in reverse by stop.
struct Player::Engine {
    TimingEngine timing;
    std::unique_ptr<VideoWindow> window;
    std::unique_ptr<StelmarWindow> main_window;
    Screens screens;
    std::vector<QSharedPointer<MediaLayer>> layers;
    std::vector<std::unique_ptr<Thumbnail>> thumbnails;   // layers 0-7, the text layer, the output
    std::vector<std::unique_ptr<Thumbnail>> made_thumbnails;   // createThumbnail's
    std::unique_ptr<ComposedFrameCopy> output_copy;
    QSharedPointer<TextLayer> text_layer;
    std::unique_ptr<MediaManager> media;
    std::unique_ptr<MSEXServer> msex;
    std::shared_ptr<KeystoneMesh> keystone = std::make_shared<KeystoneMesh>();
    std::shared_ptr<KeystoneErrorGrid> keystone_errors;
    std::shared_ptr<HUDGrid> hud_grid;
    std::shared_ptr<HUDLayer> hud_layer;
    std::unique_ptr<HUDManager> hud;
    std::unique_ptr<DMXDecoder> decoder;
    std::unique_ptr<WorkerObject> dmx_thread;
    std::unique_ptr<PixmapOutput> pixmaps;
    bool blend_acquired = false;
};

Player* Player::instance(bool create, QObject* parent) {
    if (current_player || !create) return current_player;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    start_media_logger();
    auto* player = new Player(parent);
    player->initialise();
    player->visible_ = false;
    current_player = player;
    return player;
}

Player::Player(QObject* parent)
    : QObject(parent), configuration_([] {
          if (!program.status_file.isEmpty()) save_media_server_status_file(program.status_file.toUtf8().constData());
      }) {
    ready_ = program.check_installation ? program.check_installation() : true;
    if (!ready_) return;
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    init_media_gl_resources();
    TimeSource* time = &e.timing.engine();
    // The DMX decoder and its "dmx" thread exist from the start; the thread runs once started.
    e.decoder = std::make_unique<DMXDecoder>(&configuration_, time);
    e.decoder->setInput(program.dmx_input);
    e.dmx_thread = std::make_unique<WorkerObject>(e.decoder.get(), "dmx");
    const QString status = program.status_file;
    // The stand-alone server reads its words from its settings file below; the console's come
    // with its show and are kept, unless the show never had any.
    const auto& words = small_status_state.media_server_words;
    if (!status.isEmpty() || std::all_of(std::begin(words), std::end(words), [](uint32_t w) { return w == 0; }))
        set_media_server_defaults();
    bool status_loaded = false;
    if (!status.isEmpty()) {
        if (QFile::exists(data_path(status))) status_loaded = load_media_server_status_file(status.toUtf8().constData()) == 1;
        if (status_loaded) configuration_.followFileVersion(last_read_record_version);
        // Written back at once, so a first start leaves its defaults for the operator to edit.
        save_media_server_status_file(status.toUtf8().constData());
    }
    enable_extended_logging();
    e.window = std::make_unique<VideoWindow>(configuration_.windowRect(), time);
    connect(e.window.get(), &VideoWindow::renderingComplete, this, &Player::renderingComplete);
    // A server without its settings file, or told to keep its size, starts in a window; otherwise
    // full screen. Without a settings file it is the console's rule: windowed unless last full screen.
    const bool windowed = status.isEmpty() ? player_halvard_wing_mode() != 0 || !configuration_.isFullScreen() ||
                                                 configuration_.isFlagSet(Configuration::WINDOW_START)
                                           : !status_loaded || configuration_.isFlagSet(Configuration::WINDOW_START);
    // The configured rectangle, kept on a screen; a server without its settings file takes the
    // default place on the output screen.
    QScreen* screen = Screens::outputScreen();
    const QRect rect = !status.isEmpty() && !status_loaded ? Screens::windowRect(QRect(), true)
                                                          : Screens::windowRect(configuration_.windowRect());
    e.main_window = std::make_unique<StelmarWindow>(e.window.get(), this, &configuration_, screen, windowed ? 1 : 0, rect);
    connect(e.main_window.get(), &StelmarWindow::visibleChanged, this, &Player::onWindowVisibleChanged);
    e.main_window->applyStartState();
    // The decoders' own warnings and errors go to the media log, in the console's player too.
    av_log_set_callback(&Player::logFfmpegMessage);
    if (program.set_server_name_changed_callback) program.set_server_name_changed_callback(&Player::notifyServerNameChanged);
    // The server names its control universe instead of a table entry.
    if (!program.stand_alone)
        connect(this, &Player::serverNameChanged, this, [this] { updateServerName(MSEXServer::playerServerId()); },
                Qt::QueuedConnection);
    connect(this, &Player::startRendering, this, &Player::onStartRendering, Qt::QueuedConnection);
    connect(this, &Player::stopRendering, this, &Player::onStopRendering, Qt::QueuedConnection);
}

// The operator closed the output window: the player is done (the stand-alone server quits first).
void Player::onWindowClosing() {
    if (player_is_stand_alone()) QCoreApplication::quit();
    emit shuttingDown();
}

void Player::logFfmpegMessage(void* context, int level, const char* format, va_list args) {
    log_ffmpeg_message(context, level, format, args);
}

void Player::notifyServerNameChanged() {
    if (Player* p = current_player) emit p->serverNameChanged();
}

Player::~Player() {
    if (engine_) engine_->screens.attach(nullptr);
    MSEXServer::clearThumbnails();
    emit resourcesInvalid();
    if (ready_ && program.set_server_name_changed_callback) program.set_server_name_changed_callback(nullptr);
    disconnect(closing_connection_);
    // The console's previews and media boxes let go of the player (and the frame buffers they hold
    // in its context) on this signal: without it they would keep a pointer to a player that is gone.
    emit shuttingDown();
    // The layers go with the player, while their context is still there: no target keeps them.
    {
        std::lock_guard<std::mutex> lock(render_targets_mutex_);
        for (RenderTarget* target : render_targets_) target->clear();
        render_targets_.clear();
    }
    // The stand-alone server's settings as they stand at the end (the console's go with its show).
    if (set_up_ && !program.status_file.isEmpty()) save_media_server_status_file(program.status_file.toUtf8().constData());
    stop();
    Player* self = this;
    current_player.compare_exchange_strong(self, nullptr);
}

void Player::initialise() {
    if (!ready_) {
        emit shuttingDown();
        return;
    }
    // OpenGL comes first: a machine that cannot show media is told so before it is offered any
    // to download. The stand-alone server makes no offer.
    if (!checkOpenGLVersion()) return;
    if (!program.stand_alone && offerBasicMedia()) return;
    if (!setUp()) stop();
}

// True when the operator chose to download: the set-up waits for the download's end.
bool Player::offerBasicMedia() {
    const medialib::MediaLibrary library(media_index_path("index.csv"), 0);
    if (!basic_media_missing(library)) return false;
    // Offered with or without a package server set: No installs the test picture, and without a
    // server Yes fails the way an unreachable one would.
    const QString address = media_package_address();
    media_log(LogCategory::I, "No basic media - offering basic download");
    downloader_ = std::make_unique<MediaDownloader>(address);
    connect(downloader_.get(), &MediaDownloader::done, this, &Player::delayedStart, Qt::QueuedConnection);
    return !downloader_->offer();
}

void Player::delayedStart() {
    media_log(LogCategory::D, "Player::delayedStart()");
    downloader_.reset();
    if (set_up_ || !engine_) return;
    // The download removed the index: it is made again from the folders before the layers read it.
    ensure_media_index_at_start();
    if (setUp()) {
        start();
        return;
    }
    stop();
}

// The output window and the main window holding it, then the output's OpenGL context: false
// (with the reason in setUpError) when this machine's OpenGL cannot run the media server.
bool Player::checkOpenGLVersion() {
    Engine& e = *engine_;
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Player::checkOpenGLVersion() - window->initialiseGLContext()");
    // Shared with the console's GL widgets, which draw what the player renders into their targets.
    gl_context_ = e.window->initialiseGLContext(&error_, QOpenGLContext::globalShareContext());
    gl_status_ = gl_context_ ? 1 : 0;
    if (gl_status_) return true;
    show_stelmar_failure(error_);
    stop();
    emit shuttingDown();
    return false;
}

bool Player::setUp() {
    Engine& e = *engine_;
    ::Engine& clock = e.timing.engine();
    TimeSource* time = &clock;
    if (media_log_enabled(LogCategory::D)) {
        const QStringList devices = availableAudioOutputDevices();
        media_log(LogCategory::D, "%d audio devices", int(devices.size()));
        for (const QString& d : devices) media_log(LogCategory::D, "Audio device: %s", d.toUtf8().constData());
    }
    if (program.input_changed) {
        auto tell = [this] { program.input_changed(configuration_.dmxUniverse(), configuration_.dmxProtocol()); };
        tell();
        connect(&configuration_, &Configuration::dmxUniverseChanged, this, tell);
        connect(&configuration_, &Configuration::dmxProtocolChanged, this, tell);
    }
    e.screens.attach(e.main_window.get());
    blend_table_acquire();
    e.blend_acquired = true;
    e.window->makeCurrent();
    // The media library of index.csv; consoles reach it over MSEX through the in-process service,
    // whose output picture is the composed frame.
    VideoWindow* window = e.window.get();
    MediaManager::Output composed;
    composed.picture = [window] { return composed_output_picture(window); };
    composed.window_size = [window] { return window->size(); };
    composed.save_snapshot = [window](const QString& output, const QString& thumbnail) { window->saveOutput(output, thumbnail); };
    e.media = std::make_unique<MediaManager>(composed);
    e.media->watchIndexFile();
    e.msex = std::make_unique<MSEXServer>(e.media.get());

    auto* output = new OutputLayerController(e.window.get(), &e.media->library(), false);
    // The output draws to the screen through the keystone mesh; the error grid lies on top.
    e.keystone->addUser(e.window->outputLayer());
    e.window->outputLayer()->setVertexMesh(e.keystone->mesh());
    LayerContext overlay = media_layer_context(11);
    overlay.render = e.window->context().render;
    e.keystone_errors = std::make_shared<KeystoneErrorGrid>(LayerContext().assignNamed(overlay, "keystone"), QSize(1024, 1024));
    // The HUD's panel and grid follow the keystone correction with the picture.
    e.hud_grid = std::make_shared<HUDGrid>(LayerContext().assignNamed(overlay, "grid"));
    e.hud_grid->setSize(QSize(512, 512));
    e.hud_layer = std::make_shared<HUDLayer>(LayerContext().assignNamed(overlay, "hud"));
    e.keystone->addUser(e.hud_layer.get());
    e.keystone->addUser(e.hud_grid.get());
    e.hud_layer->setVertexMesh(e.keystone->mesh());
    e.hud_grid->setVertexMesh(e.keystone->mesh());
    output->addKeystoneTarget(e.keystone);
    output->addKeystoneTarget(e.keystone_errors);
    e.decoder->setController(9, new OutputLayerPersonality, output);
    const QSize size = e.window->size();
    for (int i = 0; i < media_layer_count; ++i) {
        LayerContext context = media_layer_context(i);
        context.render = e.window->context().render;
        auto layer = QSharedPointer<MediaLayer>::create(context);
        layer->setPixelSink(new PixelLayer(context));
        clock.registerLayer(&layer->context());
        e.decoder->setController(i, new MediaLayerPersonality(context), new MediaLayerController(layer.get(), &e.media->library()));
        e.layers.push_back(layer);
        // The layer's live picture, 100 by 100, 5 a second; the ten captures fall in different frames.
        auto thumbnail = std::make_unique<Thumbnail>(context, 100, 100, layer.get(), layer.get());
        thumbnail->setFrameRate(5);
        thumbnail->requestResize(100, 100);
        thumbnail->delayFirst(20 * i);
        e.window->addThumbnailer(thumbnail.get());
        layer->setThumbnailTarget(thumbnail.get());
        e.thumbnails.push_back(std::move(thumbnail));
    }
    // The text layer, drawn over the media layers once started.
    LayerContext text = media_layer_context(8);
    text.render = e.window->context().render;
    e.text_layer = QSharedPointer<TextLayer>::create(text, time);
    TextLayer* text_layer = e.text_layer.get();
    e.decoder->setController(8, new TextLayerPersonality, new TextLayerController(text_layer, &e.media->library()));
    // The text layer's and the output's live pictures, like the media layers'.
    e.output_copy = std::make_unique<ComposedFrameCopy>(e.window.get());
    LayerContext whole = media_layer_context(9);
    whole.render = e.window->context().render;
    const std::pair<Thumbnail*, int> extra[] = {
        {new Thumbnail(text, 100, 100, text_layer, text_layer), 8},
        {new Thumbnail(whole, 100, 100, e.window.get(), e.output_copy.get()), 9}};
    for (const auto& [thumbnail, index] : extra) {
        thumbnail->setFrameRate(5);
        thumbnail->requestResize(100, 100);
        thumbnail->delayFirst(20 * index);
        e.window->addThumbnailer(thumbnail);
        e.thumbnails.emplace_back(thumbnail);
    }
    setOutputSize(size.width(), size.height());
    connect(e.window.get(), &VideoWindow::outputResized, this, [this](const QSize& s) { setOutputSize(s.width(), s.height()); });
    setUpHud();
    e.decoder->buildDecodeOrder();
    connect(output, &OutputLayerController::hud, e.hud.get(), &HUDManager::setHudValue);
    linkPlacements();
    registerLayerThumbnails();
    e.window->connectOutput();
    e.window->setEnabled(true);

    connect(&clock, &::Engine::readDmx, e.decoder.get(), &DMXDecoder::readDmx);
    // A still output is composed again only when a control value moved.
    connect(e.decoder.get(), &DMXDecoder::universeChanged, e.window.get(), [window] { window->markChanged(); },
            Qt::DirectConnection);
    setUpPixelMapOutput();
    e.pixmaps->addUser(e.hud_layer.get());
    e.pixmaps->addUser(e.window.get());
    logAudioOutput();
    connect(&configuration_, &Configuration::audioDeviceChanged, this, &Player::logAudioOutput);
    if (program.stand_alone) {
        updateUniverse();
        connect(&configuration_, &Configuration::dmxUniverseChanged, this, &Player::updateUniverse);
        connect(&configuration_, &Configuration::dmxProtocolChanged, this, &Player::updateUniverse);
    } else {
        MSEXServer::checkPlayerServerId();
        updateServerName(MSEXServer::playerServerId());
        connect(e.msex.get(), &MSEXServer::playerServerIdChanged, this, &Player::updateServerName);
    }
    // The date stamp (15 min), the HUD clock (1 s), the console list (10 s) and the status (100 ms).
    date_timer_ = startTimer(15 * 60 * 1000, Qt::CoarseTimer);
    clock_timer_ = startTimer(1000, Qt::CoarseTimer);
    console_timer_ = startTimer(10000, Qt::CoarseTimer);
    status_timer_ = startTimer(100, Qt::CoarseTimer);
    closing_connection_ = connect(e.main_window.get(), &StelmarWindow::closing, this, &Player::onWindowClosing);
    connect(e.main_window.get(), &StelmarWindow::fullScreenChanged, this, &Player::fullScreenChanged);
    if (player_halvard_wing_mode() == 0) trackWindowChanges();
    e.window->setExtraTargets([this] { return renderTargets(); });
    set_up_ = true;
    connect(this, &Player::startPlayer, this, &Player::start);
    return true;
}

void Player::connectStatusSender(ThreadStatusSender* sender) {
    PrioritisedStatusReceiver* r = &status_receiver_;
    connect(sender, &ThreadStatusSender::errorSignal, this, [r](const QString& t) { r->error(t); });
    connect(sender, &ThreadStatusSender::statusSignal, this, [r](const QString& t) { r->status(t); });
    connect(sender, &ThreadStatusSender::progressSignal, this,
            [r](size_t d, size_t n, const QString& t) { r->progress(d, n, t); });
    connect(sender, &ThreadStatusSender::partProgressSignal, this,
            [r](size_t d, size_t n, const QString& t) { r->partProgress(d, n, t); });
}

void Player::setMediaJobs(DropFolderConversion* jobs) {
    media_jobs_ = jobs;
    if (jobs) connectStatusSender(jobs->statusSender());
}

void Player::forceConversionRestart() {
    if (media_jobs_) media_jobs_->forceConversionRestart();
}

void Player::convertChosenFiles() {
    if (!media_jobs_) return;
    if (last_convert_folder_.isEmpty()) last_convert_folder_ = QDir::currentPath();
    QFileDialog dialog(nullptr, tr("Choose media to convert"), last_convert_folder_);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    last_convert_folder_ = dialog.directory().absolutePath();   // also after a cancel
    if (!accepted || dialog.selectedFiles().isEmpty()) return;
    const QList<ConversionInfo> requests = chooseConversions(dialog.selectedFiles());
    if (!requests.isEmpty()) media_jobs_->convert(requests);
}

// The destination dialog over the library as it stands: its libraries named, the current
// library's elements listed, and listed again whenever another library is chosen.
void Player::listLibraryFiles(ConvertMediaDialog& dialog, int number) const {
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Listing files for folder %d", number);
    dialog.files().clearLabels();
    const medialib::MediaLibrary* library = mediaLibrary();
    if (!library) return;
    for (uint32_t element = 1; element <= 255; ++element) {
        const QString path = library->mediaFilePath(uint32_t(number), element);
        if (!path.isEmpty()) dialog.files().setLabelIfValid(int(element), QFileInfo(path).fileName());
    }
}

QList<ConversionInfo> Player::chooseConversions(const QStringList& paths) {
    const medialib::MediaLibrary* library = mediaLibrary();
    ConvertMediaDialog dialog;
    dialog.setFiles(paths);
    const auto list_files = [this, &dialog](int number) { listLibraryFiles(dialog, number); };
    for (uint32_t number = 1; library && number <= 255; ++number) {
        const QString name = library->folderName(number);
        if (!name.isEmpty()) dialog.setFolderName(int(number), name);
    }
    dialog.folders().applyFilter();
    list_files(dialog.folders().currentNumber());
    dialog.files().applyFilter();
    connect(&dialog, &ConvertMediaDialog::directoryChanged, &dialog, list_files, Qt::DirectConnection);
    connect(&dialog, &ConvertMediaDialog::directoryChanged, &dialog, [&dialog] { dialog.files().applyFilter(); },
            Qt::QueuedConnection);
    return dialog.exec() == QDialog::Accepted ? dialog.conversions() : QList<ConversionInfo>();
}

void Player::stopConversion() {
    if (media_jobs_) media_jobs_->stopConversion();
}

void Player::rebuildIndex() {
    if (media_jobs_) media_jobs_->rebuildIndex();
}

void Player::rebuildThumbnails() {
    if (media_jobs_) media_jobs_->rebuildThumbnails();
}

void Player::start() {
    if (!set_up_ || started_) return;
    started_ = true;
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Player::start()");
    Engine& e = *engine_;
    ::Engine& clock = e.timing.engine();
    // The layers draw into the output and follow the frame clock, whose frame steps reach them in
    // its own thread.
    for (const QSharedPointer<MediaLayer>& layer : e.layers) {
        e.window->addLayer(layer);
        connect(layer.get(), &MediaLayer::speedChange, &clock, &::Engine::speedChange);
        connect(&clock, &::Engine::prepareFrame, layer.get(), &MediaLayer::prepareFrame, Qt::DirectConnection);
        connect(&clock, &::Engine::skipFrame, layer.get(), &MediaLayer::skipFrame, Qt::DirectConnection);
        connect(&clock, &::Engine::currentFrame, layer.get(), &MediaLayer::currentFrame, Qt::DirectConnection);
        connect(e.window.get(), &VideoWindow::masterVolumeChanged, layer.get(), &MediaLayer::setMasterVolume);
        connect(&configuration_, &Configuration::audioDeviceChanged, layer.get(), &MediaLayer::setAudioDevice);
        emit layer->setAudioDevice(configuration_.audioDevice());
    }
    connect(&clock, &::Engine::swapBuffer, e.window.get(), &VideoWindow::renderRequest);
    connect(&clock, &::Engine::render, e.window.get(), &VideoWindow::renderLayers, Qt::DirectConnection);
    connect(e.window.get(), &VideoWindow::buffersSwapped, &clock, &::Engine::verticalSynch);
    for (const QSharedPointer<MediaLayer>& layer : e.layers)
        connect(e.window.get(), &VideoWindow::buffersSwapped, layer.get(), &MediaLayer::buffersSwapped);
    // The text layer draws over the media layers; the HUD's grid, the HUD and the keystone error
    // grid over the whole picture.
    e.window->addLayer(e.text_layer);
    e.window->addOverlay(e.hud_grid.get());
    e.window->addOverlay(e.hud_layer.get());
    e.window->addOverlay(e.keystone_errors.get());
    connect(e.decoder.get(), &DMXDecoder::gotData, e.main_window.get(), &StelmarWindow::onDmxData);
    e.decoder->setEnabled(true);
    // Above high: at high the control reads fall behind on a loaded machine and a layer's sound
    // starts with silent gaps.
    e.dmx_thread->start(QThread::HighestPriority);
    e.pixmaps->reload();
    e.timing.start();
    QTimer::singleShot(200, this, &Player::startedUp);
}

// Rectangles of the composed output go out as Art-Net to LED pixel fixtures on every DMX tick;
// the tick reaches the GUI thread, where the output window's context lives.
void Player::setUpPixelMapOutput() {
    Engine& e = *engine_;
    e.pixmaps = std::make_unique<PixmapOutput>();
    e.pixmaps->setImageSource(e.window.get());
    connect(&e.timing.engine(), &::Engine::readDmx, this, &Player::onReadDmx);
}

void Player::onReadDmx() {
    if (!engine_ || !engine_->pixmaps || engine_->pixmaps->layout().pixmaps.empty()) return;
    engine_->pixmaps->sendFrame();
}

void Player::setUpHud() {
    Engine& e = *engine_;
    e.hud = std::make_unique<HUDManager>(e.hud_layer.get(), e.hud_grid.get(), &e.window->pixmapViewSwitch());
    if (media_log_enabled(LogCategory::I))
        media_log(LogCategory::I, "SW: %s, host: %s, IP: %s, server ID: %u, universe: %u",
                  qPrintable(QCoreApplication::applicationVersion()), qPrintable(QHostInfo::localHostName()),
                  qPrintable(configuration_.ipAddress().toString()), MSEXServer::playerServerId(), configuration_.dmxUniverse());
    updateIdentity();
    e.hud_layer->setSize(QSize(1024, 768));
    HUDLayer* hud = e.hud_layer.get();
    for (auto& layer : e.layers) {
        connect(layer.get(), &MediaLayer::playbackStatus, hud, &HUDLayer::setPlaybackStatus);
        connect(layer.get(), &MediaLayer::audioLevel, hud, &HUDLayer::setAudioLevel);
        connect(layer.get(), qOverload<LayerIndex, MediaMode>(&MediaLayer::mediaMode), hud, &HUDLayer::setMediaMode);
    }
    connect(e.text_layer.get(), &TextLayer::playbackStatus, hud, &HUDLayer::setPlaybackStatus);
    // The output tile's level bar is the output intensity.
    connect(e.window->outputLayer(), &FrameBufferLayer::playbackStatus, hud, &HUDLayer::setPlaybackStatus);
    for (int slot = 0; slot < 10; ++slot)
        if (LayerPersonality* p = e.decoder->personality(slot)) e.hud->addPersonality(p);
    for (auto& thumbnail : e.thumbnails) connect(thumbnail.get(), &Thumbnail::thumb, hud, &HUDLayer::setThumbnail);
}

// The Layer-n stretch modes take the scale another layer's placement worked out: every placement
// of the player can follow any media layer's picture.
void Player::linkPlacements() {
    Engine& e = *engine_;
    std::vector<MediaPlacement*> placements;
    for (auto& layer : e.layers) {
        placements.push_back(&layer->screenPlacement());
        placements.push_back(&layer->maskPlacement());
    }
    placements.push_back(&e.text_layer->placement());
    placements.push_back(&e.window->placement());
    if (Mask* mask = e.window->cutoutMask()) placements.push_back(&mask->placement());
    for (MediaPlacement* placement : placements)
        for (int j = 0; j < media_layer_count; ++j) placement->setLayerPlacement(j, &e.layers[j]->screenPlacement());
}

void Player::registerLayerThumbnails() {
    Engine& e = *engine_;
    if (!e.msex) return;
    for (auto& thumbnail : e.thumbnails) MSEXServer::registerThumbnail(thumbnail.get());
}

void Player::trackWindowChanges() { configuration_.setTracking(true); }

void enable_extended_logging() {
    if (media_log_running() && QFile::exists("extendedlogging")) enable_media_log_from_file("extendedlogging");
}

void Player::setOutputSize(int width, int height) {
    if (!engine_) return;
    const QSize size(width, height);
    for (auto& layer : engine_->layers) layer->setScreenSize(size);
    if (engine_->text_layer) engine_->text_layer->setScreenSize(width, height);
}

Renderable* Player::layerRenderable(unsigned index) const { return sharedLayer(index).get(); }

QSharedPointer<Renderable> Player::sharedLayer(unsigned index) const {
    if (!engine_) return {};
    if (index < engine_->layers.size()) return engine_->layers[index];
    return index == 8 ? QSharedPointer<Renderable>(engine_->text_layer) : QSharedPointer<Renderable>();
}

void Player::updateIdentity() {
    if (!engine_ || !engine_->hud_layer) return;
    HUDLayer& hud = *engine_->hud_layer;
    hud.setInfoLine(0, "SW  : " + QCoreApplication::applicationVersion());
    hud.setInfoLine(1, "Host: " + QHostInfo::localHostName());
    hud.setInfoLine(2, "IP  : " + configuration_.ipAddress().toString());
}

// The window's title and the HUD's last line name the control universe as its protocol numbers it.
void Player::updateUniverse() {
    const DmxInputProtocol& protocol = dmx_input_protocol(configuration_.dmxProtocol());
    const int shown = int(configuration_.dmxUniverse()) - protocol.offset;
    setServerName(QString("%1 universe %2").arg(protocol.name).arg(shown));
    if (engine_ && engine_->hud_layer) engine_->hud_layer->setInfoLine(3, QString("Univ: %1 (%2)").arg(shown).arg(protocol.name));
}

QString Player::hudInfoLine(int index) const {
    return engine_ && engine_->hud_layer ? engine_->hud_layer->infoLine(index) : QString();
}

uint32_t Player::layerTime(unsigned layer) const {
    if (!engine_ || layer >= unsigned(media_layer_count) || layer >= engine_->layers.size()) return 0;
    return engine_->layers[layer]->timeHundredths();
}

uint32_t player_layer_time(unsigned layer) {
    const Player* p = Player::instance(false);
    return p ? p->layerTime(layer) : 0;
}

void Player::logAudioOutput() {
    const QStringList devices = availableAudioOutputDevices();
    const int index = int(configuration_.audioDevice());
    if (index >= 0 && index < devices.size() && media_log_enabled(LogCategory::I))
        media_log(LogCategory::I, "Audio output to %s", devices[index].toUtf8().constData());
}

void Player::updateServerName(unsigned id) {
    QString line = "Srvr: ";
    QString title;
    if (id < player_server_entries) {
        const char* stored = settings_record_state.media_servers[id].name;
        const QString name = QString::fromUtf8(stored, int(qstrnlen(stored, sizeof settings_record_state.media_servers[id].name)));
        title = QString("Server %1 '%2'").arg(id + 1).arg(name);
        line += QString::number(id + 1);
    } else {
        line += "-";
    }
    setServerName(title);
    if (engine_ && engine_->hud_layer) engine_->hud_layer->setInfoLine(3, line);
}

void Player::setServerName(const QString& name) {
    server_name_ = name;
    if (engine_ && engine_->main_window) engine_->main_window->setServerName(name);
}

void Player::onWindowVisibleChanged(bool shown) {
    if (shown) {
        emit startRendering();
        return;
    }
    // A hide the window system sends while the window stays shown (a minimise, a full-screen
    // change) is not the operator hiding it: stopping there would stall the pictures and the
    // layers' sound that follows them.
    if (engine_ && engine_->main_window && engine_->main_window->isVisible()) return;
    if (!hasRenderTargets()) emit stopRendering();
}

void Player::onStartRendering() {
    if (!set_up_) {
        rendering_ = false;
        return;
    }
    if (rendering_) return;
    rendering_ = true;
    start();
    // The layers' own switches say whether they hold media; only the clock's drawing changes.
    engine_->timing.enableRendering(true);
}

void Player::onStopRendering() {
    if (!rendering_ || !engine_) return;
    rendering_ = false;
    engine_->timing.enableRendering(false);
}

void Player::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == status_timer_)
        updateStatus();
    else if (id == clock_timer_)
        updateClock();
    else if (id == console_timer_) {
        // The console has no console-list step.
        if (program.stand_alone) logConsoles();
    } else if (id == date_timer_)
        logDateTime();
}

void Player::updateStatus() {
    if (!engine_ || !engine_->hud_layer) return;
    PrioritisedStatusReceiver& r = status_receiver_;
    r.expire();
    auto shown = [](const ProgressEntry& p) { return HUDProgress{p.done, p.total, p.text}; };
    engine_->hud_layer->setProgress(r.currentText(), r.hasErrors(), shown(r.currentProgress(PrioritisedStatusReceiver::whole)),
                                    shown(r.currentProgress(PrioritisedStatusReceiver::part)));
    // The control window (and the console's command line) hear of a status only when its
    // text changes.
    if (!r.hasMessages()) {
        if (!last_status_text_.isEmpty()) {
            last_status_text_.clear();
            engine_->main_window->setControlStatus(QString(), false);
        }
    } else {
        const QString text = status_line_text(r.currentText(), r.currentProgress(PrioritisedStatusReceiver::whole),
                                              r.currentProgress(PrioritisedStatusReceiver::part));
        if (text != last_status_text_) {
            if (program.post_status) program.post_status(text, r.hasErrors());
            last_status_text_ = text;
            engine_->main_window->setControlStatus(text, r.hasErrors());
        }
    }
    engine_->hud->update();
}

// The console check, the texture pool and the HUD clock with the frame rate.
void Player::updateClock() {
    if (!engine_ || !engine_->hud_layer) return;
    if (program.check_consoles) program.check_consoles();
    TexturePool::housekeeping();
    const int frames = engine_->window->takeFrameCount();
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Output %d frames a second", frames);
    engine_->hud_layer->setClock(QTime::currentTime().toString(), frames);
    emit engine_->window->frameRate(frames);
}

void Player::logConsoles() {
    if (!program.known_consoles) return;
    const std::vector<KnownConsole> consoles = program.known_consoles();
    const int linked = int(std::count_if(consoles.begin(), consoles.end(),
                                         [](const KnownConsole& c) { return c.type != 0 && (c.flags & 0x200); }));
    if (linked == console_count_) return;
    console_count_ = linked;
    if (!media_log_enabled(LogCategory::D)) return;
    for (const KnownConsole& c : consoles) {
        if (c.type == 0) continue;
        const uint8_t* o = reinterpret_cast<const uint8_t*>(&c.ip);
        const QString ip = QString("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
        media_log(LogCategory::D, "Console %s %s %08x type %d", c.name.c_str(), qPrintable(ip), unsigned(c.flags), int(c.type));
    }
}

void Player::logDateTime() {
    media_log(LogCategory::I, "%s", qPrintable(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")));
}

void Player::showWindow() {
    if (!set_up_) return;
    visible_ = true;
    if (engine_->window) engine_->window->setPlayerVisible(true);
    engine_->main_window->show();
}

void Player::hideWindow() {
    visible_ = false;
    if (engine_ && engine_->window) engine_->window->setPlayerVisible(false);
    if (engine_ && engine_->main_window) engine_->main_window->hide();
}

void Player::addRenderTarget(RenderTarget* target, unsigned source) {
    if (!target) return;
    target->clear();
    if (engine_) {
        // Held by shared reference, so that a target keeps what it draws.
        if (source <= 8 && layerRenderable(source)) target->add(sharedLayer(source));
        if (source == 9)
            for (unsigned i = 0; i <= 8; ++i)
                if (layerRenderable(i)) target->add(sharedLayer(i));
    }
    // A source above 9 names nothing: the target is listed all the same and draws nothing.
    std::lock_guard<std::mutex> lock(render_targets_mutex_);
    emit startRendering();
    if (std::find(render_targets_.begin(), render_targets_.end(), target) == render_targets_.end())
        render_targets_.push_back(target);
}

void Player::removeRenderTarget(RenderTarget* target) {
    if (!target) return;
    {
        std::lock_guard<std::mutex> lock(render_targets_mutex_);
        const auto at = std::find(render_targets_.begin(), render_targets_.end(), target);
        if (at == render_targets_.end()) return;
        render_targets_.erase(at);
        // It draws nothing more, and must not keep the layers alive past the player.
        target->clear();
        if (!render_targets_.empty()) return;
    }
    if (!visible_) emit stopRendering();
}

std::vector<RenderTarget*> Player::renderTargets() const {
    std::lock_guard<std::mutex> lock(render_targets_mutex_);
    return render_targets_;
}

bool Player::hasRenderTargets() const {
    std::lock_guard<std::mutex> lock(render_targets_mutex_);
    return !render_targets_.empty();
}

VideoWindow* Player::videoWindow() const { return engine_ ? engine_->window.get() : nullptr; }

const medialib::MediaLibrary* Player::mediaLibrary() const { return engine_ ? &engine_->media->library() : nullptr; }

MediaManager* Player::mediaManager() const { return engine_ ? engine_->media.get() : nullptr; }

StelmarWindow* Player::mainWindow() const { return engine_ ? engine_->main_window.get() : nullptr; }

void Player::setFullScreen(bool on) {
    if (StelmarWindow* w = mainWindow()) w->fullScreen(on);
}

bool Player::isFullScreen() const {
    const StelmarWindow* w = mainWindow();
    return w && w->isFullScreen();
}

void Player::showWindowSizeDialog() {
    if (StelmarWindow* w = mainWindow()) w->openWindowDialog();
}

void Player::stop() {
    if (!engine_) return;
    Engine& e = *engine_;
    for (int* id : {&status_timer_, &date_timer_, &clock_timer_, &console_timer_}) {
        if (*id) killTimer(*id);
        *id = 0;
    }
    e.timing.stop();
    if (e.dmx_thread) e.dmx_thread->stop();
    for (auto& layer : e.layers) layer->quitThreads();
    for (auto& layer : e.layers) layer->waitThreads();
    // The targets' drawing steps die with the window's context: every target is emptied.
    {
        std::lock_guard<std::mutex> lock(render_targets_mutex_);
        for (RenderTarget* target : render_targets_) target->clear();
        render_targets_.clear();
    }
    if (e.window) e.window->makeCurrent();
    e.pixmaps.reset();
    e.decoder.reset();
    // The MSEX answers read the window's pictures: they end before it.
    MSEXServer::clearThumbnails();
    for (auto* list : {&e.thumbnails, &e.made_thumbnails})
        for (auto& t : *list)
            if (e.window) e.window->removeThumbnailer(t.get());
    if (e.window) e.window->makeCurrent();
    for (auto& layer : e.layers) layer->setThumbnailTarget(nullptr);
    e.thumbnails.clear();
    e.made_thumbnails.clear();
    e.output_copy.reset();
    e.msex.reset();
    e.layers.clear();
    e.text_layer.reset();
    e.keystone_errors.reset();
    e.hud.reset();
    e.hud_layer.reset();
    e.hud_grid.reset();
    if (e.window && e.blend_acquired) {
        e.window->makeCurrent();
        blend_table_release();
    }
    gl_context_.reset();
    // The container holds the output window only weakly once it is gone, so the window goes first.
    e.window.reset();
    e.main_window.reset();
    engine_.reset();
    set_up_ = false;
    rendering_ = false;
}

Thumbnail* Player::createThumbnail(int width, int height, int frameRate) {
    if (!engine_ || !engine_->window) return nullptr;
    Engine& e = *engine_;
    LayerContext whole = media_layer_context(9);
    whole.render = e.window->context().render;
    auto thumbnail = std::make_unique<Thumbnail>(whole, width, height, e.window.get(), e.output_copy.get());
    e.window->addThumbnailer(thumbnail.get());
    thumbnail->setFrameRate(unsigned(std::max(frameRate, 0)));
    thumbnail->requestResize(width, height);
    e.made_thumbnails.push_back(std::move(thumbnail));
    return e.made_thumbnails.back().get();
}

void Player::deleteThumbnail(Thumbnail* thumbnail) {
    if (engine_) {
        auto& list = engine_->made_thumbnails;
        const auto it = std::find_if(list.begin(), list.end(), [thumbnail](const auto& t) { return t.get() == thumbnail; });
        if (it != list.end()) {
            if (engine_->window) {
                engine_->window->removeThumbnailer(thumbnail);
                engine_->window->makeCurrent();
            }
            list.erase(it);
            return;
        }
    }
    media_log(LogCategory::E, "Couldn't match thumbnail %p", static_cast<void*>(thumbnail));
}

void PlayerManager::setPlayer(Player* p) {
    if (p) {
        if (player_ && player_ != p) media_log(LogCategory::F, "Multiple media players created");
        if (!player_) {
            connect(p, &Player::resourcesInvalid, this, [this] {
                player_ = nullptr;
                emit playerChanged(nullptr);
            });
        }
    }
    player_ = p;
    emit playerChanged(p);
}

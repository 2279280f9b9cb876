#include "apps/stelmar-server/server_wiring.h"

#include "apps/stelmar-server/server_dmx_input.h"
#include "core/files/small_status_files.h"
#include "core/services/data_paths.h"
#include "media/src/configuration.h"
#include "media/src/blend.h"
#include "media/src/dmx_decoder.h"
#include "media/src/ffmpeg_log.h"
#include "media/src/gl_resources.h"
#include "media/src/keystone.h"
#include "media/src/layer_controllers.h"
#include "media/src/media_layer.h"
#include "media/src/media_library.h"
#include "media/src/media_log.h"
#include "media/src/pixel_layer.h"
#include "media/src/timing_engine.h"
#include "media/src/video_window.h"
#include "media/src/worker_object.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

constexpr int media_layer_count = 8;

// The engine's objects of the running server, built in dependency order and torn down in reverse.
constexpr char status_file[] = "mpstatus.dat";

struct ServerPlayer {
    // The settings follow mpstatus.dat: read at start, written as they change.
    Configuration configuration{[] { save_media_server_status_file(status_file); }};
    TimingEngine timing;
    std::unique_ptr<VideoWindow> window;
    std::vector<std::shared_ptr<MediaLayer>> layers;
    std::unique_ptr<MediaLibrary> library;
    KeystoneMesh keystone;
    std::shared_ptr<KeystoneErrorGrid> keystone_errors;
    ServerDmxInput input;
    std::unique_ptr<DMXDecoder> decoder;
    std::unique_ptr<WorkerObject> dmx_thread;
    QTimer frame_rate;

    bool start(QString* error);
    void stop();
};

std::unique_ptr<ServerPlayer> player;

bool ServerPlayer::start(QString* error) {
    init_media_gl_resources();
    FrameClockDriver& clock = timing.engine();
    TimeSource* time = &clock.clock();
    set_media_server_defaults();
    if (QFile::exists(data_path(status_file))) load_media_server_status_file(status_file);
    input.setUniverse(configuration.dmxUniverse());
    QObject::connect(&configuration, &Configuration::dmxUniverseChanged, [this](unsigned u) { input.setUniverse(u); });
    window = std::make_unique<VideoWindow>(configuration.windowRect(), time);
    if (!window->initialiseGLContext(error)) return false;
    blend_table_acquire();
    window->makeCurrent();
    library = std::make_unique<MediaLibrary>(show_file_path("media"));
    decoder = std::make_unique<DMXDecoder>(&input, time);

    auto* output = new OutputLayerController(window.get(), library.get());
    // The output draws to the screen through the keystone mesh; the error grid lies on top.
    keystone.addUser(window->outputLayer());
    window->outputLayer()->setVertexMesh(keystone.mesh());
    LayerContext overlay = media_layer_context(9);
    overlay.render = window->context().render;
    keystone_errors = std::make_shared<KeystoneErrorGrid>(overlay.named("keystone"));
    keystone_errors->setSize(QSize(1024, 1024));
    window->addOverlay(keystone_errors.get());
    output->addKeystoneTarget(&keystone);
    output->addKeystoneTarget(keystone_errors.get());
    decoder->setController(9, new OutputLayerPersonality, output);
    decoder->setController(8, new TextLayerPersonality, nullptr);
    const QSize size = window->size();
    for (int i = 0; i < media_layer_count; ++i) {
        LayerContext context = media_layer_context(i);
        context.render = window->context().render;
        auto layer = std::make_shared<MediaLayer>(context);
        layer->setPixelSink(new PixelLayer(context));
        layer->setScreenSize(size);
        clock.clock().registerLayer(&layer->context());
        QObject::connect(&clock, &FrameClockDriver::prepareFrame, layer.get(), &MediaLayer::prepareFrame, Qt::DirectConnection);
        QObject::connect(&clock, &FrameClockDriver::skipFrame, layer.get(), &MediaLayer::skipFrame, Qt::DirectConnection);
        QObject::connect(&clock, &FrameClockDriver::currentFrame, layer.get(), &MediaLayer::currentFrame, Qt::DirectConnection);
        QObject::connect(layer.get(), &MediaLayer::speedChange, &clock, &FrameClockDriver::speedChange);
        QObject::connect(window.get(), &VideoWindow::buffersSwapped, layer.get(), &MediaLayer::buffersSwapped);
        QObject::connect(window.get(), &VideoWindow::outputResized, layer.get(), &MediaLayer::setScreenSize);
        window->addLayer(layer);
        decoder->setController(i, new MediaLayerPersonality(context), new MediaLayerController(layer.get(), library.get()));
        layers.push_back(layer);
    }
    // The Layer-n stretch modes take the scale another layer's placement worked out.
    for (auto& layer : layers)
        for (int j = 0; j < media_layer_count; ++j) layer->screenPlacement().setLayerPlacement(j, &layers[j]->screenPlacement());
    decoder->buildDecodeOrder();
    window->connectOutput();
    window->setEnabled(true);

    QObject::connect(&clock, &FrameClockDriver::render, window.get(), &VideoWindow::renderLayers, Qt::DirectConnection);
    QObject::connect(&clock, &FrameClockDriver::swapBuffer, window.get(), &VideoWindow::renderRequest);
    QObject::connect(window.get(), &VideoWindow::buffersSwapped, &clock, &FrameClockDriver::verticalSynch);
    QObject::connect(&clock, &FrameClockDriver::readDmx, decoder.get(), &DMXDecoder::readDmx);

    dmx_thread = std::make_unique<WorkerObject>(decoder.get(), "dmx");
    decoder->setEnabled(true);
    dmx_thread->start(QThread::HighestPriority);
    // The output's frame rate, once a second, for the log.
    frame_rate.setInterval(1000);
    QObject::connect(&frame_rate, &QTimer::timeout, [this] {
        if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Output %d frames a second", window->takeFrameCount());
    });
    frame_rate.start();
    window->show();
    timing.start();
    timing.enableRendering(true);
    return true;
}

void ServerPlayer::stop() {
    frame_rate.stop();
    timing.stop();
    if (dmx_thread) dmx_thread->stop();
    for (auto& layer : layers) layer->quitThreads();
    for (auto& layer : layers) layer->waitThreads();
    if (window) window->makeCurrent();
    decoder.reset();
    layers.clear();
    keystone_errors.reset();
    if (window) {
        window->makeCurrent();
        blend_table_release();
    }
    window.reset();
}

}  // namespace

bool start_server_log() {
    const bool started = start_media_log(QDir(data_path("log")).filePath("stelmar-server"));
    enable_media_log_from_file("extendedlogging");
    install_ffmpeg_log();
    return started;
}

bool start_media_engine(QString* error) {
    if (player) return true;
    player = std::make_unique<ServerPlayer>();
    if (player->start(error)) return true;
    player.reset();
    return false;
}

void stop_media_engine() {
    if (!player) return;
    player->stop();
    player.reset();
}

VideoWindow* server_output_window() { return player ? player->window.get() : nullptr; }

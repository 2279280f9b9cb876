#include "apps/stelmar-server/server_wiring.h"

#include "core/services/data_paths.h"
#include "media/src/ffmpeg_log.h"
#include "media/src/media_log.h"
#include "media/src/timing_engine.h"

#include <QDir>
#include <memory>

namespace {

std::unique_ptr<TimingEngine> timing_engine;

}  // namespace

bool start_server_log() {
    const bool started = start_media_log(QDir(data_path("log")).filePath("stelmar-server"));
    enable_media_log_from_file("extendedlogging");
    install_ffmpeg_log();
    return started;
}

void start_media_engine() {
    if (timing_engine) return;
    timing_engine = std::make_unique<TimingEngine>();
    timing_engine->start();
}

void stop_media_engine() { timing_engine.reset(); }

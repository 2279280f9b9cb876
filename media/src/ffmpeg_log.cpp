#include "media/src/ffmpeg_log.h"

#include "media/src/media_log.h"

#include <cstdarg>

extern "C" {
#include <libavutil/log.h>
}

namespace {

void ffmpeg_message(void*, int level, const char* format, va_list args) {
    if (level >= AV_LOG_VERBOSE) return;
    va_list copy;
    va_copy(copy, args);
    media_logv_tagged(LogCategory::I, 0, format, copy);
    va_end(copy);
}

}  // namespace

void install_ffmpeg_log() { av_log_set_callback(&ffmpeg_message); }

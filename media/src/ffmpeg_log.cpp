#include "media/src/ffmpeg_log.h"

#include "media/src/media_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

void log_ffmpeg_message(void*, int level, const char* format, va_list args) {
    if (level >= AV_LOG_VERBOSE) return;
    if (!media_log_running()) return;
    // FFmpeg ends its messages with a line feed of its own; the log adds one per line.
    char text[media_log_message_limit + 2];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (n < 0) return;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n') text[--length] = 0;
    if (length > 0) media_log(LogCategory::I, "%s", text);
}

void install_ffmpeg_log() { av_log_set_callback(&log_ffmpeg_message); }

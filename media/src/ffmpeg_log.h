#pragma once
// FFmpeg's own messages, from panic to info, go into the media log (category I); its verbose,
// debug and trace messages are dropped. One callback for the whole process.
#include <cstdarg>

// FFmpeg's log callback: one message into the media log.
void log_ffmpeg_message(void* context, int level, const char* format, va_list args);
void install_ffmpeg_log();

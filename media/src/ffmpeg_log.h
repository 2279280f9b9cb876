#pragma once
// FFmpeg's own messages, from panic to info, go into the media log (category I); its verbose,
// debug and trace messages are dropped. One callback for the whole process.
void install_ffmpeg_log();

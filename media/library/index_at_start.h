#pragma once
// The media server's start: the library's index is read, and rebuilt from the library folders
// when it is missing or does not load whole.
#include <QString>

// True when index.csv loads valid afterwards. Runs on the calling thread before the engine
// starts; what it finds goes to the media log.
bool ensure_media_index_at_start(const QString& converterProgram = QStringLiteral("ffmpeg"));

/*
 * Points the process-wide media log at a scratch folder for the object's lifetime and reads the
 * file back on each query.
 */
#include "media/src/tests/media_log_capture.h"

#include <fstream>

MediaLogCapture::MediaLogCapture(std::initializer_list<LogCategory> extra) {
    stop_media_logger();
    start_media_log(dir_.filePath("stelmar-server"));
    for (LogCategory c : extra) set_media_log_category(c, true);
}

// Runs before dir_ is destroyed, so logging stops before the folder is deleted.
MediaLogCapture::~MediaLogCapture() { stop_media_logger(); }

std::vector<std::string> MediaLogCapture::lines() const {
    std::vector<std::string> out;
    std::ifstream in(media_log_file_path().toStdString());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> MediaLogCapture::matching(const std::string& text) const {
    std::vector<std::string> out;
    // Searching from index 21 keeps prefix text from matching.
    for (const std::string& line : lines())
        if (line.size() > 21 && line.find(text, 21) != std::string::npos) out.push_back(line);
    return out;
}

#pragma once
// The media log of a test, in a scratch folder, with the categories the test switches on.
#include "media/src/media_log.h"

#include <QTemporaryDir>
#include <initializer_list>
#include <string>
#include <vector>

class MediaLogCapture {
public:
    explicit MediaLogCapture(std::initializer_list<LogCategory> extra = {});
    ~MediaLogCapture();
    // Every line written so far.
    std::vector<std::string> lines() const;
    // The lines whose message (after time, letter, thread and tag) contains the text.
    std::vector<std::string> matching(const std::string& text) const;
    // The category letter of a line.
    static char letter(const std::string& line) { return line.size() > 10 ? line[10] : 0; }

private:
    QTemporaryDir dir_;
};

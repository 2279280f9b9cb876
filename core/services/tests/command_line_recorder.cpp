/*
 * Both slots append to one list, so progress and error lines keep their order of arrival; said()
 * looks for an exact text among both kinds, while texts() picks out one kind.
 */
#include "core/services/tests/command_line_recorder.h"

bool CommandLineRecorder::said(const std::string& text) const {
    for (const RecordedLine& l : lines)
        if (l.text == text) return true;
    return false;
}

std::vector<std::string> CommandLineRecorder::texts(bool errors) const {
    std::vector<std::string> out;
    for (const RecordedLine& l : lines)
        if (l.error == errors) out.push_back(l.text);
    return out;
}

void CommandLineRecorder::showProgress(QString comment, float progress) {
    lines.push_back({comment.toStdString(), false, progress});
}

void CommandLineRecorder::showError(QString error) { lines.push_back({error.toStdString(), true, 0}); }

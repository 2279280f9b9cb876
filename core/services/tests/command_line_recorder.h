#pragma once
// Stands in for the command line widget in copy tests: keeps every progress and error message the
// operators send to its slots, in the order they arrive.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

struct RecordedLine {
    std::string text;
    bool error = false;
    float fraction = 0;
};

class CommandLineRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<RecordedLine> lines;
    bool said(const std::string& text) const;
    std::vector<std::string> texts(bool errors) const;

public slots:
    void showProgress(QString comment, float progress);
    void showError(QString error);
};

#pragma once
// A batch job's private scratch folder: a new, randomly named folder in the system's temporary
// folder for as long as the object lives, removed with everything in it when the object goes.
// The path is null when no folder could be made; then nothing is ever removed.
#include <QString>

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
};

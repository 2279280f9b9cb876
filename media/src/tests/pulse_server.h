#pragma once
// A PulseAudio daemon of the test's own, in a scratch folder, with one null sink named "tone"
// (its monitor "tone.monitor" is a source); the environment points the program's sound library
// and the pulseaudio-utils tools at it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class PulseServer {
public:
    // Whether pulseaudio and the tools are installed.
    static bool available();
    // Makes the test's QCoreApplication when there is none: the sound library needs one.
    PulseServer();
    ~PulseServer();
    // False with the daemon's output in why when it did not come up.
    bool start(QString* why);
    const QProcessEnvironment& environment() const { return env_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString socket_;
    QProcessEnvironment env_;
    QProcess server_;
};

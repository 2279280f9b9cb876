/*
 * Runs a private PulseAudio daemon as a QProcess for tests that use Qt. The constructor prepares
 * an environment whose home, runtime folder and server address all lie in the scratch folder;
 * start launches the daemon with it, waits for the socket and only then points this process at the
 * server. The destructor undoes that setting and ends the daemon.
 */
#include "media/src/tests/pulse_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

bool on_path(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

}  // namespace

bool PulseServer::available() { return on_path("pulseaudio") && on_path("pacat") && on_path("pactl") && on_path("parec"); }

PulseServer::PulseServer() : socket_(dir_.path() + "/pulse.sock"), env_(QProcessEnvironment::systemEnvironment()) {
    // Static because QCoreApplication keeps references to argc and argv for as long as it exists,
    // which is longer than this constructor runs.
    static int argc = 1;
    static char name[] = "pulse_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    env_.insert("HOME", dir_.path());
    env_.insert("XDG_RUNTIME_DIR", dir_.path());
    env_.insert("PULSE_RUNTIME_PATH", dir_.path() + "/pulse");
    env_.insert("PULSE_SERVER", "unix:" + socket_);
}

PulseServer::~PulseServer() {
    qunsetenv("PULSE_SERVER");
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    // Three seconds to end by itself, then a kill; the wait after it collects the process before
    // the scratch folder is removed.
    if (!server_.waitForFinished(3000)) server_.kill();
    server_.waitForFinished();
}

bool PulseServer::start(QString* why) {
    server_.setProcessEnvironment(env_);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // The sink before the socket: once a client can connect, the sink it plays into exists.
    server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "-L", "module-null-sink sink_name=tone",
                                 "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"});
    if (!server_.waitForStarted()) {
        *why = "pulseaudio did not start";
        return false;
    }
    // Up to 100 waits of 50 ms, about five seconds.
    for (int i = 0; i < 100 && !QFile::exists(socket_); ++i) QThread::msleep(50);
    if (!QFile::exists(socket_)) {
        *why = QString::fromLocal8Bit(server_.readAll());
        return false;
    }
    // The program's own sound library talks to this server.
    qputenv("PULSE_SERVER", ("unix:" + socket_).toUtf8());
    return true;
}

#pragma once
// The media server's own settings: the output window's rectangle, the DMX universe and input
// protocol it listens to, a word of window and start-up flags with the screen and the audio
// device, and the network address and mask. They live in the process-wide media-server words of
// the show and status files ("E1"); every Configuration sees the same. The stand-alone server
// saves them to "mpstatus.dat" as they change.
#include <QHostAddress>
#include <QObject>
#include <QRect>
#include <functional>

// Runs a command (its words split at blanks) and waits for its end; one that cannot start or
// crashes is logged.
void run_command(const QString& command);

// Where a changed address and mask go: the system's interface file, rewritten only where it
// exists, and the commands that take the interface down and up again.
struct NetworkFileTarget {
    QString path = "/etc/network/interfaces";
    std::function<void(const QString& command)> runner = run_command;
};

class Configuration : public QObject {
    Q_OBJECT
public:
    enum Flag : uint32_t {
        FULL_SCREEN = 0x1, EMBEDDED_RUNNING = 0x2, SCREEN_MASK = 0xc, AUDIO_MASK = 0x70, WINDOW_START = 0x80,
        CONTROL_HIDDEN = 0x100, NO_BORDER = 0x200, ALWAYS_ON_TOP = 0x400
    };
    // saveStatus: the stand-alone server's status-file save; null saves nothing. Follows the
    // version of the last status or show file read (followFileVersion).
    explicit Configuration(std::function<void()> saveStatus = nullptr);

    // Files written before the control window had its flag (record formats 1 to 64) start with the
    // control window hidden; saved so the file carries the flag from then on.
    void followFileVersion(unsigned version);

    void setTracking(bool on) { tracking_ = on; }
    void windowGeometryChanged(const QRect& r);
    void fullScreen(bool on);
    void setDmxUniverse(unsigned u);
    void setDmxProtocol(unsigned p);
    void setAudioDevice(unsigned a);
    void setScreen(unsigned s);
    void setFlag(uint32_t mask, bool on);
    bool isFlagSet(uint32_t mask) const;
    bool isFullScreen() const { return isFlagSet(FULL_SCREEN); }
    unsigned dmxUniverse() const;
    unsigned dmxProtocol() const;
    unsigned audioDevice() const;
    unsigned screen() const;
    QRect windowRect() const;
    void setWindowRect(int left, int top, int right, int bottom);

    // The address and mask the program works on: the network layer's words (the interface the
    // console settings or the server's network choice gave).
    const QHostAddress& ipAddress() const;
    const QHostAddress& netmask() const;
    // Refused (false, logged) when not an IPv4 address; a mask must also be contiguous. A new value
    // becomes the network layer's word.
    bool setIpAddress(const QHostAddress& a);
    bool setNetmask(const QHostAddress& m);
    void setNetworkFileTarget(NetworkFileTarget target) { network_ = std::move(target); }

signals:
    void dmxUniverseChanged(unsigned universe);
    void dmxProtocolChanged(unsigned protocol);
    void audioDeviceChanged(unsigned device);

private:
    void save();
    void write_network_interfaces();

    std::function<void()> save_;
    bool tracking_ = false;
    NetworkFileTarget network_;
};

// The defaults of the words before any show or status file: window 20,30 600 x 440.
void set_media_server_defaults();
QString version_text();

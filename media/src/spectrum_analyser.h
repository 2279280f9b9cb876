#pragma once
// The sound card's analyser: `SpectrumAnalyser` reads the input on the GUI thread and keeps its
// newest 512 frames in a ring; `SpectrumAnalyserThread`, on a thread of its own, turns them into
// the fourteen band levels. One block at a time is with the worker: reads that come while it is busy
// only refill the ring. The levels come back to the GUI thread and feed sound-to-light there.
// The free functions of sound_input_reader.h drive the one analyser of the program.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QAudioFormat>
#include <QIODevice>
#include <QMutex>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/spectrum_bands.h"

class QAudioInput;

// Bands 1 to 7 of the first channel, then of the second; each 0..127. All zeros is silence.
struct FrequencySpectrum {
    uint8_t levels[14] = {};
};
Q_DECLARE_METATYPE(FrequencySpectrum)

class SpectrumAnalyserThread : public QObject {
    Q_OBJECT
public:
    // The lock is the analyser's ring lock, held while the channel blocks are copied out.
    explicit SpectrumAnalyserThread(QMutex* ringLock);
    void buildWindow();
    // 512 samples of one channel (0 or 1) into its block, windowed: signed 16-bit little-endian at
    // byte 2 x channel of each frame, from the oldest frame on (windowOffset frames before the end
    // of the ring), wrapping at the ring's end.
    void loadChannel(const QByteArray& ring, int frameSize, qlonglong windowOffset, int channel);
    // The block of a channel into its seven levels (bytes 0-6 or 7-13).
    void analyseChannel(int rate, int channel);

public Q_SLOTS:
    void calculate(QByteArray buffer, int freq, int bytesPerSample, qlonglong windowOffset, uint channels);

Q_SIGNALS:
    void calculationComplete(FrequencySpectrum spectrum);

private:
    engine::SpectrumWorker worker;   // made on the GUI thread, used only on this one
    float blocks[2][engine::real_fft_length] = {};
    FrequencySpectrum spectrum;
    QMutex* ringLock;
};

// The ring of the last 512 frames: data goes in at the write position, wrapping at the end (of data
// longer than the ring only the ring's length); the result is the window offset, the frames from
// the write position to the ring's end (0 when the write position is at the start).
qlonglong write_sound_ring(QByteArray& ring, int& writePosition, const QByteArray& data, int frameSize);

class SpectrumAnalyser : public QObject {
    Q_OBJECT
public:
    explicit SpectrumAnalyser(QObject* parent = nullptr);
    ~SpectrumAnalyser() override;

    QAudioDeviceInfo currentDevice() const { return current; }
    int watchdogInterval() const { return watchdogPeriod; }
    bool isOpen() const { return device != nullptr; }
    FrequencySpectrum lastSpectrum() const { return spectrum; }
    // The sound-support installation of consoles that run Linux, step 1 to 4 (0 starts nothing).
    // Nothing in the program starts it; each step, when it ends, starts the next.
    void startInstallStep(int step);
    int installStep() const { return install_step; }
    int mixerStep() const { return mixer_step; }

public Q_SLOTS:
    void setAudioInDevice(const QAudioDeviceInfo& device);
    void stopAudioIn();
    void readData();
    void calculate(QByteArray buffer, QAudioFormat audioFormat, uint bytesPerSample, qulonglong windowOffset);
    void calculationComplete(FrequencySpectrum spectrum);
    void handleStateChanged(QAudio::State state);
    void alsaInstalled(int exitCode, QProcess::ExitStatus exitStatus);
    void alsaCtlFinished(int exitCode, QProcess::ExitStatus exitStatus);

Q_SIGNALS:
    // A new set of levels, or all zeros when the input stops.
    void spectrumChanged(FrequencySpectrum spectrum);

protected:
    // The watchdog.
    void timerEvent(QTimerEvent* event) override;

private:
    void openAudioIn(const QAudioDeviceInfo& d);
    void reportInputError() const;
    void restartWatchdog(int ms);

    SpectrumAnalyserThread* worker = nullptr;
    QThread worker_thread;
    QMutex ringLock;
    bool busy = false;
    bool drop_result = false;   // the block with the worker belongs to a device since closed
    bool data_seen = true;
    bool started = false;   // a device was just opened: it has longer to deliver its first data
    QAudioDeviceInfo current, wanted;
    // The device last opened in place of the wanted one; a fallback that did not start is not
    // tried again (null after every start that worked).
    QAudioDeviceInfo last_fallback;
    std::unique_ptr<QAudioInput> input;   // kept after a failed start: the watchdog logs its error
    QPointer<QIODevice> device;           // the input's data source: null once the input deletes it
    QByteArray ring;                      // 512 frames of the input's own format
    int writePosition = 0;                // in bytes
    FrequencySpectrum spectrum;           // the last levels the worker gave
    bool told_format = false;   // the unusable format was logged for the device now open
    int watchdogTimer = 0, watchdogPeriod = 0;
    // The installation's and the mixer settings' commands, each run without waiting.
    QProcess install_process, mixer_process;
    int install_step = 0, mixer_step = 0;
};

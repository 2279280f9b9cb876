#pragma once
// The sound card's analyser: `SpectrumAnalyser` reads the input on the GUI thread and keeps its
// newest 512 frames; `SpectrumAnalyserThread`, on a thread of its own, turns them into the
// fourteen band levels. One block at a time is with the worker: reads that come while it is busy
// only refill the ring. The levels come back to the GUI thread and feed sound-to-light there.
// The free functions of sound_input_reader.h drive the one analyser of the program.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QIODevice>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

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
    SpectrumAnalyserThread();
    // ring: 512 interleaved left/right frames of signed 16-bit samples, oldest first.
    Q_SLOT void calculate(QByteArray ring, uint rate);
    Q_SIGNAL void calculationComplete(FrequencySpectrum spectrum);

private:
    engine::SpectrumWorker worker;   // made on the GUI thread, used only on this one
};

class SpectrumAnalyser : public QObject {
    Q_OBJECT
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser() override;

    Q_SLOT void setAudioInDevice(const QAudioDeviceInfo& device);
    Q_SLOT void stopAudioIn();
    Q_SLOT void calculationComplete(FrequencySpectrum spectrum);
    // A new set of levels, or all zeros when the input stops.
    Q_SIGNAL void spectrumChanged(FrequencySpectrum spectrum);

    QAudioDeviceInfo currentDevice() const { return current; }
    int watchdogInterval() const { return watchdog.interval(); }
    bool isOpen() const { return device != nullptr; }

private:
    void openAudioIn(const QAudioDeviceInfo& d);
    void reportInputError() const;
    void readData();
    void calculate();
    void watchdogTick();

    SpectrumAnalyserThread* worker = nullptr;
    QThread worker_thread;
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
    std::vector<int16_t> pending;         // the newest 512 interleaved frames
    QByteArray carry;                     // the start of a frame the last read ended inside
    uint32_t rate = 44100;
    int channels = 2;
    bool usable = false;        // 16-bit signed little-endian PCM: the worker can read it
    bool told_format = false;   // the unusable format was logged for the device now open
    QTimer watchdog;
};

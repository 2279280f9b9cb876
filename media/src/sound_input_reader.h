#pragma once
// The computer's sound input through Qt Multimedia, fed to the sound-to-light analyser on the GUI
// thread: the newest 512 frames at every read. A watchdog looks for the device
// every half second (two seconds after an open): it opens the chosen device, else the first one
// listed, and reopens a device that stopped delivering. With no device nothing blocks: the
// analyser sees silence and the log says so once.
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

// Starts listening (the watchdog and, when there is one, a device); true when a device opened.
bool start_sound_input();
void stop_sound_input();
// The operator's choice; starts listening when it was not.
void set_sound_input_device(const QAudioDeviceInfo& device);
// The watchdog's period in ms: 2000 after a device opened, then 500; 0 before the start.
int sound_input_watchdog_interval();
// The device now open, or null.
QAudioDeviceInfo current_sound_input_device();
// Where the device list comes from (tests give a fixed one); null restores the system's list.
using SoundInputLister = QList<QAudioDeviceInfo> (*)();
void set_sound_input_lister(SoundInputLister lister);
QList<QAudioDeviceInfo> list_sound_input_devices();
// Appends the whole frames of bytes (16-bit samples, channels interleaved) to pending as
// left/right pairs; the bytes of a frame a read ended inside wait in carry for the next read.
void append_input_frames(std::vector<int16_t>& pending, QByteArray& carry, const QByteArray& bytes, int channels);

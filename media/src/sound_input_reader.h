#pragma once
// The computer's sound input through Qt Multimedia (the one `SpectrumAnalyser`): at every read the
// newest 512 frames go to the analyser's thread when it is idle, and the levels come back to
// sound-to-light on the GUI thread. A watchdog looks every half second (two seconds
// after an open): a device silent for a whole tick is let go and the chosen device, else with none
// chosen the first one listed, is opened. A failing chosen device is tried every second tick; a
// fallback that failed to start is not tried again. With no device nothing blocks.
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

struct FrequencySpectrum;
class QObject;
// The levels to sound-to-light, unless "Audio input" is a panel module (1 to 4), whose own frames
// feed it then.
void feed_sound_to_light(const FrequencySpectrum& spectrum);
// Makes the one analyser (once) and starts its watchdog, which opens a device on its second tick;
// true when a device is open. The main window makes it at start-up with itself as owner: the
// analyser is its child and its levels go to the owner's slot setFrequencyLevels, also when it is
// made again later. Without an owner the levels go straight to sound-to-light.
bool start_sound_input(QObject* owner = nullptr);
void stop_sound_input();
// The operator's choice, opened at once; starts the watchdog when it was not running.
void set_sound_input_device(const QAudioDeviceInfo& device);
// The watchdog's period in ms: 2000 after a device opened, then 500; 0 before the start.
int sound_input_watchdog_interval();
// The device last opened (the system's default before the first), or null.
QAudioDeviceInfo current_sound_input_device();
// Where the device list comes from (tests give a fixed one); null restores the system's list.
using SoundInputLister = QList<QAudioDeviceInfo> (*)();
void set_sound_input_lister(SoundInputLister lister);
QList<QAudioDeviceInfo> list_sound_input_devices();

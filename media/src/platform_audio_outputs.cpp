#include "media/src/audio_rules.h"

#include <QAudioDeviceInfo>

namespace {

class QtAudioOutputs : public AudioOutputDevices {
public:
    QStringList available() override {
        QStringList names;
        for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
            names.append(device.deviceName());
        return names;
    }
    QString defaultDevice() override { return QAudioDeviceInfo::defaultOutputDevice().deviceName(); }
};

}  // namespace

AudioOutputDevices& platform_audio_outputs() {
    static QtAudioOutputs outputs;
    return outputs;
}

#pragma once
// The media engine's audio rules in one place: accepted codecs, sample rates and formats, the
// suffixes of audio files, and how an output device is named (by its position in the list).
#include <QString>
#include <QStringList>

// Audio-only media take any codec but Vorbis; media with video take 16-bit and 8-bit PCM only.
bool isSupportedAudioCodec(int codec_id, bool audio_only);
bool isSupportedSampleRate(int rate);
int nearestSupportedSampleRate(int rate);
bool isSupportedSampleFormat(int format);
// wav, mp3, m4a and wma, in any case.
bool isAudioFile(const QString& path);

// The platform's audio outputs.
class AudioOutputDevices {
public:
    virtual ~AudioOutputDevices() = default;
    virtual QStringList available() = 0;
    virtual QString defaultDevice() = 0;
};

// Logs each device ("Audio device %d '%s' %c", '*' for the default) and gives the position of the
// last one equal to the default, 0 when none is.
int defaultAudioDeviceIndex(AudioOutputDevices& devices);

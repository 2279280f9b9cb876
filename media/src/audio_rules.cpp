/*
 * Stateless tests of codec, rate, sample format and file suffix, together with the search for the
 * default output among the listed devices.
 */
#include "media/src/audio_rules.h"

#include "media/src/media_log.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

bool isSupportedAudioCodec(int codec_id, bool audio_only) {
    // This returns before the list below, so the PCM restriction holds only for media with video.
    if (audio_only) return codec_id != AV_CODEC_ID_VORBIS;
    switch (codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE_PLANAR:
    case AV_CODEC_ID_PCM_S16BE_PLANAR: return true;
    default: return false;
    }
}

bool isSupportedSampleRate(int rate) { return rate == 48000 || rate == 44100 || rate == 22050; }

// Goes up to the next supported rate rather than to the closest: 23000 gives 44100. Anything above
// 44100 gives 48000, so 96000 comes down to it.
int nearestSupportedSampleRate(int rate) {
    if (rate <= 22050) return 22050;
    if (rate <= 44100) return 44100;
    return 48000;
}

bool isSupportedSampleFormat(int format) {
    return format == AV_SAMPLE_FMT_U8 || format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P ||
           format == AV_SAMPLE_FMT_FLTP;
}

bool isAudioFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "wav" || suffix == "mp3" || suffix == "m4a" || suffix == "wma";
}

int defaultAudioDeviceIndex(AudioOutputDevices& devices) {
    const QStringList list = devices.available();
    const QString default_device = devices.defaultDevice();
    int found = 0;
    for (int i = 0; i < list.size(); ++i) {
        const bool is_default = list[i] == default_device;
        if (media_log_enabled(LogCategory::A))
            media_log(LogCategory::A, "Audio device %d '%s' %c", i, list[i].toUtf8().constData(), is_default ? '*' : ' ');
        // The loop goes on after a match so that every device is logged; with equal names the
        // later position wins.
        if (is_default) found = i;
    }
    return found;
}

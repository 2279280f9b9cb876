#include "media/src/audio_rules.h"
#include "media/src/audio_sink.h"

#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

namespace {

// MP3 passes only in a medium without video, and Vorbis in neither. Beside video, 16-bit PCM of
// either byte order and unsigned 8-bit PCM pass, while 24-bit does not.
TEST(AudioRules, CodecsFollowWhetherTheMediumHasVideo) {
    struct Case {
        AVCodecID codec;
        bool audio_only, accepted;
    } cases[] = {
        {AV_CODEC_ID_VORBIS, true, false},    {AV_CODEC_ID_VORBIS, false, false},  {AV_CODEC_ID_MP3, true, true},
        {AV_CODEC_ID_MP3, false, false},      {AV_CODEC_ID_AAC, false, false},     {AV_CODEC_ID_PCM_S16LE, false, true},
        {AV_CODEC_ID_PCM_S16BE, false, true}, {AV_CODEC_ID_PCM_U8, false, true},   {AV_CODEC_ID_PCM_S16LE_PLANAR, false, true},
        {AV_CODEC_ID_PCM_S16BE_PLANAR, false, true}, {AV_CODEC_ID_PCM_S24LE, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSupportedAudioCodec(c.codec, c.audio_only), c.accepted) << c.codec;
}

TEST(AudioRules, RatesFormatsAndFileNames) {
    EXPECT_FALSE(isSupportedSampleRate(32000));
    // Not the nearest by distance: 32000 is 9950 away from 22050 and 12100 from 44100, yet goes up
    // to 44100. A rate above the range comes down to 48000.
    EXPECT_EQ(nearestSupportedSampleRate(32000), 44100);
    EXPECT_EQ(nearestSupportedSampleRate(22050), 22050);
    EXPECT_EQ(nearestSupportedSampleRate(96000), 48000);
    EXPECT_TRUE(isSupportedSampleFormat(AV_SAMPLE_FMT_S16P));
    EXPECT_TRUE(isSupportedSampleFormat(AV_SAMPLE_FMT_FLTP));
    EXPECT_FALSE(isSupportedSampleFormat(AV_SAMPLE_FMT_S32));
    EXPECT_TRUE(isAudioFile("media/CLIP.WAV"));
    EXPECT_TRUE(isAudioFile("clip.Mp3"));
    EXPECT_FALSE(isAudioFile("clip.ogg"));
}

struct ListedDevices : AudioOutputDevices {
    QStringList names;
    QString default_name;
    QStringList available() override { return names; }
    QString defaultDevice() override { return default_name; }
};

TEST(AudioDevices, DefaultIsTheLastMatchingPositionElseZero) {
    MediaLogCapture log{LogCategory::A};
    ListedDevices devices;
    devices.names = QStringList{"hdmi", "speakers", "usb", "speakers"};
    devices.default_name = "speakers";
    // "speakers" stands at 1 and 3, and the later one wins. Both are starred in the log, since the
    // star follows the name.
    EXPECT_EQ(defaultAudioDeviceIndex(devices), 3);
    EXPECT_EQ(log.matching("Audio device 1 'speakers' *").size(), 1u);
    const auto usb = log.matching("Audio device 2 'usb' ");
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].back(), ' ') << "only the default is starred";
    devices.default_name = "none here";
    EXPECT_EQ(defaultAudioDeviceIndex(devices), 0);
}

// Outputs that list devices and open none.
struct ListedOutputs : AudioOutputs {
    ListedDevices devices;
    QStringList available() override { return devices.available(); }
    QString defaultDevice() override { return devices.defaultDevice(); }
    bool supports(int, int) override { return false; }
    QString supportedRates(int) override { return {}; }
    std::unique_ptr<AudioSink> open(int, const AudioSinkFormat&) override { return nullptr; }
};

// The remembered default is worked out again for newly installed outputs: a position in the old
// list would name no device of the new one, and the streams would play nothing.
TEST(AudioDevices, TheRememberedDefaultFollowsTheInstalledOutputs) {
    ListedOutputs four, one;
    four.devices.names = QStringList{"hdmi", "speakers", "usb", "headphones"};
    four.devices.default_name = "headphones";
    one.devices.names = QStringList{"only"};
    one.devices.default_name = "only";
    set_audio_outputs(&four);
    EXPECT_EQ(cached_default_audio_device_index(), 3);
    // The name changes without a new install, so the remembered 3 must stay although a fresh
    // search would give 0.
    four.devices.default_name = "hdmi";
    EXPECT_EQ(cached_default_audio_device_index(), 3) << "kept while the same outputs stay installed";
    set_audio_outputs(&one);
    EXPECT_EQ(cached_default_audio_device_index(), 0);
    // The old position 3 would lie outside this list of one.
    EXPECT_TRUE(check_audio_device(one, cached_default_audio_device_index(), 'A'));
    set_audio_outputs(nullptr);
}

// The player's and the window's device menus and the streams' default read the installed outputs.
TEST(AudioDevices, TheNamedDeviceQueriesReadTheInstalledOutputs) {
    ListedOutputs three;
    three.devices.names = QStringList{"hdmi", "usb", "speakers"};
    three.devices.default_name = "usb";
    set_audio_outputs(&three);
    EXPECT_EQ(availableAudioOutputDevices(), three.devices.names);
    EXPECT_EQ(defaultAudioOutputDevice(), "usb");
    // "usb" is at position 1, neither the first nor the last, so a fixed answer could not pass.
    EXPECT_EQ(defaultAudioDeviceIndex(), 1);
    set_audio_outputs(nullptr);
}

}  // namespace

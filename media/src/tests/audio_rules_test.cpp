#include "media/src/audio_rules.h"

#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

namespace {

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
    for (const Case& c : cases) EXPECT_EQ(is_supported_audio_codec(c.codec, c.audio_only), c.accepted) << c.codec;
}

TEST(AudioRules, RatesFormatsAndFileNames) {
    EXPECT_FALSE(is_supported_sample_rate(32000));
    EXPECT_EQ(nearest_supported_sample_rate(32000), 44100);
    EXPECT_EQ(nearest_supported_sample_rate(22050), 22050);
    EXPECT_EQ(nearest_supported_sample_rate(96000), 48000);
    EXPECT_TRUE(is_supported_sample_format(AV_SAMPLE_FMT_S16P));
    EXPECT_TRUE(is_supported_sample_format(AV_SAMPLE_FMT_FLTP));
    EXPECT_FALSE(is_supported_sample_format(AV_SAMPLE_FMT_S32));
    EXPECT_TRUE(is_audio_file("media/CLIP.WAV"));
    EXPECT_TRUE(is_audio_file("clip.Mp3"));
    EXPECT_FALSE(is_audio_file("clip.ogg"));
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
    EXPECT_EQ(default_audio_device_index(devices), 3);
    EXPECT_EQ(log.matching("Audio device 1 'speakers' *").size(), 1u);
    const auto usb = log.matching("Audio device 2 'usb' ");
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].back(), ' ') << "only the default is starred";
    devices.default_name = "none here";
    EXPECT_EQ(default_audio_device_index(devices), 0);
}

}  // namespace

/*
 * Mixes a decoded audio block down to interleaved 16-bit stereo. A matrix of four gains is built
 * once from level and pan; each source sample is brought to a 16-bit scale, passed through the
 * matrix, truncated and clipped. For a queued block the read position then moves on by the frames
 * written, so repeated calls with small buffers work through one block without repeating or
 * skipping a sample.
 */
#include "media/src/audio_mix.h"

#include "media/src/decoded_frame.h"
#include "media/src/media_log.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

// Expects pan within 0..1. Both halves meet at the centre: with k 1 and pan 0.5, rl is 0 and ll
// and rr are both about 0.707. At pan 0.25, ll stays 0.707 while rl and rr are each sin(22.5°),
// about 0.383; at pan 0, rr is 0.
AudioMatrix audio_matrix(float k, float pan) {
    const float q = float(M_PI / 4);
    const float c = 0.70710677f * k;
    AudioMatrix m;
    if (pan <= 0.5f) {
        m.ll = c;
        m.lr = 0;
        m.rl = std::sin((1 - 2 * pan) * q) * k;
        m.rr = std::sin(2 * pan * q) * k;
    } else {
        m.ll = std::sin(2 * (1 - pan) * q) * k;
        m.lr = std::sin((2 * pan - 1) * q) * k;
        m.rl = 0;
        m.rr = c;
    }
    return m;
}

int16_t saturate_sample(float sum) {
    const float t = std::trunc(sum);
    if (!(t > -32768.0f)) return t < 0 ? int16_t(-32768) : int16_t(0);   // also NaN -> 0
    // Both limits are tested before the cast because converting an out-of-range float to int16_t
    // is undefined. A sum of 40000 gives 32767.
    if (t > 32767.0f) return 32767;
    return int16_t(t);
}

namespace {

int channel_count(const AVFrame& block) { return block.ch_layout.nb_channels; }

// Source sample n of channel ch as a 16-bit-scale value.
float source_sample(const AVFrame& block, int format, int channels, int n, int ch) {
    switch (format) {
    // The offset makes the range symmetric: 0 gives -32640 and 255 gives 32640.
    case AV_SAMPLE_FMT_U8: return float(int(block.data[0][n * channels + ch]) * 256 - 32640);
    case AV_SAMPLE_FMT_S16: return float(reinterpret_cast<const int16_t*>(block.data[0])[n * channels + ch]);
    case AV_SAMPLE_FMT_S16P: return float(reinterpret_cast<const int16_t*>(block.extended_data[ch])[n]);
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(block.extended_data[ch])[n] * 32767.0f;
    default: return 0;
    }
}

}  // namespace

ConvertedAudio convert_audio(const AVFrame& block, int first_sample, const AudioMatrix& m, int16_t* out,
                             int max_frames) {
    ConvertedAudio r;
    const int format = block.format;
    if (format != AV_SAMPLE_FMT_U8 && format != AV_SAMPLE_FMT_S16 && format != AV_SAMPLE_FMT_S16P &&
        format != AV_SAMPLE_FMT_FLTP) {
        r.supported = false;
        return r;
    }
    const int channels = channel_count(block);
    // Nothing is written here but supported stays true, so a caller does not mistake it for a bad
    // format.
    if (channels <= 0 || first_sample < 0) return r;
    const int right_channel = channels > 1 ? 1 : 0;
    // A start past the end gives 0. With 1024 samples, a start of 1000 and room for 480, 24 frames
    // are written.
    const int n = std::max(0, std::min(block.nb_samples - first_sample, max_frames));
    for (int i = 0; i < n; ++i) {
        const int s = first_sample + i;
        const float l = source_sample(block, format, channels, s, 0);
        const float rt = source_sample(block, format, channels, s, right_channel);
        const int16_t left = saturate_sample(m.ll * l + m.rl * rt);
        const int16_t right = saturate_sample(m.lr * l + m.rr * rt);
        out[2 * i] = left;
        out[2 * i + 1] = right;
        // Peaks start at 0 and take no absolute value, so negative swings do not count.
        r.left_peak = std::max(r.left_peak, left);
        r.right_peak = std::max(r.right_peak, right);
    }
    r.frames = n;
    return r;
}

ConvertedAudio convert_audio_block(Frame& head, const AudioMatrix& m, int16_t* out, int max_frames, char letter) {
    const int before = head.samplesConsumed;
    const ConvertedAudio c = convert_audio(*head.picture, before, m, out, max_frames);
    if (!c.supported) {
        const char* name = av_get_sample_fmt_name(AVSampleFormat(head.picture->format));
        if (media_log_enabled(LogCategory::F)) media_log(LogCategory::F, "Unsupported audio format %s.", name ? name : "?");
        return c;
    }
    head.setPosition(before + c.frames);
    if (media_log_enabled(LogCategory::A))
        media_log_tagged(LogCategory::A, letter, "Wrote %d samples from ~%lld %f [%d-%d-%d]", c.frames,
                         (long long)head.sequence, double(head.positionUs) / 1e6, before, head.picture->nb_samples,
                         head.samplesConsumed);
    return c;
}

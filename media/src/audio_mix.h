#pragma once
// The one conversion of decoded audio to the output's 16-bit stereo, through a mix matrix built
// from gain, volume and pan. Both audio streams use it.
#include <cstdint>

struct AVFrame;

struct AudioMatrix {
    float ll = 0, lr = 0, rl = 0, rr = 0;   // left-to-left, left-to-right, right-to-left, right-to-right
};

// k is gain × volume × master volume; pan 0 left, 0.5 centre, 1 right. The centre passes both
// channels at -3 dB; towards a side the far channel is folded into the near one with a sine law.
AudioMatrix audio_matrix(float k, float pan);

// A matrix sum as an output sample: truncated toward zero, then held at the 16-bit limits (gains
// up to 10 are normal use, so a loud source must clip, never wrap).
int16_t saturate_sample(float sum);

struct ConvertedAudio {
    int frames = 0;              // output frames (left and right sample) written
    int16_t left_peak = 0;       // largest left and right output values, from 0
    int16_t right_peak = 0;
    bool supported = true;       // false: the block's sample format cannot be converted
};

// Converts source samples from first_sample on, one output frame per source sample, up to
// max_frames frames into out (interleaved left, right). U8, S16, S16P and FLTP; a mono source
// feeds both channels, a source of more than two channels gives its first two.
ConvertedAudio convert_audio(const AVFrame& block, int first_sample, const AudioMatrix& m, int16_t* out,
                             int max_frames);

struct Frame;
// The same on a queued audio block from its read position, which moves on past what was written;
// logs the block ("Wrote %d samples from ..." in A, with the stream's letter) or, when its format
// cannot be converted, one F line: the caller then drops the block.
ConvertedAudio convert_audio_block(Frame& block, const AudioMatrix& m, int16_t* out, int max_frames, char letter);

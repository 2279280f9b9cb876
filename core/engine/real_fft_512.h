#pragma once
// The forward transform of exactly 512 real samples, unscaled, in the half-complex layout the
// spectrum analyser reads: out[0] is Re X[0], out[1..255] Re X[k], out[256] Re X[256] and
// out[256 + k] Im X[k] for k = 1..255. The plan and buffers are made once; a transform allocates
// nothing. One thread at a time per object.
#include <cstddef>

namespace engine {

constexpr size_t real_fft_length = 512;

class RealFft512 {
public:
    RealFft512();
    ~RealFft512();
    RealFft512(const RealFft512&) = delete;
    RealFft512& operator=(const RealFft512&) = delete;
    // in and out are two distinct buffers of 512 floats; in is left as it was.
    void transform(const float* in, float* out);

private:
    float* in_;    // the planned input
    float* work_;  // the library's own half-complex order (imaginary parts reversed)
    void* plan_;
};

}  // namespace engine

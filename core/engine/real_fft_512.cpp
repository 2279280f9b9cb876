#include "core/engine/real_fft_512.h"

#include <cstring>
#include <mutex>

#include <fftw3.h>

namespace engine {
namespace {
// The library's planner is not safe to call from two threads at once; transforms are.
std::mutex planner_lock;
}  // namespace

RealFft512::RealFft512() {
    std::lock_guard<std::mutex> hold(planner_lock);
    in_ = fftwf_alloc_real(real_fft_length);
    work_ = fftwf_alloc_real(real_fft_length);
    plan_ = fftwf_plan_r2r_1d(int(real_fft_length), in_, work_, FFTW_R2HC, FFTW_ESTIMATE);
}

RealFft512::~RealFft512() {
    std::lock_guard<std::mutex> hold(planner_lock);
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(in_);
    fftwf_free(work_);
}

void RealFft512::transform(const float* in, float* out) {
    std::memcpy(in_, in, real_fft_length * sizeof(float));
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    constexpr size_t half = real_fft_length / 2;
    // The library keeps Im X[k] at n - k; the analyser wants it at half + k.
    std::memcpy(out, work_, (half + 1) * sizeof(float));
    for (size_t k = 1; k < half; ++k) out[half + k] = work_[real_fft_length - k];
}

}  // namespace engine

#pragma once
// A captured picture as MSEX stream-frame data, and its hand-over to the stream sender.
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace ScreenCapture {

enum class StreamEncoding { rgb, rgba, jpeg, png };
// Fills out (capacity in *length) with the image as R, G, B (and A) bytes, or a JPEG or PNG file; sets
// *length, *width and *height. False, with *length 0, when it does not fit.
bool encode_stream_frame(uint feedId, const QImage& image, StreamEncoding encoding, int* width, int* height,
                         uint8_t* out, size_t* length);
// Sends the image as a frame of its source, in the format asked for, when a console's stream of it
// is alive; nothing for a format this server does not make.
void msex_stream_captured_image(uint feedId, const QImage& image);

}  // namespace ScreenCapture

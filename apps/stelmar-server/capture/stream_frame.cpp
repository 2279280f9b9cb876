/*
 * Turns one captured picture into the bytes of an MSEX stream frame and hands them to the sender.
 * The sending function asks which format the feed's live stream wants, picks the matching encoding
 * and has the encoder fill a buffer kept between calls. The outcome goes to the feed's error state
 * and frame count, and only an encoded picture is sent. Calls must not overlap, since they share
 * that buffer.
 */
#include "apps/stelmar-server/capture/stream_frame.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"

#include "media/src/media_log.h"
#include "media/src/msex_codec.h"
#include "media/src/msex_server.h"

#include <QBuffer>
#include <cstring>
#include <vector>

namespace ScreenCapture {

bool encode_stream_frame(uint feedId, const QImage& image, StreamEncoding encoding, int* width, int* height,
                         uint8_t* out, size_t* length) {
    // The same variable brings the capacity in and takes the size out, so it is read before the
    // zero that every failure leaves behind.
    const size_t capacity = *length;
    *length = 0;
    if (image.isNull()) return false;
    if (encoding == StreamEncoding::rgb || encoding == StreamEncoding::rgba) {
        const size_t per_pixel = encoding == StreamEncoding::rgba ? 4 : 3;
        // Widened before multiplying, so the product is not computed in int: 1920 x 1080 at 3
        // bytes gives 6220800.
        const size_t n = size_t(image.width()) * size_t(image.height()) * per_pixel;
        if (n > capacity) {
            if (media_log_enabled(LogCategory::E))
                media_log(LogCategory::E, "Image too big(%dx%d) to stream, source %d", image.width(), image.height(), int(feedId));
            return false;
        }
        const QImage rgb = image.convertToFormat(per_pixel == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        uint8_t* p = out;
        // Row by row, because QImage pads scan lines to 4 bytes: an RGB row 5 pixels wide holds 15
        // bytes but occupies 16. The output has no padding.
        for (int y = 0; y < rgb.height(); ++y) {
            std::memcpy(p, rgb.constScanLine(y), size_t(rgb.width()) * per_pixel);
            p += size_t(rgb.width()) * per_pixel;
        }
        *length = n;
    } else {
        QByteArray data;
        QBuffer device(&data);
        device.open(QIODevice::WriteOnly);
        image.save(&device, encoding == StreamEncoding::jpeg ? "JPEG" : "PNG");
        // The compressed size is known only after encoding, so the capacity is checked here; empty
        // data means the encoder wrote nothing.
        if (data.isEmpty() || size_t(data.size()) > capacity) {
            if (media_log_enabled(LogCategory::E))
                media_log(LogCategory::E, "Image data (%dx%d) too big %d > %d, source %d", image.width(), image.height(),
                          int(data.size()), int(capacity), int(feedId));
            return false;
        }
        std::memcpy(out, data.constData(), size_t(data.size()));
        *length = size_t(data.size());
    }
    *width = image.width();
    *height = image.height();
    return true;
}

void msex_stream_captured_image(uint feedId, const QImage& image) {
    if (feedId > 8) return;
    uint32_t format = msex_live_stream_format(int(feedId));
    if (format == 0) return;
    // A code no encoder is named by gets R, G, B bytes, labelled as what they are.
    if (msex::picture_format(format) == msex::PictureFormat::unknown) format = msex::four_cc("RGB8");
    StreamEncoding encoding = StreamEncoding::rgb;
    switch (msex::picture_format(format)) {
    case msex::PictureFormat::rgb8: encoding = StreamEncoding::rgb; break;
    case msex::PictureFormat::rgba: encoding = StreamEncoding::rgba; break;
    case msex::PictureFormat::jpeg: encoding = StreamEncoding::jpeg; break;
    case msex::PictureFormat::png: encoding = StreamEncoding::png; break;
    case msex::PictureFormat::unknown: break;
    }
    static std::vector<uint8_t> data(msex::max_stream_frame_data);
    // Set afresh on each call, as the encoder overwrites it.
    size_t length = data.size();
    int width = 0, height = 0;
    const bool encoded = encode_stream_frame(feedId, image, encoding, &width, &height, data.data(), &length);
    // The feed counts what it streams: its rate, its active state and a picture too big to send.
    const auto& feeds = Controller::instance()->feeds();
    // An id up to 8 may still have no feed behind it.
    if (feedId < feeds.size()) {
        feeds[feedId]->setError(Feed::ImageTooBig, !encoded);
        feeds[feedId]->frameSent();
    }
    if (encoded) msex_send_frame_data(int(feedId), format, width, height, data.data(), length);
}

}  // namespace ScreenCapture

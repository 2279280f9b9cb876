/*
 * Finds the file behind a picture index, decodes it and hands the pixels, or a failure, to the
 * engine. Requests enter through queue_pixel_picture_request: bitmap movies are served at once on
 * the calling thread, while other loads wait in a queue for one worker thread. The worker takes
 * one index at a time, resolves its path and decodes with Qt's image reader or the media decoder.
 * One mutex guards the queue, its set of indexes and the stop flag, and it is not held during
 * decoding. Requests queued before the worker starts wait for it; stopping drops those still
 * waiting.
 */
#include "media/src/pixel_map_prepare.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QImage>
#include <QImageReader>

#include "core/engine/pixel_map_pictures.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/services/data_paths.h"
#include "media/src/media_decoder.h"

#include <QDir>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

std::mutex mutex;
std::condition_variable wake;
std::deque<uint32_t> waiting;
// Holds the same indexes as waiting, so a repeated request is found without a search. Both must
// change together under the mutex.
std::set<uint32_t> queued;
std::thread worker;
bool stopping = false;

// Paths already reported as missing or damaged: each is logged once.
std::mutex logged_mutex;
// The key is the path alone, so a file first reported missing and later found damaged gives only
// the first message.
std::set<QString> logged;

void log_once(const QString& path, const char* what) {
    std::lock_guard<std::mutex> lock(logged_mutex);
    if (!logged.insert(path).second) return;
    log_printf("Pixel map: %s %s", what, path.toUtf8().constData());
}

// Red in bits 0-7, as the engine's pictures hold it.
void copy_frame(const QImage& image, uint16_t w, uint16_t h, uint32_t* out) {
    // The conversion gives every source format the 32-bit QRgb layout that the row cast below
    // relies on. Red 255, green 128, blue 0 comes out as 0x000080FF.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = uint32_t(qRed(row[x])) | uint32_t(qGreen(row[x])) << 8 | uint32_t(qBlue(row[x])) << 16;
    }
}

// The sign tests come first, which makes the unsigned casts valid and refuses Qt's invalid size of
// -1 x -1. The product is formed in 64 bits so that a large frame count is compared at its true
// size.
bool sizes_allowed(const QSize& s, uint64_t frames) {
    return s.width() > 0 && s.height() > 0 && uint32_t(s.width()) <= engine::pixel_picture_max_side &&
           uint32_t(s.height()) <= engine::pixel_picture_max_side &&
           uint64_t(s.width()) * s.height() * frames <= engine::pixel_picture_max_pixels;
}

// A GIF's logical screen, the 16-bit words after its 6-byte signature, read from the file itself:
// the GIF reader clears a canvas of that size on its first look at the file, before any frame, so
// a few bytes could ask for gigabytes. A file the reader takes as GIF by its name counts too.
bool gif_screen_allowed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;  // the reader fails on it by itself
    const QByteArray head = file.read(10);
    const bool gif = head.startsWith("GIF") || QFileInfo(path).suffix().compare("gif", Qt::CaseInsensitive) == 0;
    if (!gif) return true;
    // Too short to hold both size words, so the size cannot be checked and the file is refused.
    if (head.size() < 10) return false;
    // Low byte first: bytes 0x40 0x01 give 0x0140, which is 320. The uint8_t cast stops a byte
    // above 127 from being sign-extended.
    const auto word = [&](int at) { return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8; };
    const uint32_t width = word(6), height = word(8);
    return width <= engine::pixel_picture_max_side && height <= engine::pixel_picture_max_side &&
           uint64_t(width) * height <= engine::pixel_picture_max_pixels;
}

std::unique_ptr<engine::PixelPicture> read_picture(const QString& path, uint32_t index) {
    if (!gif_screen_allowed(path)) return nullptr;
    QImageReader reader(path);
    // The header's size is checked before any frame is decoded or any buffer sized.
    const QSize size = reader.size();
    // Qt returns 0 when the format cannot tell its frame count; the check below then counts it as
    // one frame.
    const int declared = reader.imageCount();
    if (!reader.canRead() || !sizes_allowed(size, uint64_t(std::max(declared, 1)))) return nullptr;
    auto pic = std::make_unique<engine::PixelPicture>();
    pic->index = index;
    pic->width = uint16_t(size.width());
    pic->height = uint16_t(size.height());
    const size_t frame_pixels = size_t(pic->width) * pic->height;
    // The index range decides this, not the file: a lower index yields only the first frame even
    // if its file holds several.
    const bool animated = index > 2048;
    for (;;) {
        QImage frame;
        // A read failure ends the loop but keeps the frames already decoded; only a file without a
        // single good frame fails as a whole.
        if (!reader.read(&frame)) break;
        // The declared count may be 0 or too low, so the limit is tested again with the real count
        // before the buffer grows. Passing it refuses the whole picture, whereas read_movie keeps
        // what fits.
        if (!sizes_allowed(size, pic->frame_count + 1)) return nullptr;
        pic->pixels.resize(frame_pixels * (pic->frame_count + 1));
        // copy_frame reads exactly width x height pixels, so a frame of another size is scaled
        // first. The target address is computed after the resize, which may have moved the buffer.
        copy_frame(frame.size() == size ? frame : frame.scaled(size), pic->width, pic->height,
                   pic->pixels.data() + frame_pixels * pic->frame_count);
        // A delay of 0 becomes 10 ms, and the upper bound of 60000 keeps the value within 16 bits.
        if (animated) pic->frame_ms.push_back(uint16_t(std::clamp(reader.nextImageDelay(), 10, 60000)));
        ++pic->frame_count;
        if (!animated || !reader.canRead()) break;
    }
    if (pic->frame_count == 0) return nullptr;
    return pic;
}

// Movies are kept at most this wide and tall: a pixel map samples a source pixel per cell.
constexpr int movie_max_side = 256;

// Every frame of a movie through the media decoder, scaled down to fit movie_max_side and cut
// where the frames would pass the picture limit.
std::unique_ptr<engine::PixelPicture> read_movie(const QString& path, uint32_t index) {
    // Declared before the decoder so that it is destroyed after it: the connected lambda writes
    // into this variable by reference.
    Frame last;
    MediaDecoder decoder(media_layer_context(0));
    // With no receiver object Qt calls the lambda directly in the emitting thread. The loop below
    // reads last right after seekToAndGet, so the frame has to arrive before that call returns.
    QObject::connect(&decoder, &MediaDecoder::newFrame, [&last](const Frame& f) { last = f; });
    if (!decoder.open(path, true, false) || !decoder.hasVideo()) return nullptr;
    const AVCodecContext* codec = decoder.videoCodec();
    if (!codec) return nullptr;
    int sw = 0, sh = 0;
    auto pic = std::make_unique<engine::PixelPicture>();
    pic->index = index;
    const double rate = decoder.frameRate() > 0 ? decoder.frameRate() : 25;
    // The one duration is repeated for each frame: 25 frames a second give 40 ms, 29.97 give 33
    // ms.
    const uint16_t frame_ms = uint16_t(std::clamp(int(std::lround(1000 / rate)), 10, 60000));
    SwsContext* scaler = nullptr;
    const int64_t count = decoder.frameCount();
    for (FrameNumber n = 0; int64_t(n) < count; ++n) {
        // Cleared before each seek; otherwise a seek that delivers nothing would leave the
        // previous picture here and store it twice. Empty, it ends the loop below.
        last = Frame();
        decoder.seekToAndGet(Frame(n + 1, n, CONTINUE, 1.0f));
        const AVFrame* f = last.picture.get();
        if (!f || f->width <= 0 || f->height <= 0) break;
        if (!scaler) {
            // The first frame fixes the output size. 1920 x 1080 becomes 256 x 144, and a movie
            // already within 256 is not enlarged. The floor of 1 matters for narrow shapes: 4000 x
            // 8 would otherwise get a height of 0.
            const double k = std::min(1.0, double(movie_max_side) / std::max(f->width, f->height));
            sw = std::max(1, int(f->width * k));
            sh = std::max(1, int(f->height * k));
            pic->width = uint16_t(sw);
            pic->height = uint16_t(sh);
            scaler = sws_getContext(f->width, f->height, AVPixelFormat(f->format), sw, sh, AV_PIX_FMT_RGB0, SWS_POINT,
                                    nullptr, nullptr, nullptr);
            if (!scaler) return nullptr;
        }
        if (!sizes_allowed(QSize(sw, sh), pic->frame_count + 1)) break;
        pic->pixels.resize(size_t(sw) * sh * (pic->frame_count + 1));
        // Bytes red, green, blue, 0: a little-endian word with red in bits 0-7.
        uint8_t* out[4] = {reinterpret_cast<uint8_t*>(pic->pixels.data() + size_t(sw) * sh * pic->frame_count)};
        int stride[4] = {sw * 4};
        // Anything but the full output height counts as a failed frame. The buffer has already
        // grown for it, and the resize after the loop cuts that part off.
        if (sws_scale(scaler, f->data, f->linesize, 0, f->height, out, stride) != sh) break;
        pic->frame_ms.push_back(frame_ms);
        ++pic->frame_count;
    }
    // Also reached with a null scaler when no frame was decoded, which sws_freeContext accepts.
    sws_freeContext(scaler);
    if (pic->frame_count == 0) return nullptr;
    pic->pixels.resize(size_t(sw) * sh * pic->frame_count);
    return pic;
}

void run_worker() {
    for (;;) {
        uint32_t index;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested before sleeping and after each wake-up, so a request queued
            // while the worker was busy is not missed and a spurious wake-up does no harm.
            wake.wait(lock, [] { return stopping || !waiting.empty(); });
            if (stopping) return;
            index = waiting.front();
            waiting.pop_front();
            // Erased when taken, not when finished: a request that comes during decoding queues
            // the index again, so a changed file gets read anew.
            queued.erase(index);
        }
        engine::free_retired_pictures();
        // The show folder is looked up here, not when the request was queued, so a waiting index
        // is read from the folder current at this moment.
        prepare_pixel_picture(QString::fromUtf8(show_dir_path()), index);
    }
}

}  // namespace

QString pixel_picture_path(const QString& show_folder, uint32_t index) {
    auto name = [](const char* pattern, uint32_t bank, uint32_t number) {
        return QString::asprintf(pattern, int(bank), int(number));
    };
    // Banks count from 1 and numbers from 0: index 300 is bitmap002-044. The .jpg path is returned
    // without a test, leaving it to the caller to find the file missing.
    if (index < 1024) {
        const QString bmp = show_folder + "/bitmaps/" + name("bitmap%03i-%03i.bmp", index / 256 + 1, index % 256);
        if (QFileInfo::exists(bmp)) return bmp;
        return show_folder + "/bitmaps/" + name("bitmap%03i-%03i.jpg", index / 256 + 1, index % 256);
    }
    if (index >= 1024 && index <= 2044) {
        // Any file the media decoder opens, by its stem: movieBBB-NNN.<extension>.
        const uint32_t m = index - 1024;
        const QString stem = name("movie%03i-%03i", m / 256 + 1, m % 256);
        // Sorted by name, so with several extensions the alphabetically first wins, .avi before
        // .mp4. With no match the .mp4 name only gives the caller a path to report as missing.
        const QStringList found = QDir(show_folder + "/movies").entryList({stem + ".*"}, QDir::Files, QDir::Name);
        return show_folder + "/movies/" + (found.isEmpty() ? stem + ".mp4" : found.first());
    }
    if (index >= 2045 && index <= 2048) {
        static const char* const fonts[4] = {"smalltext5.bmp", "smalltext.bmp", "arial11.bmp", "courier11.bmp"};
        return show_folder + "/bitmaps/" + fonts[index - 2045];
    }
    // The first GIF index is 2049, giving gif001-001, because 2048 belongs to the last font. The
    // last is 3071, giving gif004-255.
    if (index > 2048 && index < 2048 + 4 * 256) {
        const uint32_t g = index - 2048;   // GIF banks 68-71 from their first
        return show_folder + "/movies/" + name("gif%03i-%03i.gif", g / 256 + 1, g % 256);
    }
    return QString();
}

void prepare_pixel_picture(const QString& show_folder, uint32_t index) {
    const QString path = pixel_picture_path(show_folder, index);
    // Each way out of this function hands over exactly one result, so the engine gets an answer
    // for a failed index too. An index without a path fails with no log line.
    if (path.isEmpty()) return engine::hand_over_picture_failure(index);
    if (!QFileInfo::exists(path)) {
        log_once(path, "missing");
        return engine::hand_over_picture_failure(index);
    }
    std::unique_ptr<engine::PixelPicture> pic =
        index >= 1024 && index <= 2044 ? read_movie(path, index) : read_picture(path, index);
    if (!pic) {
        log_once(path, "cannot be read");
        return engine::hand_over_picture_failure(index);
    }
    engine::hand_over_picture(std::move(pic));
}

void start_pixel_picture_preparation() {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start does nothing while a worker exists. After a stop the thread is no longer
    // joinable, so a new one can start, with the flag reset first or it would return at once.
    if (worker.joinable()) return;
    stopping = false;
    worker = std::thread(run_worker);
}

void stop_pixel_picture_preparation() {
    {
        // The flag is set under the mutex so that the worker cannot check it, miss the change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        waiting.clear();
        queued.clear();
    }
    wake.notify_all();
    // Joined without holding the mutex, which the worker needs in order to wake and see the flag.
    // A decode under way is finished first, so this can block for that long.
    if (worker.joinable()) worker.join();
    engine::free_retired_pictures();
}

QString bitmap_movie_path(const QString& show_folder, uint32_t index) {
    if (index < 1024 || index > 2044) return QString();
    const uint32_t m = index - 1024;
    return show_folder + QString::asprintf("/movies/movie%03i-%03i.vzf", int(m / 256 + 1), int(m % 256));
}

void hand_over_show_bitmap(const ShowBitmap& b, uint32_t index) {
    auto pic = std::make_unique<engine::PixelPicture>();
    pic->index = index;
    pic->width = b.width;
    pic->height = b.height;
    const bool movie = b.frame_count > 0;   // a picture drawn on the GUI side holds one frame
    pic->frame_count = movie ? b.frame_count : 1;
    // Non-zero only when memory holds part of the movie: 20 of 100 frames gives 20, while all 100
    // in memory gives 0.
    pic->buffered_frames = movie && b.buffered_frames < b.frame_count ? b.buffered_frames : 0;
    pic->first_half_frame = b.first_half_frame;
    pic->second_half_frame = b.second_half_frame;
    // Only the frames in memory are copied, not frame_count of them: 64 x 32 with 20 buffered
    // frames is 40960 pixels.
    pic->pixels.assign(b.pixels, b.pixels + size_t(b.width) * b.height * (movie ? b.buffered_frames : 1));
    engine::hand_over_picture(std::move(pic));
}

bool handle_bitmap_movie_request(const QString& show_folder, uint32_t index, uint16_t mode, uint32_t first_frame,
                                 bool second_half) {
    const QString path = bitmap_movie_path(show_folder, index);
    if (path.isEmpty()) return false;
    const QByteArray file = path.toUtf8();
    switch (mode) {
        case engine::picture_load: {
            if (!QFileInfo::exists(path)) return false;   // another kind of movie file: the decoder's
            const ShowBitmap* b = load_bitmap_movie(file.constData(), int(index));
            if (!b) {
                // The failure is handed over here and the request counts as handled, so the worker
                // does not try the same file again.
                log_once(path, "cannot be read");
                engine::hand_over_picture_failure(index);
            } else {
                hand_over_show_bitmap(*b, index);
            }
            return true;
        }
        case engine::picture_load_frames:
            // With no entry in the table, or when the read fails, nothing is handed over, yet the
            // request still counts as handled.
            if (picture_table[index] && load_bitmap_movie_frames(file.constData(), int(index), first_frame, second_half))
                hand_over_show_bitmap(*picture_table[index], index);
            return true;
        case engine::picture_free:
            free_show_bitmap(picture_table[index]);
            // Cleared because a later frames request tests this entry before using it.
            picture_table[index] = nullptr;
            engine::free_retired_pictures();
            return true;
        default: return false;
    }
}

void queue_pixel_picture_request(uint32_t index, uint32_t media_id, uint16_t mode, uint32_t first_frame,
                                 bool second_half) {
    // Runs first because a bitmap movie must not reach the worker. A load with no .vzf file
    // returns false and goes on to the queue below.
    if (media_id == 0 && handle_bitmap_movie_request(QString::fromUtf8(show_dir_path()), index, mode, first_frame, second_half))
        return;
    if (mode == engine::picture_free) return engine::free_retired_pictures();
    if (mode != engine::picture_load || media_id != 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An index already waiting needs neither a second entry nor another wake-up.
        if (!queued.insert(index).second) return;
        waiting.push_back(index);
    }
    // Notified after the lock is released, so the worker does not wake only to wait for the mutex.
    wake.notify_one();
}

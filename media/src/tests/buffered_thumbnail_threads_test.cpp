// The output's small copy between the GUI thread, where pictures arrive, and the engine's thread,
// which reads them each step: run under the thread checker, no access goes unlocked, and every
// read is one whole picture, never the halves of two.
#include "media/src/buffered_thumbnail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(BufferedThumbnailThreads, PicturesFromOneThreadReachAReaderOnAnotherWhole) {
    BufferedThumbnail copy(16, 8, 33);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread engine([&] {
        while (!done) {
            const uint32_t* p = copy.pixels();
            // Each picture is one colour: its first and last pixels agree.
            if ((p[0] & 0xffffff) != (p[16 * 8 - 1] & 0xffffff)) ++torn;
            copy.release();
            ++reads;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        QImage picture(32, 16, QImage::Format_ARGB32);
        picture.fill(qRgb(i & 0xff, (i >> 8) & 0xff, 0x40));
        copy.setImage(picture);
        if (i % 100 == 0) copy.setParameters(16, 8, 33 + i % 2);
    }
    while (reads < 100) std::this_thread::yield();
    done = true;
    engine.join();
    EXPECT_EQ(torn, 0);
}

// A new media-server entry sets a new size on the GUI thread while the engine reads: the reader
// is told the size its buffer was made at and may write every pixel of it (the pixel maps reorder
// them in place), whatever size is set meanwhile.
TEST(BufferedThumbnailThreads, TheReaderIsToldTheSizeItsBufferWasMadeAt) {
    BufferedThumbnail copy(16, 8, 33);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, reads{0};
    std::thread engine([&] {
        while (!done) {
            QSize size;
            uint32_t* p = copy.pixels(&size);
            const int n = size.width() * size.height();
            if (!p || (size != QSize(16, 8) && size != QSize(2, 1))) ++wrong;
            else
                for (int i = 0; i < n; ++i) p[i] = (p[i] & 0xff00ff00u) | (p[i] >> 16 & 0xffu) | (p[i] & 0xffu) << 16;
            copy.release();
            ++reads;
        }
    });
    for (int i = 0; i < 4000 || reads < 100; ++i) {
        copy.setParameters(i % 2 ? 2 : 16, i % 2 ? 1 : 8, 33);
        QImage picture(i % 3 ? 16 : 4, 8, QImage::Format_ARGB32);
        picture.fill(qRgb(i & 0xff, 0x20, 0x40));
        copy.setImage(picture);
    }
    done = true;
    engine.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace

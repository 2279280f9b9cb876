// The analyser's worker on a thread of its own: a ring of 512 stereo frames handed over in a
// queued call comes back to the calling thread as the fourteen levels, each side from its own
// channel of the ring.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <cmath>
#include <vector>

#include "media/src/spectrum_analyser.h"

namespace {

// 512 frames of a 1 kHz sine at 44100 Hz on the left (amplitude given), silence on the right.
QByteArray left_tone(double amplitude) {
    std::vector<int16_t> lr(2 * 512, 0);
    for (size_t i = 0; i < 512; ++i)
        lr[2 * i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0)));
    return QByteArray(reinterpret_cast<const char*>(lr.data()), int(lr.size() * sizeof(int16_t)));
}

TEST(SpectrumAnalyserThread, ARingHandedToTheWorkerThreadComesBackAsTheLevelsOfEachSide) {
    static int argc = 1;
    static char name[] = "spectrum_analyser_thread_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    QMutex ring_lock;
    SpectrumAnalyserThread* worker = new SpectrumAnalyserThread(&ring_lock);
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    std::vector<FrequencySpectrum> got;
    QObject receiver;
    QObject::connect(worker, &SpectrumAnalyserThread::calculationComplete, &receiver, [&](FrequencySpectrum s) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << "the levels come back to this thread";
        got.push_back(s);
    });
    const struct Case {
        double amplitude;
        int band_four;
    } cases[] = {{32767, 100}, {3277, 77}, {328, 54}, {0, 0}};
    for (const Case& c : cases) {
        got.clear();
        const QByteArray ring = left_tone(c.amplitude);
        QMetaObject::invokeMethod(worker, [worker, ring] { worker->calculate(ring, 44100, 4, 0, 2); }, Qt::QueuedConnection);
        QElapsedTimer waited;
        waited.start();
        while (got.empty() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(got.size(), 1u) << "amplitude " << c.amplitude;
        for (int b = 0; b < 14; ++b)
            EXPECT_EQ(got[0].levels[b], b == 3 ? c.band_four : 0) << "amplitude " << c.amplitude << ", byte " << b;
    }
    thread.quit();
    thread.wait();
    delete worker;
}

}  // namespace

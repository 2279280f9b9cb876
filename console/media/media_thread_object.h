#pragma once
// The media thread's object ("Media"): a Qt thread with its own event loop, whose 50 ms timer runs
// the program's media pass once for each request, and whose slot takes the live pictures of a
// program that streams them. The object belongs to the GUI thread that made it.
#include <atomic>

#include <QImage>
#include <QThread>

class MediaThread : public QThread {
    Q_OBJECT
public:
    // GUI thread: the work runs once more on a later tick of the thread's timer.
    void requestTick();
public slots:
    void Tick();
    // A live picture of a source: handed on to the program's picture stream, when it has one.
    void streamImage(uint source, QImage image);

protected:
    void run() override;

private:
    std::atomic<bool> tick_pending{false};
};

// The pass a tick runs (the console's media-server work); none: a tick does nothing.
void set_media_thread_pass(void (*pass)());
// Where streamImage hands a picture (stelmar-server's stream sender); none: it is dropped.
void set_media_thread_image_sink(void (*sink)(uint source, const QImage& image));
// The one media thread object, made on first use.
MediaThread* media_thread_object();
// The object if it was made, else null.
MediaThread* made_media_thread_object();
// Deletes the (stopped) object; the next media_thread_object makes a new one.
void delete_media_thread_object();

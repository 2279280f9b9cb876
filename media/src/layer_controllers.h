#pragma once
// Apply one layer's DMX block: each controller decodes the block with its own personality and, for
// every value that changed, calls the matching operation of its media layer or of the output
// window. The decoder hands blocks over in its "dmx" thread; the controller copies the block and
// decodes the copy on its own (GUI) thread, so no block is rewritten under a decode.
#include "media/src/dmx_decoder.h"
#include "media/src/media_placement.h"

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

Q_DECLARE_METATYPE(const IDMXValue::channel*)

class MediaLayer;
class TextLayer;
namespace medialib {
class MediaLibrary;
}
class VideoWindow;

// Something the keystone corners reach: the mesh and the error grid.
class Keystonable {
public:
    virtual ~Keystonable() = default;
    virtual void setCorners(float a, float b, float c, float d, float e, float f, float x, float y) = 0;
};

class LayerController : public QObject, public DMXReceiver, public TimeSource {
    Q_OBJECT
public:
    LayerController();
    // In the decoder's thread: stamps the read's time, keeps a copy of the block and signals it.
    void receive(const IDMXValue::channel* block, TimeSource::TimeMs t) override;
    // The time of the last read: the time base of the placements this controller drives.
    virtual TimeMs dmxTime() { return dmx_time_.load(); }
    TimeMs timeMs() override { return dmxTime(); }

signals:
    // A block arrived (the decoder's bytes); the decode runs on the controller's own thread.
    void dmxChangedSignal(const IDMXValue::channel* block);

protected:
    virtual void decode(const IDMXValue::channel* block) = 0;

private slots:
    // Decodes the copy kept by the newest receive: the decoder's buffer may be rewritten by then.
    void decodeLatest();

private:

    std::atomic<TimeMs> dmx_time_{0};
    std::mutex block_mutex_;
    IDMXValue::channel block_[dmx_block_size] = {};
    std::atomic<bool> decode_pending_{false};
};

class MediaLayerController : public LayerController {
    Q_OBJECT
public:
    MediaLayerController(MediaLayer* layer, const medialib::MediaLibrary* library);
    MediaLayerPersonality& personality() { return personality_; }

protected:
    void decode(const IDMXValue::channel* block) override;

private:
    MediaLayer* layer_;
    const medialib::MediaLibrary* library_;
    MediaLayerPersonality personality_;
};

class OutputLayerController : public LayerController {
    Q_OBJECT
public:
    // A split output (two projectors side by side) takes Proj blend; otherwise it is not applied.
    OutputLayerController(VideoWindow* window, const medialib::MediaLibrary* library, bool splitOutput);
    OutputLayerPersonality& personality() { return personality_; }
    void addKeystoneTarget(std::shared_ptr<Keystonable> target) { keystone_.push_back(std::move(target)); }

signals:
    void hud(unsigned value);

protected:
    void decode(const IDMXValue::channel* block) override;

private:
    VideoWindow* window_;
    const medialib::MediaLibrary* library_;
    OutputLayerPersonality personality_;
    std::vector<std::shared_ptr<Keystonable>> keystone_;
    bool warned_ = false;
    bool split_output_;
};

class TextLayerController : public LayerController {
    Q_OBJECT
public:
    TextLayerController(TextLayer* layer, const medialib::MediaLibrary* library);
    TextLayerPersonality& personality() { return personality_; }

protected:
    void decode(const IDMXValue::channel* block) override;

private:
    TextLayer* layer_;
    const medialib::MediaLibrary* library_;
    TextLayerPersonality personality_;
};

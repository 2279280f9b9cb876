#pragma once
// The play state of the medium open on a media layer: mode, speed and direction, range, and the
// frame index that comes next. For each output frame the clock asks for it builds the request with
// the end action that says what follows this frame, and it tells the clock the layer's period.
#include "media/src/decoded_frame.h"
#include "media/src/media_types.h"
#include "media/src/mode_names.h"
#include "media/src/render_target.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <mutex>

class MediaDecoder;

// The frame-index arithmetic of a playback.
struct FrameStepper {
    PlayMode mode = LOOP_MODE;
    uint32_t frameCount = 1;
    uint32_t startFrame = 0;
    uint32_t endFrame = 0;
    float speed = 0;
    uint32_t currentFrame = 0;
    uint32_t step = 0;
    bool wrapped = false;

    void init(uint32_t count, PlayMode mode, uint32_t start, uint32_t end, float speed);
    void setMode(PlayMode m);
    void setSpeed(float s);
    // The speed the frame period follows; each request still advances by step frames.
    float rateFactor() const;
    // Each returns whether the playback must be adjusted.
    bool setStartFrame(uint32_t n);
    bool setEndFrame(uint32_t n);
    void resetToStart();
    uint32_t nextFrame() const;
    void advance();
    EndAction endAction() const;
};

// Where a layer plays, for the HUD. The name is a copy, so it can travel to another thread.
struct PlaybackStatus {
    QString name;
    uint32_t start = 0;
    uint32_t current = 0;
    uint32_t end = 0;
    uint32_t count = 0;
};

// The play state of one layer's open medium. It asks the layer's decoder for frames, tells the
// frame clock the layer's period and the audio stream its direction, and switches the layer on.
class Playback : public QObject {
    Q_OBJECT
public:
    Playback(Enableable* enableable, const LayerContext& context, MediaDecoder* decoder, uint32_t start, uint32_t end,
             PlayMode mode, float speed);

    void start();
    void setSpeed(float v);
    void setMode(PlayMode m);
    void setStartFrame(uint32_t n);
    void setEndFrame(uint32_t n);
    void prepareFrame(SequenceNumber sequence, LayerIndex layer, float level);
    void skipFrame(SequenceNumber sequence);
    void renderedFrame(const Frame& frame);
    void stop();

    FrameStepper stepper() const;
    bool playing() const;
    bool reversed() const;

signals:
    void speedChange(const LayerContext& context, float periodMs);
    void directionChange(bool isForward);

public slots:
    // Stops and closes the decoder.
    void shutdown();

private:
    // The decoder reported an error with this code: aborts, and shuts down on the next pass of the
    // playback's event loop.
    void decoderError(int code);
    void followRealEnd();
    void sendSpeed(float s);
    void reverseDirection();
    void restart();
    void play();
    void changedLimit();

    Enableable* enableable_;
    LayerContext context_;
    MediaDecoder* decoder_;
    FrameStepper stepper_;
    bool playing_ = true;
    bool reversed_ = false;
    float last_sent_speed_ = -98765.4296875f;
    bool restart_pending_ = false;
    bool got_first_frame_ = false;
    mutable std::recursive_mutex mutex_;
};

#pragma once
// A decoded picture or audio block with its timing, or a request for one. Copies are cheap: the
// decoded data is shared and freed with the last copy.
#include "media/src/media_types.h"

#include <QMetaType>
#include <cstdint>
#include <deque>
#include <memory>

struct AVFrame;

enum FrameType { AUDIO = 0, VIDEO = 1, VIDEO_MARKER = 2, JUMP = 3, LOOP = 4, END = 5 };
enum EndAction { CONTINUE = 0, RESTART = 1, REVERSE = 2, STOP = 3, STOP_BLACK = 4 };
enum MediaMode { NO_MEDIA = 0, VIDEO_ONLY = 1, AUDIO_ONLY = 2, VIDEO_AND_AUDIO = 3 };

const char* frame_type_name(int type);
const char* end_action_name(int action);

struct Frame {
    std::shared_ptr<AVFrame> picture;
    SequenceNumber sequence = 0;
    int64_t mediaSequence = -1;
    FrameNumber index = 0;
    FrameType type = VIDEO;
    bool rendered = false;
    int64_t startUs = 0;
    int64_t endUs = 0;
    float level = 0;
    EndAction action = STOP;
    bool discard = false;
    int32_t syncState = 0;
    int64_t positionUs = 0;
    int32_t samplesConsumed = 0;

    Frame() = default;
    // A pseudo-frame that tells the audio stream what the decoder did.
    Frame(FrameType type, int64_t mediaSequence);
    // A request for one frame of the medium.
    Frame(SequenceNumber sequence, FrameNumber index, EndAction action, float level);

    bool contains(int64_t t) const { return positionUs <= t && t <= endUs; }
    bool isFinished() const;
    bool needsDecoding() const { return level > 0 || action == STOP; }
    void discardIfOlder(SequenceNumber s) {
        if (sequence < s) discard = true;
    }
    // The relation of this audio block to a picture, 1 to 5.
    void classify(const Frame& video);
    void updateAudioEnd();
    void setPosition(int32_t sample);
    void setStart(int64_t t) { startUs = positionUs = t; }
    void jumpTo(int64_t t);
    // Takes ownership of the AVFrame (null clears the picture).
    void setPicture(AVFrame* frame);
    void clearPicture() { picture.reset(); }
};

using FrameQueue = std::deque<Frame>;

void remove_discarded_frames(FrameQueue& queue);

// Frames and media modes travel through queued signals.
Q_DECLARE_METATYPE(Frame)
Q_DECLARE_METATYPE(MediaMode)

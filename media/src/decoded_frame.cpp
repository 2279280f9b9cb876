/*
 * Holds the timing of decoded frames in microseconds and judges how one frame lies against a video
 * frame. setPicture attaches the data, and updateAudioEnd then derives the end from it and from
 * startUs, which must be set by then. setPosition and jumpTo move the play position that classify
 * compares; a frame it marks for discard leaves the queue in remove_discarded_frames.
 */
#include "media/src/decoded_frame.h"

#include "media/src/media_log.h"

extern "C" {
#include <libavutil/frame.h>
}

const char* frame_type_name(int type) {
    switch (type) {
    case AUDIO: return "AUDIO";
    case VIDEO: return "VIDEO";
    case VIDEO_MARKER: return "VIDEO_MARKER";
    case JUMP: return "JUMP";
    case LOOP: return "LOOP";
    case END: return "END";
    default: return "Unknown type";
    }
}

const char* end_action_name(int action) {
    switch (action) {
    case CONTINUE: return "CONTINUE";
    case RESTART: return "RESTART";
    case REVERSE: return "REVERSE";
    case STOP: return "STOP";
    case STOP_BLACK: return "STOP_BLACK";
    default: return "Unknown action";
    }
}

Frame::Frame(FrameType type_, int64_t mediaSequence_) : mediaSequence(mediaSequence_), type(type_) {}

Frame::Frame(SequenceNumber sequence_, FrameNumber index_, EndAction action_, float level_)
    : sequence(sequence_), mediaSequence(0), index(index_), level(level_), action(action_) {}

void Frame::setPicture(AVFrame* frame) {
    if (!frame) {
        picture.reset();
        return;
    }
    // Takes ownership: the last Frame sharing the picture frees it, so the caller must not.
    picture = std::shared_ptr<AVFrame>(frame, [](AVFrame* f) { av_frame_free(&f); });
}

// Finished counts from the last sample: 1024 samples are done at 1023 consumed.
bool Frame::isFinished() const { return picture && samplesConsumed + 1 >= picture->nb_samples; }

void Frame::updateAudioEnd() {
    if (!picture || picture->sample_rate <= 0) return;
    // The end is the time of the last sample, not the one after: 48000 samples at 48000 Hz from 0
    // end at 999979.
    endUs = startUs + int64_t(double(picture->nb_samples - 1) / picture->sample_rate * 1000000.0);
}

void Frame::setPosition(int32_t sample) {
    if (sample < 0) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Attempting to set -ve frame position");
        return;
    }
    samplesConsumed = sample;
    const int rate = picture && picture->sample_rate > 0 ? picture->sample_rate : 0;
    positionUs = rate ? startUs + int64_t(double(sample) / rate * 1000000.0) : startUs;
}

void Frame::jumpTo(int64_t t) {
    // Only moves forward within the frame; other times leave it unchanged.
    if (t < positionUs || t > endUs || !picture) return;
    const int64_t span = endUs - startUs;
    const int32_t n = span > 0 ? int32_t(double(t - startUs) / double(span) * picture->nb_samples) : 0;
    setPosition(n);
    // The estimate can land one sample late: t at endUs gives n = nb_samples, so it steps back
    // one.
    if (positionUs > t) setPosition(n - 1);
    if (media_log_enabled(LogCategory::A))
        media_log(LogCategory::A, "Frame::jumpTo() ~%lld repositioned to %d (%f)", (long long)sequence, samplesConsumed,
                  double(positionUs) / 1e6);
}

void Frame::classify(const Frame& v) {
    // The tests run in order. A frame from 0 to 40 against a video from 50 to 90 is over before it
    // starts and is dropped; touching times are not.
    if (endUs < v.startUs) {
        syncState = 1;
        discard = true;
    } else if (v.startUs >= positionUs) {
        syncState = 3;
    } else if (v.positionUs <= endUs && endUs <= v.endUs) {
        syncState = 3;
    } else if (positionUs <= v.endUs && endUs >= v.endUs) {
        syncState = 3;
    } else {
        syncState = startUs <= v.endUs ? 4 : 5;
    }
}

void remove_discarded_frames(FrameQueue& queue) {
    for (auto it = queue.end(); it != queue.begin();) {
        --it;
        // erase returns the following element and the loop steps back from there, so none is
        // skipped.
        if (it->discard) it = queue.erase(it);
    }
}

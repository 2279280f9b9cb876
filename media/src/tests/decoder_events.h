#pragma once
// Hands a MediaDecoder's signals to the methods of an object of the test, on the emitting thread.
#include "media/src/media_decoder.h"

struct DecoderListener {
    virtual ~DecoderListener() = default;
    virtual void newFrame(const Frame&) {}
    virtual void newAudioFrame(const Frame&) {}
    virtual void error(int /*code*/) {}
    virtual void opened(const QString& /*shortName*/, MediaMode) {}
    virtual void audioOpen(const QString& /*fileName*/, float /*frameRate*/, int /*rate*/, int /*channels*/,
                           int /*format*/) {}
};

inline void listen_to_decoder(MediaDecoder& decoder, DecoderListener* l) {
    QObject::connect(&decoder, &MediaDecoder::newFrame, [l](const Frame& f) { l->newFrame(f); });
    QObject::connect(&decoder, &MediaDecoder::newAudioFrame, [l](const Frame& f) { l->newAudioFrame(f); });
    QObject::connect(&decoder, &MediaDecoder::error, [l](int code) { l->error(code); });
    QObject::connect(&decoder, &MediaDecoder::opened, [l](const QString& n, MediaMode m) { l->opened(n, m); });
    QObject::connect(&decoder, &MediaDecoder::audioOpen,
                     [l](const QString& n, float fr, int r, int c, int f) { l->audioOpen(n, fr, r, c, f); });
}

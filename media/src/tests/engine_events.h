#pragma once
// Hands an Engine's requests to the methods of an object of the test, on the emitting thread, the
// way the shell's direct connections reach the layers.
#include "media/src/engine.h"

struct EngineEvents {
    virtual ~EngineEvents() = default;
    virtual void swapBuffer(SequenceNumber) {}
    virtual void render(SequenceNumber) {}
    virtual void prepareFrame(SequenceNumber, LayerIndex) {}
    virtual void skipFrame(SequenceNumber, LayerIndex) {}
    virtual void currentFrame(SequenceNumber) {}
    virtual void readDmx() {}
};

inline void relay_engine_events(Engine& engine, EngineEvents* events) {
    QObject::connect(&engine, &Engine::swapBuffer, [events](SequenceNumber s) { events->swapBuffer(s); });
    QObject::connect(&engine, &Engine::render, [events](SequenceNumber s) { events->render(s); });
    QObject::connect(&engine, &Engine::prepareFrame, [events](SequenceNumber s, LayerIndex l) { events->prepareFrame(s, l); });
    QObject::connect(&engine, &Engine::skipFrame, [events](SequenceNumber s, LayerIndex l) { events->skipFrame(s, l); });
    QObject::connect(&engine, &Engine::currentFrame, [events](SequenceNumber s) { events->currentFrame(s); });
    QObject::connect(&engine, &Engine::readDmx, [events] { events->readDmx(); });
}

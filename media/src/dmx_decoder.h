#pragma once
// Reads the media server's control universe every 30 ms of engine time (in its "dmx" thread),
// keeps a decoded copy of every block for display and hands each block to the controller of its
// layer. Slots 0 to 7 are media layers 1 to 8, slot 8 the text layer, slot 9 the output layer; the
// universe holds them in the order output, text, layers 1 to 8.
#include "media/src/dmx_personality.h"
#include "media/src/media_types.h"

#include <QObject>
#include <array>
#include <memory>
#include <mutex>

constexpr int dmx_block_size = 50;
constexpr int dmx_slot_count = 10;

class DMXReceiver {
public:
    virtual ~DMXReceiver() = default;
    // The block's 50 bytes; the pointer is valid for this call only.
    virtual void receive(const IDMXValue::channel* block, TimeSource::TimeMs t) = 0;
};

// Where the universe comes from.
class DmxInput {
public:
    virtual ~DmxInput() = default;
    // Copies the 512 bytes of the configured universe into out and gives its receive stamp; false
    // when there is no such input (the universe then reads as zeros).
    virtual bool read(uint8_t* out, uint64_t* stamp) = 0;
    // Whether every read is reported (gotData). A network receiver reports only the reads that saw
    // new packets, so that a silent input shows as no DMX.
    virtual bool reportsEveryRead() const { return true; }
};

class DMXDecoder : public QObject {
    Q_OBJECT
public:
    DMXDecoder(DmxInput* input, TimeSource* time);
    ~DMXDecoder() override;

    void setController(int slot, LayerPersonality* personality, DMXReceiver* receiver);
    LayerPersonality* personality(int slot) const;
    void buildDecodeOrder();
    void setEnabled(bool on) { enabled_ = on; }
    // A copy of the last universe read, for display on another thread.
    std::array<uint8_t, 512> universe() const;

public slots:
    void readDmx();

signals:
    // After a read (see DmxInput::reportsEveryRead): changed when a channel's value differs from
    // the last read.
    void gotData(bool changed);
    // On the decoding thread, after the blocks went to their controllers: a channel's value differs
    // from the last read.
    void universeChanged();

private:
    void decode();
    // Keeps the input's receive stamp of this read; true when it differs from the last read's.
    bool inputStampChanged(uint64_t stamp);

    DmxInput* input_;
    TimeSource* time_;
    bool enabled_ = false;
    uint8_t universe_[512];
    uint64_t last_stamp_ = 0;
    bool read_once_ = false;
    mutable std::mutex universe_mutex_;
    struct Slot {
        std::unique_ptr<LayerPersonality> personality;
        std::unique_ptr<DMXReceiver> receiver;
    };
    Slot slots_[dmx_slot_count];
    std::vector<int> order_;
};

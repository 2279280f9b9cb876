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
#include <utility>
#include <vector>

class Configuration;

constexpr int dmx_block_size = 50;
constexpr int dmx_slot_count = 10;

class DMXReceiver {
public:
    virtual ~DMXReceiver() = default;
    // The block's 50 bytes: the current buffer of its raw block, kept unchanged until the read
    // after next.
    virtual void receive(const IDMXValue::channel* block, TimeSource::TimeMs t) = 0;
};

// Where the universe comes from: the program's own source.
class DmxInput {
public:
    virtual ~DmxInput() = default;
    // Copies the 512 bytes of the control universe into out; false when there is no such input
    // (the universe then reads as zeros).
    virtual bool read(uint8_t* out) = 0;
    // The input stamp of a universe received by a protocol (0 for a protocol it does not know).
    virtual uint64_t inputStamp(unsigned universe, unsigned protocol) const {
        (void)universe, (void)protocol;
        return 0;
    }
    // Whether every read is reported (gotData). A network receiver reports only the reads whose
    // input stamp changed, so that a silent input shows as no DMX.
    virtual bool reportsEveryRead() const { return true; }
};

class DMXDecoder : public QObject {
    Q_OBJECT
public:
    DMXDecoder(const Configuration* configuration, TimeSource* time);
    ~DMXDecoder() override;

    // The program's source of the control universe; none reads zeros.
    void setInput(DmxInput* input) { input_ = input; }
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
    // Takes the input stamp of the configured universe and protocol; true when it differs from the
    // last read's.
    bool inputStampChanged();

    const Configuration* configuration_;
    TimeSource* time_;
    DmxInput* input_ = nullptr;
    bool enabled_ = false;
    uint8_t universe_[512];
    uint64_t last_stamp_ = 0;
    mutable std::mutex universe_mutex_;
    struct Slot {
        std::unique_ptr<LayerPersonality> personality;
        std::unique_ptr<DMXReceiver> receiver;
    };
    Slot slots_[dmx_slot_count];
    // Built by buildDecodeOrder, in decode order (slots 9, 8, 0 to 7).
    std::vector<LayerPersonality*> displays_;
    std::vector<std::unique_ptr<DMXRawBlock>> raw_blocks_;
    std::vector<std::pair<DMXRawBlock*, DMXReceiver*>> receivers_;
    // Stands for a slot without a display personality: its 50 channels are skipped.
    DMXReservedValue blank_{dmx_block_size};
};

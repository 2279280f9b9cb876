#pragma once
// The media server's DMX control protocol: 500 channels of one universe in ten blocks of 50, one
// per layer (output layer, text layer, media layers 1 to 8). Each block's personality is a tree of
// DMX values that decodes the block's channels.
#include "media/src/dmx_values.h"
#include "media/src/media_types.h"

#include <QList>
#include <mutex>

class dmx_value_group : public IDMXValue {
public:
    dmx_value_group() : name_("DMX Group") {}
    explicit dmx_value_group(const char* name) : name_(name) {}

    // A leaf that raises this group's changed flag.
    void addValue(IDMXValue* value) {
        value->setChangedFlag(&changed_);
        children_.append(value);
    }
    // A sub-group, whose leaves raise only its own flag.
    void addGroup(dmx_value_group* group) { children_.append(group); }
    QList<IDMXValue*> values() {
        QList<IDMXValue*> out;
        appendValues(out);
        return out;
    }

    void update(const channel*& cursor) override {
        for (IDMXValue* c : children_) c->update(cursor);
    }
    bool changed() const override { return changed_; }
    void clearChanged() override {
        for (IDMXValue* c : children_) c->clearChanged();
        changed_ = false;
    }
    unsigned framesUnchanged() const override;
    void setChangedFlag(bool*) override {}
    void appendValues(QList<IDMXValue*>& values) override {
        for (IDMXValue* c : children_) c->appendValues(values);
    }
    const char* name() const override { return name_; }
    const char* label() const override { return name_; }
    QString valueText() const override;
    QString dmxText() const override { return {}; }
    QString minText() const override { return {}; }
    QString maxText() const override { return {}; }
    QString defaultText() const override { return {}; }
    int channelCount() const override;
    bool valid() const override;

protected:
    const char* name_;
    QList<IDMXValue*> children_;
    bool changed_ = false;
};

using LevelValue = DMXValue<float>;
using IntValue = DMXValue<int>;
using UnsignedValue = DMXValue<unsigned>;

// Red, green and blue; the media and output layers add their colour effect, the text layer its
// background colour.
struct ColourGroup : dmx_value_group {
    ColourGroup();
    LevelValue red, green, blue;
};

struct ColourEffectGroup : ColourGroup {
    ColourEffectGroup();
    IntValue effect, paramR, paramG, paramB;
};

struct TextColourGroup : ColourGroup {
    TextColourGroup();
    LevelValue bgRed, bgGreen, bgBlue, bgTransparency;
};

// Variant 0: with mirror and stretch; 1: with mirror; 2: neither.
struct PositionGroup : dmx_value_group {
    explicit PositionGroup(int variant);
    LevelValue x, y, scaleX, scaleY, rotation;
    DMXValue<uint8_t> mirror;
    IntValue stretch;
};

class MediaPlacement;
// Binds each leaf of the group to its sink of the placement: from then on every change (and every
// read of the five always-notified leaves) goes straight into the placement.
void bind_position_group(PositionGroup& group, MediaPlacement& placement);

struct MaskGroup : dmx_value_group {
    explicit MaskGroup(bool withStretch);
    IntValue folder, file;
    DMXValue<bool> invert;
    DMXValue<uint8_t> mirror;
    IntValue stretch;
};

struct KeystoneGroup : dmx_value_group {
    KeystoneGroup();
    LevelValue a, b, c, d, e, f, x, y;
};

// Shows made for the older output personality hold 128 on Keystone C to Y (A and B not tested).
bool keystone_is_outdated(const KeystoneGroup& keystone);

// A media layer personality's root group name, "Layer %c" with the layer's letter.
void format_layer_name(char (&name)[10], const LayerContext& context);

struct PhysicalFxGroup : dmx_value_group {
    PhysicalFxGroup();
    IntValue fx, p1, p2, p3;
};

class LayerPersonality {
public:
    virtual ~LayerPersonality() = default;
    virtual dmx_value_group& root() = 0;
    // A display copy is written by the decoding thread and read by the HUD on the GUI thread: both
    // hold this while they touch its values, so a row never mixes two reads.
    std::mutex& access() const { return access_; }

private:
    mutable std::mutex access_;
};

class MediaLayerPersonality : public LayerPersonality {
public:
    explicit MediaLayerPersonality(const LayerContext& context);
    dmx_value_group& root() override { return root_; }

    char name_[10];
    dmx_value_group root_;
    LevelValue intensity;
    PositionGroup position{0};
    ColourEffectGroup colour;
    IntValue blend, folder, file;
    UnsignedValue startFrame, endFrame;
    LevelValue speed;
    IntValue playMode;
    LevelValue transition, maskIntensity;
    MaskGroup mask{true};
    LevelValue audioGain, audioPan;
    PhysicalFxGroup physical;
    DMXReservedValue reserved{4};
};

class OutputLayerPersonality : public LayerPersonality {
public:
    OutputLayerPersonality();
    dmx_value_group& root() override { return root_; }

    dmx_value_group root_{"Output Layer"};
    LevelValue intensity;
    PositionGroup position{1};
    ColourEffectGroup colour;
    MaskGroup mask{false};
    KeystoneGroup keystone;
    IntValue hud;
    LevelValue audioVolume;
    PhysicalFxGroup physical;
    IntValue projectorBlend;
    DMXReservedValue reserved{4};
};

class TextLayerPersonality : public LayerPersonality {
public:
    TextLayerPersonality();
    dmx_value_group& root() override { return root_; }

    dmx_value_group root_{"Text Layer"};
    LevelValue intensity;
    PositionGroup position{2};
    TextColourGroup colour;
    IntValue folder, file, font, lines, direction;
    LevelValue speed;
    IntValue loop;
    LevelValue scrollCharacter, scrollLine, scrollTime, border;
    DMXReservedValue reserved{17};
};

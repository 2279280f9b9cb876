#pragma once
// The parameters a media layer reads from its block of the control universe. Each value decodes
// its 8-, 16- or 24-bit channel group (coarse channel first) at a cursor, checks the range, turns
// the raw number into its type and notes whether it changed; a raw number out of range gives the
// default and marks the value not valid. Nothing here fails or allocates while decoding.
#include "media/src/media_helpers.h"

#include <QList>
#include <QString>
#include <cstdint>

class IDMXValue {
public:
    using channel = uint8_t;
    virtual ~IDMXValue() = default;
    virtual void update(const channel*& cursor) = 0;
    virtual bool changed() const = 0;
    virtual void clearChanged() = 0;
    virtual unsigned framesUnchanged() const = 0;
    virtual void setChangedFlag(bool* flag) = 0;
    virtual void appendValues(QList<IDMXValue*>& values) = 0;
    virtual const char* name() const = 0;
    virtual const char* label() const = 0;
    virtual QString valueText() const = 0;
    virtual QString dmxText() const = 0;
    virtual QString minText() const = 0;
    virtual QString maxText() const = 0;
    virtual QString defaultText() const = 0;
    virtual int channelCount() const = 0;
    virtual bool valid() const = 0;
    virtual bool reserved() const { return false; }
};

template <typename T>
class DMXValueTransform {
public:
    virtual ~DMXValueTransform() = default;
    virtual T convert(T v) const { return v; }
};

// Where a value pushes its result; the transform (not owned) may change it on the way.
template <typename T>
class DMXValueBinding {
public:
    virtual ~DMXValueBinding() = default;
    virtual T* set(const T* v) {
        value = transform ? transform->convert(*v) : *v;
        return &value;
    }
    T value{};
    DMXValueTransform<T>* transform = nullptr;
};

// How one kind of parameter reads and shows its channels.
template <typename T>
struct DMXKind {
    int width;                       // channels: 1, 2 or 3
    T (*convert)(uint32_t raw);
    QString (*text)(const T& value);
};

template <typename T>
class DMXValue : public IDMXValue {
public:
    DMXValue(const DMXKind<T>& kind, const char* name, const char* label, uint32_t defaultRaw, uint32_t minRaw,
             uint32_t maxRaw)
        : kind_(kind), name_(name), label_(label), default_(defaultRaw), min_(minRaw), max_(maxRaw), raw_(defaultRaw),
          value_(kind.convert(defaultRaw)) {}

    virtual bool inRange(uint32_t raw) const { return min_ <= raw && raw <= max_; }

    void update(const channel*& cursor) override {
        const uint32_t previous = raw_;
        raw_ = kind_.width == 1 ? dmx_read8(cursor) : kind_.width == 2 ? dmx_read16(cursor) : dmx_read24(cursor);
        changed_ = raw_ != previous || pending_;
        in_range_ = inRange(raw_);
        if (changed_) {
            pending_ = false;
            value_ = kind_.convert(in_range_ ? raw_ : default_);
            frames_unchanged_ = 0;
            if (binding_) binding_->set(&value_);
            if (changed_target_) *changed_target_ = true;
            return;
        }
        if (always_notify_) {
            if (binding_) binding_->set(&value_);
            if (changed_target_) *changed_target_ = true;
        }
        if (frames_unchanged_ < 100) ++frames_unchanged_;
    }
    bool changed() const override { return changed_ || always_notify_; }
    void clearChanged() override { changed_ = false; }
    unsigned framesUnchanged() const override { return frames_unchanged_; }
    void setChangedFlag(bool* flag) override { changed_target_ = flag; }
    void appendValues(QList<IDMXValue*>& values) override { values.append(this); }
    const char* name() const override { return name_; }
    const char* label() const override { return label_; }
    QString valueText() const override { return kind_.text(value_); }
    QString dmxText() const override { return QString("%1").arg(raw_); }
    QString minText() const override { return QString("%1").arg(min_); }
    QString maxText() const override { return QString("%1").arg(max_); }
    QString defaultText() const override { return QString("%1").arg(default_); }
    int channelCount() const override { return kind_.width; }
    bool valid() const override { return in_range_; }

    const T& value() const { return value_; }
    uint32_t raw() const { return raw_; }
    void setBinding(DMXValueBinding<T>* binding) { binding_ = binding; }
    void setAlwaysNotify(bool on) { always_notify_ = on; }

protected:
    const DMXKind<T>& kind_;
    const char* name_;
    const char* label_;
    uint32_t default_, min_, max_;
    uint32_t raw_;
    T value_;
    bool changed_ = false;
    unsigned frames_unchanged_ = 100;
    bool in_range_ = false;
    bool pending_ = true;
    bool always_notify_ = false;
    DMXValueBinding<T>* binding_ = nullptr;
    bool* changed_target_ = nullptr;
};

// The kinds of parameter the personality tables are made of.
extern const DMXKind<float> dmx_level;          // 8 bit, 0 to 1
extern const DMXKind<float> dmx_gain;           // 8 bit, 0 to 10
extern const DMXKind<float> dmx_border;         // 8 bit, 0 to 0.25
extern const DMXKind<bool> dmx_on_off;
extern const DMXKind<int> dmx_integer;
extern const DMXKind<unsigned> dmx_unsigned;
extern const DMXKind<uint8_t> dmx_mirror;
extern const DMXKind<int> dmx_scale_mode;
extern const DMXKind<int> dmx_loop_mode;
extern const DMXKind<int> dmx_blend_mode;
extern const DMXKind<int> dmx_play_mode;
extern const DMXKind<int> dmx_physical_fx;
extern const DMXKind<int> dmx_scroll_direction;
extern const DMXKind<int> dmx_colour_fx;
extern const DMXKind<unsigned> dmx_integer24;
extern const DMXKind<float> dmx_corner;         // 16 bit, 0 to 1
extern const DMXKind<float> dmx_position;       // 16 bit, -1 to 1
extern const DMXKind<float> dmx_rotation;       // 16 bit, -180 to 180 degrees
extern const DMXKind<float> dmx_speed;          // 16 bit, -5 to 5
extern const DMXKind<float> dmx_time;           // 16 bit, 0 to 10 s
extern const DMXKind<float> dmx_scroll;         // 16 bit, -100 to 555
extern const DMXKind<float> dmx_scale;          // 16 bit, below 1 linear, above up to tenfold

// Channels the personality keeps free.
class DMXReservedValue : public DMXValue<unsigned> {
public:
    DMXReservedValue(int count);
    void update(const channel*& cursor) override { cursor += count_; }
    int channelCount() const override { return count_; }
    bool valid() const override { return true; }
    bool reserved() const override { return true; }
    QString valueText() const override { return {}; }
    QString dmxText() const override { return {}; }
    QString minText() const override { return {}; }
    QString maxText() const override { return {}; }
    QString defaultText() const override { return {}; }

private:
    int count_;
};

// A raw copy of a whole table's channels, this frame's and the one before.
class DMXRawBlock : public IDMXValue {
public:
    explicit DMXRawBlock(const IDMXValue& source);
    void update(const channel*& cursor) override;
    bool changed() const override { return true; }
    void clearChanged() override {}
    unsigned framesUnchanged() const override { return 0; }
    void setChangedFlag(bool*) override {}
    void appendValues(QList<IDMXValue*>&) override {}
    const char* name() const override { return name_; }
    const char* label() const override { return name_; }
    QString valueText() const override { return {}; }
    QString dmxText() const override { return {}; }
    QString minText() const override { return {}; }
    QString maxText() const override { return {}; }
    QString defaultText() const override { return {}; }
    int channelCount() const override { return length_; }
    bool valid() const override { return true; }
    const QByteArray& current() const { return *current_; }
    const QByteArray& previous() const { return *previous_; }

private:
    const char* name_;
    int length_;
    QByteArray a_, b_;
    QByteArray* current_ = &a_;
    QByteArray* previous_ = &b_;
};

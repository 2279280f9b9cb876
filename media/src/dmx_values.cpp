/*
 * Turns raw channel numbers into parameter values and values into display text, and joins both
 * functions with a channel width in one constant table per kind. A DMXValue keeps a reference to
 * its table, calls convert when its raw number changes and text when its value is shown. Reserved
 * channels and raw blocks do not decode through the tables: the first only move the cursor on, the
 * second copy the bytes as they are.
 */
#include "media/src/dmx_values.h"

#include "media/src/mode_names.h"

#include <cmath>
#include <cstring>

namespace {

// r / full × (high − low) + low, with the fader's middle exactly in the middle.
template <int Full, int Low, int High>
float linear(uint32_t r) {
    // An odd full scale has no middle step, so 128 of 255 would give 0.50196. Here it gives 0.5,
    // and 32768 of 65535 gives a speed of exactly 0, so a centred fader stands still.
    if (r == uint32_t(Full / 2 + 1)) return float((double(Low) + double(High)) / 2);
    return float(double(r) / Full * (double(High) - Low) + Low);
}

float scroll_range(uint32_t r) {
    // The midpoint of −100 to 555; the formula below would give about 227.505.
    if (r == 32768) return 227.5f;
    return float(double(r) / 65535 * 655.0 - 100.0);
}

float border_from_dmx(uint32_t r) { return float(double(r) / 255 * 0.25); }

// Two curves that meet at 1: 16384 gives 0.5 and 32767 just under 1. From 32768 the exponent e
// runs from 0 to 1, so 32768 gives 10^0 = 1 and 65535 gives 10^1 = 10.
float scale_from_dmx(uint32_t r) {
    if (r <= 32767) return float(double(r) / 32768);
    const float e = float(int(2 * r - 2)) / 65534.0f - 1.0f;
    return float(std::pow(10.0, double(e)));
}

template <int Decimals>
QString fixed(const float& v) {
    return QString("%1").arg(double(v), 0, 'f', Decimals);
}

QString rotation_text(const float& v) { return QString("%1%2").arg(double(v), 0, 'f', 3).arg(QChar(0x00B0)); }
QString bool_number(const bool& v) { return QString("%1").arg(v ? 1 : 0); }
QString int_text(const int& v) { return QString("%1").arg(v); }
QString unsigned_text(const unsigned& v) { return QString("%1").arg(v); }
QString mirror_text(const uint8_t& v) { return QString::fromLatin1(mirror_mode_name(v)); }
QString loop_text(const int& v) { return QString::fromLatin1(loop_mode_name(v)); }
QString scale_mode_text(const int& v) { return QString::fromLatin1(scale_mode_name(v)); }
QString blend_text(const int& v) { return QString::fromLatin1(blend_mode_name(v)); }
QString play_text(const int& v) { return QString::fromLatin1(play_mode_name(v)); }
QString physical_text(const int& v) { return QString::fromLatin1(physical_fx_name(v)); }
QString scroll_text(const int& v) { return QString::fromLatin1(scroll_direction_name(v)); }
QString colour_text(const int& v) { return QString::fromLatin1(colour_fx_name(v)); }

bool on_off(uint32_t r) { return r > 0; }
int as_int(uint32_t r) { return int(r); }
unsigned as_unsigned(uint32_t r) { return r; }
uint8_t mirror_mode(uint32_t r) { return uint8_t(mirror_mode_from_value(r)); }
int loop_mode(uint32_t r) { return loop_mode_from_byte(r); }
int scale_mode(uint32_t r) { return scale_mode_from_dmx(r); }
int blend_mode(uint32_t r) { return blend_mode_from_dmx(r); }
int play_mode(uint32_t r) { return play_mode_from_dmx(r); }
int physical_fx(uint32_t r) { return physical_fx_from_dmx(r); }
int scroll_direction(uint32_t r) { return scroll_direction_from_dmx(r); }
int colour_fx(uint32_t r) { return colour_fx_from_dmx(r); }

}  // namespace

// The width must match the range the value is built with: update reads that many channels, and
// channelCount reports it to size the blocks.
const DMXKind<float> dmx_level{1, &linear<255, 0, 1>, &fixed<3>};
const DMXKind<float> dmx_gain{1, &linear<255, 0, 10>, &fixed<3>};
const DMXKind<float> dmx_border{1, &border_from_dmx, &fixed<3>};
const DMXKind<bool> dmx_on_off{1, &on_off, &bool_number};
const DMXKind<int> dmx_integer{1, &as_int, &int_text};
const DMXKind<unsigned> dmx_unsigned{1, &as_unsigned, &unsigned_text};
const DMXKind<uint8_t> dmx_mirror{1, &mirror_mode, &mirror_text};
const DMXKind<int> dmx_scale_mode{1, &scale_mode, &scale_mode_text};
const DMXKind<int> dmx_loop_mode{1, &loop_mode, &loop_text};
const DMXKind<int> dmx_blend_mode{1, &blend_mode, &blend_text};
const DMXKind<int> dmx_play_mode{1, &play_mode, &play_text};
const DMXKind<int> dmx_physical_fx{1, &physical_fx, &physical_text};
const DMXKind<int> dmx_scroll_direction{1, &scroll_direction, &scroll_text};
const DMXKind<int> dmx_colour_fx{1, &colour_fx, &colour_text};
const DMXKind<unsigned> dmx_integer24{3, &as_unsigned, &unsigned_text};
const DMXKind<float> dmx_corner{2, &linear<65535, 0, 1>, &fixed<5>};
const DMXKind<float> dmx_position{2, &linear<65535, -1, 1>, &fixed<5>};
const DMXKind<float> dmx_rotation{2, &linear<65535, -180, 180>, &rotation_text};
const DMXKind<float> dmx_speed{2, &linear<65535, -5, 5>, &fixed<4>};
const DMXKind<float> dmx_time{2, &linear<65535, 0, 10>, &fixed<3>};
const DMXKind<float> dmx_scroll{2, &scroll_range, &fixed<2>};
const DMXKind<float> dmx_scale{2, &scale_from_dmx, &fixed<5>};

namespace {
// Only satisfies the base constructor. DMXReservedValue replaces update and channelCount, so the
// width of 1 is not used and data on reserved channels never marks a group as changed.
const DMXKind<unsigned> reserved_kind{1, &as_unsigned, &unsigned_text};
}

DMXReservedValue::DMXReservedValue(int count)
    : DMXValue<unsigned>(reserved_kind, "(reserved)", "", 0, 0, 255), count_(count) {}

// Borrows the source's name pointer, so that text must outlive the block. The length is taken
// once; both buffers start as zeros.
DMXRawBlock::DMXRawBlock(const IDMXValue& source)
    : name_(source.name()), length_(source.channelCount()), a_(source.channelCount(), 0), b_(source.channelCount(), 0) {}

void DMXRawBlock::update(const channel*& cursor) {
    // Swapping first keeps the last frame in previous_ and overwrites the older one, so a pointer
    // to the current bytes survives one further update.
    std::swap(current_, previous_);
    std::memcpy(current_->data(), cursor, size_t(length_));
    cursor += length_;
}

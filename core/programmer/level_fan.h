#pragma once
// The FAN of typed times over the channels a walk visits: the fade and delay of each channel from
// its head's fan position, by head order, by position in its selected group or by selected group,
// in parts or repeating groups, mirrored from the middle, and one typed time split over the fan.
#include <cstdint>
#include <vector>

#include "core/programmer/channel_times.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"

// Fan positions go by head and element: the channels of one head element share one.
struct FanKey {
    uint32_t head = 0;
    uint16_t element = 0;
    bool operator!=(const FanKey& o) const { return head != o.head || element != o.element; }
};
inline FanKey fan_key(const ChannelSlot& s) { return {s.channel - s.head_offset, s.element}; }

// The fan over the channels a walk visits, in walking order.
class LevelFan {
public:
    LevelFan(LevelTimes& t, uint32_t count) : t_(t), n_(count) {
        if (t_.grouping == 2 && count_selected_groups() > 1) n_ = count_selected_groups();
        m_ = n_;
        if (t_.parts > 0) m_ = n_ / (t_.parts + 1u);
        else if (t_.spread != 0 && t_.spread < n_) m_ = t_.spread + 1u;
        if (t_.fan_time && n_ > 1 && m_ > 0) {
            t_.fade = t_.fade_start = uint16_t(t_.delay / m_);
            t_.delay_start = 0;
            t_.fade_given = t_.delay_given = true;
        }
        fade_pos_ = t_.fade_reverse && n_ ? int(n_) - 1 : 0;
        delay_pos_ = t_.delay_reverse && n_ ? int(n_) - 1 : 0;
    }
    // Positions for the next channel of the walk; cue_form: a group's size becomes the divisor.
    void next(const ChannelSlot& s, bool cue_form, uint16_t& fade, uint16_t& delay) {
        const FanKey key = fan_key(s);
        if (started_ && key != last_) {
            fade_pos_ += t_.fade_reverse ? -1 : 1;
            delay_pos_ += t_.delay_reverse ? -1 : 1;
        }
        started_ = true;
        last_ = key;
        int fp = fade_pos_, dp = delay_pos_;
        uint32_t n = n_, m = m_;
        uint32_t position = 0, members = 0;
        if (t_.grouping == 2) {
            fp = dp = int(find_selected_group_of_head(s.channel));
        } else if (t_.grouping == 1 && head_position_in_selected_groups(s.channel, &position, &members)) {
            fp = dp = int(position);
            if (cue_form) m = members;
            else n = members;
        } else if (t_.grouping == 0 && t_.parts > 0) {
            fp /= t_.parts + 1;
            dp /= t_.parts + 1;
        }
        if (t_.spread > 0) {
            fp = spread_position(fp, n);
            dp = spread_position(dp, n);
        }
        fade = time_at(t_.fade_start, t_.fade, fp, m);
        delay = time_at(t_.delay_start, t_.delay, dp, m);
    }

private:
    int spread_position(int x, uint32_t n) const {
        if (t_.spread_mode == 1) {
            x -= int(n) / 2;
            if (x < 0) x = (n % 2) ? -x : -x - 1;
        }
        return x % (t_.spread + 1);
    }
    uint16_t time_at(uint16_t start, uint16_t value, int position, uint32_t m) const {
        if (m < 2) return value;
        const int span = int(value) - int(start);
        return uint16_t(int(start) + span * position / int(t_.fan_time ? m : m - 1));
    }
    LevelTimes& t_;
    uint32_t n_ = 0, m_ = 0;
    int fade_pos_ = 0, delay_pos_ = 0;
    bool started_ = false;
    FanKey last_;
};

// How many fan positions a list of channels holds.
uint32_t count_positions(const std::vector<ChannelSlot*>& channels);

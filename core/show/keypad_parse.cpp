#include "core/show/keypad_parse.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/head_lookup.h"
#include "core/show/programmer_seam.h"

namespace {
constexpr float ticks_per_second = 33.3333f;
}  // namespace

int64_t typed_whole(double value, int64_t low, int64_t high) {
    if (std::isnan(value)) value = 0;
    if (value <= double(low)) return low;
    if (value >= double(high)) return high;
    return static_cast<int64_t>(value);
}

uint16_t seconds_to_ticks(double seconds) {
    return static_cast<uint16_t>(typed_whole(seconds * ticks_per_second, 0, 65535));
}

namespace {

char star_expression[160] = "3*";

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Decimal integer, saturating well above any valid value so out-of-range input stays out of range.
uint32_t read_number(const char*& c) {
    uint32_t v = 0;
    while (digit(*c)) {
        if (v < 100000000u) v = v * 10 + static_cast<uint32_t>(*c - '0');
        ++c;
    }
    return v;
}

// One timing part: V, A+B or A>B.
void parse_time_part(const char* text, size_t len, uint16_t* start, uint16_t* end, int16_t* reversed, int16_t* spread) {
    std::string part(text, len);
    const size_t split = part.find_first_of("+>");
    double a = std::atof(part.substr(0, split).c_str());
    double b = a;
    if (split != std::string::npos) {
        const double second = std::atof(part.substr(split + 1).c_str());
        b = part[split] == '+' ? a + second : second;
        *spread = 1;
    }
    uint16_t s = seconds_to_ticks(a), e = seconds_to_ticks(b);
    if (e < s) {
        std::swap(s, e);
        *reversed = 1;
    }
    *start = s;
    *end = e;
}

struct Token {
    char op;          // 0 for a number
    uint32_t number;
};

// What a number of the list does to the walk: carry on, carry on with a pending THRU kept, or end
// the list there.
enum class TokenStep { next, keep_thru, stop };

// Walks the tokens as the keypad reads them: '+' and '-' set whether numbers are added or taken
// away, '>' makes the next number the end of a THRU range, '@' ends the list at the next number.
// on_number gets each number, the sign in force (0 after '@'), whether it closes a THRU and the
// number before it. False when on_number stopped the walk.
template <typename OnNumber>
bool walk_head_tokens(const std::vector<Token>& tokens, OnNumber on_number) {
    char state = '+';
    bool thru = false, stop_at_next = false;
    uint32_t previous = 0;
    for (const Token& t : tokens) {
        if (t.op == '+' || t.op == '-') {
            state = t.op;
            thru = false;
        } else if (t.op == '>') {
            thru = true;
        } else if (t.op == '@') {
            state = 0;
            stop_at_next = true;
        } else if (t.op == 0) {
            if (stop_at_next) break;
            const TokenStep step = on_number(t.number, state, thru, previous);
            if (step == TokenStep::stop) return false;
            if (step == TokenStep::next) thru = false;
            previous = t.number;
        }
    }
    return true;
}

// Tokens of a head or group list; false after "Invalid char %c".
bool tokenise_head_list(const char* text, std::vector<Token>& tokens) {
    for (const char* c = text; *c;) {
        if (*c == ' ') {
            ++c;
        } else if (digit(*c)) {
            tokens.push_back({0, read_number(c)});
        } else if (*c == '#') {
            tokens.push_back({0, 100});
            ++c;
        } else if (std::strchr("+->*@", *c)) {
            tokens.push_back({*c, 0});
            ++c;
        } else if (*c == '.') {
            ++c;
        } else {
            char message[32];
            std::snprintf(message, sizeof message, "Invalid char %c", *c);
            show_message(message, true);
            return false;
        }
    }
    return true;
}

}  // namespace

const char* remembered_star_expression() { return star_expression; }

namespace {
char saved_command_line[command_line_capacity];
}  // namespace

void reset_command_line_state() {
    command_line_text[0] = 0;
    saved_command_line[0] = 0;
    // The message line goes with it; a prompt lives there too.
    clear_command_line_message();
}

void save_command_line() { std::memcpy(saved_command_line, command_line_text, sizeof saved_command_line); }
void restore_command_line() { std::memcpy(command_line_text, saved_command_line, sizeof command_line_text); }

int strip_to_after_slash(char* text) {
    char* slash = std::strchr(text, '/');
    if (!slash) {
        text[0] = 0;
        return 0;
    }
    std::memmove(text, slash + 1, std::strlen(slash + 1) + 1);
    return 1;
}

int command_line_not_numeric() {
    const char* t = command_line_text;
    for (int i = 0; i < command_line_capacity && t[i]; ++i)
        if (!digit(t[i]) && t[i] != '-' && t[i] != '.') return 1;
    return 0;
}

int command_line_is_time_expression() {
    const char* t = command_line_text;
    if (!t[0]) return 0;
    for (int i = 0; i < command_line_capacity && t[i]; ++i)
        if (!digit(t[i]) && !std::strchr("*+-./>", t[i])) return 0;
    return 1;
}

int parse_timing_text(const char* text, TimingEntry* e) {
    if (!e) return 0;
    *e = TimingEntry{};
    if (programmer_fan.fan_mode_on) e->spread = 1;
    e->fan_type = programmer_fan.fan_type;
    e->fan_setting_a = programmer_fan.setting_a;
    e->fan_both_ways = programmer_fan.both_ways;
    e->fan_setting_b = programmer_fan.setting_b;
    e->fan_setting_c = programmer_fan.setting_c;
    const bool busking = console_settings.crossfade_master_function == 3;
    if (busking && console_settings.crossfade_master_level != 0) {
        e->has_time = 1;
        e->time = static_cast<uint16_t>(console_settings.crossfade_master_level * ticks_per_second * 10 / 255);
        if (programmer_fan.fan_mode_on && e->time) {
            e->second_time = e->time;
            e->second_time_given = 1;
            e->spread = 1;
        }
    }
    if (!text || !text[0]) {
        if (e->time < e->time_spread_start) e->time_spread_start = 0;
        if (e->second_time < e->second_time_spread_start) e->second_time_spread_start = 0;
        return 1;
    }
    char t[160];
    std::snprintf(t, sizeof t, "%s", text);
    e->has_time = 1;
    if (std::strchr(t, '*')) {
        char expression[160];
        if (t[0] == '*') {
            if (busking && e->second_time) {
                const char* rest = t[1] ? t : std::strchr(star_expression, '*');
                std::snprintf(expression, sizeof expression, "%u%s", e->second_time, rest ? rest : "*");
            } else {
                std::snprintf(expression, sizeof expression, "%s", star_expression);
            }
        } else {
            std::snprintf(expression, sizeof expression, "%s", t);
        }
        std::snprintf(star_expression, sizeof star_expression, "%s", expression);
        const char* star = std::strchr(expression, '*');
        const double seconds = std::atof(std::string(expression, static_cast<size_t>(star - expression)).c_str());
        const uint16_t ticks = seconds_to_ticks(seconds);
        if (ticks) {
            e->second_time = ticks;
            e->second_time_given = 1;
            e->spread = 1;
        }
        switch (star[1]) {
        case '/': e->fan_type = 1; break;
        case '+': e->fan_type = 2; e->fan_both_ways = 1; break;
        case '-': e->fan_type = 3; e->fan_both_ways = 1; break;
        case '.': e->fan_type = 4; break;
        default: break;
        }
        return 1;
    }
    e->plain_time = 1;
    const size_t len = std::strlen(t);
    if (len && t[len - 1] == '/') e->has_time = 0;
    const char* slash = std::strchr(t, '/');
    if (slash) {
        parse_time_part(t, static_cast<size_t>(slash - t), &e->second_time_spread_start, &e->second_time,
                        &e->second_spread_reversed, &e->spread);
        parse_time_part(slash + 1, std::strlen(slash + 1), &e->time_spread_start, &e->time, &e->spread_reversed, &e->spread);
    } else {
        parse_time_part(t, len, &e->time_spread_start, &e->time, &e->spread_reversed, &e->spread);
    }
    return 1;
}

int parse_head_list(uint32_t* out, size_t capacity, bool groups) {
    std::vector<Token> tokens;
    if (!tokenise_head_list(command_line_text, tokens)) return 0;
    if (tokens.empty()) return 0;
    const uint32_t limit = groups ? patch_channel_count() : max_head_number;
    std::vector<uint8_t> marks(static_cast<size_t>(limit) + 1, 0);

    // Heads mark numbers; groups mark their member channels.
    auto mark_one = [&](uint32_t n, bool on) {
        if (!groups) {
            marks[n] = on;
            return;
        }
        const Group* g = group_at(n);
        for (uint32_t i = 0; g && i < g->member_count; ++i)
            if (g->members[i] >= 1 && g->members[i] <= limit) marks[g->members[i]] = on;
    };
    // A THRU without its end runs to the end of the head type's consecutive numbers.
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].op == '>' && !groups && (i + 1 == tokens.size() || tokens[i + 1].op != 0)) {
            uint32_t previous = 0;
            for (size_t j = i; j-- > 0;)
                if (tokens[j].op == 0) {
                    previous = tokens[j].number;
                    break;
                }
            tokens.insert(tokens.begin() + static_cast<long>(i) + 1, Token{0, find_head_number_range_end(previous)});
        }

    const bool listed = walk_head_tokens(tokens, [&](uint32_t n, char state, bool thru, uint32_t previous) {
        if (groups ? (n < 1 || n > max_groups) : (n < 1 || n > max_head_number)) {
            if (!groups) {
                show_message("Invalid head no", true);
                return TokenStep::stop;
            }
            return TokenStep::keep_thru;
        }
        if (state) {
            // A range from a number beyond the groups is no range, as the listing below reads it
            // (and walking down from it would take minutes).
            if (thru && previous && (!groups || previous <= max_groups)) {
                if (groups) {
                    if (n > previous) for (uint32_t g = previous + 1; g <= n; ++g) mark_one(g, state == '+');
                    else for (uint32_t g = previous - 1; g >= n && g >= 1; --g) mark_one(g, state == '+');
                } else {
                    const uint32_t lo = previous < n ? previous : n, hi = previous < n ? n : previous;
                    for (uint32_t h = lo; h <= hi; ++h) marks[h] = state == '+';
                }
            } else {
                mark_one(n, state == '+');
            }
        }
        return TokenStep::next;
    });
    if (!listed) return 0;

    size_t written = 0;
    auto emit = [&](uint32_t v) {
        if (written < capacity) out[written++] = v;
    };
    auto emit_number = [&](uint32_t n) {
        if (!groups) {
            if (marks[n]) emit(n);
            return;
        }
        const Group* g = group_at(n);
        for (uint32_t i = 0; g && i < g->member_count; ++i)
            if (g->members[i] >= 1 && g->members[i] <= limit && marks[g->members[i]]) emit(g->members[i]);
    };
    walk_head_tokens(tokens, [&](uint32_t n, char state, bool thru, uint32_t previous) {
        const uint32_t max = groups ? max_groups : max_head_number;
        if (n >= 1 && n <= max && state == '+') {
            if (thru && previous >= 1 && previous <= max) {
                if (n > previous) for (uint32_t k = previous + 1; k <= n; ++k) emit_number(k);
                else for (uint32_t k = previous - 1; k >= n && k >= 1; --k) emit_number(k);
            } else {
                emit_number(n);
            }
        }
        return TokenStep::next;
    });
    return static_cast<int>(written);
}

namespace {

// A typed value a float holds: no "nan", "inf", nor a long row of digits beyond its range.
bool float_value(const char* text, float* out) {
    const double v = std::atof(text);
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) return false;
    *out = static_cast<float>(v);
    return true;
}

}  // namespace

int parse_value_range_text(const char* text, float* a, float* b) {
    if (!text || std::strlen(text) >= 200) return 0;
    float first = 0, second = 0;
    if (!float_value(text, &first)) return 0;
    if (const char* gt = std::strchr(text, '>'); gt && !float_value(gt + 1, &second)) return 0;
    *a = first;
    *b = second;
    return 1;
}

uint32_t parse_dmx_address_text() {
    const char* t = command_line_text;
    const size_t len = std::strlen(t);
    uint32_t channel = 0;
    if (len > 2 && (t[1] == '-' || t[1] == '.') && digit(t[0])) {
        channel = (static_cast<uint32_t>(t[0] - '0') - 1) * 512 + static_cast<uint32_t>(std::strtoul(t + 2, nullptr, 10));
        if (t[0] == '0') channel = 0;
    } else if (len > 3 && (t[2] == '-' || t[2] == '.') && t[0] != '0' && digit(t[0]) && digit(t[1])) {
        const uint32_t u = static_cast<uint32_t>((t[0] - '0') * 10 + (t[1] - '0'));
        channel = (u - 1) * 512 + static_cast<uint32_t>(std::strtoul(t + 3, nullptr, 10));
    } else {
        const char* c = t;
        channel = read_number(c);
    }
    return channel >= 1 && channel <= console_channel_count() ? channel : 0;
}

int parse_patch_address_text(const char* text, uint32_t* channel, uint32_t* n, int* slash, int* plus, int* n_given,
                             int* plain) {
    *channel = *n = 0;
    *slash = *plus = *n_given = *plain = 0;
    const char* c = text ? text : "";
    if (*c == '+') {
        *plus = 1;
        ++c;
    }
    const char* start = c;
    const uint32_t first = read_number(c);
    const long digits = c - start;
    if (digits >= 1 && digits <= 3 && (*c == '-' || *c == '.') && digit(c[1])) {
        ++c;
        const uint32_t ch = read_number(c);
        *channel = (first == 0 || ch == 0) ? 0 : (first - 1) * 512 + ch;
    } else {
        *channel = first;
        *plain = 1;
    }
    if (*c == '/') {
        ++c;
        if (digit(*c)) {
            *n = read_number(c);
            *n_given = 1;
        } else {
            *slash = 1;
        }
    }
    return 1;
}

int parse_number_and_step_text(const char* text, uint32_t* n, uint32_t* m, int* slash, int* m_given) {
    *n = *m = 0;
    *slash = *m_given = 0;
    const char* c = text ? text : "";
    *n = read_number(c);
    if (*c == '/') {
        ++c;
        if (digit(*c)) {
            *m = read_number(c);
            *m_given = 1;
        } else {
            *slash = 1;
        }
    }
    return 1;
}

size_t parse_byte_list(const char* text, uint8_t* out, size_t capacity) {
    size_t written = 0;
    bool quoted = false, pending = false;
    uint32_t value = 0;
    auto store = [&](uint8_t b) {
        if (written < capacity) out[written++] = b;
    };
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\'') {
            quoted = !quoted;
        } else if (*c == ',') {
            if (pending) store(static_cast<uint8_t>(value));
            pending = false;
            value = 0;
        } else if (quoted) {
            store(static_cast<uint8_t>(*c));
        } else if (digit(*c)) {
            value = (value * 10 + static_cast<uint32_t>(*c - '0')) % 256;
            pending = true;
        }
    }
    if (pending) store(static_cast<uint8_t>(value));
    return written;
}

int32_t parse_playback_number_text() {
    const char* t = command_line_text;
    int32_t result;
    const char* dash = std::strchr(t, '-');
    if (dash && digit(dash[1])) {
        int32_t fader = std::atoi(dash + 1);
        if (fader == 0) fader = 1;
        if (t[0] >= '1' && t[0] <= '8' && dash == t + 1) result = 10 + 24 * (t[0] - '1') + fader - 1;
        else result = fader - 1;
    } else {
        if (!digit(t[0])) return -1;
        const char* c = t;
        result = static_cast<int32_t>(read_number(c)) - 1;
    }
    return result >= 0 && result < 209 ? result : -1;
}

uint32_t parse_time_of_day(const char* text) {
    const char* c = text ? text : "";
    uint32_t flags = 0;
    if (*c == 'S' || *c == 's' || *c == 'R' || *c == 'r') {
        flags |= 0x10000000u;
        if (*c == 'S' || *c == 's') flags |= 0x08000000u;
        ++c;
        if (*c) {
            if (*c == '+') flags |= 0x04000000u;
            ++c;
        }
    }
    uint32_t fields[3] = {0, 0, 0};
    const uint32_t wildcard[3] = {0x80000000u, 0x40000000u, 0x20000000u};
    for (int f = 0; f < 3 && *c; ++f) {
        if (*c == '*') {
            flags |= wildcard[f];
            ++c;
        } else {
            fields[f] = read_number(c);
        }
        if (*c == ':' || *c == ';' || *c == '/') ++c;
        else break;
    }
    if (fields[0] >= 24) fields[0] = 0;
    if (fields[1] >= 60) fields[1] = 0;
    if (fields[2] >= 60) fields[2] = 0;
    return fields[0] * 360000 + fields[1] * 6000 + fields[2] * 100 + flags;
}

uint32_t parse_time_hundredths(const char* text, bool tenths) {
    const char* c = text ? text : "";
    uint32_t fields[4] = {0, 0, 0, 0};
    int count = 0;
    uint32_t fraction = 0;
    while (*c && count < 4) {
        fields[count++] = read_number(c);
        if (*c == '.') {
            ++c;
            const char* start = c;
            fraction = read_number(c);
            if (tenths && c - start == 1 && *start != '0' && fraction >= 1) fraction *= 10;
            break;
        }
        if (*c == ':' || *c == ';' || *c == '/') ++c;
        else break;
    }
    uint32_t h = 0, m = 0, s = 0, hundredths = fraction;
    switch (count) {
    case 1: s = fields[0]; break;
    case 2: m = fields[0]; s = fields[1]; break;
    case 3: h = fields[0]; m = fields[1]; s = fields[2]; break;
    case 4: h = fields[0]; m = fields[1]; s = fields[2]; hundredths += fields[3]; break;
    default: break;
    }
    return h * 360000 + m * 6000 + s * 100 + hundredths;
}

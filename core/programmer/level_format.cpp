/*
 * Turns stored values into short display text, and typed percentages and counts back into stored
 * values. Formatters write at most format_text_capacity bytes to the caller's buffer. Part and
 * segment counts are stored one below what is shown, so the setters subtract the one that the
 * formatters add.
 */
#include "core/programmer/level_format.h"

#include "core/heads/attributes.h"
#include "core/input/formatting_settings.h"

#include <cstdio>

namespace {

// Anything strictly between 99 and 101 reads as even, yet p is returned unrounded.
float spread_text(char* out, float p) {
    if (p == 0)
        std::snprintf(out, format_text_capacity, "0%% (none)");
    else if (p > 99 && p < 101)
        std::snprintf(out, format_text_capacity, "100%% (even)");
    else
        std::snprintf(out, format_text_capacity, "%0.0f%%", p);
    return p;
}

}  // namespace

float format_level_percent(char* out, uint16_t level) {
    std::snprintf(out, format_text_capacity, "%d%%", int(uint16_t(level * 100 / 255)));
    return level * 100.0f / 255;
}

// Truncation can make a level read back one percent low, so it is then raised: 50 gives 127, which
// shows as 49, so 128 is stored.
void percent_to_level(uint16_t* out, float p) {
    const int level = int(p * 255 / 100);
    const int shown = level * 100 / 255;
    *out = uint16_t(shown == int(p) ? level : level + 1);
}

float format_spread_whole(char* out, uint16_t whole, uint16_t fraction_256ths) {
    return spread_text(out, (whole + fraction_256ths / 256.0f) * 100);
}

float format_spread_tenths(char* out, uint16_t tenths) { return spread_text(out, tenths / 10.0f); }

// On this scale 256 is 100%: 62 gives 128, and 124 to 131 all hold 256. Above 250 the result is
// -1, which format_rate_scale shows as oo.
int dmx_to_rate_scale(uint16_t v) {
    if (v <= 123) return v * 256 / 124;
    if (v <= 131) return 256;
    if (v <= 196) return (v - 67) * 4;
    if (v <= 228) return (v - 132) * 8;
    if (v <= 250) return (v - 164) * 16;
    return -1;
}

int format_rate_scale(char* out, uint16_t value) {
    const int scale = dmx_to_rate_scale(value);
    if (out) {
        if (scale == -1)
            std::snprintf(out, format_text_capacity, "  oo");
        else
            std::snprintf(out, format_text_capacity, "%i%%", (scale * 100) >> 8);
    }
    return scale;
}

int format_parts_bits(char* out, uint16_t option_word) {
    const int n = option_word >> 9;
    if (n == 0)
        std::snprintf(out, format_text_capacity, "None");
    else
        std::snprintf(out, format_text_capacity, "%i's", n + 1);
    return 1;
}

int format_segments(char* out, uint16_t segments) {
    if (segments == 0)
        std::snprintf(out, format_text_capacity, "None");
    else
        std::snprintf(out, format_text_capacity, "%i's", segments + 1);
    return 1;
}

int format_delay_type(char* out, uint16_t mode_word) {
    // Bit 0x1000 wins when both are set.
    const char* text = (mode_word & 0x1000) ? "Delay start" : (mode_word & 0x800) ? "Delay size" : "None";
    std::snprintf(out, format_text_capacity, "%s", text);
    return 1;
}

void set_fx_parts_bits(uint16_t* option_word, float parts) {
    // Written as a negated range so that NaN is rejected too, leaving the word untouched.
    if (!(parts >= 0 && parts <= 127)) return;
    // 4 is stored as 3, while 0 and 1 both become 0, shown as None.
    const uint16_t n = parts < 2 ? 0 : uint16_t(parts - 1);
    *option_word = uint16_t((*option_word & 0x1FF) | n << 9);
}

void set_fx_segments(uint16_t* segments, float count) {
    if (!(count >= 0 && count <= 127)) return;
    *segments = count < 2 ? 0 : uint16_t(count - 1);
}

int format_colour_mix_name(char* out, uint32_t code) {
    // RGB stays as the fallback for unlisted codes.
    const char* text = "RGB";
    if (code == 8) text = "RGBA";
    else if (code == 9) text = "RGBAW";
    else if (code == 10) text = "RGBW";
    else if (code >= 32 && code <= 111) text = attribute_long_name(code - 32);
    std::snprintf(out, format_text_capacity, "%s", text);
    return 1;
}

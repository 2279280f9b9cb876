#include "core/engine/pixel_map_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/engine/pixel_map_pictures.h"

namespace engine {
namespace {

constexpr int glyph_count = 95;
constexpr uint32_t countdown_targets[21] = {5,   10,  20,   30,   40,   50,   60,    120,   180,   240,  300,
                                            600, 1200, 1800, 2400, 3000, 3600, 7200, 18000, 36000, 0};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::tm utc(int64_t t) {
    std::tm out{};
    const std::time_t tt = std::time_t(t);
    gmtime_r(&tt, &out);
    return out;
}

}  // namespace

int draw_font_text(PixelMapImage& image, uint16_t C, uint16_t R, uint32_t font, const char* text) {
    if (R <= 7) font = R <= 5 ? font_small5 : font_small;
    const PixelPicture* f = pixel_picture(font);
    if (!f) {
        request_pixel_picture(font, 0);
        return 0;
    }
    const int gw = f->width / glyph_count;
    if (gw == 0 || !text || !image.pixels) return 1;
    const int len = int(std::strlen(text)), tw = len * gw;
    const int top = std::max((int(R) - int(f->height)) / 2, 0);
    const int left = tw < C ? (C - tw) / 2 : 0;
    const int rows = std::min(int(f->height), int(R) - top);
    const uint32_t* glyphs = f->frame(0);
    const int atlas_row = glyph_count * gw;
    for (int col = 0; col < std::min(tw, int(C)); ++col) {
        int ch = static_cast<unsigned char>(text[col / gw]);
        if (ch < 32 || ch > 126) ch = 32;
        const int gx = (ch - 32) * gw + col % gw;
        const int x = left + col;
        if (x >= C) continue;
        for (int r = 0; r < rows; ++r) image.pixels[size_t(top + r) * C + x] = ~glyphs[size_t(r) * atlas_row + gx];
    }
    return 1;
}

void clock_text(char* out, uint32_t size, uint16_t code, int64_t start, int64_t now) {
    out[0] = 0;
    if (code >= 256) return;
    const int k = code & 127;
    const std::tm t = utc(now);
    const int64_t elapsed_s = std::max<int64_t>(now - start, 0);
    const std::tm e = utc(elapsed_s);
    switch (k) {
        case 0: std::snprintf(out, size, "%02d", t.tm_sec); break;
        case 1: std::snprintf(out, size, "%02d:%02d", t.tm_min, t.tm_sec); break;
        case 2: std::snprintf(out, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec); break;
        case 3: std::snprintf(out, size, "%02d", 60 - t.tm_sec); break;
        case 4: {
            const int s = 3600 - t.tm_min * 60 - t.tm_sec;
            std::snprintf(out, size, "%02d:%02d", s / 60, s % 60);
            break;
        }
        case 5: {
            const int s = 86400 - t.tm_hour * 3600 - t.tm_min * 60 - t.tm_sec;
            std::snprintf(out, size, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
            break;
        }
        case 6: std::snprintf(out, size, "%02d", e.tm_sec); break;
        case 7: std::snprintf(out, size, "%02d:%02d", e.tm_min, e.tm_sec); break;
        case 8: std::snprintf(out, size, "%02d:%02d:%02d", e.tm_hour, e.tm_min, e.tm_sec); break;
        case 9:
            if (e.tm_hour) std::snprintf(out, size, "%02d:%02d:%02d", e.tm_hour, e.tm_min, e.tm_sec);
            else if (e.tm_min) std::snprintf(out, size, "%02d:%02d", e.tm_min, e.tm_sec);
            else std::snprintf(out, size, "%02d", e.tm_sec);
            break;
        case 10: std::snprintf(out, size, "%04d", t.tm_year + 1900); break;
        case 11: std::snprintf(out, size, "%02d", t.tm_mon + 1); break;
        case 12: std::snprintf(out, size, "%s", month_names[t.tm_mon]); break;
        case 13: std::snprintf(out, size, "%02d", t.tm_mday); break;
        case 14: std::snprintf(out, size, "%s", day_names[t.tm_wday]); break;
        case 15: std::snprintf(out, size, "%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100); break;
        case 16: std::snprintf(out, size, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100); break;
        case 17: std::snprintf(out, size, "%02d/%02d", t.tm_mday, t.tm_mon + 1); break;
        case 18: std::snprintf(out, size, "%02d/%02d", t.tm_mon + 1, t.tm_mday); break;
        case 19: {
            const std::time_t tt = std::time_t(now);
            std::tm local{};
            localtime_r(&tt, &local);
            char buf[32];
            std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local);
            std::snprintf(out, size, "%s", buf);
            break;
        }
        default:
            if (k >= 20 && k <= 40) {
                const int64_t T = countdown_targets[k - 20];
                const int64_t el = int64_t(e.tm_hour) * 3600 + e.tm_min * 60 + e.tm_sec;
                if (T > el) {
                    const int64_t r = T - el;
                    if (T > 3600) std::snprintf(out, size, "%02d:%02d:%02d", int(r / 3600), int((r / 60) % 60), int(r % 60));
                    else if (T > 60) std::snprintf(out, size, "%02d:%02d", int((r / 60) % 60), int(r % 60));
                    else std::snprintf(out, size, "%02d", int(r % 60));
                } else {
                    std::snprintf(out, size, "00");
                }
            }
            break;
    }
}

void draw_date_time(PixelMapImage& image, uint16_t C, uint16_t R, uint16_t code, int64_t start, int64_t now) {
    image.columns = C;
    image.rows = R;
    if (!image.pixels) return;
    std::fill(image.pixels, image.pixels + size_t(C) * R, 0u);
    if (code >= 256) return;
    char text[64];
    clock_text(text, sizeof text, code, start, now);
    draw_font_text(image, C, R, (code & 0x80) ? font_arial : font_courier, text);
}

}  // namespace engine

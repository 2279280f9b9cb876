/*
 * Draws clock, date and scrolling show texts into pixel-map images, using font pictures that hold
 * 95 glyphs side by side. Fonts and texts arrive later than they are asked for: a draw that lacks
 * its font requests it and returns 0, and the caller can try again on a later step. Show texts
 * come in through hand_over_pixel_text, wait in a list under a mutex, and move to the engine
 * thread's own copies in take_handed_texts, where pixel_text reads them. The scroll position
 * belongs to the caller and is advanced by each draw_scrolling_text call that gets as far as
 * drawing.
 */
#include "core/engine/pixel_map_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <mutex>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/pixel_map_pictures.h"

namespace engine {
namespace {

// The printable ASCII characters 32 to 126; a glyph's place in the font picture is its character
// code minus 32.
constexpr int glyph_count = 95;
// Countdown lengths in seconds for clock codes 20 to 40, in that order.
constexpr uint32_t countdown_targets[21] = {5,   10,  20,   30,   40,   50,   60,    120,   180,   240,  300,
                                            600, 1200, 1800, 2400, 3000, 3600, 7200, 18000, 36000, 0};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Also used to split a duration into clock fields: 3725 seconds come out as 1 hour, 2 minutes and
// 5 seconds. gmtime_r writes to the caller's struct and so shares no static buffer between
// threads.
std::tm utc(int64_t t) {
    std::tm out{};
    const std::time_t tt = std::time_t(t);
    gmtime_r(&tt, &out);
    return out;
}

}  // namespace

void request_font_picture(uint32_t index) {
    // Depends on the font indices lying next to each other from font_small5 to font_courier; an
    // index outside that range is ignored.
    if (index >= font_small5 && index <= font_courier) request_pixel_picture(index, 0);
}

// Centres one line of text, writing each glyph's full cell including its background. C is also the
// row stride, so it must be the real width of the image. Returns 0 only when the font is not
// loaded yet; with nothing to draw it returns 1, as there is no reason to wait.
int draw_font_text(PixelMapImage& image, uint16_t C, uint16_t R, uint32_t font, const char* text) {
    // Low grids override the caller's choice, since only the small fonts are meant for seven rows
    // or fewer.
    if (R <= 7) font = R <= 5 ? font_small5 : font_small;
    const PixelPicture* f = pixel_picture(font);
    if (!f) {
        request_font_picture(font);
        return 0;
    }
    const int gw = f->width / glyph_count;
    if (gw == 0 || !text || !image.pixels) return 1;
    const int len = int(std::strlen(text)), tw = len * gw;
    const int top = std::max((int(R) - int(f->height)) / 2, 0);
    // Five glyphs of 6 columns on 40 columns start at (40 - 30) / 2 = 5. Text as wide as the grid
    // or wider starts at the left edge and is cut off on the right.
    const int left = tw < C ? (C - tw) / 2 : 0;
    const int rows = std::min(int(f->height), int(R) - top);
    const uint32_t* glyphs = f->frame(0);
    const int atlas_row = glyph_count * gw;
    for (int col = 0; col < std::min(tw, int(C)); ++col) {
        int ch = static_cast<unsigned char>(text[col / gw]);
        // Characters without a glyph are shown as a space, which also keeps gx inside the font
        // picture.
        if (ch < 32 || ch > 126) ch = 32;
        const int gx = (ch - 32) * gw + col % gw;
        const int x = left + col;
        if (x >= C) continue;
        // The complement inverts the font picture: a stored 0xffffffff becomes 0.
        for (int r = 0; r < rows; ++r) image.pixels[size_t(top + r) * C + x] = ~glyphs[size_t(r) * atlas_row + gx];
    }
    return 1;
}

void clock_text(char* out, uint32_t size, uint16_t code, int64_t start, int64_t now) {
    // Codes without a case leave this empty string, so the caller can draw the result without a
    // check. size must therefore be at least 1.
    out[0] = 0;
    if (code >= 256) return;
    // Bit 7 picks the font in draw_date_time and does not change the text.
    const int k = code & 127;
    const std::tm t = utc(now);
    // A start that lies in the future counts as zero elapsed time.
    const int64_t elapsed_s = std::max<int64_t>(now - start, 0);
    const std::tm e = utc(elapsed_s);
    switch (k) {
        case 0: std::snprintf(out, size, "%02d", t.tm_sec); break;
        case 1: std::snprintf(out, size, "%02d:%02d", t.tm_min, t.tm_sec); break;
        case 2: std::snprintf(out, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec); break;
        // Time left in the current minute, from 60 at second 0 down to 01 at second 59. The next
        // two cases do the same for the hour and the day, so they begin at 60:00 and 24:00:00.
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
        // Leaves out leading units that are zero: 9 s gives 09, 65 s gives 01:05 and 3600 s gives
        // 01:00:00.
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
        // Unlike the other cases, which read UTC fields, this one converts now to the process's
        // local time zone.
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
                    // The target, not the time left, picks the format, so the text keeps its width
                    // while it runs down: a target of 300 with 65 s elapsed leaves 235 and shows
                    // 03:55.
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
    // The result is not needed here: without the font the image stays black, and the font has been
    // requested for a later draw.
    draw_font_text(image, C, R, (code & 0x80) ? font_arial : font_courier, text);
}

// ---- Scrolling texts ----

namespace {

// generation goes up whenever the text changes, so a reader can tell a new text without comparing
// strings. here stays false until a first text has arrived, even an empty one.
struct TextCopy {
    std::string text;
    bool here = false;
    uint32_t generation = 0;
    uint32_t asked = 0;   // tick + 1 of the last request, 0 = never
};
TextCopy texts[max_pixel_text + 1];   // engine thread only

// Guards handed_texts, the only text state that more than one thread may touch.
std::mutex text_mutex;
std::vector<std::pair<uint32_t, std::string>> handed_texts;

// The scroll position advances this many units for each word, so position / 30 is the word on
// show.
constexpr uint32_t words_per_position = 30;

// cross is the image size across the reading direction: the rows for horizontal text, the columns
// for vertical.
uint32_t font_for(uint32_t cross, uint8_t flags) {
    if (cross <= 7) return cross <= 5 ? font_small5 : font_small;
    return (flags & text_arial) ? font_arial : font_courier;
}

// The characters placed one by one at random free places (word mode with a lead-in).
std::string shuffled(const std::string& in) {
    std::string out(in.size(), 0);
    std::vector<bool> used(in.size(), false);
    for (char c : in) {
        // A taken place moves on to the next free one, wrapping at the end. There are as many
        // places as characters, so the search ends, and an empty text does not reach the modulo.
        size_t at = size_t(std::rand()) % in.size();
        while (used[at]) at = (at + 1) % in.size();
        used[at] = true;
        out[at] = c;
    }
    return out;
}

// Places glyph columns along the reading direction and clips them to the image. Vertical text is
// turned a quarter clockwise: glyph rows run leftwards from cross_start, so the top of a letter
// faces right.
struct TextCanvas {
    PixelMapImage& image;
    const PixelPicture& font;
    int gw, font_rows, cross_start;
    bool vertical;
    // Display cell d shows glyph column gx of character ch.
    void column(int d, unsigned char ch, int gx) const {
        if (ch < 32 || ch > 126) ch = 32;
        const uint32_t* glyphs = font.frame(0);
        const size_t atlas_row = size_t(95) * gw;
        const size_t from = size_t(ch - 32) * gw + gx;
        for (int r = 0; r < font_rows; ++r) {
            const int x = vertical ? cross_start - r : d, y = vertical ? d : cross_start + r;
            if (x < 0 || y < 0 || x >= image.columns || y >= image.rows) continue;
            image.pixels[size_t(y) * image.columns + x] = ~glyphs[r * atlas_row + from];
        }
    }
    void glyph(int d0, unsigned char ch, int display) const {
        for (int gx = 0; gx < gw; ++gx)
            if (d0 + gx >= 0 && d0 + gx < display) column(d0 + gx, ch, gx);
    }
};

}  // namespace

// The returned pointer refers to the engine's copy and holds only until take_handed_texts or
// reset_pixel_texts changes it. A text that is missing or empty gives null, but generation is
// still filled in for a valid number.
const char* pixel_text(uint32_t number, uint32_t* generation) {
    if (number == 0 || number > max_pixel_text) return nullptr;
    TextCopy& t = texts[number];
    const uint32_t now = engine_tick.load(std::memory_order_relaxed);
    // The unsigned difference is the number of ticks since the last request and stays right when
    // the counter wraps. asked moves only if the request was accepted, so a refused one is
    // repeated on the next call.
    if (t.asked == 0 || now + 1 - t.asked >= picture_retry_ticks) {
        // Asked for again while shown, so an edited or reloaded text arrives.
        if (request_pixel_picture(number, 0, picture_text)) t.asked = now + 1;
    }
    if (generation) *generation = t.generation;
    return t.here && !t.text.empty() ? t.text.c_str() : nullptr;
}

// May be called off the engine thread, as it touches nothing but the locked list. The number is
// checked here because take_handed_texts uses it as an index unchecked. A null text is handed over
// as an empty one.
void hand_over_pixel_text(uint32_t number, const char* text) {
    if (number == 0 || number > max_pixel_text) return;
    std::lock_guard<std::mutex> lock(text_mutex);
    handed_texts.emplace_back(number, text ? text : "");
}

void take_handed_texts() {
    std::vector<std::pair<uint32_t, std::string>> batch;
    {
        // The engine thread does not wait: if the lock is taken, the texts stay in the list for
        // the next call. Swapping the list out keeps the lock short, and the copying happens after
        // it.
        std::unique_lock<std::mutex> lock(text_mutex, std::try_to_lock);
        if (!lock.owns_lock() || handed_texts.empty()) return;
        batch.swap(handed_texts);
    }
    for (auto& [number, text] : batch) {
        TextCopy& t = texts[number];
        // An unchanged text keeps its generation, so the regular repeat requests do not look like
        // edits.
        if (t.here && t.text == text) continue;
        t.text = std::move(text);
        t.here = true;
        ++t.generation;
    }
}

void reset_pixel_texts() {
    // This array has no lock, so the engine thread must not be using the texts meanwhile. Clearing
    // asked makes the next pixel_text call request its text at once.
    for (TextCopy& t : texts) t = TextCopy{};
    std::lock_guard<std::mutex> lock(text_mutex);
    handed_texts.clear();
}

// The image must already have its columns and rows. Only cells under a glyph are written, so
// clearing the rest is up to the caller. With no font (result 0) or no text, position stays where
// it was.
int draw_scrolling_text(PixelMapImage& image, uint16_t& position, const char* raw, uint16_t step, uint8_t flags) {
    const bool vertical = flags & text_vertical;
    const int C = image.columns, R = image.rows;
    const PixelPicture* font = pixel_picture(font_for(uint32_t(vertical ? C : R), flags));
    if (!font) {
        request_font_picture(font_for(uint32_t(vertical ? C : R), flags));
        return 0;
    }
    if (!raw || !*raw || !image.pixels || C == 0 || R == 0) return 1;
    const int gw = font->width / 95;
    if (gw == 0) return 1;
    const bool words = flags & text_words, letters = (flags & text_underscores) && !words;
    // The shuffle runs anew on each call and moves the separators too, but their number stays the
    // same, so the cycle length below does not change.
    const std::string text = (flags & text_words) && (flags & text_lead_in) ? shuffled(raw) : std::string(raw);
    const int len = int(text.size()), D = vertical ? R : C, font_rows = font->height;
    int cross;
    if (vertical) {
        // Vertical text starts at its right edge, since glyph rows run leftwards: 16 columns and 8
        // font rows give 12 when centred, covering columns 12 down to 5.
        cross = (flags & text_align) == 1 ? font_rows : (flags & text_align) == 2 ? C - 1 : (C + font_rows) / 2;
        cross = std::min(cross, C - 1);
    } else {
        cross = (flags & text_align) == 1 ? 0 : (flags & text_align) == 2 ? R - font_rows : (R - font_rows) / 2;
        cross = std::max(cross, 0);
    }
    const TextCanvas canvas{image, *font, gw, font_rows, cross, vertical};
    const bool backwards = flags & text_backwards;

    if (words) {
        const char separator = (flags & text_underscores) ? '_' : ' ';
        const int count = int(std::count(text.begin(), text.end(), separator)) + 1;
        const int total = int(words_per_position) * count;
        int p = position;
        // Two words make a cycle of 60. Forwards, 50 + 15 wraps to 5 and shows word 0; backwards,
        // 5 + 60 - 15 = 50 shows word 1. The line after it brings p into range when step is larger
        // than a whole cycle.
        p = backwards ? p + (p < step ? total : 0) - step : (p + step) % total;
        p = ((p % total) + total) % total;
        position = uint16_t(p);
        const int word = p / int(words_per_position);
        size_t from = 0;
        // word is below the number of words, so each of these searches finds a separator. Two
        // separators in a row make an empty word, which draws nothing for its 30 units.
        for (int k = 0; k < word; ++k) from = text.find(separator, from) + 1;
        size_t to = text.find(separator, from);
        if (to == std::string::npos) to = text.size();
        const int width = int(to - from) * gw;
        const int d0 = width < D ? (D - width) / 2 : 0;
        for (size_t i = from; i < to; ++i) canvas.glyph(d0 + int(i - from) * gw, static_cast<unsigned char>(text[i]), D);
        return 1;
    }

    // The lead is one display length of blank cells before and after the text, so it scrolls in
    // from an empty display and out again. Ten glyphs of 6 on 40 cells give S = 60 + 80 = 140.
    const int lead = (flags > 128 && !letters) ? D : 0;
    const int S = gw * len + 2 * lead;
    // S is at least 1, because gw and the text length are not zero here, so both loops end even
    // when step exceeds S.
    int p = position;
    if (backwards) {
        p -= step;
        while (p < 0) p += S;
    } else {
        p += step;
        while (p >= S) p -= S;
    }
    position = uint16_t(p);
    // In the example above p = 10 gives into = -30: 30 blank cells, then the first glyph. At p =
    // 40 the text starts at cell 0, and at p = 100 it has left the display.
    const int into = p - lead;
    int index = into >= 0 ? into / gw : 0, gx = into >= 0 ? into % gw : 0;
    int d = into >= 0 ? 0 : -into;   // blank cells of the lead-in

    if (letters) {
        // One character at a time, changing every gw positions. Stepping backwards does not cut p
        // to S, so a position kept from a longer text can lie past the end; min then picks the
        // last character.
        const unsigned char ch = static_cast<unsigned char>(text[size_t(std::min(index, len - 1))]);
        // With the lead-in flag the character is repeated across the display; otherwise it stands
        // once in the middle.
        if (flags & text_lead_in) {
            for (int at = 0; at < D; at += gw) canvas.glyph(at, ch, D);
        } else {
            canvas.glyph(gw >= D ? 0 : (D - gw) / 2, ch, D);
        }
        return 1;
    }
    for (; d < D; ++d) {
        if (index >= len) {
            if (lead) break;   // scrolled fully out
            index = 0;         // an endless ribbon
        }
        canvas.column(d, static_cast<unsigned char>(text[size_t(index)]), gx);
        // After a glyph's last column the next character begins at its first.
        if (++gx == gw) gx = 0, ++index;
    }
    return 1;
}

}  // namespace engine

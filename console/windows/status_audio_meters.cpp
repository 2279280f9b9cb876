// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/engine/engine_sound.h"
#include "core/input/setup_options.h"

#include "console/windows/status_audio_meters.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int bands_per_set = 7;
const QColor meter_grey(0x80, 0x80, 0x80);

void draw_column(QPainter& p, int x, int top, int bottom, int level) {
    // Two rows stay black at silence; the level adds one row per 10.
    const int black_top = std::max(top, bottom - 1 - level / 10);
    if (black_top - 1 >= top) {
        p.setPen(meter_grey);
        p.drawLine(x, top, x, black_top - 1);
    }
    p.setPen(Qt::black);
    p.drawLine(x, black_top, x, bottom);
}

}  // namespace

namespace {
constexpr uint32_t audio_input_sound_card = 5;
}  // namespace

bool audio_meters_shown() { return setup_value(opt_audio_input) != 0; }

void draw_audio_meters(QPainter& p, int first_x, int second_x, int top, int bottom) {
    const uint8_t* bands = engine::audio_band_levels();   // 0 the energy, then the left and right sets
    const QPen kept = p.pen();
    // The PC's sound card gives one set of bands: one meter, in the second place.
    const bool sound_card = setup_value(opt_audio_input) == audio_input_sound_card;
    for (int i = 0; i < bands_per_set; ++i) {
        if (sound_card) {
            draw_column(p, second_x + i, top, bottom, bands[1 + i]);
            continue;
        }
        draw_column(p, first_x + i, top, bottom, bands[1 + i]);
        draw_column(p, second_x + i, top, bottom, bands[1 + bands_per_set + i]);
    }
    p.setPen(kept);
}

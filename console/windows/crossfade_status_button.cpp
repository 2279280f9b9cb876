// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/show/display_times.h"

#include "console/windows/crossfade_status_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <iterator>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_audio_meters.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t halvard_split = 3;
constexpr int status_text_size = 256;

QString master_label(uint32_t function) {
    static const char* const labels[] = {"Man", "Rate", "GRate", "Busk", "StkR", "GStkR", "Club", "Test", "Man"};
    // Functions 0 and 8 share "Man"; values past the table give an empty label.
    return function < std::size(labels) ? QString::fromLatin1(labels[function]) : QString();
}

// Unknown values fall back to the first label instead of an empty one. That matters because an
// empty sub master text tells paintEvent not to split the face.
QString sub_master_label(uint32_t function) {
    static const char* const labels[] = {"Playback", "Add/Swap", "Pb F Mst", "No Fn", "Preset", "Prog", "Prog+Pr"};
    return QString::fromLatin1(function < std::size(labels) ? labels[function] : labels[0]);
}

uint16_t selected_crossfade_mode() {
    // The selection can lie outside the tables, so it is checked before it is used as an index;
    // such a selection counts as mode 0.
    return selected_playback < playback_count ? playback_state.xfade_state[selected_playback] : 0;
}

bool selected_has_stack() { return selected_playback < playback_count && playback_state.stack[selected_playback]; }

// Clamped because the level indexes the table, and fader values come from a hook as plain ints.
QString percent_of(int level) { return QString::number(dmx_percent_table[std::clamp(level, 0, 255)]) + '%'; }

QString split_levels() {
    const uint16_t mode = selected_crossfade_mode();
    // Pickup is settled before the hooks are called, as its text needs no fader values.
    if (mode == xf_pickup) return QStringLiteral("Pickup");
    const int in = call_hook(H::crossfade_fader_value, 0), out = call_hook(H::crossfade_fader_value, 1);
    if (mode == xf_rising) return percent_of(in) + ' ' + percent_of(out);
    if (mode == xf_falling) return percent_of(255 - out) + ' ' + percent_of(255 - out);
    return QStringLiteral("100% 100%");
}

// The order of the tests sets the priority: a crossfade under way on a selected playback with a
// stack hides the tempo, and the global tempo comes before the local one. Button function 2 with
// master function 5 therefore shows "GT".
QString tempo_or_state() {
    const uint16_t mode = selected_crossfade_mode();
    if (selected_has_stack() && mode != xf_off) return mode == xf_pickup ? QStringLiteral("Pickup") : QStringLiteral("Manual");
    const uint32_t button = setup_value(opt_crossfade_button_function);
    const uint32_t master = setup_value(opt_crossfade_master_function);
    // A period of 500 ms gives 120. Without a tapped tempo the text shows 0 instead of dividing by
    // zero.
    const uint32_t bpm = last_tap_period_ms != 0 ? 60000 / last_tap_period_ms : 0;
    if (button == 3 || master == 2 || master == 5 || master == 6) return QStringLiteral("GT %1 BPM").arg(bpm);
    if (button == 2 || master == 1 || master == 3 || master == 4) return QStringLiteral("T %1 BPM").arg(bpm);
    return {};
}

}  // namespace

StatusButton3::StatusButton3(QWidget* panel) : QPushButton(panel) {
    // Registered under its window id, so code that looks windows up by id finds this button.
    set_window_widget(crossfade_status_button_id, this);
}

// Gathers the texts afresh from the current settings and playback state on each call, so nothing
// has to be kept in step between paints.
CrossfadeStatusTexts crossfade_status_texts() {
    CrossfadeStatusTexts t;
    t.label = master_label(setup_value(opt_crossfade_master_function));
    // Returns before the sub master text is filled in, so the split crossfade display keeps the
    // full width even in the Halvard layout.
    if (setup_value(opt_split_crossfade) == halvard_split) {
        t.second = QStringLiteral("Split Xfade");
        t.third = split_levels();
        return t;
    }
    // The formatted text has to fit this buffer together with its terminator.
    char text[status_text_size];
    format_crossfade_master_text(text);
    t.second = QString::fromUtf8(text);
    t.third = tempo_or_state();
    if (halvard_layout_active()) t.sub_master = sub_master_label(setup_value(opt_sub_master_function));
    return t;
}

void StatusButton3::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    painter.setFont(QApplication::font());
    const QRect face = rect();
    fill_button_face(painter, face, scheme_colour(SchemeRole::light_face), QRectF(face));
    painter.setPen(scheme_colour(SchemeRole::text));
    const CrossfadeStatusTexts t = crossfade_status_texts();
    const int w = width(), h = height();
    // Split in two halves in the Halvard layout, the sub master's function on the right.
    const int left_width = t.sub_master.isEmpty() ? w : w / 2;
    const Qt::Alignment top_centre = Qt::AlignHCenter | Qt::AlignTop;
    painter.drawText(QRect(0, 0, left_width, h), top_centre, t.label);
    // The lines stand 20 pixels apart; each height shrinks by the same offset, so the rectangles
    // all end at the bottom of the button.
    painter.drawText(QRect(0, 20, left_width, h - 20), top_centre, t.second);
    painter.drawText(QRect(0, 40, left_width, h - 40), top_centre, t.third);
    // The right half takes the odd pixel: a width of 101 splits into 50 and 51.
    if (!t.sub_master.isEmpty()) painter.drawText(QRect(w / 2, 0, w - w / 2, h), top_centre, t.sub_master);
    // Drawn last, so the meters lie over any text they meet.
    if (audio_meters_shown()) draw_audio_meters(painter, w / 2 - 10, w / 2, h - 31, h - 6);
}

void StatusButton3::mouseReleaseEvent(QMouseEvent* event) {
    // Other mouse buttons do nothing, and since the base class is not called, clicked() is not
    // emitted either.
    if (event->button() != Qt::LeftButton) return;
    // On a locked desk a click only posts the message and returns before the current item can be
    // edited.
    if (desk_locked) {
        post_command_line_message("Desk is locked", true);
        return;
    }
    quick_set_current_item();
}

// Keys pressed while this button has the focus go on to the key forwarding, so they do not operate
// the button itself.
void StatusButton3::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void StatusButton3::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

/*
 * Switching the scheme copies one of two constant tables into the global slots, patches single
 * slots for the scheme and the layout, and derives the role colours from the result. Windows are
 * told to repaint after that, so they read finished values. The globals start with the bright set,
 * which gives painting its colours before the first switch.
 */
#include "console/windows/colour_schemes.h"

#include <QFont>
#include <QGuiApplication>

#include "console/windows/panel_layout.h"
#include "console/windows/qt_box.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

uint32_t scheme_colours[scheme_slot_count] = {
    0x183C90, 0x0000FF, 0x00FFFF, 0xFF0000, 0x808080, 0xFFFFFF, 0xC0C0C0, 0xD4D0C8,
    0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x808080, 0x000000};
uint16_t scheme_flat_style = 0;
uint16_t current_colour_scheme = 1;
uint32_t scheme_background = 0xD4D0C8;
uint32_t scheme_window_background = 0xFFFFFF;
uint32_t scheme_text_colour = 0x000000;

namespace {

// Schemes 1, 2 and 5 share one set; 5 only fills button faces plainly.
constexpr uint32_t bright_scheme[scheme_slot_count] = {
    0x183C90, 0x0000FF, 0x00FFFF, 0xFF0000, 0x808080, 0xFFFFFF, 0xC0C0C0, 0xD4D0C8,
    0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x808080, 0x000000};
constexpr uint32_t dark_scheme[scheme_slot_count] = {
    0x000000, 0x0000FF, 0xFFFF00, 0xB00000, 0x808080, 0x606060, 0x000000, 0x000000,
    0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

}  // namespace

QColor scheme_slot_colour(int slot) {
    if (slot < 0 || slot >= scheme_slot_count) return QColor(Qt::black);
    // This QColor constructor ignores the alpha byte, so the 24-bit values come out opaque.
    return QColor(QRgb(scheme_colours[slot]));
}

void set_application_font() {
    // Without an application object there is no font to change yet.
    if (!qGuiApp) return;
    QFont font = QGuiApplication::font();
    if (halvard_layout_active()) {
        font.setFamily(QStringLiteral("Liberation Sans"));
        font.setPixelSize(15);
    } else {
        font.setPixelSize(11);
    }
    QGuiApplication::setFont(font);
}

void set_colour_scheme(int scheme) {
    set_application_font();
    // The font is already set here, so negative numbers also change nothing else.
    if (scheme > 5 || scheme < 0) return;
    if (scheme == 0) scheme = 1;

    scheme_flat_style = 0;
    const uint32_t* set = (scheme == 3 || scheme == 4) ? dark_scheme : bright_scheme;
    for (int slot = 0; slot < scheme_slot_count; ++slot) scheme_colours[slot] = set[slot];
    scheme_colours[8] = 0xFFFFFF;
    // Scheme 3 is the dark set with a black window background and slots 14 and 15 dimmed from
    // white to grey.
    if (scheme == 3) {
        scheme_colours[5] = 0x000000;
        scheme_colours[14] = 0x606060;
        scheme_colours[15] = 0x606060;
    }
    if (scheme == 3 || scheme == 4) scheme_flat_style = 1;
    if (halvard_layout_active() || console_panel_mode() == 16) scheme_colours[scheme_panel_background] = 0x000000;
    // Read after the patches above: in scheme 3 slot 5 is black by now, no longer the table's
    // 0x606060.
    scheme_background = scheme_colours[scheme_button_face];
    scheme_window_background = scheme_colours[5];
    scheme_text_colour = scheme_colours[scheme_line_colour];

    // Windows that exist repaint in the new colours; the Qt-drawn ones restyle their own parts.
    refresh_all_windows();
    // The cast gives null for ids without a widget and for widgets of another type, and both are
    // skipped.
    for (int id = 1; id <= last_console_window_id; ++id)
        if (auto* box = dynamic_cast<QtBox*>(window_widget(id))) box->colourSchemeChanged();
    // The dialogs and boxes of the higher ids that restyle themselves.
    for (int id = last_console_window_id + 1; id < window_widget_count; ++id)
        if (auto* target = dynamic_cast<WindowCommandTarget*>(window_widget(id))) target->colourSchemeChanged();

    // Set last, so during the colourSchemeChanged calls it still holds the previous number.
    current_colour_scheme = uint16_t(scheme);
}

/*
 * Draws the console's widgets in the colours of the current colour scheme, as a proxy over a base
 * Qt style. The overrides paint buttons, indicators, frames and progress bars themselves and hand
 * other elements on to QProxyStyle. Colours come from console_style_colour, which reads
 * current_colour_scheme on every call, so a scheme change shows at the next repaint with nothing
 * to reset here. Push buttons and tool buttons share draw_button_face, and console_style hands out
 * the one shared instance.
 */
#include "console/shell/console_style.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include "console/windows/button_painting.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"

namespace {

bool dark_scheme() { return current_colour_scheme == 3 || current_colour_scheme == 4; }

// State_On or State_Off in the option selects the first branch, where the fill tells on from off
// and focus only goes to draw_soft_button. Without either flag, focus changes the fill and the
// text colour instead.
void draw_button_face(QPainter* painter, const QStyleOptionButton& option, QRect r) {
    const bool checkable = option.state & (QStyle::State_On | QStyle::State_Off);
    const bool on = option.state & QStyle::State_On;
    const bool focus = option.state & QStyle::State_HasFocus;
    QColor fill, pen;
    QRect face = r;
    if (checkable) {
        draw_soft_button(*painter, face, focus ? 1 : 0, 2);
        fill = console_style_colour(on ? ConsoleStyleRole::button_on : ConsoleStyleRole::button);
        pen = console_style_colour(on ? ConsoleStyleRole::on_text : ConsoleStyleRole::text);
    } else {
        draw_soft_button(*painter, face, 0, 2);
        fill = console_style_colour(focus ? ConsoleStyleRole::highlight : ConsoleStyleRole::button);
        pen = console_style_colour(focus ? ConsoleStyleRole::highlight_text : ConsoleStyleRole::text);
    }
    fill_button_face(*painter, face, fill, QRectF(face));
    painter->setPen(pen);
    QString text = option.text;
    text.remove(QLatin1Char('&'));   // no mnemonic underlines
    // Centred in r and not in face, which is a separate copy handed to the drawing helpers.
    painter->drawText(r, Qt::AlignCenter, text);
}

}  // namespace

// Schemes 3 and 4 count as dark and differ only in the button role: black in 3, grey in 4.
QColor console_style_colour(ConsoleStyleRole role) {
    const bool dark = dark_scheme();
    switch (role) {
        case ConsoleStyleRole::background: return QColor(dark ? 0x000000 : 0xD4D0C8);
        case ConsoleStyleRole::text: return QColor(dark ? 0xFFFFFF : 0x000000);
        case ConsoleStyleRole::disabled_text: return QColor(0x808080);
        case ConsoleStyleRole::button:
            return QColor(!dark ? 0xFFFFFF : current_colour_scheme == 3 ? 0x000000 : 0x606060);
        case ConsoleStyleRole::button_on: return QColor(dark ? 0xB00000 : 0xFF0000);
        case ConsoleStyleRole::highlight: return QColor(0x0000FF);
        case ConsoleStyleRole::on_text:
        case ConsoleStyleRole::highlight_text: return QColor(0xFFFFFF);
    }
    return QColor(Qt::black);
}

// Gives the last filled pixel, inclusive. With left 2, right 101 and progress 25 of 0 to 100, 100
// * 25 / 100 = 25 pixels are filled and the result is 26. Progress equal to the minimum gives left
// - 1, which the caller takes as nothing to draw.
int progress_fill_right(int left, int right, int progress, int minimum, int maximum) {
    // An empty range draws no fill.
    if (maximum == 0) return left - 1;
    // Widened to 64 bits because pixels times progress can overflow an int when the bar has a
    // large range.
    return left + int(int64_t(right - left + 1) * (progress - minimum) / maximum) - 1;
}

// With a null base, QProxyStyle falls back on the default native style.
ConsoleStyle::ConsoleStyle() : QProxyStyle(static_cast<QStyle*>(nullptr)) {}

// The palette and the colour role are ignored, so a palette set on a widget does not change text
// drawn through here.
void ConsoleStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette&, bool enabled,
                                const QString& text, QPalette::ColorRole) const {
    painter->setPen(console_style_colour(enabled ? ConsoleStyleRole::text : ConsoleStyleRole::disabled_text));
    painter->drawText(rect, flags, text);
}

void ConsoleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The half-pixel offset puts a pen of width 1 on pixel centres. For x = 10 and width 20 the
    // outline runs from 10.5 to 29.5 and covers pixels 10 to 29, inside the rectangle.
    const QRectF frame(option->rect.x() + 0.5, option->rect.y() + 0.5, option->rect.width() - 1,
                       option->rect.height() - 1);
    const bool black = console_style_colour(ConsoleStyleRole::background) == QColor(Qt::black);
    switch (element) {
        case PE_FrameFocusRect:
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(console_style_colour(ConsoleStyleRole::highlight), 1));
            painter->drawRoundedRect(frame, 3, 3);
            return;
        case PE_FrameGroupBox:
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(QColor(black ? 0xA0A0A0 : 0x404040), 1));
            painter->drawRoundedRect(frame, 5, 5);
            return;
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            // An option of another type leaves the switch and is drawn by the base style.
            if (!qstyleoption_cast<const QStyleOptionButton*>(option)) break;
            QColor fill = console_style_colour((option->state & State_On) ? ConsoleStyleRole::button_on
                                                                          : ConsoleStyleRole::button);
            // A factor of 200 halves the brightness: 0xFF0000 becomes about 0x7F0000, while a
            // black fill stays black.
            if (!(option->state & State_Enabled)) fill = fill.darker(200);
            painter->setPen(QPen(QColor(black ? 0xA0A0A0 : 0xC8D0D4), 1));
            painter->setBrush(fill);
            if (element == PE_IndicatorCheckBox)
                painter->drawRoundedRect(QRectF(option->rect.x() + 0.5, option->rect.y() + 0.5, option->rect.width(),
                                                option->rect.height()),
                                         3, 3);
            else
                painter->drawEllipse(option->rect);
            return;
        }
        default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ConsoleStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    switch (element) {
        case CE_PushButton:
            if (auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
                draw_button_face(painter, *button, option->rect);
            return;
        // draw_button_face already paints face and text together under CE_PushButton, so the
        // separate parts draw nothing. Tool bars get no background from the style either.
        case CE_PushButtonBevel:
        case CE_PushButtonLabel:
        case CE_ToolBar: return;
        case CE_CheckBoxLabel:
        case CE_RadioButtonLabel:
            if (auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                painter->setPen(console_style_colour((option->state & State_Enabled) ? ConsoleStyleRole::text
                                                                                      : ConsoleStyleRole::disabled_text));
                painter->drawText(option->rect, Qt::AlignLeft | Qt::AlignVCenter, button->text);
            }
            return;
        case CE_ProgressBarGroove: {
            QRect r = option->rect;
            draw_soft_button(*painter, r, 0, 2);
            return;
        }
        case CE_ProgressBarContents:
            if (auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
                const QRect& o = option->rect;
                // Keeps the fill inside the groove. In a rectangle from 0 to 99 it can run from 2
                // to 96, and a bar at 100 of 0 to 100 ends exactly at 96.
                const int left = o.left() + 2, right = o.right() - 3;
                const int fill_right = progress_fill_right(left, right, bar->progress, bar->minimum, bar->maximum);
                if (fill_right >= left) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(console_style_colour(ConsoleStyleRole::highlight));
                    painter->drawRect(QRect(QPoint(left, o.top() + 2), QPoint(fill_right, o.bottom() - 3)));
                }
            }
            return;
        case CE_ShapedFrame:
            // Only styled panels get the soft look; other frame shapes go on to the base style.
            if (auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                frame && frame->frameShape == QFrame::StyledPanel) {
                QRect r = option->rect;
                draw_soft_button(*painter, r, 0, 2);
                return;
            }
            break;
        default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ConsoleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
    if (control == CC_ToolButton) {
        if (auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QStyleOptionButton button;
            // Copies just the common base part, which includes the state flags. draw_button_face
            // needs no more than state and text, and gets its rectangle as an argument. Icons and
            // menu arrows of tool buttons are therefore not drawn.
            button.QStyleOption::operator=(*tool);
            button.text = tool->text;
            draw_button_face(painter, button, option->rect.adjusted(1, 1, -1, -1));
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Lays out a group box with its title at the very top and the frame line running through the
// middle of the check box height.
QRect ConsoleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
    if (control != CC_GroupBox) return QProxyStyle::subControlRect(control, option, sub, widget);
    switch (sub) {
        case SC_GroupBoxCheckBox: {
            const QRect c = QProxyStyle::subControlRect(control, option, sub, widget);
            QStyleOptionButton indicator;
            indicator.rect = option->rect;
            indicator.fontMetrics = option->fontMetrics;
            indicator.palette = option->palette;
            indicator.state = option->state;
            // Measures the indicator as for a standalone check box; only the left edge is kept
            // from the base style's group box layout.
            const QRect i = subElementRect(SE_CheckBoxIndicator, &indicator, widget);
            return QRect(c.left(), 0, i.width(), i.height());
        }
        case SC_GroupBoxLabel: {
            QRect label = QProxyStyle::subControlRect(control, option, sub, widget);
            label.moveTop(0);
            return label;
        }
        case SC_GroupBoxFrame: {
            QRect frame = option->rect;
            // Moves the top edge alone, so the bottom stays put. An indicator 14 high lowers the
            // frame's top by 7. The height is used whether or not the box is checkable.
            frame.setTop(frame.top() + subControlRect(control, option, SC_GroupBoxCheckBox, widget).height() / 2);
            return frame;
        }
        default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

// Push buttons have one fixed size whatever their text, so a long label does not widen them. Tool
// buttons follow the panel's row height: 39 gives int(62.4) = 62 by 39.
QSize ConsoleStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
    if (type == CT_PushButton) return QSize(66, 39);
    if (type == CT_ToolButton) {
        const int s = panel_metrics.button_row_height;
        return QSize(int(1.6 * s), s);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int ConsoleStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returned) const {
    if (hint == SH_DialogButtonLayout) return 0;   // the Windows order
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

ConsoleStyle* console_style() {
    // Qt deletes an application style when another replaces it. QPointer then turns null, and the
    // next call builds a new style instead of returning a dangling pointer.
    static QPointer<ConsoleStyle> style;
    if (!style) style = new ConsoleStyle;
    return style;
}

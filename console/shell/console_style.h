#pragma once
// The console's look for ordinary Qt widgets (the message box, the paperwork dialog, the colour
// picker): buttons, check boxes, radio buttons, group boxes, progress bars and focus frames in
// the current colour scheme.
#include <QColor>
#include <QProxyStyle>

enum class ConsoleStyleRole { background, text, disabled_text, button, button_on, highlight, on_text, highlight_text };
// The role's colour in the current colour scheme.
QColor console_style_colour(ConsoleStyleRole role);

class ConsoleStyle : public QProxyStyle {
    Q_OBJECT
public:
    ConsoleStyle();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returned = nullptr) const override;
};

// The program's one console style; made again when it was destroyed. Never deleted here.
ConsoleStyle* console_style();
// The right edge of a progress bar's fill in an inner rectangle from left to right.
int progress_fill_right(int left, int right, int progress, int minimum, int maximum);

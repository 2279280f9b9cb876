#pragma once
// The colour picker's direct editors: the hue and saturation wheel (or square) with one dot per
// edit point, the preview strip of the edited colour (both ends of a fan), and one vertical fader
// per way of looking at a colour. They read the state and call its edit slots only.
#include <QFrame>
#include <QImage>
#include <vector>

#include "console/tools/colour_state.h"

class ColourWheel : public QFrame {
    Q_OBJECT
public:
    enum WheelType { Wheel = 0, Square = 1 };
    ColourWheel(ColourState* state, QWidget* parent);
    // Centre of a colour's dot, and the colour at a point, in the picture's own coordinates
    // (a 5-pixel margin round the hue and saturation field).
    QPointF colourToPoint(const Colour& c) const;
    Colour pointToColour(double x, double y) const;
    // Where the picture sits in the widget.
    QRect pictureRect() const;
    WheelType wheelType() const { return type; }
    // The edit points that get a dot.
    std::vector<unsigned> shownPoints() const;

public slots:
    void setType(ColourWheel::WheelType t);
    void toggleType() { setType(type == Wheel ? Square : Wheel); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void editAt(QPointF picture_point);
    ColourState* state;
    WheelType type = Wheel;
    QImage picture;
    QPointF pressed;
};

class ColourPreview : public QFrame {
    Q_OBJECT
public:
    ColourPreview(ColourState* state, QWidget* parent);
    QSize sizeHint() const override { return QSize(200, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ColourState* state;
};

class ColourFader : public QFrame {
    Q_OBJECT
public:
    static constexpr int margin = 5, labelHeight = 30;
    ColourFader(ColourState* state, Colour::Type type, QWidget* parent);
    QSize sizeHint() const override { return QSize(50, 100); }
    Colour::Type faderType() const { return type; }
    void setValueAt(int x, int y, bool dragging);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ColourState* state;
    Colour::Type type;
    QRect handleRect, labelRect;
};
